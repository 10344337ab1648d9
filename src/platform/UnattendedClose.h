#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

class Form;
class System;
class WindowManager;

// A dialog in which the owner changes a setting (the hotkey, the lock rules) is the owner's only
// while they are at it, as the password box is: it closes, changing nothing, after two minutes
// without a key or a click, and as soon as another program takes the foreground.
class UnattendedClose {
public:
    // One of the form's own timers: below the runtime's range, apart from the box's.
    static constexpr std::uint32_t TimerId = 0x41;
    static constexpr std::uint32_t IdleMs = 2 * 60'000;

    UnattendedClose(WindowManager& wm, System& system) : wm_(wm), system_(system) {}

    // The dialog is about to show; close is what its Cancel does.
    void Watch(Form& dialog, std::function<void()> close);
    // The dialog was answered or is gone.
    void Stop();

    // From the dialog's events.
    void Timer(std::uint32_t id);
    void ActivateApp(bool active);

private:
    void Close();

    WindowManager& wm_;
    System& system_;
    Form* dialog_ = nullptr;
    std::function<void()> close_;
};

} // namespace velmora
