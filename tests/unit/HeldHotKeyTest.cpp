// One press of the hotkey is one lock, however long the key is held: the key's repeat would
// otherwise lock the window in front, then the one that came forward behind it, and so on.
#include "LockRoadFixture.h"

namespace velmora::test {
namespace {

class HeldHotKey : public LockRoad {
protected:
    void HoldLocksOneWindow() {
        ASSERT_EQ(d.noRepeatHotKeys.size(), 2u) << "the lock's and the list's, each with MOD_NOREPEAT";
        const Hwnd behind = NewTarget("Behind");
        const Hwnd front = NewTarget("Front");
        // Hidden, the front window leaves the foreground to the one behind it.
        d.Get(front).onShowChanged = [&](sim::SimWindow& w) {
            if (!w.visible) {
                d.foreground = behind;
            }
        };
        d.foreground = front;
        ASSERT_TRUE(d.HoldHotKey(win::MOD_CONTROL, win::VK_SPACE, 20));
        EXPECT_GE(SlotOf(front), 0);
        EXPECT_EQ(SlotOf(behind), -1) << "the repeat locked the window behind";
        EXPECT_TRUE(d.charsTyped.empty()) << "a repeat reached the window in front";

        // Let go, and the next press is a press again.
        d.FireTimer(main(), ModMain::KeyReleaseTimerId);
        EXPECT_EQ(d.timers.count({main(), ModMain::KeyReleaseTimerId}), 0u) << "no polling once released";
        EXPECT_EQ(d.heldBackKey, 0u) << "keys pass again once released";
        ASSERT_TRUE(d.HoldHotKey(win::MOD_CONTROL, win::VK_SPACE, 0));
        EXPECT_GE(SlotOf(behind), 0);
    }
};

TEST_F(HeldHotKey, LocksOneWindowWhereNoRepeatIsHonoured) {
    HoldLocksOneWindow();
}

TEST_F(HeldHotKey, LocksOneWindowWhereTheDesktopRepeatsAllTheSame) {
    d.ignoresNoRepeat = true;
    HoldLocksOneWindow();
}

} // namespace
} // namespace velmora::test
