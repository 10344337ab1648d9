// The list of locked windows, and what the icons' menu and the main window's system menu lead to
// beside it.
#include "LockRoadFixture.h"

#include <string>
#include <vector>

#include "core/LockedWindowsForm.h"
#include "hook/HotKey.h"

namespace velmora::test {
namespace {

constexpr unsigned CtrlShift = win::MOD_CONTROL | 0x0004;
constexpr unsigned CtrlAlt = win::MOD_CONTROL | 0x0001;

class LockedList : public LockRoad {
protected:
    // What the list showed when it came up, and what the user did there.
    struct Seen {
        std::string layout;
        std::vector<std::string> items;
        std::vector<Hicon> icons;
        int selected = -2;
        std::string label;
        bool unlockEnabled = false;
    };

    // The next modal dialog is the list: it is looked at, then act does what the user does.
    void WhenListShows(Seen& seen, std::function<void(sim::SimForm&)> act) {
        d.modalScripts.push_back([&seen, act = std::move(act)](sim::SimForm& dialog) {
            seen.layout = std::string(dialog.layout().name);
            seen.items = dialog.ListItems("WindowList");
            seen.icons = dialog.ListIcons("WindowList");
            seen.selected = dialog.SelectedListItem("WindowList");
            seen.label = dialog.GetText("Label1");
            seen.unlockEnabled = dialog.Enabled("UnlockButton");
            act(dialog);
        });
    }

    bool PressListHotKey() { return d.PressHotKey(CtrlShift, win::VK_SPACE); }

    // Right-click on the icon of slot, and item chosen in its menu.
    void ChooseInIconMenu(int slot, int item) {
        d.menuScripts.push_back([item] { return item; });
        for (const std::uint32_t m : {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, win::WM_CONTEXTMENU}) {
            d.SendTrayMouse(main(), static_cast<std::uint32_t>(slot), m);
        }
    }
};

TEST(TellApart, TheSecondAndLaterOfOneTitleGetTheirNumber) {
    EXPECT_EQ(
        TellApart({u"Untitled - Notepad", u"Mail", u"Untitled - Notepad", u"", u"Untitled - Notepad", u""}),
        (std::vector<std::u16string>{u"Untitled - Notepad", u"Mail", u"Untitled - Notepad (2)", u"",
                                     u"Untitled - Notepad (3)", u" (2)"}));
    EXPECT_TRUE(TellApart({}).empty());
}

// Lock order, not slot order: a window locked last into a slot an unlock freed comes last.
// Each entry has the picture its icon shows, and two of one title are told apart as in the prompt.
TEST_F(LockedList, ShowsTheLocksInTheirOrderWithPicturesAndEnterAsksForTheOneChosenOnly) {
    const Hwnd first = NewTarget("Report");
    const Hwnd second = NewTarget("Untitled - Notepad");
    const Hwnd third = NewTarget("Mail");
    const Hwnd fourth = NewTarget("Untitled - Notepad");
    d.Get(second).smallIcon = 0x5A11;
    // An icon of its own that this process cannot read (another process's under Wine), and
    // none of its class: its program file's.
    d.Get(third).smallIcon = 0x0BAD;
    d.unreadableIcons.insert(0x0BAD);
    d.Get(third).processId = 700;
    d.processImages[700] = "C:\\Programs\\mail.exe";
    d.programFileIcons["C:\\Programs\\mail.exe"] = 0xF11E;
    for (const Hwnd target : {first, second, third}) {
        LockByHotKey(target);
    }
    form1().Unlock(UnlockScope::Slot, static_cast<std::int16_t>(SlotOf(first)));
    LockByHotKey(fourth);
    LockByHotKey(first);
    ASSERT_EQ(SlotOf(first), 0) << "locked last, into the slot an unlock freed";
    EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(SlotOf(third)))->hIcon, 0xF11Eu)
        << "the icon shows the picture the list shows";

    gate.subjects.clear();
    Seen seen;
    WhenListShows(seen, [](sim::SimForm& dialog) {
        dialog.UserSelect("WindowList", 2); // Down, Down
        dialog.PressEnter();
    });
    ASSERT_TRUE(PressListHotKey()) << "Ctrl+Shift+Space is registered";

    EXPECT_EQ(seen.layout, "LockedWindowsForm");
    EXPECT_EQ(seen.items,
              (std::vector<std::string>{"Untitled - Notepad", "Mail", "Untitled - Notepad (2)", "Report"}));
    EXPECT_EQ(seen.icons, (std::vector<Hicon>{0x5A11, 0xF11E, d.formIcon, d.formIcon}));
    EXPECT_EQ(seen.selected, 0) << "the first is chosen";
    EXPECT_EQ(gate.subjects, std::vector<std::u16string>{u"Untitled - Notepad (2)"})
        << "the prompt names it so";
    EXPECT_TRUE(Visible(fourth));
    for (const Hwnd other : {first, second, third}) {
        EXPECT_FALSE(Visible(other));
    }

    // A double-click is Enter; a wrong password brings nothing back.
    gate.answers = {[] { return false; }};
    WhenListShows(seen, [](sim::SimForm& dialog) { dialog.UserDoubleClick("WindowList", 1); });
    form1().ShowLockedWindows();
    EXPECT_EQ(gate.subjects.back(), u"Mail");
    EXPECT_FALSE(Visible(third));
    EXPECT_EQ(seen.items.size(), 3u);
}

TEST_F(LockedList, EscClosesUnlockAllAsksOnceAndAnEntryGoneMeanwhileAsksNothing) {
    struct Case {
        const char* what;
        std::function<void(sim::SimForm&)> act;
        std::vector<std::u16string> asked;
        bool shown; // both windows afterwards
    };
    std::vector<Hwnd> targets;
    const Case cases[] = {
        {"Esc", [](sim::SimForm& dialog) { dialog.PressEscape(); }, {}, false},
        {"Close", [](sim::SimForm& dialog) { dialog.ClickButton("CloseButton"); }, {}, false},
        {"the close box", [](sim::SimForm& dialog) { dialog.CloseByUser(); }, {}, false},
        {"unlocked by its icon while the list is up",
         [&](sim::SimForm& dialog) {
             d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(SlotOf(targets[0])));
             dialog.PressEnter();
         },
         {u"Window 0"},
         false},
        {"Unlock all...",
         [](sim::SimForm& dialog) { dialog.ClickButton("UnlockAllButton"); },
         {u"All 2 locked windows"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        targets = {NewTarget("Window 0"), NewTarget("Window 1")};
        for (const Hwnd target : targets) {
            LockByHotKey(target);
        }
        gate.subjects.clear();
        Seen seen;
        WhenListShows(seen, c.act);
        ChooseInIconMenu(SlotOf(targets[1]), 5); // Locked windows...
        EXPECT_EQ(seen.layout, "LockedWindowsForm");
        EXPECT_EQ(gate.subjects, c.asked);
        EXPECT_EQ(Visible(targets[1]), c.shown);
        form1().UnlockAll();
    }
}

TEST_F(LockedList, WithNothingLockedItSaysSoAndOffersNoUnlock) {
    Seen seen;
    WhenListShows(seen, [](sim::SimForm& dialog) { dialog.PressEnter(); });
    ASSERT_TRUE(mainForm().ChooseSystemMenu("Locked &windows..."));
    EXPECT_EQ(seen.label, "Nothing is locked now.");
    EXPECT_TRUE(seen.items.empty());
    EXPECT_FALSE(seen.unlockEnabled);
    EXPECT_EQ(gate.calls, 0);
}

TEST_F(LockedList, ItsHotKeyIsStoredBesideTheLocksAndAKeyHeldElsewhereIsToldAndTakenOnceFree) {
    // Stored: read at the start, under a value of its own.
    d.settings.values[{"Velmora", "", "ListHotkey"}] = "Ctrl+Alt+K";
    d.hotkeysHeldElsewhere.insert({CtrlAlt, 'K'});
    program.reset();
    StartProgram();
    EXPECT_EQ(program->Hook().CurrentHotKey(HotKeyRole::List), (HotKey{CtrlAlt, 'K'}));
    EXPECT_FALSE(program->Hook().HotKeyRegistered(HotKeyRole::List));
    EXPECT_TRUE(program->Hook().HotKeyRegistered(HotKeyRole::Lock));
    EXPECT_EQ(mainForm().GetText("Frame1"), "Hotkey Ctrl+Alt+K in use elsewhere");
    // Told at the start, once the main window is up.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("cannot show the list of locked windows"), std::string::npos) << Boxes()[0];

    d.ReleaseHeldHotKey(CtrlAlt, 'K');
    d.FireTimer(main(), ModMain::HotKeyRetryTimerId);
    EXPECT_TRUE(program->Hook().HotKeyRegistered(HotKeyRole::List));
    EXPECT_EQ(mainForm().GetText("Frame1"), "Welcome to Velmora");

    // In the dialog: one combination cannot do both, and a refused one changes neither.
    std::vector<std::string> reasons;
    d.hotkeysHeldElsewhere.insert({CtrlAlt, 'J'});
    d.modalScripts.push_back([&](sim::SimForm& dialog) {
        dialog.PressKeysIn("ListHotKey", 0x0200 | win::VK_SPACE); // Ctrl+Space, the lock's
        dialog.ClickButton("OKButton");
        reasons.push_back(dialog.GetText("Reason"));
        dialog.PressKeysIn("HotKey", 0x0600 | 'M');     // Ctrl+Alt+M
        dialog.PressKeysIn("ListHotKey", 0x0600 | 'J'); // held elsewhere
        dialog.ClickButton("OKButton");
        reasons.push_back(dialog.GetText("Reason"));
        dialog.PressKeysIn("ListHotKey", 0x0600 | 'L');
        dialog.ClickButton("OKButton");
        reasons.push_back(dialog.Visible() ? dialog.GetText("Reason") : "");
    });
    ASSERT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    ASSERT_EQ(reasons.size(), 3u);
    EXPECT_EQ(reasons[0], "Ctrl+Space is already the hotkey to lock windows. Choose another.");
    EXPECT_EQ(reasons[1], "Ctrl+Alt+J is in use by another program. Choose another.");
    EXPECT_EQ(reasons[2], "");
    EXPECT_EQ(d.settings.Get("Velmora", "", "Hotkey"), "Ctrl+Alt+M");
    EXPECT_EQ(d.settings.Get("Velmora", "", "ListHotkey"), "Ctrl+Alt+L");
    EXPECT_FALSE(d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE)) << "the old lock key let go";
    Seen seen;
    WhenListShows(seen, [](sim::SimForm& dialog) { dialog.PressEscape(); });
    EXPECT_TRUE(d.PressHotKey(CtrlAlt, 'L'));
    EXPECT_EQ(seen.layout, "LockedWindowsForm");
}

TEST_F(LockedList, TheIconMenuLeadsToAboutTheSettingsAndTheWayOut) {
    const Hwnd target = NewTarget("Report");
    LockByHotKey(target);
    // About: the version resource's, the build, where the settings are, the licence.
    d.ownFileVersion = "1.0.0.0";
    ChooseInIconMenu(SlotOf(target), 8);
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string about = Boxes()[0];
    const std::string build = sizeof(void*) == 8 ? "(x86-64)" : "(32-bit)";
    for (const std::string& part :
         {"Velmora 1.0.0.0 " + build, std::string("HKEY_CURRENT_USER\\Software\\Velmora"),
          std::string("MIT License")}) {
        EXPECT_NE(about.find(part), std::string::npos) << part << " in " << about;
    }
    EXPECT_TRUE(mainForm().ChooseSystemMenu("&About Velmora"));
    EXPECT_EQ(Boxes().size(), 2u);

    // Hotkey... and Lock rules... ask for the password first, also with Velmora's own window
    // behind its padlock, where its system menu is out of reach.
    form1().HideMe_Click();
    ASSERT_TRUE(form1().MainWindowLocked());
    for (const auto& [item, layout] : {std::pair{6, "HotKeyForm"}, std::pair{7, "RulesForm"}}) {
        SCOPED_TRACE(layout);
        std::string shown;
        d.modalScripts.push_back([&](sim::SimForm& dialog) {
            shown = std::string(dialog.layout().name);
            dialog.PressEscape();
            dialog.ClickButton("CancelButton");
        });
        gate.subjects.clear();
        ChooseInIconMenu(SlotOf(target), item);
        EXPECT_EQ(gate.subjects.size(), 1u) << "the owner's question";
        EXPECT_EQ(shown, layout);
    }

    // Exit Velmora: the walk at close, one prompt per locked window, then the end.
    gate.subjects.clear();
    gate.defaultAnswer = false;
    ChooseInIconMenu(SlotOf(target), 9);
    EXPECT_EQ(gate.subjects.size(), 2u);
    EXPECT_TRUE(d.ended);
}

// Gone without its shut-down, Velmora finds the windows it locked at its next start: it says so
// once, from its own padlock, and /tray (the start at sign-in) stays quiet.
TEST_F(LockedList, AStartThatTookWindowsBackSaysSoOnceAndTrayStaysQuiet) {
    struct Case {
        const char* what;
        bool inTray;
        std::size_t balloons;
    };
    for (const Case& c : {Case{"a start", false, 1}, Case{"/tray", true, 0}}) {
        SCOPED_TRACE(c.what);
        for (const char* title : {"Report", "Letter"}) {
            LockByHotKey(NewTarget(title));
        }
        program.reset();
        d.trayIcons.clear();
        d.trayRequests.clear();
        program = std::make_unique<Program>(d.platform(), gate, [this] { return promptWindow; });
        program->Start(c.inTray);
        form1().TellTakenBack(); // asked again, it has told already
        std::vector<const sim::TrayRequest*> balloons;
        for (const sim::TrayRequest& r : d.trayRequests) {
            if (r.message == win::NIM_MODIFY && (r.wdata.uFlags & win::NIF_INFO) != 0) {
                balloons.push_back(&r);
            }
        }
        ASSERT_EQ(balloons.size(), c.balloons);
        if (c.balloons != 0) {
            EXPECT_EQ(balloons[0]->wdata.uID, static_cast<std::uint32_t>(SlotOf(main())))
                << "from the padlock";
            EXPECT_EQ(balloons[0]->wdata.dwInfoFlags, win::NIIF_INFO);
            EXPECT_EQ(sim::Utf8(balloons[0]->wdata.szInfo),
                      "Velmora kept 2 windows locked from its last run. Double-click an icon, or press "
                      "Ctrl+Shift+Space for the list, and give the password to unlock them.");
        }
        form1().UnlockAll();
    }
}

// Locked windows as one padlock: one icon whatever the number, its tip the count, a click the
// list, a right click the menu, and the icons each again once the owner turns it off.
class OneIcon : public LockedList {
protected:
    void SetUp() override {
        d.settings.numbers[OneIconAt] = 1;
        LockedList::SetUp();
    }
    // The icons in the notification area, by identifier.
    std::vector<std::uint32_t> IconIds() {
        std::vector<std::uint32_t> ids;
        for (const auto& [key, icon] : d.trayIcons) {
            if (key.first == main()) {
                ids.push_back(key.second);
            }
        }
        return ids;
    }
    std::string PadlockTip() {
        const sim::TrayIcon* padlock = d.Icon(main(), GatheredId);
        return padlock != nullptr ? sim::Utf8(padlock->wideTip) : "(none)";
    }

    static constexpr auto GatheredId = static_cast<std::uint32_t>(GatheredIconId);
    static inline const sim::SimSettingsStore::Address OneIconAt{"Velmora", "", "OneTrayIcon"};
};

TEST_F(OneIcon, StandsForEveryLockedWindowAndCountsThem) {
    EXPECT_TRUE(IconIds().empty()) << "nothing locked, no padlock";
    const Hwnd report = NewTarget("Report");
    const Hwnd mail = NewTarget("Mail");
    LockByHotKey(report);
    EXPECT_EQ(IconIds(), std::vector<std::uint32_t>{GatheredId});
    EXPECT_EQ(PadlockTip(), "Velmora: 1 window locked");
    EXPECT_EQ(d.Icon(main(), GatheredId)->hIcon, form1().form().FormIcon()) << "Velmora's padlock";
    LockByHotKey(mail);
    LockByHotKey(main());
    EXPECT_EQ(IconIds(), std::vector<std::uint32_t>{GatheredId});
    EXPECT_EQ(PadlockTip(), "Velmora: 3 windows locked");
    // A title that changes moves no tip: the padlock's is the count.
    d.SetTitle(report, "Report (edited)");
    d.DeliverWinEvents();
    form1().RefreshTips();
    EXPECT_EQ(PadlockTip(), "Velmora: 3 windows locked");

    // A click opens the list, where Enter asks for the one chosen.
    Seen seen;
    WhenListShows(seen, [](sim::SimForm& list) { list.PressEnter(); });
    ASSERT_TRUE(d.SendTrayMouse(main(), GatheredId, win::WM_LBUTTONDOWN));
    ASSERT_TRUE(d.SendTrayMouse(main(), GatheredId, win::WM_LBUTTONUP));
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Report (edited)", "Mail", "Velmora"}));
    EXPECT_TRUE(Visible(report));
    EXPECT_EQ(PadlockTip(), "Velmora: 2 windows locked");

    // A restarted shell gets the one padlock back, not an icon each.
    d.trayIcons.clear();
    d.BroadcastTaskbarCreated();
    EXPECT_EQ(IconIds(), std::vector<std::uint32_t>{GatheredId});
    EXPECT_EQ(PadlockTip(), "Velmora: 2 windows locked");

    form1().UnlockAll();
    EXPECT_TRUE(IconIds().empty()) << "the padlock goes with the last lock";
}

TEST_F(OneIcon, ARightClickOpensTheMenuWhoseUnlockIsTheList) {
    LockByHotKey(NewTarget("Report"));
    LockByHotKey(NewTarget("Mail"));
    Seen seen;
    WhenListShows(seen, [](sim::SimForm& list) { list.PressEscape(); });
    d.popupMenus.clear();
    ChooseInIconMenu(GatheredIconId, 0);
    ASSERT_EQ(d.popupMenus.size(), 1u);
    EXPECT_EQ(d.popupMenus[0].items.size(), 10u);
    EXPECT_EQ(seen.layout, "LockedWindowsForm");
    EXPECT_EQ(gate.calls, 0) << "the list asks nothing until a window is chosen";
    EXPECT_EQ(form1().Locked().size(), 2u);
}

TEST_F(OneIcon, TurnedOnAndOffWhileWindowsAreLockedMovesTheirIcons) {
    d.settings.numbers.erase(OneIconAt);
    program.reset();
    d.trayIcons.clear();
    StartProgram();
    const Hwnd report = NewTarget("Report");
    const Hwnd mail = NewTarget("Mail");
    LockByHotKey(report);
    LockByHotKey(mail);
    const auto slots = std::vector<std::uint32_t>{static_cast<std::uint32_t>(SlotOf(report)),
                                                  static_cast<std::uint32_t>(SlotOf(mail))};
    EXPECT_EQ(IconIds(), slots);

    form1().ShowOneIcon(true);
    EXPECT_EQ(IconIds(), std::vector<std::uint32_t>{GatheredId});
    EXPECT_EQ(PadlockTip(), "Velmora: 2 windows locked");

    form1().ShowOneIcon(false);
    EXPECT_EQ(IconIds(), slots);
    EXPECT_EQ(sim::Utf8(d.Icon(main(), slots[1])->wideTip), "Mail") << "each with its own tip again";
    // The icons answer as before: a double-click asks for its window.
    ASSERT_TRUE(d.DoubleClickTrayIcon(main(), slots[0]));
    EXPECT_TRUE(Visible(report));
    EXPECT_FALSE(Visible(mail));
}

} // namespace
} // namespace velmora::test
