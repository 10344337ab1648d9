#include "LockRoadFixture.h"

#include <optional>

namespace velmora::test {
namespace {

const std::string FirstRunCaption = "Type a password first";
const std::string Welcome = "Welcome to Velmora";
const std::string NoPasswordYet =
    "No password is set yet: nothing will unlock this window until you type one in Velmora's window.";
const std::string OwnWindowNeedsPassword =
    "Type a password first: without one, nothing could bring Velmora's window back.";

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

TEST_F(FirstRun, ALockIsToldOnceThatNothingUnlocksItAndTypingAPasswordEndsThat) {
    StartProgram();
    const Hwnd first = NewTarget("First");
    const Hwnd second = NewTarget("Second");
    LockByHotKey(first);
    LockByHotKey(second);
    EXPECT_GE(SlotOf(first), 0) << "the lock holds all the same";
    EXPECT_GE(SlotOf(second), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{NoPasswordYet});

    mainForm().Type("Password", "pw");
    EXPECT_EQ(mainForm().GetText("Frame1"), Welcome);
    LockByHotKey(NewTarget("Third"));
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(FirstRun, VelmorasOwnWindowIsNotLockedBeforeAPasswordCouldBringItBack) {
    StartProgram();
    mainForm().ClickButton("HideMe");
    LockByHotKey(main());
    EXPECT_TRUE(Visible(main()));
    EXPECT_EQ(SlotOf(main()), -1);
    EXPECT_EQ(form1().FreeSlot, 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{OwnWindowNeedsPassword, OwnWindowNeedsPassword}));

    mainForm().Type("Password", "pw");
    mainForm().ClickButton("HideMe");
    EXPECT_FALSE(Visible(main()));
    EXPECT_EQ(SlotOf(main()), 0);
}

} // namespace
} // namespace velmora::test
