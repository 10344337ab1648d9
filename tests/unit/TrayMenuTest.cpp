/*
 * Drives the tray icon's menu and clicks on the simulated desktop and checks which windows come
 * back and what the password gate was asked. Tests lock windows with LockByHotKey, script the
 * gate's and the menu's answers beforehand, then send tray messages or call form1() directly and
 * read windows, slots and icons back. A window's slot number doubles as its icon's id, which is
 * how a click finds its window. Tests that loop over cases keep one fixture for all rounds, so a
 * round resets the recorded calls and unlocks what it left locked.
 */
#include "LockRoadFixture.h"

#include <string>
#include <vector>

namespace velmora::test {
namespace {

using TrayMenu = LockRoad;

// The icon's own three, then a line and what every icon leads to.
const std::vector<std::string> MenuItems = {
    "Unlock...",     "Unlock all...", "Show Velmora...", "", "Lock now", "Locked windows...", "Hotkey...",
    "Lock rules...", "About Velmora", "Exit Velmora",
};

// What the shell sends for a right click on an icon that asked for version 3.
void RightClick(sim::SimDesktop& d, Hwnd owner, std::uint32_t id) {
    // The release arrives before WM_CONTEXTMENU, so a handler that acted on both would open two
    // menus.
    for (const std::uint32_t m : {win::WM_RBUTTONDOWN, win::WM_RBUTTONUP, win::WM_CONTEXTMENU}) {
        d.SendTrayMouse(owner, id, m);
    }
}

// The click goes to the middle of three locked windows, so Unlock... must bring back the second
// alone and Unlock all... all three.
TEST_F(TrayMenu, ARightClickOpensOneMenuAndEachItemDoesWhatItSays) {
    struct Case {
        const char* what;
        // Index into MenuItems, handed back by the menu script; -1 is a menu closed without a
        // choice.
        int chosen;
        int prompts;
        std::vector<bool> visible; // the three targets afterwards
    };
    const Case cases[] = {
        {"nothing chosen", -1, 0, {false, false, false}},
        {"Unlock...", 0, 1, {false, true, false}},
        {"Unlock all...", 1, 1, {true, true, true}},
        {"Show Velmora...", 2, 0, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Hwnd> targets;
        for (int i = 0; i < 3; ++i) {
            targets.push_back(NewTarget("Report " + std::to_string(i)));
            LockByHotKey(targets.back());
        }
        // Cleared after the locking, so that what is counted below comes from the right click
        // alone.
        d.popupMenus.clear();
        gate.calls = 0;
        gate.subjects.clear();
        // With nothing in front beforehand, finding main() there later shows that the menu item
        // brought it forward.
        d.foreground = 0;
        // Queued before the click, because the choice is made and carried out before RightClick
        // returns.
        d.menuScripts.push_back([&c] { return c.chosen; });

        RightClick(d, main(), static_cast<std::uint32_t>(SlotOf(targets[1])));

        ASSERT_EQ(d.popupMenus.size(), 1u) << "the release and WM_CONTEXTMENU make one menu";
        EXPECT_EQ(d.popupMenus[0].owner, main());
        EXPECT_EQ(d.popupMenus[0].items, MenuItems);
        EXPECT_EQ(d.popupMenus[0].defaultItem, 0) << "what a double click does is the default";
        EXPECT_EQ(gate.calls, c.prompts);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(Visible(targets[i]), c.visible[i]) << i;
            // Visibility and slot go together: a window shown again has given up its slot, a
            // hidden one still holds it.
            EXPECT_EQ(SlotOf(targets[i]) >= 0, !c.visible[i]) << i;
        }
        if (c.chosen == 0) {
            EXPECT_EQ(gate.subjects, std::vector<std::u16string>{u"Report 1"});
        }
        if (c.chosen == 2) {
            EXPECT_EQ(d.foreground, main());
            EXPECT_TRUE(Visible(main()));
        }
        // Unlock what is left for the next case.
        gate.defaultAnswer = true;
        form1().UnlockAll();
    }
}

TEST_F(TrayMenu, AShellThatRefusedVersionThreeOpensTheMenuOnTheRelease) {
    d.shellRefusesVersion = true;
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    d.SendTrayMouse(main(), 0, win::WM_RBUTTONUP);
    EXPECT_EQ(d.popupMenus.size(), 1u);

    // Where the version was taken, the release alone opens nothing: WM_CONTEXTMENU follows it.
    d.shellRefusesVersion = false;
    // The double click unlocks the window, so locking it again adds a new icon, now with a shell
    // that takes the version.
    d.DoubleClickTrayIcon(main(), 0);
    LockByHotKey(target);
    d.SendTrayMouse(main(), 0, win::WM_RBUTTONUP);
    // Still the one menu from the first half.
    EXPECT_EQ(d.popupMenus.size(), 1u);
}

TEST_F(TrayMenu, UnlockAllAsksOnceAndShowsEveryLockedWindowOrNone) {
    struct Case {
        const char* what;
        bool answer;
    };
    for (const Case& c : {Case{"right password", true}, Case{"wrong password", false}}) {
        SCOPED_TRACE(c.what);
        std::vector<Hwnd> targets;
        std::vector<int> slots;
        for (int i = 0; i < 4; ++i) {
            targets.push_back(NewTarget("Window " + std::to_string(i)));
            LockByHotKey(targets.back());
            // Noted while the window is locked, since SlotOf finds no slot once it is unlocked.
            slots.push_back(SlotOf(targets.back()));
        }
        const Hwnd reused = targets[2];
        gate.calls = 0;
        gate.subjects.clear();
        gate.answers = {[&] {
            // While the prompt is up, one window dies and another's handle is taken by a window
            // of some other program.
            d.DestroyWindow(targets[1]);
            // The handle stays the same and only the process differs, so the handle alone can't
            // tell that this is another window.
            d.Get(reused).processId = 4242;
            return c.answer;
        }};

        form1().UnlockAll();

        EXPECT_EQ(gate.calls, 1);
        // Counted before the prompt: still 4, although one window is gone when the answer comes.
        EXPECT_EQ(gate.subjects, std::vector<std::u16string>{u"All 4 locked windows"});
        EXPECT_EQ(Visible(targets[0]), c.answer);
        EXPECT_EQ(Visible(targets[3]), c.answer);
        EXPECT_FALSE(Visible(reused)) << "a window that was never locked is not shown";
        // The slots of the dead window and the reused handle count too: a right answer frees them
        // with nothing to show, a wrong one keeps them and their icons.
        for (const int slot : slots) {
            EXPECT_EQ(form1().Table().Slot(slot)->Hiding(), !c.answer) << slot;
            EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(slot)) != nullptr, !c.answer) << slot;
        }
        // The stored entries follow the locks: none is left after a right answer, some remain
        // after a wrong one.
        EXPECT_EQ(d.settings.GetSettingKeys("Velmora", "Locked").empty(), c.answer);
        EXPECT_TRUE(d.messageBoxes.empty());
        // Start over with every slot free.
        gate.answers.clear();
        gate.defaultAnswer = true;
        form1().UnlockAll();
        d.Get(reused).processId = 100;
    }
}

// What gets unlocked is settled before the question, so the answer doesn't reach a window locked
// while the prompt is up.
TEST_F(TrayMenu, AWindowLockedWhileUnlockAllAsksStaysLocked) {
    const Hwnd first = NewTarget("First");
    LockByHotKey(first);
    const Hwnd later = NewTarget("Later");
    gate.answers = {[&] {
        LockByHotKey(later);
        return true;
    }};
    form1().UnlockAll();
    EXPECT_EQ(gate.subjects, std::vector<std::u16string>{u"First"}) << "one window: named by its title";
    EXPECT_TRUE(Visible(first));
    EXPECT_FALSE(Visible(later));
    EXPECT_GE(SlotOf(later), 0);
}

TEST_F(TrayMenu, ShowVelmoraGoesThroughThePasswordWhenTheMainWindowIsLocked) {
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        mainForm().ClickButton("HideMe");
        ASSERT_FALSE(Visible(main()));
        gate.subjects.clear();
        gate.answers = {[answer] { return answer; }};
        form1().ShowVelmora();
        EXPECT_EQ(gate.subjects, std::vector<std::u16string>{u"Velmora"});
        EXPECT_EQ(Visible(main()), answer);
        EXPECT_EQ(SlotOf(main()) >= 0, !answer);
        // After the refusal main() is still locked, so it is asked for once more before the next
        // round hides it again.
        if (!answer) {
            form1().ShowVelmora();
        }
    }
}

// NIN_SELECT follows a mouse release as well as a key, so only one without a release before it may
// unlock. In the double click's six events the two selects must not add to its single prompt.
TEST_F(TrayMenu, TheKeyboardsSelectDoesWhatADoubleClickDoesAndAMouseClickStillNothing) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> events;
        int prompts;
    };
    const Case cases[] = {
        {"Enter or Space", {NIN_KEYSELECT}, 1},
        {"a select of the keyboard alone", {NIN_SELECT}, 1},
        {"a single click", {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, NIN_SELECT}, 0},
        {"a double click with a select after each release",
         {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, NIN_SELECT, win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP,
          NIN_SELECT},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Hwnd target = NewTarget();
        LockByHotKey(target);
        const auto slot = static_cast<std::uint32_t>(SlotOf(target));
        gate.calls = 0;
        gate.answers = {[] { return true; }};
        for (const std::uint32_t event : c.events) {
            d.SendTrayMouse(main(), slot, event);
        }
        EXPECT_EQ(gate.calls, c.prompts);
        EXPECT_EQ(Visible(target), c.prompts > 0);
        // Only the single click leaves its target locked; this frees it for the next case.
        form1().UnlockAll();
    }
}

} // namespace
} // namespace velmora::test
