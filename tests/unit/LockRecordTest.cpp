// Locks that outlive Velmora and windows that show themselves: the record of locked windows,
// what a start after a kill makes of it, the re-hide, and the end of the session.
#include "LockRoadFixture.h"

#include "core/lock/LockRecord.h"

namespace velmora::test {
namespace {

using Address = sim::SimSettingsStore::Address;

Address Slot(int slot) {
    return {"Velmora", "Locked", std::to_string(slot)};
}

TEST(LockRecordText, ReadsBackWhatItWritesAndRefusesEverythingElse) {
    const LockedWindow window{3, HwndFromSignificant(0x8001A2B4), 4242, "Notepad Class", std::nullopt, {}};
    EXPECT_EQ(LockRecord::Format(window), "8001A2B4 4242 Notepad Class");
    EXPECT_EQ(LockRecord::Parse("3", LockRecord::Format(window), 11), window);

    struct Case {
        const char* key;
        const char* value;
    };
    const Case refused[] = {
        {"11", "1A 5 C"},         // no such slot
        {"-1", "1A 5 C"},         //
        {"03", "1A 5 C"},         // not a number Velmora writes
        {"x", "1A 5 C"},          //
        {"0", ""},                //
        {"0", "1A 5"},            // no class
        {"0", "1A 5 "},           //
        {"0", "0 5 C"},           // no window
        {"0", "1A 0 C"},          // no process
        {"0", "1a 5 C"},          // lower-case hex is no handle text of Velmora's
        {"0", "123456789 5 C"},   // nine digits
        {"0", "1A 4294967296 C"}, // beyond 32 bits
        {"0", "1A +5 C"},         //
        {"0", " 1A 5 C"},         //
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(LockRecord::Parse(c.key, c.value, 11)) << c.key << " = \"" << c.value << '"';
    }
    EXPECT_FALSE(LockRecord::Parse("0", "1A 5 " + std::string(257, 'C'), 11));
    EXPECT_TRUE(LockRecord::Parse("0", "1A 5 " + std::string(256, 'C'), 11));
}

// Both builds share the record: a window handle is 32-bit significant, and the 64-bit build
// holds it sign-extended where the 32-bit one holds the 32 bits alone.
TEST(LockRecordText, EitherBuildReadsTheWindowTheOtherWrote) {
    struct Case {
        std::uint32_t significant;
        const char* text;
        std::uint64_t in64; // the handle as the x86-64 build holds it
    };
    const Case cases[] = {
        {0x0001A2B4, "1A2B4", 0x000000000001A2B4},
        {0x7FFFFFFE, "7FFFFFFE", 0x000000007FFFFFFE},
        {0x8001A2B4, "8001A2B4", 0xFFFFFFFF8001A2B4},
        {0xFFFFFFFE, "FFFFFFFE", 0xFFFFFFFFFFFFFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Hwnd here = sizeof(Hwnd) == 8 ? static_cast<Hwnd>(c.in64) : static_cast<Hwnd>(c.significant);
        EXPECT_EQ(HwndFromSignificant(c.significant), here);
        const std::string written = std::string(c.text) + " 4242 C";
        // Written here or by the other build (whose handle is the bare 32 bits, or the sign-extended
        // ones), the record says the same...
        EXPECT_EQ(LockRecord::Format({3, here, 4242, "C", std::nullopt, {}}), written);
        EXPECT_EQ(LockRecord::Format({3, static_cast<Hwnd>(c.significant), 4242, "C", std::nullopt, {}}),
                  written);
        // ...and reads back as this build's own handle of the window.
        const std::optional<LockedWindow> read = LockRecord::Parse("3", written, 11);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->hwnd, here);
    }
}

TEST_F(LockRoad, EachLockIsRecordedUntilItsWindowIsShown) {
    sim::SimWindow& target = d.AddWindow("Report.txt - Editor", "EditorFrame");
    target.processId = 4242;
    LockByHotKey(target.hwnd);
    ASSERT_EQ(SlotOf(target.hwnd), 0);
    EXPECT_EQ(d.settings.Get("Velmora", "Locked", "0"),
              HandleToText(target.hwnd) + " 4242 X00000000 EditorFrame");

    // A wrong password leaves the record as it is; the right one removes it.
    gate.answers = {[] { return false; }};
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_TRUE(d.settings.Get("Velmora", "Locked", "0"));
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_FALSE(d.settings.Get("Velmora", "Locked", "0"));
}

// The icon request lets other messages in while it waits for the shell; if the session ends
// there, Velmora is gone before the lock has finished, and the record must already be written.
TEST_F(LockRoad, TheRecordIsWrittenBeforeTheWindowIsHiddenAndDroppedWhenTheHideFails) {
    sim::SimWindow& target = d.AddWindow("Target");
    std::optional<std::string> recordWhenHidden;
    target.onShowChanged = [&](sim::SimWindow& w) {
        if (!w.visible) {
            recordWhenHidden = d.settings.Get("Velmora", "Locked", "0");
        }
    };
    LockByHotKey(target.hwnd);
    EXPECT_TRUE(recordWhenHidden);

    sim::SimWindow& refusing = d.AddWindow("Elevated");
    refusing.refusesShowWindow = true;
    LockByHotKey(refusing.hwnd);
    EXPECT_EQ(Boxes().back(), NotValid);
    EXPECT_FALSE(d.settings.Get("Velmora", "Locked", "1"));
}

TEST_F(LockRoad, AStoreThatRefusesTheRecordDoesNotStopTheLock) {
    d.settings.failWrites = true;
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    EXPECT_EQ(SlotOf(target), 0);
    EXPECT_FALSE(Visible(target));
    EXPECT_NE(d.Icon(main(), 0), nullptr);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_TRUE(Visible(target));
}

TEST_F(LockRoad, AStoreThatCannotBeReadAtStartLeavesTheStartAsUsual) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    program.reset();
    d.trayIcons.clear();
    d.settings.failReads = true;
    StartProgram();
    EXPECT_EQ(SlotOf(target), -1);
    EXPECT_EQ(form1().Table().FreeSlot(), 0);
    EXPECT_FALSE(Visible(target)) << "nothing is shown for want of a record";
    // Nothing was deleted either: once the store reads again, the next start takes it back.
    d.settings.failReads = false;
    program.reset();
    StartProgram();
    EXPECT_EQ(SlotOf(target), 0);
}

// Velmora is ended without a chance to show anything (a crash, Task Manager), and started again.
TEST_F(LockRoad, AStartAfterAKillTakesBackOnlyTheWindowsThatAreStillTheSameAndHidden) {
    std::vector<Hwnd> targets;
    for (int i = 0; i < 5; ++i) {
        targets.push_back(NewTarget("Target " + std::to_string(i)));
        LockByHotKey(targets.back());
    }
    program.reset();
    d.trayIcons.clear(); // the shell drops the icons of a window that died

    d.DestroyWindow(targets[1]);             // closed meanwhile
    d.Get(targets[2]).processId = 777;       // gone, and its handle now names another program's window
    d.Get(targets[3]).className = "Another"; // the same for a window of the same program
    d.ShowOnItsOwn(targets[4]);              // its program showed it while no Velmora watched,
    d.Get(targets[4]).exStyle = 0;           // and made it opaque
    gate.calls = 0;
    StartProgram();

    EXPECT_EQ(SlotOf(targets[0]), 0);
    ASSERT_NE(d.Icon(main(), 0), nullptr);
    EXPECT_EQ(d.Icon(main(), 0)->tip, "Target 0");
    // Velmora's own window follows into the first free slot, behind its padlock.
    EXPECT_EQ(SlotOf(main()), 1);
    for (int slot = 2; slot < 5; ++slot) {
        EXPECT_FALSE(form1().Table().Slot(slot)->Hiding()) << slot;
        EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(slot)), nullptr) << slot;
    }
    for (int slot = 1; slot < 5; ++slot) {
        EXPECT_FALSE(d.settings.Get("Velmora", "Locked", std::to_string(slot))) << slot;
    }
    EXPECT_EQ(form1().Table().FreeSlot(), 2);
    // Nothing was shown to get there, and nothing was asked.
    EXPECT_FALSE(Visible(targets[0]));
    EXPECT_FALSE(Visible(targets[2]));
    EXPECT_FALSE(Visible(targets[3]));
    EXPECT_EQ(gate.calls, 0);

    // Back in its slot, the window is behind the password as before.
    gate.answers = {[] { return false; }};
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_FALSE(Visible(targets[0]));
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_TRUE(Visible(targets[0]));
    EXPECT_FALSE(d.settings.Get("Velmora", "Locked", "0"));
}

TEST_F(LockRoad, ARecordVelmoraDidNotWriteBringsNoWindowBack) {
    program.reset();
    sim::SimWindow& hidden = d.AddWindow("Hidden");
    hidden.visible = false;
    sim::SimWindow& tray = d.Get(d.trayWindow);
    tray.visible = false;
    sim::SimWindow& own = d.AddWindow("A window of Velmora's own");
    own.processId = d.processId;
    own.visible = false;
    const std::string h = HandleToText(hidden.hwnd);
    d.settings.values = {
        {Slot(0), h + " 100"},                                     // cut short
        {Slot(1), HandleToText(tray.hwnd) + " 100 Shell_TrayWnd"}, // the task bar
        {Slot(2), HandleToText(own.hwnd) + " 1 SimWindow"},        // Velmora's own process
        {Slot(3), h + " 100 SimWindow\n"},                         // not the class
        {{"Velmora", "Locked", "11"}, h + " 100 SimWindow"},       // no such slot
    };
    d.settings.wrongType.insert(Slot(4));
    StartProgram();

    EXPECT_TRUE(form1().Locked().empty());
    EXPECT_EQ(form1().Table().FreeSlot(), 0);
    EXPECT_TRUE(d.trayIcons.empty());
    EXPECT_FALSE(hidden.visible);
    EXPECT_FALSE(tray.visible);
    EXPECT_FALSE(own.visible);
    // Text that is no record is dropped; a value the store cannot read is left for another day.
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(d.settings.Get("Velmora", "Locked", std::to_string(slot))) << slot;
    }
    EXPECT_FALSE(d.settings.Get("Velmora", "Locked", "11"));
}

TEST_F(LockRoad, AWindowWhosePromptWasRefusedAtCloseIsLockedAgainAtTheNextStart) {
    const Hwnd kept = NewTarget("Kept");
    const Hwnd given = NewTarget("Given");
    LockByHotKey(kept);
    LockByHotKey(given);
    gate.answers = {[] { return false; }, [] { return true; }};
    mainForm().CloseByUser();
    ASSERT_TRUE(d.ended);
    EXPECT_FALSE(Visible(kept));
    EXPECT_TRUE(Visible(given));

    program.reset();
    d.trayIcons.clear();
    StartProgram();
    EXPECT_EQ(SlotOf(kept), 0);
    EXPECT_NE(d.Icon(main(), 0), nullptr);
    EXPECT_EQ(SlotOf(main()), 1);
    EXPECT_EQ(form1().Table().FreeSlot(), 2);
}

TEST_F(LockRoad, ALockedWindowThatShowsItselfIsHiddenAgainAndStaysLocked) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    // The shows of every window, and the hides and titles of the locked program.
    ASSERT_EQ(d.winEventHooks.size(), 3u);

    d.ShowOnItsOwn(target);
    d.DeliverWinEvents();
    EXPECT_FALSE(Visible(target));
    EXPECT_EQ(SlotOf(target), 0);
    EXPECT_NE(d.Icon(main(), 0), nullptr);
    EXPECT_EQ(gate.calls, 0);

    // Once unlocked, the window is its program's own again.
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    ASSERT_TRUE(Visible(target));
    d.Get(target).visible = false;
    d.ShowOnItsOwn(target);
    d.DeliverWinEvents();
    EXPECT_TRUE(Visible(target));
}

TEST_F(LockRoad, WithoutWinEventsTheTimerFindsTheWindowThatShowedItself) {
    d.winEventsDelivered = false;
    EXPECT_TRUE(d.timers.empty()) << "nothing locked, nothing to watch";
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    const Hwnd other = NewTarget("Not locked");
    d.Get(other).visible = false;

    d.ShowOnItsOwn(target);
    d.ShowOnItsOwn(other);
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
    EXPECT_FALSE(Visible(target));
    EXPECT_TRUE(Visible(other));
    EXPECT_EQ(SlotOf(target), 0);

    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_TRUE(d.timers.empty()) << "the last unlock ends the watch";
}

// The locked window was closed and a window of another program got its handle: that window
// was never locked, so it is neither hidden again nor shown by the unlock.
TEST_F(LockRoad, AHandleThatNowNamesAnotherWindowIsLeftAlone) {
    for (const bool winEvents : {true, false}) {
        SCOPED_TRACE(winEvents ? "told by a WinEvent" : "found by the timer");
        program.reset();
        d.settings.values.clear();
        d.trayIcons.clear();
        d.winEventsDelivered = winEvents;
        StartProgram();
        gate.calls = 0;
        const Hwnd shown = NewTarget();
        const Hwnd hidden = NewTarget();
        LockByHotKey(shown);
        LockByHotKey(hidden);
        d.DeliverWinEvents();
        d.Get(shown).processId = 777;
        d.Get(hidden).className = "SomeoneElsesHiddenWindow";

        d.ShowOnItsOwn(shown);
        d.DeliverWinEvents();
        EXPECT_EQ(d.FireTimer(main(), ModMain::WatchTimerId), !winEvents);
        EXPECT_TRUE(Visible(shown));

        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 1));
        EXPECT_EQ(gate.calls, 1);
        EXPECT_FALSE(Visible(hidden));
        // The slot is free and its icon gone, as for a window that died.
        EXPECT_FALSE(form1().Table().Slot(1)->Hiding());
        EXPECT_EQ(d.Icon(main(), 1), nullptr);
    }
}

TEST_F(LockRoad, TheEndOfTheSessionAsksNothingAndKeepsTheLocks) {
    const Hwnd first = NewTarget();
    const Hwnd second = NewTarget();
    LockByHotKey(first);
    LockByHotKey(second);
    gate.calls = 0;

    EXPECT_TRUE(d.EndSession());
    EXPECT_EQ(gate.calls, 0);
    EXPECT_TRUE(d.ended);
    EXPECT_FALSE(Visible(first));
    EXPECT_FALSE(Visible(second));
    EXPECT_TRUE(d.settings.Get("Velmora", "Locked", "0"));
    EXPECT_TRUE(d.settings.Get("Velmora", "Locked", "1"));
    EXPECT_TRUE(d.timers.empty());
    EXPECT_TRUE(d.winEventHooks.empty());
}

} // namespace
} // namespace velmora::test
