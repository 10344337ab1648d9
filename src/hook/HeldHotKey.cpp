#include "hook/HeldHotKey.h"

#include <array>

namespace velmora {

namespace {

// The keys of each modifier as a low-level hook names them: the side it was pressed on, or (for
// input made without one) the key of either side.
struct ModifierKey {
    unsigned vk;
    unsigned modifier; // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8
};
constexpr std::array<ModifierKey, 11> ModifierKeys{{
    {0x10, 4},
    {0xA0, 4},
    {0xA1, 4}, // Shift, left, right
    {0x11, 2},
    {0xA2, 2},
    {0xA3, 2}, // Ctrl
    {0x12, 1},
    {0xA4, 1},
    {0xA5, 1}, // Alt
    {0x5B, 8},
    {0x5C, 8}, // the Windows keys
}};

} // namespace

void HeldHotKey::Watch(HotKey key) {
    const std::lock_guard lock(mutex_);
    if (key == key_) {
        return;
    }
    key_ = key;
    down_ = false;
    hotKeyPress_ = false;
    unanswered_ = 0;
}

unsigned HeldHotKey::ModifiersDown() const {
    unsigned modifiers = 0;
    for (std::size_t i = 0; i < ModifierKeys.size(); ++i) {
        if ((modifierKeys_ & (1u << i)) != 0) {
            modifiers |= ModifierKeys[i].modifier;
        }
    }
    return modifiers;
}

KeyEvents::Verdict HeldHotKey::KeyEvent(unsigned vk, bool down, std::uint32_t timeMs) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < ModifierKeys.size(); ++i) {
        if (ModifierKeys[i].vk == vk) {
            modifierKeys_ = down ? modifierKeys_ | (1u << i) : modifierKeys_ & ~(1u << i);
        }
    }
    if (key_.vk == 0 || vk != key_.vk) {
        return Verdict::Pass;
    }
    // Unsigned, so that the tick count's wrap after 49 days changes nothing.
    const bool longAfter = timeMs - lastEventMs_ > LongestRepeatGapMs;
    lastEventMs_ = timeMs;
    if (!down) {
        const bool heldPress = down_ && hotKeyPress_;
        down_ = false;
        hotKeyPress_ = false;
        return heldPress ? Verdict::Tell : Verdict::Pass;
    }
    if (down_ && !longAfter) {
        // A repeat: the hotkey's are held back, any other press of the key is typing.
        return hotKeyPress_ ? Verdict::HoldBack : Verdict::Pass;
    }
    down_ = true;
    hotKeyPress_ = ModifiersDown() == (key_.modifiers & 0xF);
    if (hotKeyPress_) {
        ++unanswered_;
    }
    return Verdict::Pass;
}

bool HeldHotKey::HotKeyMessage() {
    const std::lock_guard lock(mutex_);
    if (unanswered_ > 0) {
        --unanswered_;
        return true;
    }
    if (down_ && hotKeyPress_) {
        // The press under way was answered: a Wine that ignores MOD_NOREPEAT, or a repeat the
        // hook could not hold back.
        return false;
    }
    // A press the hook has not seen (it came before the hook was set, its thread is behind, or
    // there is no hook): every press is taken.
    return true;
}

bool HeldHotKey::Held() const {
    const std::lock_guard lock(mutex_);
    return down_ && hotKeyPress_;
}

} // namespace velmora
