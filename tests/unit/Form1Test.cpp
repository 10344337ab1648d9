/*
 * Drives the lock table through simulated hotkeys, tray double-clicks, button clicks and closes,
 * then checks which slot a window landed in, what is shown and what was reported. A lock goes from
 * LockByHotKey or Command1_Click into a slot and a tray icon with the same number; a double-click
 * on that icon asks the gate, and a yes brings the window back. Functions queued in gate.answers
 * or d.msgBoxScripts run while the prompt or box is up, which is how the nested cases arise, so
 * they must be queued before the action that opens it. The desktop d outlives program, so a test
 * can restart the program on the same windows.
 */
#include "LockRoadFixture.h"

#include <stdexcept>

namespace velmora::test {
namespace {

TEST_F(LockRoad, StartsWithElevenEmptySlotsAndTheHookInPlace) {
    for (int i = 0; i < Form1::SlotCount; ++i) {
        const Window& slot = *form1().Table().Slot(i);
        EXPECT_EQ(slot.Id(), i);
        EXPECT_EQ(slot.hwnd(), 0u);
        EXPECT_FALSE(slot.Hiding());
    }
    // FreeSlot is the slot the next lock will take, and -1 once the table is full.
    EXPECT_EQ(form1().Table().FreeSlot(), 0);
    EXPECT_TRUE(mainForm().Visible());
    // The icons first with the owner (the window is its own) and then alone: big and small
    // twice over, then once more.
    const auto& icons = d.Get(main()).setIcons;
    // An assertion that stops the test, since the lines below index up to 5.
    ASSERT_EQ(icons.size(), 6u);
    EXPECT_EQ(icons[0].first, win::ICON_BIG);
    EXPECT_EQ(icons[4].first, win::ICON_BIG);
    EXPECT_EQ(icons[5].first, win::ICON_SMALL);
    // The whole log is compared, so an extra logged call at start-up fails the test as much as a
    // wrong order does.
    const std::vector<std::string> hookSteps(d.callLog.begin(), d.callLog.end());
    // The hotkeys (the lock's, the list's) before the procedure; the watch over locked windows
    // and the keyboard hook once the procedure is in.
    EXPECT_EQ(hookSteps, (std::vector<std::string>{"RegisterHotKey", "RegisterHotKey", "SetWindowProc",
                                                   "SetWinEventHook", "WatchKeys"}));
}

// Each string is a sequence of lock requests ("L") and unlocks ("U<slot>"); the numbers are the
// slots the locks land in, -1 for "Sorry, quota full!!".
TEST_F(LockRoad, EachLockLandsInTheSlotTheFreeSlotRuleNames) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::vector<int> landings;
        int freeSlotAfter;
    };
    const std::vector<std::string> eleven(11, "L");
    // Puts eleven locks in front of a case's own steps, so that it begins with a full table.
    auto then = [&](std::vector<std::string> more) {
        std::vector<std::string> all = eleven;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The next slot is picked as a lock completes, not as the next one arrives. In the third case
    // three locks leave FreeSlot at 3 and U0 does not change that, so the fourth lock takes 3.
    // Only then is 0 found; the lock after it takes 0, the next 4, and FreeSlot ends at 5. A full
    // table has no such pick waiting, so U4 makes 4 the next landing.
    const Case cases[] = {
        {"eleven fill the table in order, the twelfth is refused",
         then({"L"}),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1},
         -1},
        {"a slot freed in a full table is found again",
         then({"U4", "L"}),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 4},
         -1},
        {"an unlock below FreeSlot waits for the next search",
         {"L", "L", "L", "U0", "L", "L", "L"},
         {0, 1, 2, 3, 0, 4},
         5},
        {"an unlock above the search point is taken by the search",
         {"L", "L", "L", "U1", "L", "L"},
         {0, 1, 2, 3, 1},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.messageBoxes.clear();
        // The old program goes before the settings are cleared, so that anything it might store on
        // its way out is cleared too.
        program.reset();
        // Not a restart: the windows the last case left locked are not to come back.
        d.settings.values.clear();
        StartProgram();
        std::vector<int> landings;
        for (const std::string& step : c.steps) {
            if (step == "L") {
                const Hwnd target = NewTarget();
                // Boxes pile up over the steps of a case; the count taken before the lock tells a
                // box of this step from an earlier one.
                const std::size_t boxes = d.messageBoxes.size();
                LockByHotKey(target);
                const bool refused =
                    d.messageBoxes.size() > boxes && d.messageBoxes.back().prompt == QuotaFull;
                landings.push_back(refused ? -1 : SlotOf(target));
                if (refused) {
                    EXPECT_TRUE(Visible(target));
                }
            } else {
                // Tray icons carry their slot's number as id, so "U4" becomes a double-click on
                // icon 4.
                const int slot = std::stoi(step.substr(1));
                ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot)));
                EXPECT_FALSE(form1().Table().Slot(slot)->Hiding());
            }
        }
        EXPECT_EQ(landings, c.landings);
        EXPECT_EQ(form1().Table().FreeSlot(), c.freeSlotAfter);
    }
}

TEST_F(LockRoad, ReportsAFullTableBeforeItLooksAtTheHandle) {
    // A handle that did name a window once, as a user might still have it in the box after the
    // window closed.
    const Hwnd dead = NewTarget();
    d.DestroyWindow(dead);
    struct Case {
        bool fullTable;
        std::string text;
        std::vector<std::string> boxes;
        std::uint32_t style;
    };
    // Empty text stays silent even with a full table, so it is settled before the quota. "0" and
    // "NOTHEX" show the next step of the order: NotValid with room left, QuotaFull without.
    const Case cases[] = {
        {false, "", {}, 0},
        {false, "0", {NotValid}, 0x10},
        {false, "NOTHEX", {NotValid}, 0x10},
        {false, "123456789", {NotValid}, 0x10},
        {false, HandleToText(dead), {NotValid}, 0x10},
        {true, "0", {QuotaFull}, 0x30},
        {true, "NOTHEX", {QuotaFull}, 0x30},
        {true, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.fullTable ? " with a full table" : ""));
        program.reset();
        StartProgram();
        for (int i = 0; c.fullTable && i < Form1::SlotCount; ++i) {
            LockByHotKey(NewTarget());
        }
        // Cleared, and the counts below taken, only after the table is filled, so that what
        // follows is about the one click.
        d.messageBoxes.clear();
        const std::int32_t freeSlot = form1().Table().FreeSlot();
        const std::size_t requests = d.trayRequests.size();

        mainForm().SetText("Text1", c.text);
        // Called directly and not through the button, which is disabled while Text1 is empty; the
        // handler has to cope with empty text by itself.
        form1().Command1_Click();

        EXPECT_EQ(Boxes(), c.boxes);
        if (!c.boxes.empty()) {
            EXPECT_EQ(d.messageBoxes[0].style, c.style);
            EXPECT_EQ(d.messageBoxes[0].title, "Velmora");
        }
        EXPECT_EQ(form1().Table().FreeSlot(), c.fullTable ? -1 : freeSlot);
        // A refused request must not reach the tray at all, not even to add an icon and take it
        // away.
        EXPECT_EQ(d.trayRequests.size(), requests);
    }
}

TEST_F(LockRoad, Command1FollowsWhetherText1HoldsText) {
    EXPECT_FALSE(mainForm().Enabled("Command1"));
    mainForm().SetText("Text1", "1234");
    EXPECT_TRUE(mainForm().Enabled("Command1"));
}

TEST_F(LockRoad, HideMeLocksTheMainWindowBehindAnIconWithItsTitle) {
    mainForm().ClickButton("HideMe");
    EXPECT_EQ(SlotOf(main()), 0);
    EXPECT_FALSE(mainForm().Visible());
    EXPECT_EQ(mainForm().GetText("Text1"), HandleToText(main()));
    const sim::TrayIcon* icon = d.Icon(main(), 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->tip, "Velmora");
    EXPECT_EQ(icon->hIcon, (d.iconResources[{"ABC", 32}])); // the big icon start-up gave it

    // Though hidden, the main window still owns the tray icons, so its handle keeps receiving
    // their messages, including the one that brings it back.
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_TRUE(mainForm().Visible());
    EXPECT_EQ(d.Icon(main(), 0), nullptr);
}

TEST_F(LockRoad, AWrongPasswordLeavesTheWindowLockedAndTheNextDoubleClickAsksAgain) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    gate.defaultAnswer = false;
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_EQ(SlotOf(target), 0);
    EXPECT_FALSE(Visible(target));
    EXPECT_NE(d.Icon(main(), 0), nullptr);
    gate.defaultAnswer = true;
    d.DoubleClickTrayIcon(main(), 0);
    // One prompt for each double-click: a refusal is not remembered and does not block the next
    // attempt.
    EXPECT_EQ(gate.calls, 2);
    EXPECT_TRUE(Visible(target));
}

TEST_F(LockRoad, ARestoreOfAnEmptySlotOrAnotherButtonAsksNothing) {
    form1().Form1_Mouse(1, 5, 0, 0);
    form1().Form1_Mouse(2, 0, 0, 0);
    LockByHotKey(NewTarget());
    // The slot is locked now, so it is the button alone that makes this call do nothing; the same
    // call above met an empty slot.
    form1().Form1_Mouse(2, 0, 0, 0);
    // One below the first slot, one past the last (ids run from 0 to 10), and the largest 16-bit
    // value. The slot number has to be checked before it is used as an index.
    for (const std::int16_t outside : {-1, 11, 32767}) {
        form1().Form1_Mouse(1, outside, 0, 0);
    }
    EXPECT_EQ(gate.calls, 0);
}

TEST_F(LockRoad, AHandleLockedTwiceHasTwoIconsThatUnlockApart) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    // The first lock has hidden the window, so the second one names it by its handle.
    mainForm().SetText("Text1", HandleToText(target));
    form1().Command1_Click();
    EXPECT_TRUE(form1().Table().Slot(0)->Hiding() && form1().Table().Slot(1)->Hiding());
    EXPECT_NE(d.Icon(main(), 1), nullptr);
    d.DoubleClickTrayIcon(main(), 1);
    EXPECT_TRUE(Visible(target));
    // Hiding means that the slot holds a lock, not that its window is hidden at the moment: the
    // window is visible again here, and slot 0 keeps its mark and icon until it is unlocked
    // itself.
    EXPECT_TRUE(form1().Table().Slot(0)->Hiding());
    EXPECT_NE(d.Icon(main(), 0), nullptr);
}

// --- Shut-down -------------------------------------------------------------------------------

std::vector<std::uint32_t> DeletedIds(const sim::SimDesktop& d) {
    // Keeps the order of the requests, so the result also shows in which order the icons were
    // taken down.
    std::vector<std::uint32_t> ids;
    for (const sim::TrayRequest& r : d.trayRequests) {
        if (r.message == win::NIM_DELETE) {
            ids.push_back(r.data.uID);
        }
    }
    return ids;
}

TEST_F(LockRoad, ClosingOffersEveryLockedWindowInSlotOrderThenEnds) {
    std::vector<Hwnd> targets;
    for (int i = 0; i < 10; ++i) {
        targets.push_back(NewTarget());
        LockByHotKey(targets.back());
    }
    // Leaves slots 2, 5 and 9 locked, with gaps between them and slot 10 never used, so the walk
    // has to skip free slots.
    for (const int unlocked : {0, 1, 3, 4, 6, 7, 8}) {
        d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(unlocked));
    }
    // The seven unlocks above deleted icons and asked the gate too; without this reset they would
    // be counted with the walk's.
    d.trayRequests.clear();
    gate.calls = 0;
    // Taken in slot order: yes for 2, no for 5, yes for 9.
    gate.answers = {[] { return true; }, [] { return false; }, [] { return true; }};

    mainForm().CloseByUser();

    EXPECT_EQ(gate.calls, 3);
    EXPECT_EQ(DeletedIds(d), (std::vector<std::uint32_t>{2, 9})); // slot 5 was refused
    EXPECT_TRUE(Visible(targets[2]));
    EXPECT_FALSE(Visible(targets[5]));
    EXPECT_NE(d.Icon(main(), 5), nullptr);
    EXPECT_TRUE(Visible(targets[9]));
    EXPECT_EQ(d.endCalls, 1);
    EXPECT_EQ(d.hotkeys.size(), 0u);
    // The window procedure from before the hook must be back in place, or the window would go on
    // calling into a program that has ended.
    EXPECT_EQ(d.Get(main()).proc, program->Hook().OldWindowProc);
    for (int i = 0; i < Form1::SlotCount; ++i) {
        // After the walk Slot returns null even for a valid number, so code that can run during or
        // after shut-down has to test the pointer.
        EXPECT_EQ(form1().Table().Slot(i), nullptr) << "released by the walk";
    }
}

TEST_F(LockRoad, ClosingWithNothingLockedEndsWithoutAPrompt) {
    mainForm().CloseByUser();
    EXPECT_EQ(gate.calls, 0);
    EXPECT_EQ(d.endCalls, 1);
}

// --- Re-entrance: nested commands inside a message box or a prompt ----------------------------

TEST_F(LockRoad, AHotKeyWhileAMessageBoxIsUpLocksAsUsual) {
    const Hwnd target = NewTarget();
    // Runs after "0" was refused but before Command1_Click returns. The nested lock takes slot 0,
    // and the outer call must leave the table alone on its way out, or FreeSlot would not be 1.
    d.msgBoxScripts.push_back([&] { LockByHotKey(target); });
    mainForm().SetText("Text1", "0");
    form1().Command1_Click();
    EXPECT_EQ(Boxes(), std::vector<std::string>{NotValid});
    EXPECT_EQ(SlotOf(target), 0);
    EXPECT_EQ(form1().Table().FreeSlot(), 1);
}

TEST_F(LockRoad, ADoubleClickWhileAPromptIsUpRestoresItsOwnSlot) {
    const Hwnd first = NewTarget();
    const Hwnd second = NewTarget();
    LockByHotKey(first);
    LockByHotKey(second);
    // The first answer belongs to slot 0 and opens the prompt for slot 1, which takes the second
    // answer and finishes first. Each restore must keep its own slot number: one shared between
    // them would be overwritten by the nested call, and slot 0 would stay locked.
    gate.answers = {[&] {
                        d.DoubleClickTrayIcon(main(), 1);
                        return true;
                    },
                    [] { return true; }};
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_EQ(gate.calls, 2);
    EXPECT_TRUE(Visible(first));
    EXPECT_TRUE(Visible(second));
    EXPECT_TRUE(d.trayIcons.empty());
}

TEST_F(LockRoad, ALockWhileARestoreWaitsNeverTakesThePendingSlot) {
    for (int i = 0; i < Form1::SlotCount; ++i) {
        LockByHotKey(NewTarget());
    }
    const Hwnd late = NewTarget();
    // Slot 0 still counts as taken while its prompt is up. Were it handed to the late window, the
    // yes that follows would restore a slot that had changed owner.
    gate.answers = {[&] {
        LockByHotKey(late);
        return true;
    }};
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{QuotaFull});
    EXPECT_TRUE(Visible(late));
    EXPECT_FALSE(form1().Table().Slot(0)->Hiding());
}

TEST_F(LockRoad, DuringShutDownOnlyTheWalkAndRestoresOfSlotsAheadOfItRun) {
    const Hwnd a = NewTarget();
    const Hwnd b = NewTarget();
    const Hwnd c = NewTarget();
    const Hwnd late = NewTarget();
    for (const Hwnd w : {a, b, c}) {
        LockByHotKey(w);
    }
    int nestedPrompts = 0;
    gate.answers = {
        [] { return false; }, // slot 0 stays locked and is released with its icon still there
        [&] {
            LockByHotKey(late);               // nothing: no slot is handed out any more
            d.DoubleClickTrayIcon(main(), 0); // released: ignored
            const int before = gate.calls;
            // Both scripted answers are used up by now, so the gate's default yes restores this
            // one. The counts around the call single out its prompt.
            d.DoubleClickTrayIcon(main(), 2); // not yet reached: asks, and is restored
            nestedPrompts = gate.calls - before;
            mainForm().CloseByUser(); // a second close changes nothing
            return true;
        },
    };
    mainForm().CloseByUser();

    EXPECT_EQ(nestedPrompts, 1);
    EXPECT_EQ(gate.calls, 3); // slot 2 was free again when the walk came to it
    EXPECT_FALSE(Visible(a));
    EXPECT_TRUE(Visible(b));
    EXPECT_TRUE(Visible(c));
    EXPECT_TRUE(Visible(late));
    // The late lock was dropped without a word; a full table outside shut-down would have shown
    // QuotaFull.
    EXPECT_TRUE(d.messageBoxes.empty());
    EXPECT_EQ(d.endCalls, 1);
}

// While a lock waits for the window's icon, messages sent to the main window are handled; a
// hotkey among them must not take the slot that the lock under way has not marked yet.
TEST_F(LockRoad, ALockArrivingWhileAnotherIsHalfDoneIsDropped) {
    sim::SimWindow& first = d.AddWindow("First");
    const Hwnd second = NewTarget("Second");
    // Called on showing as well as hiding, hence the test of visible: the nested hotkey is to
    // arrive just as the first window goes.
    first.onShowChanged = [&](sim::SimWindow& self) {
        if (!self.visible) {
            LockByHotKey(second);
        }
    };
    LockByHotKey(first.hwnd);
    EXPECT_EQ(SlotOf(first.hwnd), 0);
    // The title proves that the nested lock did not write its own data over icon 0.
    EXPECT_EQ(d.Icon(main(), 0)->tip, "First");
    EXPECT_TRUE(Visible(second));
    EXPECT_EQ(form1().Table().FreeSlot(), 1);
}

// A close can come from outside (a WM_CLOSE another program sends) while a restore waits.
TEST_F(LockRoad, AShutDownInsideARestoreLetsThatRestoreFinish) {
    const Hwnd a = NewTarget();
    const Hwnd b = NewTarget();
    LockByHotKey(a);
    LockByHotKey(b);
    // The close inside the prompt walks the table at once and asks for slots 0 and 1, both
    // refused. Only then does the outer yes take effect, on a slot the walk has already released,
    // so the restore must hold on to what it needs across the prompt. That makes three prompts.
    gate.answers = {[&] {
                        mainForm().CloseByUser();
                        return true;
                    },
                    [] { return false; }, [] { return false; }};
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_EQ(gate.calls, 3);
    EXPECT_TRUE(Visible(a));
    EXPECT_FALSE(Visible(b));
    EXPECT_EQ(d.endCalls, 1);
}

// --- Locks that must not be claimed --------------------------------------------------------

TEST_F(LockRoad, TheShellsWindowsAndThePromptAreNoWindowsToLock) {
    const Hwnd secondaryTaskBar = d.AddWindow("", "Shell_SecondaryTrayWnd").hwnd;
    sim::SimWindow& shellDesktop = d.AddWindow("", "WorkerW");
    shellDesktop.processId = d.Get(d.shellWindow).processId;
    // A layer of the desktop that another program draws (a wallpaper behind the icons) is the
    // desktop all the same, as the lock rules hold too.
    const Hwnd otherDesktop = d.AddWindow("", "WorkerW").hwnd;
    const Hwnd otherProgman = d.AddWindow("Program Manager", "Progman").hwnd;
    promptWindow = d.AddWindow("Enter Password", "VelmoraForm").hwnd;
    for (const Hwnd refused : {d.shellWindow, d.trayWindow, secondaryTaskBar, shellDesktop.hwnd, otherDesktop,
                               otherProgman, promptWindow}) {
        d.messageBoxes.clear();
        LockByHotKey(refused);
        EXPECT_EQ(Boxes(), std::vector<std::string>{NotValid}) << d.Get(refused).className;
        EXPECT_TRUE(Visible(refused));
    }
    // These are turned down before an icon is put up, unlike a window that turns out not to hide.
    EXPECT_TRUE(d.trayRequests.empty());
    EXPECT_EQ(form1().Table().FreeSlot(), 0);
}

TEST_F(LockRoad, AWindowTheWindowManagerWillNotHideIsNotLocked) {
    sim::SimWindow& elevated = d.AddWindow("Administrator: Console");
    elevated.refusesShowWindow = true;
    LockByHotKey(elevated.hwnd);
    EXPECT_EQ(Boxes(), std::vector<std::string>{NotValid});
    EXPECT_TRUE(elevated.visible);
    // Its icon went up first, and is taken down again.
    EXPECT_TRUE(d.trayIcons.empty());
    // The attempt is undone completely: no mark, no handle, and slot 0 is again the next to be
    // given out.
    EXPECT_FALSE(form1().Table().Slot(0)->Hiding());
    EXPECT_EQ(form1().Table().Slot(0)->hwnd(), 0u);
    EXPECT_EQ(form1().Table().FreeSlot(), 0);
}

TEST_F(LockRoad, AHungWindowIsNotLockedAndComesBackVisibleWhenItWakes) {
    sim::SimWindow& hung = d.AddWindow("Not Responding");
    hung.hung = true;
    LockByHotKey(hung.hwnd);
    EXPECT_EQ(Boxes(), std::vector<std::string>{NotValid});
    // A message sent to a hung window would keep the sender waiting, so the lock has to do without
    // asking this one for anything.
    EXPECT_EQ(d.messagesSentToHungWindows, 0);
    EXPECT_TRUE(d.trayIcons.empty());
    // The box says only "Not Valid window"; the diagnostics say why.
    ASSERT_EQ(d.diagnostics.size(), 1u);
    EXPECT_NE(d.diagnostics[0].find("did not hide"), std::string::npos);
    // The hide may still be pending when the window wakes. Giving up the lock must therefore undo
    // it too, or the window would vanish then with no icon to bring it back.
    d.Unhang(hung.hwnd);
    EXPECT_TRUE(hung.visible);
}

TEST_F(LockRoad, ASlowWindowIsLockedOnceItHasHidden) {
    sim::SimWindow& slow = d.AddWindow("Busy");
    // The hide takes effect 120 ms after it is asked for, so the lock has to wait and look again
    // before it decides that the window did not hide.
    slow.asyncShowDelayMs = 120;
    LockByHotKey(slow.hwnd);
    EXPECT_TRUE(d.messageBoxes.empty());
    EXPECT_EQ(SlotOf(slow.hwnd), 0);
    EXPECT_FALSE(slow.visible);
}

// --- Errors ------------------------------------------------------------------------------

TEST_F(LockRoad, AnErrorInARestoreIsContainedAndTheMessageStillHandedOn) {
    LockByHotKey(NewTarget());
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void, which does not fit an answer.
    gate.answers = {[]() -> bool { throw std::runtime_error("prompt failed"); }};
    mainForm().received.clear();
    mainForm().procResult = 0x1234;
    // Dispatched by hand, with the slot and the mouse message as a tray icon sends them, to get at
    // the result: it must be the form's own procResult, even though the restore threw.
    const std::int32_t result = d.Dispatch(main(), TrayCallbackMessage, 0, win::WM_LBUTTONDBLCLK);
    EXPECT_EQ(result, 0x1234);
    ASSERT_EQ(mainForm().received.size(), 1u);
    EXPECT_EQ(mainForm().received[0].msg, TrayCallbackMessage);
    EXPECT_FALSE(d.ended);
    // The failed prompt must not leave the slot stuck as pending; the next double-click asks again
    // and unlocks it.
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_FALSE(form1().Table().Slot(0)->Hiding());
}

TEST_F(LockRoad, AnErrorInOneShutDownPromptDoesNotSkipTheOthers) {
    const Hwnd a = NewTarget();
    const Hwnd b = NewTarget();
    LockByHotKey(a);
    LockByHotKey(b);
    gate.answers = {[]() -> bool { throw std::runtime_error("prompt failed"); }, [] { return true; }};
    mainForm().CloseByUser();
    // A prompt that throws counts as a no: this window stays locked, the walk goes on to the next
    // slot, and the program still ends once.
    EXPECT_FALSE(Visible(a));
    EXPECT_TRUE(Visible(b));
    EXPECT_EQ(d.endCalls, 1);
}

} // namespace
} // namespace velmora::test
