#pragma once

#include <cstdint>
#include <mutex>

#include "hook/HotKey.h"
#include "platform/WindowManager.h"

namespace velmora {

// Whether a WM_HOTKEY is a press of its own or the repeat of a key still held, decided from the
// key events the keyboard hook sees, never from timers or the key state at the moment the
// message is read: on a busy machine the message can come after the key's release and after the
// next press, and a timer fires late. The hook also holds back the repeats of a held hotkey's key
// (where MOD_NOREPEAT is honoured they are keys like any other, typed into whatever came forward
// after the lock). The hook's thread calls KeyEvent, the program's own the rest; a lock guards
// the state between them.
class HeldHotKey final : public KeyEvents {
public:
    // A key's first repeat comes within the keyboard's delay (at most 1 s), the next ones at its
    // rate (at least 2.5 a second): a key-down this much later than the key's last event is a
    // new press, its release lost on the way.
    static constexpr std::uint32_t LongestRepeatGapMs = 1100;

    // The combination in force; a vk of 0 watches nothing (another program holds the key, and
    // its repeats are that program's business).
    void Watch(HotKey key);

    Verdict KeyEvent(unsigned vk, bool down, std::uint32_t timeMs) override;

    // For each WM_HOTKEY: true for a press, false for the repeat of a press already answered.
    bool HotKeyMessage();
    // Whether the hotkey's key is down since a press of the hotkey.
    bool Held() const;

private:
    unsigned ModifiersDown() const;

    mutable std::mutex mutex_;
    HotKey key_{};
    // Modifier keys down, one bit per key the hook names (left, right, or either).
    unsigned modifierKeys_ = 0;
    bool down_ = false;
    // The key went down with exactly the hotkey's modifiers.
    bool hotKeyPress_ = false;
    std::uint32_t lastEventMs_ = 0;
    // Presses the hook saw that no WM_HOTKEY has answered yet. A message is never counted ahead
    // of the hook: anyone can post WM_HOTKEY, and a count ahead would make the next real press
    // look answered already.
    int unanswered_ = 0;
};

} // namespace velmora
