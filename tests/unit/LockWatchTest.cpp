// What keeping the locks costs while nobody looks: it must not grow with the windows of other
// programs, and where the window manager reports the locked programs' windows nothing is polled.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LockRoadFixture.h"
#include "core/lock/LockWatch.h"

namespace velmora::test {
namespace {

class LockWatchTest : public LockRoad {
protected:
    // A window of a program of its own, on a thread of its own.
    Hwnd NewProgram(const std::string& title) {
        sim::SimWindow& w = d.AddWindow(title);
        w.processId = nextProcess++;
        w.threadId = nextThread++;
        return w.hwnd;
    }

    std::uint32_t nextProcess = 5000;
    std::uint32_t nextThread = 9000;
};

// Five hundred other windows and eleven locks: neither a lock nor a tick of the watch walks the
// desktop or asks about a window that is not the locked application's.
TEST_F(LockWatchTest, NeitherTheLockNorTheWatchAsksAboutOtherProgramsWindows) {
    d.winEventsDelivered = false;
    std::vector<Hwnd> others;
    for (int i = 0; i < 500; ++i) {
        others.push_back(NewProgram("Other " + std::to_string(i)));
        // Hidden, so that the keyboard handed on after a lock finds nothing among them either
        // and the count below tells every question asked about them.
        d.Get(others.back()).visible = false;
    }
    std::vector<Hwnd> locked;
    for (int k = 0; k < Form1::SlotCount; ++k) {
        locked.push_back(NewProgram("Locked " + std::to_string(k)));
    }
    for (const Hwnd target : locked) {
        d.topLevelWalks = 0;
        d.threadWalks = 0;
        LockByHotKey(target);
        ASSERT_GE(SlotOf(target), 0);
        EXPECT_EQ(d.topLevelWalks, 0) << "the lock walked the desktop";
        EXPECT_EQ(d.threadWalks, 1) << "one walk of the locked window's thread, once per lock";
    }

    d.topLevelWalks = 0;
    d.threadWalks = 0;
    d.visibilityQueries.clear();
    d.ShowOnItsOwn(locked[4]);
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
    EXPECT_FALSE(Visible(locked[4]));
    EXPECT_EQ(d.topLevelWalks, 0);
    EXPECT_EQ(d.threadWalks, Form1::SlotCount) << "each lock's own thread, once";
    for (const Hwnd other : others) {
        EXPECT_EQ(d.visibilityQueries[other], 0) << "asked about a window no lock holds";
    }
}

// Where the window manager reports the locked program's windows (its hide at the lock is the
// proof), a lock costs no timer: a show of its own is answered by the report, a new title
// reaches the tip by its report, and the hide answering a report is confirmed once.
TEST_F(LockWatchTest, AReportedLockIsWatchedByReportsAlone) {
    const Hwnd target = NewProgram("Inbox - Mail");
    LockByHotKey(target);
    const int slot = SlotOf(target);
    ASSERT_GE(slot, 0);
    EXPECT_FALSE(d.timers.empty()) << "polled until its program is heard from";
    d.DeliverWinEvents();
    EXPECT_TRUE(d.timers.empty()) << "its hide was reported: nothing to poll";

    d.SetTitle(target, "Inbox (1) - Mail");
    d.DeliverWinEvents();
    EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(slot))->tip, "Inbox (1) - Mail");

    // The report of a show can come before the window's style says it is visible (Wine 10):
    // the window is hidden all the same, and the next tick makes sure of it.
    d.RaiseObjectEvent(target, win::EVENT_OBJECT_SHOW, win::OBJID_WINDOW);
    d.DeliverWinEvents();
    d.Get(target).visible = true;
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId)) << "the hide answering a report is confirmed";
    EXPECT_FALSE(Visible(target));
    EXPECT_TRUE(d.timers.empty());

    d.ShowOnItsOwn(target);
    d.DeliverWinEvents();
    d.DeliverWinEvents();
    EXPECT_FALSE(Visible(target));
    EXPECT_EQ(SlotOf(target), slot);

    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot)));
    EXPECT_TRUE(Visible(target));
    EXPECT_EQ(d.winEventHooks.size(), 1u) << "a program no lock holds is not listened to";
}

// Where nothing is reported, locks that keep still are looked at less often, and each look
// then takes in everything the quick ones took in over as long: a window shown on its own, a
// box its program opened, a new title. A show found, or a new lock, makes the looks quick again.
TEST_F(LockWatchTest, AnUnreportedLockAtRestIsLookedAtLessOftenAndAsWell) {
    d.winEventsDelivered = false;
    const Hwnd target = NewProgram("Inbox - Mail");
    LockByHotKey(target);
    const int slot = SlotOf(target);
    ASSERT_GE(slot, 0);
    const auto period = [&] {
        const auto it = d.timers.find({main(), ModMain::WatchTimerId});
        return it == d.timers.end() ? 0u : it->second;
    };
    const auto rest = [&] {
        for (int i = 0; i < LockWatch::RestAfterTicks; ++i) {
            ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
        }
        ASSERT_EQ(period(), ModMain::WatchRestingIntervalMs);
    };
    EXPECT_EQ(period(), ModMain::WatchIntervalMs) << "quick right after the lock";
    rest();

    d.ShowOnItsOwn(target);
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
    EXPECT_FALSE(Visible(target));
    EXPECT_EQ(period(), ModMain::WatchIntervalMs) << "a program that showed its window once may do it again";
    rest();

    sim::SimWindow& box = d.AddWindow("Save changes?");
    box.owner = target;
    box.processId = d.Get(target).processId;
    box.threadId = d.Get(target).threadId;
    d.SetTitle(target, "Inbox (1) - Mail");
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
    EXPECT_FALSE(box.visible) << "one resting tick walks the locked window's thread";
    EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(slot))->tip, "Inbox (1) - Mail");
    rest();

    LockByHotKey(NewProgram("Notes"));
    EXPECT_EQ(period(), ModMain::WatchIntervalMs) << "a new lock";
}

} // namespace
} // namespace velmora::test
