// One press of the hotkey is one lock, however long the key is held: the key's repeat would
// otherwise lock the window in front, then the one that came forward behind it, and so on. And
// every press after a real release is a lock, however late its WM_HOTKEY comes.
#include <string>
#include <vector>

#include "LockRoadFixture.h"
#include "hook/HeldHotKey.h"

namespace velmora::test {
namespace {

class HeldHotKey : public LockRoad {
protected:
    void HoldLocksOneWindow() {
        ASSERT_EQ(d.noRepeatHotKeys.size(), 1u) << "registered with MOD_NOREPEAT";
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

        // Let go, and the next press is a press again, however soon it comes.
        ASSERT_TRUE(d.HoldHotKey(win::MOD_CONTROL, win::VK_SPACE, 0));
        EXPECT_GE(SlotOf(behind), 0);
        // Space alone is typing: its repeats pass.
        EXPECT_TRUE(d.KeyEvent(win::VK_SPACE, true));
        EXPECT_TRUE(d.KeyEvent(win::VK_SPACE, true));
        EXPECT_TRUE(d.KeyEvent(win::VK_SPACE, false));
    }
};

TEST_F(HeldHotKey, LocksOneWindowWhereNoRepeatIsHonoured) {
    HoldLocksOneWindow();
}

TEST_F(HeldHotKey, LocksOneWindowWhereTheDesktopRepeatsAllTheSame) {
    d.ignoresNoRepeat = true;
    HoldLocksOneWindow();
}

TEST_F(HeldHotKey, WithoutAKeyboardHookEveryPressLocks) {
    program.reset();
    d.refuseKeyWatch = true;
    StartProgram();
    const Hwnd first = NewTarget("First");
    const Hwnd second = NewTarget("Second");
    LockByHotKey(first);
    LockByHotKey(second);
    EXPECT_GE(SlotOf(first), 0);
    EXPECT_GE(SlotOf(second), 0);
}

TEST_F(HeldHotKey, TheKeyboardHookGoesWithTheProgram) {
    EXPECT_NE(d.keyEvents, nullptr);
    program.reset();
    EXPECT_EQ(d.keyEvents, nullptr) << "a hook left behind would call into a program that is gone";
}

// The state machine alone, driven by timed key events as a keyboard and a loaded machine give
// them: a step is a key going down or up (with the hook's verdict expected), or a WM_HOTKEY
// read by the program's thread (a press, or a repeat ignored).
constexpr unsigned Ctrl = 0x11, RightCtrl = 0xA3, Shift = 0x10, Space = 0x20;
enum class Is { Down, Up, Message };
using V = KeyEvents::Verdict;
struct Step {
    Is is;
    unsigned vk = 0;
    std::uint32_t ms = 0;
    V verdict = V::Pass; // Down, Up
    bool lock = false;   // Message
};
Step Down(unsigned vk, std::uint32_t ms, V verdict = V::Pass) {
    return {Is::Down, vk, ms, verdict};
}
Step Up(unsigned vk, std::uint32_t ms, V verdict = V::Pass) {
    return {Is::Up, vk, ms, verdict};
}
Step Message(bool lock) {
    return {Is::Message, 0, 0, V::Pass, lock};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
};

const Case Cases[] = {
    {"held: repeats at the keyboard's rate held back, a repeated message ignored, the release told",
     {Down(Ctrl, 0), Down(Space, 10), Message(true), Down(Space, 510, V::HoldBack),
      Down(Space, 543, V::HoldBack), Message(false), Up(Space, 560, V::Tell), Up(Ctrl, 570), Down(Ctrl, 600),
      Down(Space, 610), Message(true)}},
    {"released before the hook saw the press",
     {Message(true), Up(Space, 40), Up(Ctrl, 50), Down(Ctrl, 100), Down(Space, 110), Message(true)}},
    {"a loaded machine reads both presses' messages after both releases",
     {Down(Ctrl, 0), Down(Space, 10), Up(Space, 60, V::Tell), Down(Space, 200), Up(Space, 250, V::Tell),
      Up(Ctrl, 260), Message(true), Message(true)}},
    {"the message read before the hook's thread saw the press",
     {Down(Ctrl, 0), Message(true), Down(Space, 10), Down(Space, 600, V::HoldBack), Up(Space, 650, V::Tell),
      Down(Space, 700), Message(true)}},
    {"a message anyone posted makes no real press look answered",
     {Message(true), Down(Ctrl, 0), Down(Space, 10), Message(true)}},
    {"a release lost on the way: a key-down long after is a new press",
     {Down(Ctrl, 0), Down(Space, 10), Message(true), Down(Space, 2000), Message(true),
      Down(Space, 2500, V::HoldBack)}},
    {"Space typed alone, or with another modifier, is never held back",
     {Down(Space, 0), Down(Space, 500), Up(Space, 530), Down(Ctrl, 600), Down(Shift, 610), Down(Space, 620),
      Down(Space, 1100), Up(Space, 1130)}},
    {"Ctrl on the right side is Ctrl",
     {Down(RightCtrl, 0), Down(Space, 10), Message(true), Down(Space, 500, V::HoldBack),
      Up(Space, 520, V::Tell)}},
};

TEST(HeldHotKeyEvents, EachPressLocksOnceAndNothingElseIsHeldBack) {
    for (const Case& c : Cases) {
        velmora::HeldHotKey held;
        held.Watch(DefaultHotKey);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
            if (step.is == Is::Message) {
                EXPECT_EQ(held.HotKeyMessage(), step.lock) << where;
            } else {
                EXPECT_EQ(held.KeyEvent(step.vk, step.is == Is::Down, step.ms), step.verdict) << where;
            }
        }
    }
}

TEST(HeldHotKeyEvents, AKeyNoLongerInForceIsNotWatched) {
    velmora::HeldHotKey held;
    held.Watch(DefaultHotKey);
    EXPECT_EQ(held.KeyEvent(Ctrl, true, 0), V::Pass);
    EXPECT_EQ(held.KeyEvent(Space, true, 10), V::Pass);
    EXPECT_TRUE(held.Held());
    // Another program took the key meanwhile.
    held.Watch({});
    EXPECT_FALSE(held.Held());
    EXPECT_EQ(held.KeyEvent(Space, true, 500), V::Pass);
    EXPECT_EQ(held.KeyEvent(Space, false, 520), V::Pass);
}

} // namespace
} // namespace velmora::test
