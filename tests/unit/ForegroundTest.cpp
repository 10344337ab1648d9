#include "LockRoadFixture.h"

#include "core/lock/Foreground.h"

namespace velmora::test {
namespace {

using ForegroundTest = LockRoad;

// Whatever Windows would activate once the window in front is hidden, the keyboard goes to the
// next window under it that has a task-bar button, Velmora's own only when that is the one.
TEST_F(ForegroundTest, ALockHandsTheKeyboardToTheNextApplicationWindowBelow) {
    struct Case {
        const char* what;
        std::function<void(sim::SimWindow&)> between; // the window right under the locked one
        bool skipped;
    };
    const Case cases[] = {
        {"a plain window", [](sim::SimWindow&) {}, false},
        {"a tool window", [](sim::SimWindow& w) { w.exStyle = win::WS_EX_TOOLWINDOW; }, true},
        {"an owned window", [&](sim::SimWindow& w) { w.owner = main(); }, true},
        {"an owned window with a button",
         [&](sim::SimWindow& w) {
             w.owner = main();
             w.exStyle = win::WS_EX_APPWINDOW;
         },
         false},
        {"a hidden window", [](sim::SimWindow& w) { w.visible = false; }, true},
        {"a disabled window", [](sim::SimWindow& w) { w.enabled = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Hwnd below = NewTarget("Below");
        d.BringToTop(main());
        sim::SimWindow& between = d.AddWindow("Between");
        c.between(between);
        const Hwnd front = NewTarget("Front");
        // Front, Between, Velmora, Below: from the top down.
        LockByHotKey(front);
        ASSERT_GE(SlotOf(front), 0);
        EXPECT_EQ(d.foreground, c.skipped ? main() : between.hwnd);
        form1().Form1_Mouse(1, static_cast<std::int16_t>(SlotOf(front)), 0, 0);
        d.DestroyWindow(front);
        d.DestroyWindow(between.hwnd);
        d.DestroyWindow(below);
    }
}

TEST_F(ForegroundTest, TheKeyboardStaysWhereItIsWhenTheLockedWindowWasNotInFront) {
    const Hwnd other = NewTarget("Working");
    const Hwnd target = NewTarget("Locked behind the user's back");
    d.foreground = other;
    mainForm().SetText("Text1", HandleToText(target));
    form1().Command1_Click();
    ASSERT_GE(SlotOf(target), 0);
    EXPECT_EQ(d.foreground, other);
    EXPECT_TRUE(d.foregroundRequests.empty());
}

// The user goes on before Velmora is done with the lock: the keyboard stays where the user put
// it, and the next press locks that window, however late its WM_HOTKEY is read.
TEST_F(ForegroundTest, TheKeyboardStaysWithTheWindowTheUserWentToMeanwhile) {
    const auto press = [&] {
        d.KeyEvent(0x11, true);
        d.KeyEvent(win::VK_SPACE, true);
    };
    const auto release = [&] {
        d.KeyEvent(win::VK_SPACE, false);
        d.KeyEvent(0x11, false);
    };
    const auto hotKeyMessage = [&] { d.Dispatch(main(), win::WM_HOTKEY, ModMain::HotKeyId, 0); };

    // Still held as the lock ends; another window clicked before the release.
    const Hwnd clicked = NewTarget("Clicked");
    NewTarget("Below");
    const Hwnd first = NewTarget("First");
    d.foreground = first;
    press();
    hotKeyMessage();
    ASSERT_GE(SlotOf(first), 0);
    d.foreground = clicked;
    release();
    EXPECT_EQ(d.foreground, clicked);

    // The whole of the next press made while the lock ran, on the window the user brought
    // forward; its message is read after the lock.
    const Hwnd next = NewTarget("Next");
    NewTarget("Under");
    const Hwnd second = NewTarget("Second");
    d.foreground = second;
    d.Get(second).onShowChanged = [&](sim::SimWindow& w) {
        if (!w.visible) {
            d.foreground = next;
            release();
            press();
            release();
        }
    };
    press();
    hotKeyMessage();
    ASSERT_GE(SlotOf(second), 0);
    EXPECT_EQ(d.foreground, next) << "the keyboard was moved under the next press";
    hotKeyMessage();
    EXPECT_GE(SlotOf(next), 0);
}

// Windows activates the window right under the hidden one on its own, on a busy machine only
// after the lock has ended: a tool window there is no window the user went to, and the keyboard
// still goes to the application window below it at the release.
TEST_F(ForegroundTest, TheWindowsOwnActivationAfterTheLockIsNoStepOfTheUsers) {
    const Hwnd below = NewTarget("Below");
    sim::SimWindow& tool = d.AddWindow("Palette");
    tool.exStyle = win::WS_EX_TOOLWINDOW;
    const Hwnd front = NewTarget("Front");
    d.foreground = front;
    d.KeyEvent(0x11, true);
    d.KeyEvent(win::VK_SPACE, true);
    d.Dispatch(main(), win::WM_HOTKEY, ModMain::HotKeyId, 0);
    ASSERT_GE(SlotOf(front), 0);
    // Activated, it comes to the top, above the window just hidden.
    d.BringToTop(tool.hwnd);
    d.foreground = tool.hwnd;
    d.KeyEvent(win::VK_SPACE, false);
    d.KeyEvent(0x11, false);
    EXPECT_EQ(d.foreground, below);
}

TEST_F(ForegroundTest, NothingBelowButTheDesktopLeavesItToWindows) {
    d.Get(main()).visible = false;
    const Hwnd desktop = NewTarget("Program Manager");
    d.shellWindow = desktop;
    const Hwnd target = NewTarget("Alone");
    EXPECT_EQ(NextApplicationWindow(d.wm, target), 0u);
    d.shellWindow = 0;
    EXPECT_EQ(NextApplicationWindow(d.wm, target), desktop);
}

// Ctrl+Space in a box of another program locks its whole application; the keyboard goes to
// the window under the box, though it stands above the box's owner.
TEST_F(ForegroundTest, ALockFromABoxHandsTheKeyboardToTheWindowUnderTheBox) {
    const Hwnd below = NewTarget("Below");
    sim::SimWindow& owner = d.AddWindow("Editor");
    const Hwnd between = NewTarget("Between");
    sim::SimWindow& box = d.AddWindow("Find");
    box.owner = owner.hwnd;
    box.processId = owner.processId = 300;
    LockByHotKey(box.hwnd);
    ASSERT_GE(SlotOf(owner.hwnd), 0);
    EXPECT_FALSE(Visible(box.hwnd));
    EXPECT_EQ(d.foreground, between);
    EXPECT_NE(d.foreground, below);
}

// HideMe: Velmora's own window goes, and the window under it gets the keyboard back.
TEST_F(ForegroundTest, HideMeHandsTheKeyboardToTheWindowUnderVelmora) {
    const Hwnd below = NewTarget("Below");
    ASSERT_TRUE(d.wm.SetForegroundWindow(main()));
    mainForm().ClickButton("HideMe");
    ASSERT_GE(SlotOf(main()), 0);
    EXPECT_EQ(d.foreground, below);
}

} // namespace
} // namespace velmora::test
