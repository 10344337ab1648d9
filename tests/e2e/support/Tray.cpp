#include "support/Tray.h"

#include "support/WindowQuery.h"

namespace velmora::e2e {

HWND FindTaskbar() {
    return FindWindowW(L"Shell_TrayWnd", nullptr);
}

std::optional<POINT> TrayIconPoint(int place) {
    HWND taskbar = FindTaskbar();
    if (taskbar == nullptr || place < 0) {
        return std::nullopt;
    }
    const RECT bar = ClientScreenRect(taskbar);
    if (Width(bar) <= 0 || Height(bar) <= 0) {
        return std::nullopt;
    }
    const POINT point{bar.right - TrayIconPitch * place - TrayIconPitch / 2, bar.top + Height(bar) / 2};
    if (point.x < bar.left) {
        return std::nullopt;
    }
    return point;
}

} // namespace velmora::e2e
