#pragma once

#include <cstdint>
#include <string>

#include "platform/Handles.h"

namespace velmora {

class AccessGate;
class ModBalloon;
class System;
class WindowManager;

// One slot of the lock table: the window it locks, and whether that window is hidden now.
class Window {
public:
    Window(WindowManager& wm, System& system, ModBalloon& balloon, AccessGate& gate, Hicon formIcon);

    std::int32_t Id = 0;
    Hwnd hwnd = 0;
    bool Hiding = false;
    // Who the window belonged to when it was locked, to know it again: a handle is reused once
    // its window is gone.
    std::uint32_t ProcessId = 0;
    std::string ClassName;

    // False hides the window and adds its icon; Hiding tells afterwards whether it took.
    // True asks for the lock password and, when given, shows the window and removes its icon.
    void Show(bool bShow);

    // Puts the icon in place; also what brings it back after the shell restarted.
    void AddToTray();

    // The locked window showed itself: hide it again, without waiting on its thread. The slot
    // and its icon stay as they are.
    void HideAgain();

    // Whether hwnd still names the window that was locked (same process and class); true when
    // nothing was noted of it.
    bool StillTheSame();

    // How long one icon request may wait for the window, and how long a hide of another
    // thread's window may take before the lock is given up.
    static constexpr std::uint32_t IconRequestTimeoutMs = 200;
    static constexpr std::uint32_t HideConfirmTimeoutMs = 500;
    static constexpr std::uint32_t HideConfirmPollMs = 1;

private:
    Hicon GetWindowIcon();
    bool OwnThread() const;
    bool Hide();

    WindowManager& wm_;
    System& system_;
    ModBalloon& balloon_;
    AccessGate& gate_;
    Hicon formIcon_;
};

} // namespace velmora
