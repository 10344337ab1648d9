/*
 * Gives back what each UniqueWmHandle holds, through the window manager's own call that undoes the
 * request.
 */
#include "platform/WindowManagerHandles.h"

#include "platform/WinConst.h"

namespace velmora {

void ReleaseWinEventHook(WindowManager& wm, Hhook hook) {
    wm.UnhookWinEvent(hook);
}

void ReleaseHotKey(WindowManager& wm, HotKeyRegistration hotKey) {
    wm.UnregisterHotKey(hotKey.hwnd, hotKey.id);
}

void ReleaseTimer(WindowManager& wm, TimerRegistration timer) {
    wm.KillTimer(timer.hwnd, timer.id);
}

void ReleaseSubclass(WindowManager& wm, SubclassRegistration subclass) {
    wm.SetWindowLongPtrA(subclass.hwnd, win::GWLP_WNDPROC, subclass.previous);
}

void ReleaseKeyWatch(WindowManager& wm, KeyEvents* events) {
    (void)events;
    // A null watcher takes the place of the one in force, so the pointer held is not needed here.
    wm.WatchKeys(nullptr, 0, 0);
}

} // namespace velmora
