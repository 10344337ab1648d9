#include "core/lock/Foreground.h"

#include "core/lock/OwnedWindows.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"

namespace velmora {

namespace {

// The z-order can change under the walk (a window closes, another comes up); a walk that never
// ends would hang the lock.
constexpr int MaxWindowsWalked = 4096;

bool HasTaskBarButton(WindowManager& wm, Hwnd hwnd) {
    // By the style alone, one question for each window passed over: the walk goes through every
    // hidden window under the locked one, and a desktop keeps hundreds of them.
    if (!StyleVisible(wm, hwnd) || !wm.IsWindowEnabled(hwnd)) {
        return false;
    }
    const auto exStyle = static_cast<std::uint32_t>(wm.GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE));
    if ((exStyle & win::WS_EX_TOOLWINDOW) != 0) {
        return false;
    }
    return wm.GetWindow(hwnd, win::GW_OWNER) == 0 || (exStyle & win::WS_EX_APPWINDOW) != 0;
}

} // namespace

Hwnd NextApplicationWindow(WindowManager& wm, Hwnd gone) {
    const Hwnd desktop = wm.GetShellWindow();
    Hwnd next = gone;
    for (int i = 0; i < MaxWindowsWalked; ++i) {
        next = wm.GetWindow(next, win::GW_HWNDNEXT);
        if (next == 0 || next == desktop) {
            return 0;
        }
        if (next != gone && HasTaskBarButton(wm, next)) {
            return next;
        }
    }
    return 0;
}

Hwnd FirstShownBelow(WindowManager& wm, Hwnd gone) {
    const Hwnd desktop = wm.GetShellWindow();
    Hwnd next = gone;
    for (int i = 0; i < MaxWindowsWalked; ++i) {
        next = wm.GetWindow(next, win::GW_HWNDNEXT);
        if (next == 0 || next == desktop) {
            return 0;
        }
        if (next != gone && StyleVisible(wm, next)) {
            return next;
        }
    }
    return 0;
}

void PassForegroundOn(WindowManager& wm, Hwnd gone) {
    const Hwnd next = NextApplicationWindow(wm, gone);
    if (next != 0 && wm.GetForegroundWindow() != next) {
        // Velmora may: the hotkey it was just sent, or the click on its own button, gives it the
        // foreground's right for this moment.
        wm.SetForegroundWindow(next);
    }
}

} // namespace velmora
