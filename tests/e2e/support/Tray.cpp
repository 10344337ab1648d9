#include "support/Tray.h"

#include <cstdint>
#include <set>

#include "support/Screenshot.h"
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

bool IconDrawnAt(int place) {
    const std::optional<POINT> at = TrayIconPoint(place);
    const std::optional<Image> image =
        at ? CaptureScreen({at->x - 8, at->y - 8, at->x + 8, at->y + 8}) : std::nullopt;
    if (!image) {
        return false;
    }
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        colours.insert((std::uint32_t{image->rgb[i]} << 16) | (std::uint32_t{image->rgb[i + 1]} << 8) |
                       image->rgb[i + 2]);
    }
    // The bare task bar is one colour, two with an edge; an icon brings more.
    return colours.size() >= 3;
}

} // namespace velmora::e2e
