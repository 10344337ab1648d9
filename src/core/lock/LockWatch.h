#pragma once

#include "platform/Handles.h"

namespace velmora {

class Cloak;
class LockTable;
class ModMain;
class WindowManager;

// Keeps every locked window hidden and its icon in place while Velmora runs: a window its
// program shows again is hidden again, a tip follows its window's title, and an icon the shell
// refused or lost is asked for again. The timers behind it run only while there is work.
class LockWatch {
public:
    LockWatch(WindowManager& wm, ModMain& modMain, LockTable& table, Cloak& cloak)
        : wm_(wm), modMain_(modMain), table_(table), cloak_(cloak) {}

    // A window became visible. If a slot holds it hidden, it is hidden again at once.
    void WindowShown(Hwnd hwnd);
    // The same for every locked window, for when no one tells the program that one showed.
    void HideShownWindows();
    // Every locked window's tip follows its title.
    void RefreshTips();
    // Icons the shell refused so far (it was not there yet) are asked for again.
    void RetryMissingIcons();
    // The shell came back without the icons it had: each slot in use asks for its icon again.
    void ReAddTrayIcons();
    // The watch runs while any window is locked, so that an idle Velmora sleeps.
    void UpdateWatch();
    // The icon retry runs while some lock has no icon.
    void UpdateIconRetry();

private:
    // Windows unlocked while they did not answer get their look back once they do.
    void RetryLooks();

    WindowManager& wm_;
    ModMain& modMain_;
    LockTable& table_;
    Cloak& cloak_;
};

} // namespace velmora
