#pragma once

#include <string>
#include <vector>

#include "core/lock/LockableWindows.h"
#include "platform/Handles.h"

namespace velmora {

class System;
class WindowManager;

// A program with a window in view now, as the rules dialog offers it.
struct RunningProgram {
    std::u16string image; // its executable's file name
    std::u16string title; // the title of one of its windows
    Hicon icon = 0;       // that window's small icon, or 0
};

// The windows the rules look at, and the programs behind them: what the rule watch, the away
// lock and the rules dialog read of the desktop.
class RunningPrograms {
public:
    RunningPrograms(WindowManager& wm, System& system) : wm_(wm), system_(system), lockable_(wm, system) {}

    // Every top-level window, from the top: collected first, as a lock on the way lets messages
    // in that can open and close windows.
    std::vector<Hwnd> TopLevelWindows() const;
    // Whether a rule could ever apply to the window: an application window of another program,
    // by the lock road's own rule of what can be locked. The command line's matching uses it too.
    bool Candidate(Hwnd hwnd) const { return lockable_.ApplicationWindow(hwnd); }
    // The file name of the window's program; false when there is none to rule by.
    bool ImageName(Hwnd hwnd, std::u16string& name) const;
    std::u16string Title(Hwnd hwnd) const;
    // Programs with an application window in view now, one entry each, in the windows' order.
    std::vector<RunningProgram> List() const;

private:
    WindowManager& wm_;
    System& system_;
    LockableWindows lockable_;
};

} // namespace velmora
