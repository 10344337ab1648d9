// The main window's password box changes the password only for someone who has just given the
// password in force; so does "Hotkey...". The prompt is a scripted gate here; the count of wrong
// answers is the real prompt's, tested with it.
#include <functional>
#include <string>
#include <vector>

#include "LockRoadFixture.h"
#include "access/OwnerCheck.h"

namespace velmora::test {
namespace {

constexpr std::u16string_view ChangeReason = u"to change the password";

class OwnerBox : public LockRoad {
protected:
    std::vector<std::pair<sim::SimSettingsStore::Address, std::string>> PasswordWrites() const {
        std::vector<std::pair<sim::SimSettingsStore::Address, std::string>> writes;
        for (const auto& w : d.settings.writeLog) {
            if (std::get<1>(w.first) == "Password") {
                writes.push_back(w);
            }
        }
        return writes;
    }
    std::string Box() { return mainForm().GetText("Password"); }
    // The owner opens the box and types a password of their own.
    void OwnerTypes(const std::string& text) {
        gate.answers.push_back([] { return true; });
        OpenPasswordBox();
        mainForm().Type("Password", text);
    }
};

TEST_F(OwnerBox, EveryKindOfChangeToTheClosedBoxAsksAndLeavesBoxAndPasswordAsTheyWere) {
    OwnerTypes("owner");
    LockByHotKey(NewTarget());
    const std::size_t writes = PasswordWrites().size();
    ASSERT_EQ(Box(), "owner") << "a lock leaves the text, only closes the box";

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a key typed", [&] { mainForm().UserSetText("Password", "ownerx"); }},
        {"emptied (select all, Delete)", [&] { mainForm().UserSetText("Password", ""); }},
        {"pasted over", [&] { mainForm().UserSetText("Password", "passer-by"); }},
        {"cut to a part", [&] { mainForm().UserSetText("Password", "own"); }},
        {"undone", [&] { mainForm().UserSetText("Password", "owne"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int asked = gate.calls;
        gate.answers.push_back([] { return false; });
        c.change();
        EXPECT_EQ(gate.calls, asked + 1);
        EXPECT_EQ(gate.subjects.back(), ChangeReason);
        EXPECT_EQ(Box(), "owner");
        EXPECT_EQ(PasswordWrites().size(), writes);
        EXPECT_TRUE(mainForm().Guarded("Password")) << "a wrong answer leaves it closed";
    }

    // The right answer opens it; the keystroke that asked is not applied, the next ones are.
    gate.answers.push_back([] { return true; });
    mainForm().UserSetText("Password", "ownerx");
    EXPECT_EQ(Box(), "owner");
    EXPECT_FALSE(mainForm().Guarded("Password"));
    mainForm().UserSetText("Password", "owner2");
    EXPECT_EQ(PasswordWrites().size(), writes + 1);
    EXPECT_EQ(gate.calls, 7) << "the box asks once per opening";
}

TEST_F(OwnerBox, TheOpenBoxClosesWhenTheOwnerMayBeGone) {
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"another window comes to the front", [&] { d.Activate(NewTarget("Other")); }},
        {"a window is locked", [&] { LockByHotKey(NewTarget()); }},
        {"the main window is hidden behind its padlock", [&] { mainForm().ClickButton("HideMe"); }},
        {"two minutes without a change",
         [&] {
             d.Advance(OwnerCheck::BoxOpenMs);
             d.FireTimer(main(), OwnerCheck::BoxTimerId);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.Activate(main());
        OwnerTypes("pw");
        ASSERT_FALSE(mainForm().Guarded("Password"));
        c.leave();
        EXPECT_TRUE(mainForm().Guarded("Password"));
        const int asked = gate.calls;
        gate.answers.push_back([] { return false; });
        mainForm().UserSetText("Password", "stray");
        EXPECT_EQ(gate.calls, asked + 1);
        EXPECT_EQ(Box(), "pw");
        // Back for the next case.
        if (form1().MainWindowLocked()) {
            ASSERT_TRUE(form1().Unlock(UnlockScope::MainWindow));
        }
    }
}

TEST_F(OwnerBox, AChangeWithinTheTwoMinutesKeepsItOpen) {
    OwnerTypes("a");
    d.Advance(OwnerCheck::BoxOpenMs - 1000);
    mainForm().UserSetText("Password", "ab");
    EXPECT_EQ(d.timers.at({main(), OwnerCheck::BoxTimerId}), OwnerCheck::BoxOpenMs) << "started again";
    EXPECT_FALSE(mainForm().Guarded("Password"));
}

TEST_F(OwnerBox, WithNoPasswordInForceTheBoxSetsTheFirstWithoutAQuestion) {
    d.settings.machineValues.clear();
    StartProgram();
    d.Activate(main());
    mainForm().Type("Password", "first");
    EXPECT_EQ(gate.calls, 0);
    EXPECT_TRUE(d.settings.Get("Velmora", "Password", "Password"));
    // From now on it is in force: once the owner leaves, the box asks.
    d.Activate(NewTarget("Other"));
    mainForm().UserSetText("Password", "second");
    EXPECT_EQ(gate.calls, 1);
}

TEST_F(OwnerBox, HotKeyAsksFirstAndAWrongAnswerOpensNoDialog) {
    gate.answers.push_back([] { return false; });
    EXPECT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_EQ(gate.subjects.back(), u"to change the hotkey");
    EXPECT_EQ(d.formsBuilt("HotKeyForm"), 0);

    gate.answers.push_back([] { return true; });
    EXPECT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_EQ(d.formsBuilt("HotKeyForm"), 1);
}

} // namespace
} // namespace velmora::test
