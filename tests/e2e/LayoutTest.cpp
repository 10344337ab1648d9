// The main window of the real Velmora.exe, measured from outside as Windows reports it, against
// the layout table the forms runtime builds it from: pixels at 96 DPI, where 15 twips make one.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/App.h"
#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/WindowQuery.h"
#include "ui/Layout.h"

namespace {

using namespace velmora;
using namespace velmora::e2e;
using namespace std::chrono_literals;

// Compares a running main window with its layout table, entry by entry. A global environment
// starts the program once, before the first test, and keeps the window handle in a static member
// that the tests share. An entry's index in the table ties everything together: it gives the
// control ID by which the window is found, and it is the parameter of the per-control tests.
// Expected boxes come from the table and measured ones from the window, both in pixels relative to
// the main window's client area. The tests only read the window, so they may run in any order.
constexpr int Dpi = 96;

int Px(int twips) {
    return ui::TwipsToPixels(twips, Dpi);
}

const ui::FormLayout& Form() {
    return ui::MainWindowLayout();
}

// A rectangle as the layout gives it, so that a failure prints all four numbers at once.
struct Box {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type it prints.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{left " << b.left << ", top " << b.top << ", width " << b.width << ", height " << b.height
               << "}";
}

// A RECT holds edges, not sizes: left 10, top 20, right 110, bottom 45 becomes width 100 and
// height 25.
Box ToBox(const RECT& r) {
    return {r.left, r.top, Width(r), Height(r)};
}

// Where the control should be in the main window's client area: a control on the frame is laid
// out relative to the frame, so the frame's own place is added.
Box ExpectedBox(const ui::ControlLayout& layout) {
    // Each value is converted to pixels by itself and the frame's offset is added afterwards: a
    // left of 300 twips on a frame at 150 gives 20 + 10 = 30 pixels. One level of nesting is
    // resolved, and a parent name that is not in the table adds nothing.
    Box box{Px(layout.left), Px(layout.top), Px(layout.width), Px(layout.height)};
    if (!layout.parent.empty()) {
        const ui::ControlLayout* frame = Form().Find(layout.parent);
        if (frame != nullptr) {
            box.left += Px(frame->left);
            box.top += Px(frame->top);
        }
    }
    return box;
}

std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < Form().controls.size(); ++i) {
        if (Form().controls[i].name == name) {
            return i;
        }
    }
    // An unknown name gives one past the last index, so the result must not be used to subscript
    // the table unchecked.
    return Form().controls.size();
}

// Velmora.exe runs once for the whole test program; the screenshot is taken as it first shows.
class VelmoraSession : public testing::Environment {
public:
    // A fatal failure here makes GoogleTest skip the tests, so they can rely on a window having
    // been found. TearDown still runs in that case.
    void SetUp() override {
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        // Released before the assertion, which returns from the function when it fails.
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(dpi, Dpi) << "the expected sizes are worked out for 96 DPI";

        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe, or set VELMORA_EXE";
        // As installed: with a password in force the frame carries its own caption.
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123"));
        ASSERT_TRUE(app_.Start(AppPath())) << Narrow(app_.Error());
        main_ = app_.WaitForWindow(Wide(Form().caption), 30s);
        ASSERT_NE(main_, nullptr) << "no visible window captioned \"" << Form().caption << "\" appeared";
        EXPECT_TRUE(Responds(main_));
        const std::wstring shot = SaveWindowScreenshot(main_, L"main-window");
        EXPECT_FALSE(shot.empty()) << "could not save a screenshot of the main window";
        std::printf("screenshot: %s\n", Narrow(shot).c_str());
    }

    void TearDown() override { app_.End(); }

    static HWND Main() { return main_; }

private:
    AppProcess app_;
    // Static because the tests have no pointer to the environment object; null until SetUp has
    // found the window.
    static inline HWND main_ = nullptr;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership and
// deletes the object, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const session = testing::AddGlobalTestEnvironment(new VelmoraSession);

TEST(MainWindow, HasItsCaptionAndClientSize) {
    HWND main = VelmoraSession::Main();
    EXPECT_EQ(Narrow(WindowText(main)), Form().caption);
    const SIZE client = ClientSize(main);
    EXPECT_EQ(client.cx, Px(Form().clientWidth));
    EXPECT_EQ(client.cy, Px(Form().clientHeight));
}

TEST(MainWindow, HasAFixedBorderAndACloseBoxOnly) {
    const DWORD style = WindowStyle(VelmoraSession::Main());
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a test for
    // non-zero would also accept a window with just one of them.
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_NE(style & WS_SYSMENU, 0u) << "close box";
    EXPECT_EQ(style & WS_THICKFRAME, 0u) << "the user cannot resize it";
    EXPECT_EQ(style & WS_MINIMIZEBOX, 0u);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
}

TEST(MainWindow, FrameContainsItsControls) {
    HWND main = VelmoraSession::Main();
    for (std::size_t i = 0; i < Form().controls.size(); ++i) {
        const ui::ControlLayout& layout = Form().controls[i];
        HWND control = FindChildById(main, ControlId(i));
        if (control == nullptr) {
            continue; // told by the per-control tests
        }
        HWND expectedParent =
            layout.parent.empty() ? main : FindChildById(main, ControlId(IndexOf(layout.parent)));
        // The place test measures from the main window whatever the parent is, so a control with
        // the wrong parent could still pass there; this check catches it.
        EXPECT_EQ(GetParent(control), expectedParent)
            << layout.name << " should lie on " << (layout.parent.empty() ? "the window" : layout.parent);
    }
}

class MainWindowControl : public testing::TestWithParam<std::size_t> {
protected:
    const ui::ControlLayout& Entry() const { return Form().controls[GetParam()]; }

    HWND Control() const {
        HWND control = FindChildById(VelmoraSession::Main(), ControlId(GetParam()));
        // An ASSERT cannot be used in a function that returns a value, so this only records the
        // failure and callers must stop on null themselves.
        EXPECT_NE(control, nullptr) << "no control " << Entry().name << " with the ID "
                                    << ControlId(GetParam());
        return control;
    }
};

TEST_P(MainWindowControl, HasItsKindCaptionPlaceAndSize) {
    const ui::ControlLayout& layout = Entry();
    HWND control = Control();
    ASSERT_NE(control, nullptr);

    const std::string className = Narrow(ClassName(control));
    switch (layout.kind) {
    case ui::ControlKind::Label:
        EXPECT_TRUE(SameClass(control, L"Static")) << className;
        break;
    case ui::ControlKind::TextBox:
        EXPECT_TRUE(SameClass(control, L"Edit")) << className;
        break;
    case ui::ControlKind::Button:
        EXPECT_TRUE(SameClass(control, L"Button")) << className;
        // The button type is a number in the low bits, not a set of flags, so it is masked out and
        // compared whole. BS_PUSHBUTTON is 0, and a default push button, type 1, would fail.
        EXPECT_EQ(WindowStyle(control) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON))
            << "a plain push button";
        break;
    case ui::ControlKind::HotKey:
        EXPECT_TRUE(SameClass(control, L"msctls_hotkey32")) << className;
        break;
    case ui::ControlKind::ListBox:
    case ui::ControlKind::ListView:
    case ui::ControlKind::CheckBox:
        // A layout entry of one of these kinds fails on purpose until it gets a case of its own.
        // The failure is not fatal, so caption and place are still checked.
        ADD_FAILURE() << "the main window has no " << className;
        break;
    case ui::ControlKind::Frame:
        // The runtime's own container class, or a group box: either way it carries the caption.
        if (SameClass(control, L"Button")) {
            EXPECT_EQ(WindowStyle(control) & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
        }
        break;
    }
    // The masked box shows the lock password; a test never reads it back.
    if (!layout.Has(ui::Style::Masked)) {
        EXPECT_EQ(Narrow(WindowText(control)), layout.caption);
    }
    EXPECT_EQ(ToBox(RectInClientOf(control, VelmoraSession::Main())), ExpectedBox(layout));
}

TEST_P(MainWindowControl, IsShownEnabledAndMaskedAsLaidOut) {
    const ui::ControlLayout& layout = Entry();
    HWND control = Control();
    ASSERT_NE(control, nullptr);
    const DWORD style = WindowStyle(control);

    // This reads the control's own style bit; IsWindowVisible would also depend on its parents
    // being visible.
    EXPECT_EQ((style & WS_VISIBLE) != 0, layout.visible)
        << (layout.visible ? "should show" : "should be hidden");
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, !layout.Has(ui::Style::Disabled))
        << (layout.Has(ui::Style::Disabled) ? "should be disabled" : "should be enabled");
    if (layout.kind == ui::ControlKind::TextBox) {
        const bool masked = layout.Has(ui::Style::Masked);
        EXPECT_EQ((style & ES_PASSWORD) != 0, masked);
        if (masked) {
            DWORD_PTR mask = 0;
            // The timeout keeps a hung program from blocking the test run: the call gives up after
            // at most 5 seconds, and the assertion then stops before the unset mask is compared.
            ASSERT_TRUE(
                SendMessageTimeoutW(control, EM_GETPASSWORDCHAR, 0, 0, SMTO_ABORTIFHUNG, 5000, &mask));
            EXPECT_EQ(mask, static_cast<DWORD_PTR>(L'*')) << "every character shows as *";
        }
    }
    if (layout.kind == ui::ControlKind::Label) {
        // The static control's type is a number too: SS_CENTER is 1 and SS_ICON is 3, so testing
        // the single bit would take an icon for centred text.
        EXPECT_EQ((style & SS_TYPEMASK) == SS_CENTER, layout.Has(ui::Style::Centred));
    }
}

// The tests are generated from the table before the program starts, so a new entry is covered
// without a change here. Entry names become test names and must therefore be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layout, MainWindowControl, testing::Range<std::size_t>(0, Form().controls.size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                             return std::string(Form().controls[instance.param].name);
                         });

} // namespace
