#include "LockRoadFixture.h"

#include <algorithm>

#include "core/rules/AwayLock.h"
#include "core/rules/LockRules.h"
#include "core/rules/RuleWatch.h"

namespace velmora::test {
namespace {

const sim::SimSettingsStore::Address RulesAt{"Velmora", "", "LockRules"};
const sim::SimSettingsStore::Address MinutesAt{"Velmora", "", "LockWhenIdleMinutes"};
const sim::SimSettingsStore::Address SessionAt{"Velmora", "", "LockOnSessionLock"};

// A program on the simulated desktop with its rules read at start.
class Rules : public LockRoad {
protected:
    void SetUp() override {
        d.settings.machineValues[{"Velmora", "InitialPassword"}] = "123";
        d.processImages[NotepadPid] = "C:\\Windows\\System32\\NOTEPAD.EXE";
        d.processImages[CalcPid] = "C:\\Windows\\System32\\calc.exe";
    }

    void Start(std::vector<std::string> rules) {
        if (!rules.empty()) {
            d.settings.lists[RulesAt] = std::move(rules);
        }
        StartProgram();
    }

    Hwnd Open(std::uint32_t pid, std::string title = "Untitled") {
        sim::SimWindow& w = d.AddWindow(std::move(title));
        w.processId = pid;
        return w.hwnd;
    }
    // A window its program shows after Velmora started.
    Hwnd OpenLater(std::uint32_t pid, std::string title = "Untitled") {
        sim::SimWindow& w = d.AddWindow(std::move(title));
        w.processId = pid;
        w.visible = false;
        d.ApplyVisibility(w, true);
        return w.hwnd;
    }
    bool Tick() { return d.FireTimer(main(), RuleWatch::TimerId); }
    bool Locked(Hwnd hwnd) { return SlotOf(hwnd) >= 0; }
    std::string Frame() { return mainForm().GetText("Frame1"); }

    static constexpr std::uint32_t NotepadPid = 300;
    static constexpr std::uint32_t CalcPid = 301;
};

TEST_F(Rules, WithoutRulesNothingMoreIsWatchedOrAsked) {
    const Hwnd other = Open(NotepadPid);
    Start({});
    EXPECT_EQ(d.timers.count({main(), RuleWatch::TimerId}), 0u);
    EXPECT_EQ(d.winEventHooks.size(), 1u); // the locked windows' own watch
    EXPECT_EQ(d.imageQueries, 0);
    OpenLater(NotepadPid);
    d.DeliverWinEvents();
    EXPECT_EQ(d.imageQueries, 0);
    EXPECT_TRUE(Visible(other));
}

TEST_F(Rules, WindowsOpenAtStartAreLockedAndOnlyThose) {
    const Hwnd ruled = Open(NotepadPid, "Budget - Notepad");
    const Hwnd second = Open(NotepadPid, "Diary - Notepad");
    const Hwnd other = Open(CalcPid);
    Start({"notepad.exe"});
    EXPECT_TRUE(Locked(ruled));
    EXPECT_TRUE(Locked(second));
    EXPECT_FALSE(Visible(ruled));
    EXPECT_TRUE(Visible(other));
    EXPECT_FALSE(Locked(other));
    // The same road as Ctrl+Space: its icon with its title, its record.
    EXPECT_NE(d.Icon(main(), static_cast<std::uint32_t>(SlotOf(ruled))), nullptr);
    EXPECT_TRUE(d.settings.Get("Velmora", "Locked", std::to_string(SlotOf(ruled))));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(mainForm().Visible());
}

// Windows and Wine 10 report the window showing; Wine 8 reports nothing and the timer finds it.
TEST_F(Rules, AWindowThatOpensLaterIsLockedByTheReportOrByTheScan) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "scanned");
        d.winEventsDelivered = reported;
        Start({"notepad.exe|open|budget"});
        const Hwnd budget = OpenLater(NotepadPid, "My Budget");
        const Hwnd diary = OpenLater(NotepadPid, "Diary");
        if (reported) {
            d.DeliverWinEvents();
        } else {
            EXPECT_FALSE(Locked(budget));
            ASSERT_TRUE(Tick());
        }
        EXPECT_TRUE(Locked(budget));
        EXPECT_FALSE(Locked(diary));
        EXPECT_TRUE(Visible(diary));
        program.reset();
        d.settings.values.clear();
    }
}

TEST_F(Rules, OnlyApplicationWindowsOfOtherProgramsAreEverRuled) {
    struct Case {
        const char* what;
        std::function<void(sim::SimWindow&)> make;
        bool locked;
    };
    const Case cases[] = {
        {"a plain window", [](sim::SimWindow&) {}, true},
        {"a tool window", [](sim::SimWindow& w) { w.exStyle = win::WS_EX_TOOLWINDOW; }, false},
        {"a no-activate window", [](sim::SimWindow& w) { w.exStyle = win::WS_EX_NOACTIVATE; }, false},
        {"a child window", [](sim::SimWindow& w) { w.style = win::WS_CHILD; }, false},
        {"an owned dialog", [this](sim::SimWindow& w) { w.owner = d.trayWindow; }, false},
        {"an owned window with its own task bar button",
         [this](sim::SimWindow& w) {
             w.owner = d.trayWindow;
             w.exStyle = win::WS_EX_APPWINDOW;
         },
         true},
        {"a cloaked window", [](sim::SimWindow& w) { w.cloaked = true; }, false},
        {"a desktop of the program", [](sim::SimWindow& w) { w.className = "WorkerW"; }, false},
        {"a task bar of the program", [](sim::SimWindow& w) { w.className = "Shell_SecondaryTrayWnd"; },
         false},
        {"a window of Velmora's process", [this](sim::SimWindow& w) { w.processId = d.processId; }, false},
    };
    d.processImages[d.processId] = "C:\\Velmora\\notepad.exe";
    Start({"notepad.exe"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimWindow& w = d.AddWindow("x");
        w.processId = NotepadPid;
        w.visible = false;
        c.make(w);
        d.ApplyVisibility(w, true);
        d.DeliverWinEvents();
        ASSERT_TRUE(Tick());
        EXPECT_EQ(Locked(w.hwnd), c.locked);
    }
    EXPECT_FALSE(Locked(d.shellWindow));
}

TEST_F(Rules, ACloakedWindowIsRuledOnceUncloakedAndReportsAboutPartsOfAWindowSayNothing) {
    Start({"notepad.exe"});
    sim::SimWindow& w = d.AddWindow("x");
    w.processId = NotepadPid;
    w.visible = false;
    w.cloaked = true;
    d.ApplyVisibility(w, true);
    d.DeliverWinEvents();
    ASSERT_TRUE(Tick());
    EXPECT_FALSE(Locked(w.hwnd));
    d.Uncloak(w.hwnd);
    d.RaiseObjectEvent(w.hwnd, win::EVENT_OBJECT_SHOW, -8); // OBJID_CARET
    d.DeliverWinEvents();
    EXPECT_TRUE(Locked(w.hwnd));
}

// Wine 10 can deliver the report of a show before the window's style says it is visible.
TEST_F(Rules, AReportedShowIsBelievedBeforeTheWindowLooksVisible) {
    Start({"notepad.exe"});
    sim::SimWindow& w = d.AddWindow("x");
    w.processId = NotepadPid;
    w.visible = false;
    d.RaiseObjectEvent(w.hwnd, win::EVENT_OBJECT_SHOW, win::OBJID_WINDOW);
    d.DeliverWinEvents();
    EXPECT_TRUE(Locked(w.hwnd));
}

TEST_F(Rules, UnlockedByThePasswordItStaysInViewUntilItsProgramHidesAndShowsItAgain) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "scanned");
        d.winEventsDelivered = reported;
        const Hwnd window = Open(NotepadPid);
        Start({"notepad.exe"});
        ASSERT_TRUE(Locked(window));
        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(SlotOf(window))));
        ASSERT_TRUE(Visible(window));
        d.DeliverWinEvents();
        Tick();
        Tick();
        EXPECT_FALSE(Locked(window));
        EXPECT_TRUE(Visible(window));
        // Another window of the same program is ruled as any.
        const Hwnd second = OpenLater(NotepadPid);
        d.DeliverWinEvents();
        Tick();
        EXPECT_TRUE(Locked(second));
        // Its program hides it and shows it again: ruled again.
        d.ApplyVisibility(d.Get(window), false);
        d.DeliverWinEvents();
        Tick();
        d.ShowOnItsOwn(window);
        d.DeliverWinEvents();
        Tick();
        EXPECT_TRUE(Locked(window));
        program.reset();
    }
}

TEST_F(Rules, MinimizeRulesLockAtTheMinimizeOnly) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "scanned");
        d.winEventsDelivered = reported;
        const Hwnd atOpen = Open(NotepadPid);
        const Hwnd both = Open(CalcPid);
        Start({"notepad.exe|minimize", "calc.exe|both"});
        EXPECT_FALSE(Locked(atOpen));
        EXPECT_TRUE(Locked(both));
        d.Minimize(atOpen);
        d.DeliverWinEvents();
        if (!reported) {
            ASSERT_TRUE(Tick());
        }
        EXPECT_TRUE(Locked(atOpen));
        program.reset();
    }
}

TEST_F(Rules, NothingIsRuledWhileNoPasswordIsInForce) {
    d.settings.machineValues.clear();
    const Hwnd window = Open(NotepadPid);
    d.settings.lists[RulesAt] = {"notepad.exe"};
    StartProgram();
    OpenLater(NotepadPid);
    d.DeliverWinEvents();
    Tick();
    EXPECT_FALSE(Locked(window));
    EXPECT_TRUE(Boxes().empty()); // the warning that nothing unlocks belongs to a key pressed
}

TEST_F(Rules, AFullTableOrAWindowThatWillNotHideIsToldOnceAndTriedNoMore) {
    // The whole table: the icons' eleven and every slot beyond them.
    std::vector<Hwnd> many;
    for (int i = 0; i < LockTable::TableSize; ++i) {
        many.push_back(Open(CalcPid));
    }
    Start({"calc.exe", "notepad.exe"});
    ASSERT_EQ(form1().Locked().size(), static_cast<std::size_t>(LockTable::TableSize));
    const Hwnd late = OpenLater(NotepadPid);
    d.DeliverWinEvents();
    OpenLater(NotepadPid);
    d.DeliverWinEvents();
    Tick();
    EXPECT_TRUE(Visible(late));
    EXPECT_TRUE(Boxes().empty()); // no box steals the foreground
    EXPECT_EQ(Frame(), "Table full: a ruled window stays in view");
    // A slot freed, the next ruled window takes it, and the frame no longer says the table is full.
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    const Hwnd next = OpenLater(NotepadPid);
    d.DeliverWinEvents();
    EXPECT_TRUE(Locked(next));
    EXPECT_EQ(Frame(), "Welcome to Velmora");

    // The padlock is there once the main window is locked: the next notice is its balloon.
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 1));
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 2));
    LockByHotKey(main());
    ASSERT_TRUE(form1().MainWindowLocked());
    const std::size_t requests = d.trayRequests.size();
    sim::SimWindow& elevated = d.AddWindow("admin");
    elevated.processId = NotepadPid;
    elevated.visible = false;
    elevated.refusesShowWindow = true;
    d.ApplyVisibility(elevated, true);
    d.DeliverWinEvents();
    Tick();
    Tick();
    EXPECT_FALSE(Locked(elevated.hwnd));
    std::vector<const sim::TrayRequest*> balloons;
    int adds = 0;
    for (std::size_t i = requests; i < d.trayRequests.size(); ++i) {
        const sim::TrayRequest& r = d.trayRequests[i];
        adds += r.message == win::NIM_ADD ? 1 : 0;
        if (r.message == win::NIM_MODIFY && (r.wdata.uFlags & win::NIF_INFO) != 0) {
            balloons.push_back(&r);
        }
    }
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0]->wdata.uID, static_cast<std::uint32_t>(SlotOf(main())));
    EXPECT_NE(sim::Utf8(balloons[0]->wdata.szInfo).find("administrator"), std::string::npos);
    EXPECT_EQ(adds, 1); // one try, not one every scan
}

// A refusal is told by its own value, and the frame's word on it is the teller's: it comes before
// what the rules say of themselves and, once a ruled window locks, leaves that word standing.
TEST_F(Rules, ARefusalToldInTheFrameGivesWayAgainToTheRulesOwnWord) {
    // The whole table, beyond the icons too.
    std::vector<Hwnd> many;
    for (int i = 0; i < LockTable::TableSize; ++i) {
        many.push_back(Open(CalcPid));
    }
    Start({"calc.exe", "notepad.exe", "bad\xff.exe"});
    ASSERT_EQ(Frame(), "One lock rule unreadable: the rest apply");
    OpenLater(NotepadPid);
    d.DeliverWinEvents();
    EXPECT_EQ(Frame(), "Table full: a ruled window stays in view");
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), 0));
    const Hwnd next = OpenLater(NotepadPid);
    d.DeliverWinEvents();
    EXPECT_TRUE(Locked(next));
    EXPECT_EQ(Frame(), "One lock rule unreadable: the rest apply");
}

TEST_F(Rules, AValueThatCannotBeReadMeansNoRulesAndTheFrameSaysSo) {
    const Hwnd window = Open(NotepadPid);
    d.settings.values[RulesAt] = "notepad.exe";
    StartProgram();
    EXPECT_FALSE(Locked(window));
    EXPECT_EQ(Frame(), "Lock rules could not be read: none apply");
    // Rules put in force later (the dialog's OK) take it back.
    form1().Rules().Apply({LockRule{u"notepad.exe", LockWhen::Open, u""}});
    EXPECT_TRUE(Locked(window));
    EXPECT_EQ(Frame(), "Welcome to Velmora");
}

// A string that is no text (as the store hands on half a surrogate pair) or no rule drops
// itself; the rules beside it stay in force, and the frame says how many were left out.
TEST_F(Rules, AStringThatIsNoRuleDropsOnlyItself) {
    const Hwnd notepad = Open(NotepadPid);
    const Hwnd calc = Open(CalcPid);
    Start({"bad\xff.exe", "notepad.exe", "C:\\calc.exe", "calc.exe|open|\xed\xa0\x80"});
    EXPECT_TRUE(Locked(notepad));
    EXPECT_FALSE(Locked(calc));
    EXPECT_EQ(Frame(), "3 lock rules unreadable: the rest apply");
    // Told once: what the dialog stores next is the owner's own.
    form1().Rules().Apply({LockRule{u"calc.exe", LockWhen::Open, u""}});
    EXPECT_TRUE(Locked(calc));
    EXPECT_EQ(Frame(), "Welcome to Velmora");
}

// Made as its program creates it: reported where the window manager reports creations, found
// hidden by the scan where it reports nothing (Wine 8).
class Opening : public Rules {
protected:
    sim::SimWindow& Create(std::uint32_t pid, std::string title, std::uint32_t exStyle = 0) {
        sim::SimWindow& w = d.AddWindow(std::move(title));
        w.processId = pid;
        w.visible = false;
        w.exStyle = exStyle;
        d.RaiseObjectEvent(w.hwnd, win::EVENT_OBJECT_CREATE, win::OBJID_WINDOW);
        return w;
    }
    // What the window manager tells, or the scan finds, after a change.
    void Look(bool reported) {
        if (reported) {
            d.DeliverWinEvents();
        } else {
            ASSERT_TRUE(Tick());
        }
    }
    static bool Transparent(const sim::SimWindow& w) {
        return (w.exStyle & win::WS_EX_LAYERED) != 0 && w.layeredAttributes && w.alpha == 0;
    }
    std::uint32_t Interval() { return d.timers[{main(), RuleWatch::TimerId}]; }
    static constexpr std::uint32_t OtherPid = 302;
};

TEST_F(Opening, ARuledWindowIsTransparentBeforeItFirstShowsAndIsNeverSeenBeforeItsLock) {
    d.processImages[OtherPid] = "C:\\Tools\\other.exe";
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "scanned");
        d.winEventsDelivered = reported;
        Start({"notepad.exe|open|budget", "calc.exe"});
        sim::SimWindow& budget = Create(NotepadPid, "My Budget");
        sim::SimWindow& diary = Create(NotepadPid, "Diary");
        sim::SimWindow& menu = Create(CalcPid, "", win::WS_EX_TOOLWINDOW);
        sim::SimWindow& renamed = Create(NotepadPid, "My Budget");
        sim::SimWindow& other = Create(OtherPid, "Other");
        Look(reported);
        EXPECT_TRUE(Transparent(budget));
        EXPECT_TRUE(Transparent(renamed));
        EXPECT_FALSE(Transparent(menu));
        EXPECT_FALSE(Transparent(diary));
        EXPECT_EQ(other.exStyle, 0u);
        EXPECT_FALSE(Locked(budget.hwnd));
        // Without reports the scan looks often while a new window is about.
        EXPECT_EQ(Interval(), reported ? RuleWatch::ScanIntervalMs : RuleWatch::FastScanIntervalMs);

        renamed.title = "Diary"; // its program gave it another title before it showed it
        for (sim::SimWindow* w : {&budget, &diary, &menu, &renamed, &other}) {
            d.ApplyVisibility(*w, true);
        }
        Look(reported);
        EXPECT_TRUE(Locked(budget.hwnd));
        EXPECT_FALSE(budget.everSeen);
        // Not to be locked: shown as their programs drew them.
        for (sim::SimWindow* w : {&diary, &menu, &renamed, &other}) {
            EXPECT_FALSE(Locked(w->hwnd)) << w->title;
            EXPECT_TRUE(w->Seen()) << w->title;
            EXPECT_EQ(w->exStyle & win::WS_EX_LAYERED, 0u) << w->title;
        }
        // The lock kept the window's own look, not the transparent one it had before its lock.
        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(SlotOf(budget.hwnd))));
        EXPECT_TRUE(budget.Seen());
        EXPECT_EQ(budget.exStyle, 0u);
        if (!reported) {
            d.Advance(RuleWatch::FastScanForMs);
            ASSERT_TRUE(Tick());
            EXPECT_EQ(Interval(), RuleWatch::ScanIntervalMs);
        }
        program.reset();
    }
}

// New rules judge every window again: one made transparent for the old ones is shown.
TEST_F(Opening, AWindowMadeTransparentForARuleThatGoesIsShownAsItWas) {
    Start({"notepad.exe"});
    sim::SimWindow& w = Create(NotepadPid, "x");
    d.DeliverWinEvents();
    ASSERT_TRUE(Transparent(w));
    form1().Rules().Apply({LockRule{u"calc.exe", LockWhen::Open, u""}});
    d.ApplyVisibility(w, true);
    d.DeliverWinEvents();
    EXPECT_FALSE(Locked(w.hwnd));
    EXPECT_TRUE(w.Seen());
}

// A window the filter passed over is looked at again at each scan while it is in view, with
// or without reports, until it is one a rule locks.
TEST_F(Opening, AWindowPassedOverIsLockedOnceItBecomesOneARuleLocks) {
    d.processImages[OtherPid] = "C:\\Tools\\other.exe";
    struct Case {
        const char* what;
        std::function<void(sim::SimWindow&)> make;
        std::function<void(sim::SimWindow&)> change; // null: locked as it shows
        bool locked;
    };
    const auto ownedBy = [this](std::uint32_t pid) {
        return [this, pid](sim::SimWindow& w) {
            sim::SimWindow& owner = d.AddWindow("hidden owner");
            owner.processId = pid;
            owner.visible = false;
            w.owner = owner.hwnd;
        };
    };
    const Case cases[] = {
        {"a tool window that drops the style", [](sim::SimWindow& w) { w.exStyle = win::WS_EX_TOOLWINDOW; },
         [](sim::SimWindow& w) { w.exStyle = 0; }, true},
        {"a no-activate window that drops the style",
         [](sim::SimWindow& w) { w.exStyle = win::WS_EX_NOACTIVATE; },
         [](sim::SimWindow& w) { w.exStyle = 0; }, true},
        {"a window whose ruled title comes later", [](sim::SimWindow& w) { w.title = "Untitled"; },
         [](sim::SimWindow& w) { w.title = "My Budget"; }, true},
        {"a window uncloaked without a report", [](sim::SimWindow& w) { w.cloaked = true; },
         [](sim::SimWindow& w) { w.cloaked = false; }, true},
        {"owned by a hidden window of its own program", ownedBy(NotepadPid), nullptr, true},
        {"owned by a hidden window of another program", ownedBy(OtherPid), nullptr, false},
    };
    for (const bool reported : {true, false}) {
        d.winEventsDelivered = reported;
        Start({"notepad.exe|open|budget"});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (reported ? ", reported" : ", scanned"));
            sim::SimWindow& w = d.AddWindow("My Budget");
            w.processId = NotepadPid;
            w.visible = false;
            c.make(w);
            d.ApplyVisibility(w, true);
            Look(reported);
            if (c.change) {
                ASSERT_FALSE(Locked(w.hwnd));
                ASSERT_TRUE(w.Seen());
                c.change(w);
            }
            // The lock of a window owned by a hidden one takes the whole application: its slot
            // is the owner's.
            const auto locked = [&] { return Locked(w.hwnd) || (w.owner != 0 && Locked(w.owner)); };
            // With reports the scan is only a net: one tick in a few.
            for (int i = 0; i < RuleWatch::ScanEveryTicksWithEvents && !locked(); ++i) {
                ASSERT_TRUE(Tick());
            }
            EXPECT_EQ(locked(), c.locked);
            EXPECT_EQ(w.visible, !c.locked);
        }
        program.reset();
    }
}

// The lock of a framework's main window hides it, and so a box it opens then has a hidden owner
// of its program too: that box joins the lock, it is no second main window with a slot of its own.
TEST_F(Opening, ABoxOfALockedFrameworkMainWindowJoinsItsLock) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "scanned");
        d.winEventsDelivered = reported;
        Start({"notepad.exe"});
        sim::SimWindow& owner = d.AddWindow("framework");
        owner.processId = NotepadPid;
        owner.visible = false;
        sim::SimWindow& form = d.AddWindow("Main form");
        form.processId = NotepadPid;
        form.owner = owner.hwnd;
        form.visible = false;
        d.ApplyVisibility(form, true);
        Look(reported);
        ASSERT_TRUE(Locked(owner.hwnd));
        ASSERT_FALSE(form.visible);

        sim::SimWindow& box = d.AddWindow("Save changes?");
        box.processId = NotepadPid;
        box.owner = form.hwnd;
        box.visible = false;
        d.ApplyVisibility(box, true);
        Look(reported);
        for (int i = 0; i < RuleWatch::ScanEveryTicksWithEvents; ++i) {
            ASSERT_TRUE(Tick());
        }
        ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
        EXPECT_FALSE(box.visible);
        EXPECT_EQ(form1().Locked().size(), 1u) << "the box took a slot of its own";
        program.reset();
        d.settings.values.clear();
    }
}

// A window that would not hide is told as what stopped it: the window manager's refusal (an
// administrator's program) stays, a program that did not answer may pass.
TEST_F(Opening, ARuledWindowThatCouldNotBeHiddenIsToldWhy) {
    struct Case {
        const char* what;
        std::function<void(sim::SimWindow&)> make;
        const char* frame;
    };
    const Case cases[] = {
        {"an administrator's window", [](sim::SimWindow& w) { w.refusesShowWindow = true; },
         "A ruled window could not be hidden"},
        {"a hung window", [](sim::SimWindow& w) { w.hung = true; },
         "Ruled window not answering: locked later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start({"notepad.exe"});
        sim::SimWindow& w = d.AddWindow("x");
        w.processId = NotepadPid;
        w.visible = false;
        c.make(w);
        d.ApplyVisibility(w, true);
        Look(true);
        ASSERT_FALSE(Locked(w.hwnd));
        EXPECT_EQ(Frame(), c.frame);
        program.reset();
        d.settings.values.clear();
    }
}

// A window that does not answer cannot be hidden; it is tried again once it answers, not
// while it hangs.
TEST_F(Opening, ARuledWindowThatHangsAsItOpensIsLockedOnceItAnswers) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "scanned");
        d.winEventsDelivered = reported;
        Start({"notepad.exe"});
        sim::SimWindow& w = d.AddWindow("x");
        w.processId = NotepadPid;
        w.visible = false;
        w.hung = true;
        d.ApplyVisibility(w, true);
        Look(reported);
        ASSERT_FALSE(Locked(w.hwnd));
        const std::size_t requests = d.trayRequests.size();
        for (int i = 0; i < 3; ++i) {
            d.Advance(RuleWatch::RetryRefusedMs);
            ASSERT_TRUE(Tick());
        }
        EXPECT_EQ(d.trayRequests.size(), requests); // no icon comes and goes while it hangs
        d.Unhang(w.hwnd);
        d.DeliverWinEvents();
        for (int i = 0; i < RuleWatch::ScanEveryTicksWithEvents && !Locked(w.hwnd); ++i) {
            d.Advance(RuleWatch::ScanIntervalMs);
            ASSERT_TRUE(Tick());
        }
        EXPECT_TRUE(Locked(w.hwnd));
        EXPECT_FALSE(w.visible);
        EXPECT_TRUE(Transparent(w));
        program.reset();
        d.settings.values.clear();
    }
}

class Away : public Rules {
protected:
    void StartAway(std::uint32_t minutes, bool session, std::vector<std::string> rules = {"notepad.exe"}) {
        d.settings.numbers[MinutesAt] = minutes;
        d.settings.numbers[SessionAt] = session ? 1 : 0;
        Start(std::move(rules));
    }
    // A second of the away lock's own timer, and the rules' scan beside it.
    bool Tick() {
        const bool away = d.FireTimer(main(), AwayLock::TimerId);
        d.FireTimer(main(), RuleWatch::TimerId);
        return away;
    }
};

TEST_F(Away, IdleMinutesLockEveryRuledWindowAndVelmorasOwnOnceUntilTheOwnerIsBack) {
    Start({});
    program.reset();
    const Hwnd ruled = Open(NotepadPid);
    const Hwnd other = Open(CalcPid);
    d.settings.numbers[MinutesAt] = 5;
    StartProgram();
    // Idle alone: the away lock's slow timer, and no scan.
    EXPECT_EQ((d.timers[{main(), AwayLock::TimerId}]), AwayLock::IntervalMs);
    EXPECT_EQ(d.timers.count({main(), RuleWatch::TimerId}), 0u);
    form1().Rules().Apply({LockRule{u"notepad.exe", LockWhen::Minimize, u""}});
    form1().Away().Apply({5, false});
    ASSERT_FALSE(Locked(ruled)); // a minimize rule: not at open
    d.lastInputTick = d.tick;
    d.tick += 5 * 60000 - 1;
    Tick();
    EXPECT_FALSE(Locked(ruled));
    d.tick += 1;
    Tick();
    EXPECT_TRUE(Locked(ruled));
    EXPECT_TRUE(form1().MainWindowLocked());
    EXPECT_FALSE(Locked(other));
    // Unlocked again while still idle by the clock (the owner's input is what counts).
    ASSERT_TRUE(form1().Unlock(UnlockScope::All));
    d.tick += 60000;
    Tick();
    EXPECT_FALSE(form1().MainWindowLocked());
    d.lastInputTick = d.tick;
    Tick();
    d.tick += 5 * 60000;
    Tick();
    EXPECT_TRUE(form1().MainWindowLocked());
}

// Eleven Ctrl+Space locks take every icon, and anyone at the keyboard can make them: a ruled
// window and the away lock go beyond the icons, under the padlock, and are unlocked, recorded and
// taken back as any other.
TEST_F(Away, EveryIconTakenByCtrlSpaceLeavesTheRulesAndTheAwayLockInForce) {
    StartAway(5, false);
    for (int i = 0; i < Form1::SlotCount; ++i) {
        LockByHotKey(NewTarget("Filler " + std::to_string(i)));
    }
    ASSERT_FALSE(form1().Table().HasFreeSlot(LockReason::HotKey));
    const Hwnd ruled = OpenLater(NotepadPid, "Budget");
    d.DeliverWinEvents();
    Tick();
    EXPECT_TRUE(Locked(ruled));
    EXPECT_GT(SlotOf(ruled), Form1::SlotCount) << "beyond the icons";
    const sim::TrayIcon* padlock = d.Icon(main(), static_cast<std::uint32_t>(GatheredIconId));
    ASSERT_NE(padlock, nullptr) << "no padlock for the lock beyond the icons";
    EXPECT_EQ(sim::Utf8(padlock->wideTip), "Velmora: 1 more window locked");
    EXPECT_EQ(d.settings.Get("Velmora", "Locked", std::to_string(SlotOf(ruled))).has_value(), true)
        << "recorded under its slot";
    // A twelfth Ctrl+Space is still refused: the eleven are the keyboard's.
    const Hwnd twelfth = NewTarget("Twelfth");
    LockByHotKey(twelfth);
    EXPECT_TRUE(Visible(twelfth));
    d.messageBoxes.clear();

    d.lastInputTick = d.tick;
    d.tick += 5 * 60000;
    Tick();
    EXPECT_TRUE(form1().MainWindowLocked()) << "the away lock locked nothing";
    EXPECT_GT(SlotOf(main()), Form1::SlotCount);
    EXPECT_EQ(sim::Utf8(d.Icon(main(), static_cast<std::uint32_t>(GatheredIconId))->wideTip),
              "Velmora: 2 more windows locked");

    // Killed and started again: both are taken back beyond the icons.
    const int ruledSlot = SlotOf(ruled);
    program.reset();
    d.trayIcons.clear();
    StartProgram();
    EXPECT_EQ(SlotOf(ruled), ruledSlot);
    EXPECT_NE(d.Icon(main(), static_cast<std::uint32_t>(GatheredIconId)), nullptr);

    // Unlocked from the list as any other; the padlock goes with the last lock beyond the icons.
    ASSERT_TRUE(form1().Unlock(UnlockScope::Slot, static_cast<std::int16_t>(ruledSlot)));
    EXPECT_TRUE(Visible(ruled));
    // The start after a kill locked its own window again; with every icon taken it waits for one.
    ASSERT_TRUE(form1().MainWindowLocked());
    ASSERT_TRUE(form1().Unlock(UnlockScope::MainWindow));
    EXPECT_FALSE(form1().MainWindowLocked());
    EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(GatheredIconId)), nullptr);
    EXPECT_EQ(form1().Locked().size(), static_cast<std::size_t>(Form1::SlotCount));
}

TEST_F(Away, TheIdleTimeIsCountedAcrossTheTickCountsWrap) {
    struct Case {
        std::uint32_t lastInput;
        std::uint32_t now;
        bool locks;
    };
    const Case cases[] = {
        {0xFFFFF000u, 0xFFFFF000u + 60000u, true},  // wrapped in between
        {0xFFFFF000u, 0x00000000u + 50000u, false}, // wrapped, not yet a minute
        {0x00001000u, 0x00000FFFu, false},          // an input stamped after the clock was read
        {0x00000000u, 0x7FFFFFFFu, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        d.tick = 1000;
        d.lastInputTick = 1000;
        StartAway(1, false, {});
        d.lastInputTick = c.lastInput;
        d.tick = c.now;
        Tick();
        EXPECT_EQ(form1().MainWindowLocked(), c.locks);
        program.reset();
    }
}

TEST_F(Away, ASessionLockOfThisSessionLocksAndCancelsThePromptThatIsUp) {
    d.sessionRegistrationFailures = 3; // Terminal Services not ready at sign-in
    const Hwnd ruled = Open(NotepadPid);
    const Hwnd later = Open(CalcPid);
    StartAway(0, true, {"notepad.exe", "calc.exe|minimize"});
    ASSERT_TRUE(Locked(ruled));
    EXPECT_TRUE(d.sessionWindows.empty());
    for (int i = 0; i < 4; ++i) { // a second each
        Tick();
    }
    ASSERT_EQ(d.sessionWindows.count(main()), 1u);
    EXPECT_EQ(d.sessionRegistrations, 1);

    // Another session's lock is not ours.
    d.SessionChange(win::WTS_SESSION_LOCK, d.sessionId + 1);
    EXPECT_FALSE(form1().MainWindowLocked());
    // The owner was at the prompt for the ruled window when the session was locked.
    bool cancelled = false;
    gate.answers.push_back([&] {
        d.SessionChange(win::WTS_SESSION_LOCK, d.sessionId);
        cancelled = gate.cancels == 1;
        return false; // what a cancelled prompt answers
    });
    d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(SlotOf(ruled)));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(Locked(ruled));
    EXPECT_TRUE(form1().MainWindowLocked());
    EXPECT_TRUE(Locked(later)); // every window of a ruled program, whatever its moment
    for (const std::uint32_t code : {win::WTS_CONSOLE_DISCONNECT, win::WTS_REMOTE_DISCONNECT}) {
        ASSERT_TRUE(form1().Unlock(UnlockScope::All));
        d.SessionChange(code, d.sessionId);
        EXPECT_TRUE(form1().MainWindowLocked()) << code;
    }
}

// Lock now, from the system menu or a locked window's icon: what the away lock locks, whatever
// the rule's moment, and nothing else; without a password the user is told at once.
TEST_F(Away, LockNowFromEitherMenuLocksWhatTheAwayLockLocks) {
    const Hwnd ruled = Open(NotepadPid);
    const Hwnd other = Open(CalcPid);
    Start({"notepad.exe|minimize"});
    ASSERT_FALSE(Locked(ruled));

    ASSERT_TRUE(mainForm().ChooseSystemMenu("Lock &now"));
    EXPECT_EQ(gate.cancels, 1) << "an open prompt or dialog goes first";
    EXPECT_TRUE(Locked(ruled));
    EXPECT_TRUE(form1().MainWindowLocked());
    EXPECT_FALSE(Locked(other));
    EXPECT_TRUE(Visible(other));

    ASSERT_TRUE(form1().Unlock(UnlockScope::All));
    LockByHotKey(other);
    d.menuScripts.push_back([] { return 4; });
    for (const std::uint32_t m : {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, win::WM_CONTEXTMENU}) {
        d.SendTrayMouse(main(), static_cast<std::uint32_t>(SlotOf(other)), m);
    }
    ASSERT_EQ(d.popupMenus.size(), 1u);
    EXPECT_EQ(d.popupMenus[0].items[4], "Lock now");
    EXPECT_TRUE(Locked(ruled));
    EXPECT_TRUE(form1().MainWindowLocked());
    EXPECT_TRUE(Boxes().empty());

    program.reset();
    d.trayIcons.clear();
    d.settings.values.clear();
    d.settings.machineValues.clear();
    StartProgram();
    ASSERT_TRUE(mainForm().ChooseSystemMenu("Lock &now"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("Type a password first", 0), 0u) << Boxes()[0];
    EXPECT_FALSE(form1().MainWindowLocked());
}

// Lock now's hotkey: none until chosen (nothing registered for it), chosen in the Hotkey dialog
// with the others' clash rules, stored, and emptied again to none.
TEST_F(Away, LockNowsHotKeyIsNoneUntilChosenLocksWhatTheAwayLockLocksAndEmptiesToNone) {
    constexpr unsigned CtrlAlt = win::MOD_CONTROL | 0x0001;
    const Hwnd ruled = Open(NotepadPid);
    const Hwnd other = Open(CalcPid);
    Start({"notepad.exe|minimize"});
    const auto registered = [&](HotKey key) {
        return std::any_of(d.hotkeys.begin(), d.hotkeys.end(), [&](const auto& each) {
            return each.second == std::pair{key.modifiers, key.vk};
        });
    };
    EXPECT_EQ(program->Hook().CurrentHotKey(HotKeyRole::LockNow), HotKey{});
    EXPECT_TRUE(program->Hook().HotKeyRegistered(HotKeyRole::LockNow)) << "none is never held elsewhere";
    EXPECT_EQ(d.hotkeys.size(), 2u) << "the lock's and the list's only";
    EXPECT_EQ(Frame(), "Welcome to Velmora");

    std::vector<std::string> reasons;
    d.modalScripts.push_back([&](sim::SimForm& dialog) {
        dialog.PressKeysIn("LockNowHotKey", 0x0200 | win::VK_SPACE); // Ctrl+Space, the lock's
        dialog.ClickButton("OKButton");
        reasons.push_back(dialog.GetText("Reason"));
        dialog.PressKeysIn("LockNowHotKey", 0x0600 | 'N');
        dialog.ClickButton("OKButton");
        reasons.push_back(dialog.Visible() ? dialog.GetText("Reason") : "closed");
    });
    ASSERT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0], "Ctrl+Space is already the hotkey to lock windows. Choose another.");
    EXPECT_EQ(reasons[1], "closed");
    EXPECT_EQ((d.settings.values[{"Velmora", "", "LockNowHotkey"}]), "Ctrl+Alt+N");
    EXPECT_TRUE(registered({CtrlAlt, 'N'}));

    ASSERT_TRUE(d.PressHotKey(CtrlAlt, 'N'));
    EXPECT_TRUE(Locked(ruled));
    EXPECT_TRUE(form1().MainWindowLocked());
    EXPECT_FALSE(Locked(other));
    ASSERT_TRUE(form1().Unlock(UnlockScope::All));

    d.modalScripts.push_back([&](sim::SimForm& dialog) {
        dialog.PressKeysIn("LockNowHotKey", 0);
        dialog.ClickButton("OKButton");
    });
    ASSERT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_EQ((d.settings.values[{"Velmora", "", "LockNowHotkey"}]), "");
    EXPECT_FALSE(registered({CtrlAlt, 'N'}));
    EXPECT_EQ(d.hotkeys.size(), 2u);
    d.PressHotKey(CtrlAlt, 'N');
    EXPECT_FALSE(Locked(ruled));

    // Stored empty, read back as none at the next start.
    program.reset();
    d.trayIcons.clear();
    StartProgram();
    EXPECT_EQ(program->Hook().CurrentHotKey(HotKeyRole::LockNow), HotKey{});
    EXPECT_EQ(d.hotkeys.size(), 2u);
}

TEST_F(Away, SessionNotificationsThatNeverComeAreSaidOnceTheRetriesEnd) {
    d.sessionRegistrationFailures = 1000;
    StartAway(0, true, {});
    for (int i = 0; i < AwayLock::SessionRetryLimit + 1; ++i) {
        Tick();
    }
    EXPECT_EQ(Frame(), "Session lock not heard: no lock when locked");
    EXPECT_EQ(d.timers.count({main(), AwayLock::TimerId}), 0u); // and the timer rests
}

} // namespace
} // namespace velmora::test
