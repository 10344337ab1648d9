#include "core/lock/OwnedWindows.h"

#include "platform/WinConst.h"
#include "platform/WindowManager.h"

namespace velmora {

namespace {

std::uint32_t ProcessOf(WindowManager& wm, Hwnd hwnd) {
    std::uint32_t process = 0;
    wm.GetWindowThreadProcessId(hwnd, &process);
    return process;
}

std::vector<Hwnd> OwnedWindows(WindowManager& wm, Hwnd root, bool visible) {
    std::vector<Hwnd> owned;
    if (root == 0) {
        return owned;
    }
    wm.EnumWindows([&](Hwnd hwnd) {
        if (hwnd != root && wm.IsWindowVisible(hwnd) == visible && RootOwner(wm, hwnd) == root) {
            owned.push_back(hwnd);
        }
        return true;
    });
    return owned;
}

} // namespace

Hwnd RootOwner(WindowManager& wm, Hwnd window) {
    const Hwnd root = wm.GetAncestor(window, win::GA_ROOTOWNER);
    if (root == 0 || root == window) {
        return window;
    }
    const std::uint32_t process = ProcessOf(wm, window);
    return process != 0 && ProcessOf(wm, root) == process ? root : window;
}

std::vector<Hwnd> VisibleOwnedWindows(WindowManager& wm, Hwnd root) {
    return OwnedWindows(wm, root, true);
}

std::vector<Hwnd> HiddenOwnedWindows(WindowManager& wm, Hwnd root) {
    return OwnedWindows(wm, root, false);
}

} // namespace velmora
