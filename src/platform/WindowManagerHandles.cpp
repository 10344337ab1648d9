#include "platform/WindowManagerHandles.h"

#include "platform/WinConst.h"

namespace velmora {

void WinEventHookTraits::Release(WindowManager& wm, Hhook hook) {
    wm.UnhookWinEvent(hook);
}

void HotKeyTraits::Release(WindowManager& wm, Value v) {
    wm.UnregisterHotKey(v.hwnd, v.id);
}

void TimerTraits::Release(WindowManager& wm, Value v) {
    wm.KillTimer(v.hwnd, v.id);
}

void SubclassTraits::Release(WindowManager& wm, Value v) {
    wm.SetWindowLongPtrA(v.hwnd, win::GWLP_WNDPROC, v.previous);
}

} // namespace velmora
