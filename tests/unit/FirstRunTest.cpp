#include "LockRoadFixture.h"

#include <optional>

namespace velmora::test {
namespace {

const std::string FirstRunCaption = "Type a password first";
const std::string Welcome = "Welcome to Velmora";
const std::string NoPassword =
    "Type a password first: nothing is locked before there is a password to unlock it "
    "with.\n\nType one into the box in Velmora's window, then lock again.";

// A copy of Velmora that no installer set up: nothing stored, no initial password.
class FirstRun : public LockRoad {
protected:
    void SetUp() override {}
};

TEST_F(FirstRun, TheFrameSaysSoWhileNoPasswordIsInForce) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        std::optional<std::string> initial;
        std::string caption;
    };
    const Case cases[] = {
        {"nothing at all", std::nullopt, std::nullopt, FirstRunCaption},
        {"an initial password", std::nullopt, "123", Welcome},
        {"an initial password that is no three digits", std::nullopt, "12a", FirstRunCaption},
        {"a stored password", "typed before", std::nullopt, Welcome},
        {"the empty password stored", "", std::nullopt, Welcome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program.reset();
        d.settings.values.clear();
        d.settings.machineValues.clear();
        if (c.stored) {
            d.settings.values[{"Velmora", "Password", "Password"}] = *c.stored;
        }
        if (c.initial) {
            d.settings.machineValues[{"Velmora", "InitialPassword"}] = *c.initial;
        }
        StartProgram();
        EXPECT_EQ(mainForm().GetText("Frame1"), c.caption);
    }
}

// Nothing could unlock a window locked now, nor bring back the window where the password is
// typed: every door locks nothing, and the one who pressed is told, one box at a time.
TEST_F(FirstRun, NothingLocksBeforeAPasswordIsInForceAndThePressIsTold) {
    StartProgram();
    const Hwnd target = NewTarget("First");
    // A held key repeats its hotkey while the box is up: still one box.
    d.msgBoxScripts.push_back([&] { LockByHotKey(target); });
    LockByHotKey(target);
    mainForm().ClickButton("HideMe");
    EXPECT_TRUE(Visible(target));
    EXPECT_TRUE(Visible(main()));
    EXPECT_EQ(SlotOf(target), -1);
    EXPECT_EQ(SlotOf(main()), -1);
    EXPECT_EQ(form1().FreeSlot, 0);
    EXPECT_TRUE(d.trayIcons.empty());
    EXPECT_FALSE(d.settings.Get("Velmora", "Locked", "0"));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{NoPassword, NoPassword}));
    EXPECT_EQ(d.messageBoxes[0].style, win::MB_ICONWARNING | win::MB_OK);

    TypeNewPassword("pw");
    LockByHotKey(target);
    mainForm().ClickButton("HideMe");
    EXPECT_EQ(SlotOf(target), 0);
    EXPECT_EQ(SlotOf(main()), 1);
    EXPECT_EQ(Boxes().size(), 2u);
}

// An older Velmora locked windows without a password and was ended: the next start takes them
// back behind their icons, and shows its own window, where a password can be set to unlock them.
TEST_F(FirstRun, AStartThatFindsLocksWithoutAPasswordShowsItsWindowToSetOne) {
    sim::SimWindow& old = d.AddWindow("Locked by an older Velmora");
    old.visible = false;
    d.settings.values[{"Velmora", "Locked", "0"}] = HandleToText(old.hwnd) + " 100 SimWindow";
    StartProgram();
    EXPECT_EQ(SlotOf(old.hwnd), 0);
    EXPECT_TRUE(mainForm().Visible());
    EXPECT_FALSE(form1().MainWindowLocked());

    TypeNewPassword("pw");
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_TRUE(old.Seen());
}

} // namespace
} // namespace velmora::test
