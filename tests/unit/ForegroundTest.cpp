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
