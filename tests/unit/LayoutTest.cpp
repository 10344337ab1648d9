#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "ui/Layout.h"

namespace velmora::ui {
namespace {

TEST(TwipsToPixels, RoundsToTheNearestPixelAtEachDpi) {
    struct Case {
        int twips;
        int dpi;
        int pixels;
    };
    const Case cases[] = {
        {4155, 96, 277}, {2130, 96, 142}, {15, 96, 1},      {7, 96, 0},       {8, 96, 1},    {280, 96, 19},
        {125, 96, 8},    {0, 96, 0},      {4155, 120, 346}, {4155, 144, 416}, {-15, 96, -1}, {1440, 192, 192},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi << " dpi";
    }
}

// Every control of a frame must lie on it, or below its lower edge if it is one of the hidden
// ones that the frame clips away; names are unique and tab indices distinct.
void CheckLayoutIsSound(const FormLayout& layout) {
    std::set<std::string_view> names;
    std::set<int> tabs;
    for (const ControlLayout& c : layout.controls) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_TRUE(tabs.insert(c.tabIndex).second) << c.name;
        if (!c.labelFor.empty()) {
            EXPECT_EQ(c.kind, ControlKind::Label) << c.name;
            EXPECT_NE(layout.Find(c.labelFor), nullptr) << c.name << " names no control";
        }
        if (!c.parent.empty()) {
            const ControlLayout* frame = layout.Find(c.parent);
            ASSERT_NE(frame, nullptr) << c.name;
            EXPECT_EQ(frame->kind, ControlKind::Frame);
            EXPECT_LE(c.left + c.width, frame->width) << c.name;
            if (c.visible) {
                EXPECT_LE(c.top + c.height, frame->height) << c.name;
            } else {
                EXPECT_GE(c.top, frame->height) << c.name << " would show through the frame";
            }
        } else {
            EXPECT_LE(c.left + c.width, layout.clientWidth) << c.name;
            if (c.Has(Style::Note)) {
                // Below the client area, which grows to hold it while it shows.
                EXPECT_GE(c.top, layout.clientHeight) << c.name;
                EXPECT_FALSE(c.visible) << c.name;
            } else {
                EXPECT_LE(c.top + c.height, layout.clientHeight) << c.name;
            }
        }
    }
}

TEST(Layout, MainWindowIsSoundAndKeepsItsCaptions) {
    const FormLayout& layout = MainWindowLayout();
    CheckLayoutIsSound(layout);
    EXPECT_EQ(layout.caption, "Velmora");
    EXPECT_EQ(layout.Find("Label2")->caption, "Press CTRL +  SPACE on the window that you want to lock");
    EXPECT_TRUE(layout.Find("Password")->Has(Style::Masked));
    EXPECT_TRUE(layout.Find("Command1")->Has(Style::Disabled));
    for (std::string_view hidden : {"Label1", "Text1", "Command1"}) {
        EXPECT_FALSE(layout.Find(hidden)->visible) << hidden;
    }
    // Of the controls that take the focus only Password and HideMe show, in that order.
    EXPECT_LT(layout.Find("Password")->tabIndex, layout.Find("HideMe")->tabIndex);
}

TEST(Layout, PasswordPromptIsSoundWithOneDefaultButton) {
    const FormLayout& layout = PasswordFormLayout();
    CheckLayoutIsSound(layout);
    EXPECT_EQ(layout.caption, "Enter Password");
    EXPECT_FALSE(layout.showInTaskbar);
    EXPECT_EQ(layout.Find("Password")->tabIndex, 0);
    int defaults = 0;
    for (const ControlLayout& c : layout.controls) {
        defaults += c.Has(Style::DefaultButton) ? 1 : 0;
    }
    EXPECT_EQ(defaults, 1);
    EXPECT_TRUE(layout.Find("OKButton")->Has(Style::DefaultButton));
}

} // namespace
} // namespace velmora::ui

namespace velmora::test {
namespace {

// Every control of the rules dialog that the owner works is reached with Alt and a key of its
// own (a label's key reaches the box or list it stands before); OK and Cancel are Enter and Esc.
TEST(Layout, EachControlOfTheRulesDialogHasAnAccessKeyOfItsOwn) {
    const ui::FormLayout& layout = ui::RulesFormLayout();
    std::set<char> keys;
    for (const ui::ControlLayout& c : layout.controls) {
        const std::size_t amp = c.caption.find('&');
        if (amp == std::string_view::npos || amp + 1 >= c.caption.size()) {
            continue;
        }
        const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(c.caption[amp + 1])));
        EXPECT_TRUE(keys.insert(key).second) << c.name << " shares the key " << key;
    }
    for (const char* name : {"RuleList", "AddRunning", "AddFile", "Remove", "OpenCheck", "MinimizeCheck",
                             "TitleText", "IdleCheck", "SessionCheck"}) {
        const ui::ControlLayout* c = layout.Find(name);
        ASSERT_NE(c, nullptr) << name;
        const ui::ControlLayout* carrier = c->caption.empty() ? nullptr : c;
        if (carrier == nullptr) {
            // The label just before it in the tab order names it.
            const std::vector<std::size_t> order = ui::ZOrder(layout);
            const auto at = std::find_if(order.begin(), order.end(),
                                         [&](std::size_t i) { return layout.controls[i].name == name; });
            ASSERT_NE(at, order.begin()) << name;
            carrier = &layout.controls[*(at - 1)];
            EXPECT_EQ(carrier->kind, ui::ControlKind::Label) << name;
        }
        EXPECT_NE(carrier->caption.find('&'), std::string_view::npos) << name;
    }
}

} // namespace
} // namespace velmora::test
