// The roads around the password that a person at the desktop could take, closed: a start after
// a kill, a shell that is not there, a second start, Velmora's own boxes, the shut-down walk, and
// a window that dies while it is being locked.
#include "LockRoadFixture.h"

namespace velmora::test {
namespace {

class LockGuard : public LockRoad {
protected:
    // Velmora is ended without its shut-down (Task Manager, a crash) and started again; the shell
    // dropped the icons of the window that died.
    void KillAndRestart(bool shellThere = true) {
        program.reset();
        d.trayIcons.clear();
        d.shellRefusesAdds = !shellThere;
        StartProgram();
    }

    bool RetryRuns() { return d.timers.count({main(), ModMain::IconRetryTimerId}) != 0; }

    std::uint32_t AnotherStartMessage() { return d.wm.RegisterWindowMessageA(ModMain::AnotherStartMessage); }
};

TEST_F(LockGuard, AStartThatTookLocksBackKeepsItsOwnWindowBehindThePassword) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    const int writes = d.settings.writes;
    KillAndRestart();

    // Hidden before anyone could type into its password box, and locked like after HideMe.
    EXPECT_FALSE(mainForm().Visible());
    EXPECT_TRUE(form1().MainWindowLocked());
    ASSERT_EQ(SlotOf(main()), 1);
    ASSERT_NE(d.Icon(main(), 1), nullptr);
    EXPECT_EQ(d.Icon(main(), 1)->tip, "Velmora");
    EXPECT_EQ(SlotOf(target), 0);
    EXPECT_EQ(form1().Table().FreeSlot(), 2);
    EXPECT_FALSE(d.settings.Get("Velmora", "Password", "Password")) << "nothing typed, nothing stored";
    EXPECT_EQ(d.settings.writes, writes) << "the start writes no lock record of its own window";

    gate.answers = {[] { return false; }};
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 1));
    EXPECT_FALSE(mainForm().Visible());
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 1));
    EXPECT_TRUE(mainForm().Visible());
    EXPECT_FALSE(Visible(target)) << "its own window back, the other still locked";

    // With nothing to take back, the start is as it always was.
    mainForm().CloseByUser();
    program.reset();
    d.trayIcons.clear();
    StartProgram();
    EXPECT_TRUE(mainForm().Visible());
    EXPECT_FALSE(form1().MainWindowLocked());
}

TEST_F(LockGuard, WithEverySlotTakenBackTheMainWindowWaitsHiddenForTheFirstSlotFreed) {
    std::vector<Hwnd> targets;
    for (int i = 0; i < Form1::SlotCount; ++i) {
        targets.push_back(NewTarget("Target " + std::to_string(i)));
        LockByHotKey(targets.back());
    }
    KillAndRestart();
    EXPECT_FALSE(mainForm().Visible());
    EXPECT_TRUE(form1().MainWindowLocked());
    EXPECT_EQ(SlotOf(main()), -1);

    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 4));
    EXPECT_TRUE(Visible(targets[4]));
    EXPECT_EQ(SlotOf(main()), 4);
    EXPECT_NE(d.Icon(main(), 4), nullptr);
    EXPECT_FALSE(mainForm().Visible());
}

TEST_F(LockGuard, AnIconTheShellRefusesMeansNoLockAndTheWindowStaysInView) {
    d.shellRefusesAdds = true;
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    form1().HideMe_Click();

    EXPECT_TRUE(Visible(target));
    EXPECT_TRUE(mainForm().Visible());
    ASSERT_EQ(Boxes().size(), 2u);
    for (const sim::MessageBoxCall& box : d.messageBoxes) {
        EXPECT_NE(box.prompt.find("notification area did not take its icon"), std::string::npos)
            << box.prompt;
        EXPECT_EQ(box.style, win::MB_ICONWARNING | win::MB_OK);
    }
    EXPECT_EQ(SlotOf(target), -1);
    EXPECT_EQ(form1().Table().FreeSlot(), 0);
    EXPECT_FALSE(d.settings.Get("Velmora", "Locked", "0"));
    EXPECT_FALSE(RetryRuns());

    d.shellRefusesAdds = false;
    LockByHotKey(target);
    EXPECT_EQ(SlotOf(target), 0);
}

TEST_F(LockGuard, ALockTakenBackBeforeTheShellIsThereGetsItsIconOnceItIs) {
    enum class ShellComes { ForTheRetry, WithTaskbarCreated };
    for (const ShellComes how : {ShellComes::ForTheRetry, ShellComes::WithTaskbarCreated}) {
        SCOPED_TRACE(how == ShellComes::ForTheRetry ? "retry" : "TaskbarCreated");
        program.reset();
        d.settings.values.clear();
        d.trayIcons.clear();
        d.shellRefusesAdds = false;
        StartProgram();
        const Hwnd target = NewTarget();
        LockByHotKey(target);
        KillAndRestart(/*shellThere=*/false);

        // Nothing shows for want of an icon: the window and Velmora's own stay hidden, locked.
        EXPECT_FALSE(Visible(target));
        EXPECT_EQ(SlotOf(target), 0);
        EXPECT_EQ(SlotOf(main()), 1);
        EXPECT_FALSE(mainForm().Visible());
        EXPECT_TRUE(d.trayIcons.empty());
        ASSERT_TRUE(RetryRuns());
        ASSERT_TRUE(d.FireTimer(main(), ModMain::IconRetryTimerId));
        EXPECT_TRUE(d.trayIcons.empty());

        d.shellRefusesAdds = false;
        if (how == ShellComes::ForTheRetry) {
            ASSERT_TRUE(d.FireTimer(main(), ModMain::IconRetryTimerId));
        } else {
            d.BroadcastTaskbarCreated();
        }
        EXPECT_NE(d.Icon(main(), 0), nullptr);
        EXPECT_NE(d.Icon(main(), 1), nullptr);
        EXPECT_FALSE(RetryRuns()) << "an idle Velmora sleeps again";
        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
        EXPECT_TRUE(Visible(target));
    }
}

TEST_F(LockGuard, TheIconRetryGivesUpAfterItsBoundAndTheWindowsStayHidden) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    KillAndRestart(/*shellThere=*/false);
    int fired = 0;
    while (RetryRuns() && fired <= ModMain::IconRetryLimit) {
        d.FireTimer(main(), ModMain::IconRetryTimerId);
        ++fired;
    }
    EXPECT_EQ(fired, ModMain::IconRetryLimit);
    EXPECT_FALSE(Visible(target));
    EXPECT_FALSE(mainForm().Visible());
    // The shell's own word still brings the icons when it comes at last.
    d.shellRefusesAdds = false;
    d.BroadcastTaskbarCreated();
    EXPECT_NE(d.Icon(main(), 0), nullptr);
}

TEST_F(LockGuard, ASecondStartBringsAVisibleWindowForwardAndShowsNothingThatSetsAPassword) {
    d.Dispatch(main(), AnotherStartMessage(), 0, 0);
    EXPECT_TRUE(mainForm().Visible());
    EXPECT_TRUE(Boxes().empty());

    form1().HideMe_Click();
    ASSERT_FALSE(mainForm().Visible());
    d.Dispatch(main(), AnotherStartMessage(), 0, 0);
    EXPECT_FALSE(mainForm().Visible());
    EXPECT_EQ(gate.calls, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("already running"), std::string::npos);
    EXPECT_EQ(d.messageBoxes[0].style, win::MB_ICONINFORMATION | win::MB_OK);

    // A second start while the box is still up adds no second box.
    d.msgBoxScripts.push_back([&] { d.Dispatch(main(), AnotherStartMessage(), 0, 0); });
    d.Dispatch(main(), AnotherStartMessage(), 0, 0);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(LockGuard, TheHotKeyOverOneOfVelmorasOwnBoxesHidesNothing) {
    sim::SimWindow& box = d.AddWindow("Velmora", "#32770");
    box.processId = d.processId;
    bool boxVisibleAfter = false;
    d.msgBoxScripts.push_back([&] {
        LockByHotKey(box.hwnd);
        boxVisibleAfter = box.visible;
    });
    mainForm().SetText("Text1", "0");
    form1().Command1_Click();
    EXPECT_TRUE(boxVisibleAfter);
    EXPECT_EQ(SlotOf(box.hwnd), -1);
    EXPECT_EQ(form1().Table().FreeSlot(), 0);
    // The main window itself still locks.
    form1().HideMe_Click();
    EXPECT_EQ(SlotOf(main()), 0);
}

TEST_F(LockGuard, AWindowShownByItsProgramDuringTheShutDownWalkIsHiddenAgain) {
    for (const bool winEvents : {true, false}) {
        SCOPED_TRACE(winEvents ? "told by a WinEvent" : "found by the timer");
        program.reset();
        d.settings.values.clear();
        d.trayIcons.clear();
        d.ended = false;
        d.winEventsDelivered = winEvents;
        StartProgram();
        const Hwnd refused = NewTarget("Refused");
        const Hwnd later = NewTarget("Later");
        LockByHotKey(refused);
        LockByHotKey(later);
        bool hiddenAgain = false;
        gate.answers = {[] { return false; },
                        [&] {
                            d.ShowOnItsOwn(refused);
                            if (winEvents) {
                                d.DeliverWinEvents();
                            } else {
                                d.FireTimer(main(), ModMain::WatchTimerId);
                            }
                            hiddenAgain = !Visible(refused);
                            return true;
                        }};
        mainForm().CloseByUser();
        EXPECT_TRUE(d.ended);
        EXPECT_TRUE(hiddenAgain);
        EXPECT_FALSE(Visible(refused));
        EXPECT_TRUE(Visible(later));
    }
}

TEST_F(LockGuard, AWindowThatIsGoneBeforeItCanBeAskedIsNotLockedAndItsSlotMatchesNothing) {
    // Gone between the lock's first check and the hide: nothing to note, nothing locked.
    const Hwnd gone = NewTarget("Gone");
    d.DestroyWindow(gone);
    LockTable& table = form1().Table();
    EXPECT_EQ(table.Lock(gone, LockReason::HotKey), LockTable::Outcome::Gone);
    EXPECT_FALSE(table.Slot(0)->Hiding());
    EXPECT_EQ(table.Slot(0)->hwnd(), 0u);
    EXPECT_EQ(d.Icon(main(), 0), nullptr);
    EXPECT_EQ(d.settings.Get("Velmora", "Locked", "0"), std::nullopt) << "no record of it either";

    // A slot that noted nothing of its window never takes a later window with that handle for it.
    sim::SimWindow& stranger = d.AddWindow("Stranger");
    stranger.visible = false;
    LockedWindow nothingNoted;
    nothingNoted.slot = 3;
    nothingNoted.hwnd = stranger.hwnd;
    ASSERT_EQ(table.Lock(stranger.hwnd, LockReason::Start, nothingNoted), LockTable::Outcome::Locked);
    const Window& slot = *table.Slot(3);
    ASSERT_TRUE(slot.Hiding());
    EXPECT_FALSE(table.Slot(3)->StillTheSame());
    form1().Form1_Mouse(1, 3, 0, 0);
    EXPECT_FALSE(slot.Hiding());
    EXPECT_FALSE(stranger.visible) << "never locked, so never shown";
}

} // namespace
} // namespace velmora::test
