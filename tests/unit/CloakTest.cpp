// A locked window shows nothing, however it comes back on the screen: hidden and fully
// transparent, with the windows its application owns, and its own look back at the unlock.
#include "LockRoadFixture.h"

#include <algorithm>

#include "core/lock/LockRecord.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t ClientEdge = 0x00000200; // WS_EX_CLIENTEDGE, any style of a window's own

struct Look {
    std::uint32_t exStyle;
    bool attributes;
    std::uint32_t key;
    std::uint8_t alpha;
    std::uint32_t flags;
    bool operator==(const Look&) const = default;
};

Look LookOf(const sim::SimWindow& w) {
    return {w.exStyle, w.layeredAttributes, w.colorKey, w.alpha, w.layeredFlags};
}

void Give(sim::SimWindow& w, const Look& look) {
    w.exStyle = look.exStyle;
    w.layeredAttributes = look.attributes;
    w.colorKey = look.key;
    w.alpha = look.alpha;
    w.layeredFlags = look.flags;
}

struct LookCase {
    const char* what;
    Look look;
    bool madeTransparent;
};

const LookCase LookCases[] = {
    {"a plain window", {ClientEdge, false, 0, 255, 0}, true},
    {"layered with its own alpha and colour key",
     {ClientEdge | win::WS_EX_LAYERED, true, 0x00010203, 0x80, win::LWA_ALPHA | win::LWA_COLORKEY},
     true},
    // UpdateLayeredWindow: no attributes to read or set, so it can only be hidden.
    {"painting itself", {win::WS_EX_LAYERED, false, 0, 255, 0}, false},
};

class CloakRoad : public LockRoad {
protected:
    void KillAndRestart() {
        program.reset();
        d.trayIcons.clear();
        StartProgram();
    }
};

TEST_F(CloakRoad, ALockedWindowShownByItsProgramShowsNothingAndTheUnlockPutsItsLookBack) {
    for (const LookCase& c : LookCases) {
        SCOPED_TRACE(c.what);
        sim::SimWindow& w = d.AddWindow(c.what);
        Give(w, c.look);
        LockByHotKey(w.hwnd);
        ASSERT_GE(SlotOf(w.hwnd), 0);
        EXPECT_FALSE(w.visible);

        // Its program shows it before anything hides it again.
        d.ShowOnItsOwn(w.hwnd);
        EXPECT_EQ(w.Seen(), !c.madeTransparent);
        d.DeliverWinEvents();
        EXPECT_FALSE(w.visible);
        // Shown again, and fading in: it sets its own alpha back. Transparent again at the report.
        if (c.madeTransparent) {
            d.ShowOnItsOwn(w.hwnd);
            w.alpha = 255;
            d.DeliverWinEvents();
            EXPECT_FALSE(w.visible);
            EXPECT_EQ(w.alpha, 0);
        }

        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(SlotOf(w.hwnd))));
        EXPECT_TRUE(w.Seen());
        EXPECT_EQ(LookOf(w), c.look);
    }
}

TEST_F(CloakRoad, AfterAKillAWindowShownAgainButStillTransparentIsTakenBackAndGetsItsLook) {
    for (const LookCase& c : LookCases) {
        SCOPED_TRACE(c.what);
        program.reset();
        d.settings.values.clear();
        d.trayIcons.clear();
        StartProgram();
        sim::SimWindow& w = d.AddWindow(c.what);
        Give(w, c.look);
        LockByHotKey(w.hwnd);
        program.reset();
        d.trayIcons.clear();
        // With no Velmora to hide it again, its program shows it: unreadable, unless it paints itself.
        d.ShowOnItsOwn(w.hwnd);
        EXPECT_EQ(w.Seen(), !c.madeTransparent);
        StartProgram();

        EXPECT_EQ(SlotOf(w.hwnd), c.madeTransparent ? 0 : -1)
            << "a window shown readable is no lock any more";
        if (!c.madeTransparent) {
            continue;
        }
        EXPECT_FALSE(w.visible);
        EXPECT_FALSE(mainForm().Visible());
        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
        EXPECT_TRUE(w.Seen());
        EXPECT_EQ(LookOf(w), c.look);
    }
}

TEST_F(CloakRoad, AWindowOfAnOlderRecordIsTakenBackAndMadeTransparentWithItsLookAsItIs) {
    sim::SimWindow& w = d.AddWindow("Older");
    w.exStyle = ClientEdge;
    w.visible = false;
    program.reset();
    d.settings.values[{"Velmora", "Locked", "0"}] = HandleToText(w.hwnd) + " 100 SimWindow";
    StartProgram();
    ASSERT_EQ(SlotOf(w.hwnd), 0);
    d.ShowOnItsOwn(w.hwnd);
    EXPECT_FALSE(w.Seen());
    EXPECT_EQ(d.settings.Get("Velmora", "Locked", "0"), HandleToText(w.hwnd) + " 100 X00000200 SimWindow");
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_TRUE(w.Seen());
    EXPECT_EQ(w.exStyle, ClientEdge);
}

// Ctrl+Space on a modal box or a palette locks the application: its main window's slot, icon
// and title, and every window it owns, hidden and transparent, shown again in their order.
TEST_F(CloakRoad, ALockOfAnOwnedWindowTakesItsWholeApplication) {
    sim::SimWindow& owner = d.AddWindow("Editor");
    owner.bigIcon = 0x1C0;
    sim::SimWindow& palette = d.AddWindow("Palette");
    palette.owner = owner.hwnd;
    sim::SimWindow& box = d.AddWindow("Save changes?");
    box.owner = owner.hwnd;
    sim::SimWindow& elsewhere = d.AddWindow("Another program's box");
    elsewhere.owner = owner.hwnd;
    elsewhere.processId = 555;
    d.BringToTop(box.hwnd);
    std::vector<Hwnd> shown;
    for (sim::SimWindow* w : {&owner, &palette, &box}) {
        w->onShowChanged = [&](sim::SimWindow& changed) {
            if (changed.visible) {
                shown.push_back(changed.hwnd);
            }
        };
    }

    LockByHotKey(box.hwnd);
    EXPECT_EQ(SlotOf(owner.hwnd), 0);
    EXPECT_EQ(form1().Table().FreeSlot(), 1);
    ASSERT_NE(d.Icon(main(), 0), nullptr);
    EXPECT_EQ(d.Icon(main(), 0)->tip, "Editor");
    EXPECT_EQ(d.Icon(main(), 0)->hIcon, 0x1C0u);
    for (sim::SimWindow* w : {&owner, &palette, &box}) {
        d.ShowOnItsOwn(w->hwnd);
        EXPECT_FALSE(w->Seen()) << w->title;
    }
    EXPECT_TRUE(elsewhere.Seen()) << "a window of another program is not its application's";
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
    EXPECT_FALSE(owner.visible || palette.visible || box.visible);

    shown.clear();
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_EQ(shown, (std::vector<Hwnd>{owner.hwnd, palette.hwnd, box.hwnd})) << "the box comes back on top";
    for (sim::SimWindow* w : {&owner, &palette, &box}) {
        EXPECT_TRUE(w->Seen()) << w->title;
        EXPECT_EQ(w->exStyle, 0u) << w->title;
    }
}

// Many programs own their windows by one that never shows: the lock takes them through it, with
// the boxes of the main window (their root owner is the hidden one), open at the lock or opened
// during it, and the unlock shows what was on the screen, not the hidden owner.
TEST_F(CloakRoad, AHiddenOwnerLocksTheWindowsItOwnsAndStaysHidden) {
    for (const bool winEvents : {true, false}) {
        SCOPED_TRACE(winEvents ? "told by a WinEvent" : "found by the timer");
        d.winEventsDelivered = winEvents;
        sim::SimWindow& owner = d.AddWindow("Application");
        owner.visible = false;
        sim::SimWindow& form = d.AddWindow("Main form");
        form.owner = owner.hwnd;
        sim::SimWindow& box = d.AddWindow("Properties");
        box.owner = form.hwnd;
        LockByHotKey(form.hwnd);
        const int slot = SlotOf(owner.hwnd);
        ASSERT_GE(slot, 0);
        EXPECT_FALSE(form.visible);
        EXPECT_FALSE(box.visible) << "the main window's box stayed in view";

        sim::SimWindow& later = d.AddWindow("Reminder");
        later.owner = form.hwnd;
        later.visible = false;
        d.ShowOnItsOwn(later.hwnd);
        if (winEvents) {
            d.DeliverWinEvents();
        } else {
            ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
        }
        EXPECT_FALSE(later.visible) << "a box opened during the lock stayed in view";
        d.ShowOnItsOwn(box.hwnd);
        EXPECT_FALSE(box.Seen());

        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot)));
        for (sim::SimWindow* w : {&form, &box, &later}) {
            EXPECT_TRUE(w->Seen()) << w->title;
        }
        EXPECT_FALSE(owner.visible);
    }
}

TEST_F(CloakRoad, ABoxTheProgramOpensWhileItsOwnerIsLockedJoinsTheLock) {
    for (const bool winEvents : {true, false}) {
        SCOPED_TRACE(winEvents ? "told by a WinEvent" : "found by the timer");
        d.winEventsDelivered = winEvents;
        sim::SimWindow& owner = d.AddWindow("Mail");
        LockByHotKey(owner.hwnd);
        const int slot = SlotOf(owner.hwnd);
        ASSERT_GE(slot, 0);

        sim::SimWindow& box = d.AddWindow("Reminder");
        box.owner = owner.hwnd;
        box.visible = false;
        d.ShowOnItsOwn(box.hwnd);
        if (winEvents) {
            d.DeliverWinEvents();
        } else {
            ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
        }
        EXPECT_FALSE(box.visible);
        d.ShowOnItsOwn(box.hwnd);
        EXPECT_FALSE(box.Seen());

        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot)));
        EXPECT_TRUE(owner.Seen());
        EXPECT_TRUE(box.Seen()) << "the program waits on its box: it comes back with its owner";
    }
}

TEST_F(CloakRoad, AWindowThatDoesNotAnswerAtItsUnlockGetsItsLookOnceItDoes) {
    sim::SimWindow& w = d.AddWindow("Busy");
    w.exStyle = ClientEdge;
    LockByHotKey(w.hwnd);
    w.hung = true;
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    EXPECT_EQ(d.messagesSentToHungWindows, 0);
    EXPECT_FALSE(form1().Table().Slot(0)->Hiding());
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId)) << "the watch runs on for its look";

    d.Unhang(w.hwnd);
    EXPECT_TRUE(w.visible);
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
    EXPECT_TRUE(w.Seen());
    EXPECT_EQ(w.exStyle, ClientEdge);
    EXPECT_TRUE(d.timers.empty()) << "nothing left to watch";
}

TEST_F(CloakRoad, TheEndOfTheSessionLeavesEveryLockedWindowTransparent) {
    sim::SimWindow& w = d.AddWindow("Session");
    LockByHotKey(w.hwnd);
    // Its program set a style of its own meanwhile, and the layered one went with it.
    w.exStyle = ClientEdge;
    w.layeredAttributes = false;
    EXPECT_TRUE(d.EndSession());
    EXPECT_TRUE(d.ended);
    EXPECT_TRUE(d.settings.Get("Velmora", "Locked", "0"));
    // The log-off was cancelled after Velmora had gone; its program shows it.
    d.ShowOnItsOwn(w.hwnd);
    EXPECT_FALSE(w.Seen());
}

TEST(LockRecordLook, ReadsBackTheLookAndTellsAnOlderRecordFromANewOne) {
    LockedWindow window{3, 0x1A2B, 4242, "Some Class", WindowLook{0x00080200, true, 0x00010203, 0x80, 3}, {}};
    EXPECT_EQ(LockRecord::Format(window), "1A2B 4242 X00080200:80:00010203:00000003 Some Class");
    EXPECT_EQ(LockRecord::Parse("3", LockRecord::Format(window), 11), window);
    window.look = WindowLook{0x00000100};
    EXPECT_EQ(LockRecord::Format(window), "1A2B 4242 X00000100 Some Class");
    EXPECT_EQ(LockRecord::Parse("3", LockRecord::Format(window), 11), window);

    // What does not read as a look is the first word of an older record's class name.
    for (const char* word : {"X0000010", "X000001000", "x00000100", "X0000010G", "X00000100:80:00010203",
                             "X00000100:8:00010203:00000003", "X00000100-80:00010203:00000003"}) {
        const auto old = LockRecord::Parse("0", std::string("1A 5 ") + word + " Class", 11);
        ASSERT_TRUE(old) << word;
        EXPECT_FALSE(old->look) << word;
        EXPECT_EQ(old->className, std::string(word) + " Class");
    }
}

} // namespace
} // namespace velmora::test
