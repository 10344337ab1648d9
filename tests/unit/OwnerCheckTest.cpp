// The main window's password box changes the password only for someone who has just given the
// password in force; so does "Hotkey...". The prompt is a scripted gate here; the count of wrong
// answers is the real prompt's, tested with it.
#include <functional>
#include <string>
#include <vector>

#include "LockRoadFixture.h"
#include "access/LockPassword.h"
#include "access/OwnerCheck.h"

namespace velmora::test {
namespace {

// The subject the gate must have recorded after a question from the box. It is compared as a
// whole, so a change of wording in the program has to be made here too.
constexpr std::u16string_view ChangeReason = u"to change the password";

class OwnerBox : public LockRoad {
protected:
    // Filters the settings write log down to the entries whose second address part is "Password",
    // in log order. Tests take the size before a step and compare it afterwards, so writes made
    // earlier, such as the one that stored the owner's own password, do not count.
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
        // The right answer is queued before the box is opened, because the question comes up
        // during OpenPasswordBox and takes its answer from this script.
        gate.answers.push_back([] { return true; });
        OpenPasswordBox();
        mainForm().Type("Password", text);
    }
};

TEST_F(OwnerBox, EveryKindOfChangeToTheClosedBoxAsksAndLeavesBoxAndPasswordAsTheyWere) {
    OwnerTypes("owner");
    // Enter makes the gate ask for the second typing, which this script answers with the same
    // text, so the password is stored. This is the one call that gate.againCalls still shows in
    // the loop below.
    gate.again.push_back([] { return std::string("owner"); });
    mainForm().PressEnter();
    ASSERT_TRUE(mainForm().Guarded("Password")) << "set, the next change asks again";
    ASSERT_EQ(Box(), "") << "set, the box is empty again";
    // Taken after "owner" has been stored, so a higher count later on means that a refused or
    // unfinished change reached the store.
    const std::size_t writes = PasswordWrites().size();

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a key typed", [&] { mainForm().UserSetText("Password", "x"); }},
        {"pasted", [&] { mainForm().UserSetText("Password", "passer-by"); }},
        {"typed, then Enter",
         [&] {
             // The refused key leaves the box empty and closed, so the Enter that follows must add
             // neither a second question nor a request to type again. That is why this case too
             // expects exactly one more call.
             mainForm().Type("Password", "z");
             mainForm().PressEnter();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int asked = gate.calls;
        gate.answers.push_back([] { return false; });
        c.change();
        EXPECT_EQ(gate.calls, asked + 1);
        EXPECT_EQ(gate.subjects.back(), ChangeReason);
        EXPECT_EQ(Box(), "");
        EXPECT_EQ(PasswordWrites().size(), writes);
        EXPECT_EQ(gate.againCalls, 1) << "a closed box asks for no new password";
        EXPECT_TRUE(mainForm().Guarded("Password")) << "a wrong answer leaves it closed";
    }

    // The right answer opens it; the keystroke that asked is not applied, the next ones are, and
    // they store nothing until typed a second time.
    gate.answers.push_back([] { return true; });
    mainForm().UserSetText("Password", "o");
    EXPECT_EQ(Box(), "");
    EXPECT_FALSE(mainForm().Guarded("Password"));
    mainForm().Type("Password", "owner2");
    EXPECT_EQ(PasswordWrites().size(), writes);
    EXPECT_EQ(mainForm().GetText("Frame1"), PendingCaption);
    // One question when OwnerTypes opened the box, three refused in the loop and one answered
    // rightly make 5. Typing "owner2" into the open box adds none.
    EXPECT_EQ(gate.calls, 5) << "the box asks once per opening";
}

TEST_F(OwnerBox, TheOpenBoxClosesAndDropsTheNewPasswordWhenTheOwnerMayBeGone) {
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
             // The clock moves first, so the whole of BoxOpenMs has passed by the time the timer
             // message is handled.
             d.Advance(OwnerCheck::BoxOpenMs);
             d.FireTimer(main(), OwnerCheck::BoxTimerId);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left another window in front, and the box is opened from the
        // main window.
        d.Activate(main());
        const std::size_t writes = PasswordWrites().size();
        OwnerTypes("pw");
        ASSERT_FALSE(mainForm().Guarded("Password"));
        c.leave();
        EXPECT_TRUE(mainForm().Guarded("Password"));
        EXPECT_EQ(Box(), "") << "the edit goes with the owner";
        EXPECT_NE(mainForm().GetText("Frame1"), PendingCaption);
        // With the typed text dropped, Enter has nothing to confirm. The count of second typings
        // therefore stays 0 through all four cases.
        mainForm().PressEnter();
        EXPECT_EQ(gate.againCalls, 0);
        const int asked = gate.calls;
        gate.answers.push_back([] { return false; });
        // Guarded only reports the state; a further change shows its effect, as it must ask again
        // and, once refused, leave neither text nor a write behind.
        mainForm().UserSetText("Password", "stray");
        EXPECT_EQ(gate.calls, asked + 1);
        EXPECT_EQ(Box(), "");
        EXPECT_EQ(PasswordWrites().size(), writes);
        // Back for the next case.
        if (form1().MainWindowLocked()) {
            // Needed after the padlock case, which leaves the main window locked; the next case
            // has to type into its box.
            ASSERT_TRUE(form1().Unlock(UnlockScope::MainWindow));
        }
    }
}

TEST_F(OwnerBox, ANewPasswordIsSetOnlyWhenTypedTheSameTwice) {
    struct Case {
        const char* what;
        std::function<std::string()> second;
        bool set;
        // Empty for the lock case, which has two effects below: Frame1 is not compared, and the
        // box is expected to be closed although nothing was set.
        std::string_view caption;
    };
    const Case cases[] = {
        {"the same again", [] { return std::string("n3w pass"); }, true, SetCaption},
        {"another text", [] { return std::string("n3w pas"); }, false, DifferentCaption},
        {"Cancel", [] { return std::string(); }, false, NotSetCaption},
        {"a lock while it is asked",
         [&] {
             // The lock happens while the second typing is being asked for. The text returned is
             // the same as the first, yet it must not be stored, because the lock has already
             // closed the box.
             LockByHotKey(NewTarget());
             return std::string("n3w pass");
         },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier case stored, so that "123" is the password in force again at the
        // start of each case.
        d.settings.values.clear();
        d.Activate(main());
        OwnerTypes("n3w pass");
        EXPECT_FALSE(d.settings.Get("Velmora", "Password", "Password")) << "nothing stored while typed";
        gate.again.push_back(c.second);
        const int againBefore = gate.againCalls;
        mainForm().PressEnter();
        EXPECT_EQ(gate.againCalls, againBefore + 1);
        EXPECT_EQ(Box(), "");
        EXPECT_EQ(mainForm().Focused(), "Password") << "the keyboard is back in the box";
        // A new LockPassword on the same store checks what was really written there, not what the
        // running program may remember.
        LockPassword check(d.settings);
        EXPECT_EQ(check.CheckLockPassword("n3w pass"), c.set);
        EXPECT_EQ(check.CheckLockPassword("123"), !c.set) << "the password in force stays";
        if (!c.caption.empty()) {
            EXPECT_EQ(mainForm().GetText("Frame1"), c.caption);
        }
        // Set, the next change asks for the new one; not set, the owner may type again.
        EXPECT_EQ(mainForm().Guarded("Password"), c.set || c.caption.empty());
        // Unlock is repeated until it reports nothing more to unlock; the lock case leaves a
        // window locked that would otherwise carry over.
        while (form1().Unlock(UnlockScope::All)) {
        }
    }
}

TEST_F(OwnerBox, AChangeWithinTheTwoMinutesKeepsItOpen) {
    OwnerTypes("a");
    // One second short of the limit, so the second change still finds the box open and needs no
    // new answer.
    d.Advance(OwnerCheck::BoxOpenMs - 1000);
    mainForm().UserSetText("Password", "ab");
    EXPECT_EQ(d.timers.at({main(), OwnerCheck::BoxTimerId}), OwnerCheck::BoxOpenMs) << "started again";
    EXPECT_FALSE(mainForm().Guarded("Password"));
}

TEST_F(OwnerBox, WithNoPasswordInForceTheBoxSetsTheFirstWithoutAQuestion) {
    d.settings.machineValues.clear();
    // The program is started again after the stored password has been removed, so that it comes up
    // with none in force.
    StartProgram();
    d.Activate(main());
    const Hwnd target = NewTarget();

    // Typed differently the second time: nothing is stored, and nothing locks yet.
    mainForm().Type("Password", "first");
    // Two letters are swapped, so the typings differ although their length and letters are the
    // same.
    gate.again.push_back([] { return std::string("frist"); });
    mainForm().PressEnter();
    EXPECT_FALSE(d.settings.Get("Velmora", "Password", "Password"));
    EXPECT_EQ(mainForm().GetText("Frame1"), DifferentCaption);
    LockByHotKey(target);
    EXPECT_TRUE(d.Get(target).visible);
    EXPECT_EQ(d.messageBoxes.size(), 1u) << "the refused lock is told";

    d.Activate(main());
    mainForm().Type("Password", "first");
    gate.again.push_back([] { return std::string("first"); });
    mainForm().PressEnter();
    // Neither the failed attempt nor the successful one asked for a password, since there was none
    // to ask for until the second typing matched.
    EXPECT_EQ(gate.calls, 0);
    EXPECT_TRUE(d.settings.Get("Velmora", "Password", "Password"));
    // From now on it is in force: the box asks.
    mainForm().UserSetText("Password", "second");
    EXPECT_EQ(gate.calls, 1);
}

TEST_F(OwnerBox, TheKeyboardComesBackToTheMainWindowAfterTheQuestionAndTheDialogs) {
    struct Case {
        const char* what;
        std::function<void()> open;
        bool answer;
    };
    const Case cases[] = {
        {"the box's question, right", [&] { OpenPasswordBox(); }, true},
        {"the box's question, wrong", [&] { OpenPasswordBox(); }, false},
        {"Hotkey..., closed", [&] { mainForm().ChooseSystemMenu("&Hotkey..."); }, true},
        {"Hotkey..., refused", [&] { mainForm().ChooseSystemMenu("&Hotkey..."); }, false},
        {"Lock rules..., closed", [&] { mainForm().ChooseSystemMenu("&Lock rules..."); }, true},
    };
    // Stands for the window that would keep the keyboard if the program did not take it back. Each
    // case puts it in front while the question or the dialog is up.
    const Hwnd behind = NewTarget("Behind");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.Activate(main());
        // Whatever Windows activates once the prompt or the dialog has gone.
        gate.answers.push_back([&, answer = c.answer] {
            d.foreground = behind;
            return answer;
        });
        // Closes the dialog that a granted menu command opens, after putting the other window in
        // front.
        d.modalScripts.push_back([&](sim::SimForm& dialog) {
            d.foreground = behind;
            dialog.Hide();
        });
        c.open();
        // The box's own question and the refused "Hotkey..." open no dialog, so their script is
        // still queued here and would run in a later case.
        d.modalScripts.clear();
        EXPECT_EQ(d.foreground, main());
        EXPECT_EQ(mainForm().Focused(), "Password");
        // The owner leaves: the next case asks again.
        d.Activate(behind);
    }
}

TEST_F(OwnerBox, HotKeyAsksFirstAndAWrongAnswerOpensNoDialog) {
    gate.answers.push_back([] { return false; });
    EXPECT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_EQ(gate.subjects.back(), u"to change the hotkey");
    // Counting built forms shows that the refusal came before the dialog was made, not that it was
    // made and then hidden.
    EXPECT_EQ(d.formsBuilt("HotKeyForm"), 0);

    gate.answers.push_back([] { return true; });
    EXPECT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_EQ(d.formsBuilt("HotKeyForm"), 1);
}

} // namespace
} // namespace velmora::test
