#pragma once

#include "platform/Handles.h"

namespace velmora {

class System;
class WindowManager;

// What can be locked at all: one rule for the lock road and for the lock rules alike.
class LockableWindows {
public:
    LockableWindows(WindowManager& wm, System& system) : wm_(wm), system_(system) {}

    // The desktop and the task bars: hiding them would hide the very icons that unlock.
    bool ShellWindow(Hwnd hwnd) const;
    // Any window but the shell's and Velmora's own other than its main window: its message
    // boxes and the prompt run modal loops with the main window disabled, and hidden, they
    // could never be answered.
    // mainWindow: Velmora's own window, the one of its windows that locks.
    bool Lockable(Hwnd target, Hwnd mainWindow) const;
    // A window a rule can name: an application window of another program (no child, tool or
    // owned window, which go with their owner), on the screen's terms (not cloaked).
    bool ApplicationWindow(Hwnd hwnd) const;

private:
    WindowManager& wm_;
    System& system_;
};

} // namespace velmora
