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
    const std::uint32_t thread = root != 0 ? wm.GetWindowThreadProcessId(root, nullptr) : 0;
    if (thread == 0) {
        return owned;
    }
    // A box or a palette is made by the thread that made the window it belongs to, so only that
    // thread's windows are asked about: the window manager picks them out itself, and the walk
    // costs what the application has, not what the desktop has.
    wm.EnumThreadWindows(thread, [&](Hwnd hwnd) {
        if (hwnd != root && StyleVisible(wm, hwnd) == visible && RootOwner(wm, hwnd) == root) {
            owned.push_back(hwnd);
        }
        return true;
    });
    return owned;
}

} // namespace

bool StyleVisible(WindowManager& wm, Hwnd window) {
    return (static_cast<std::uint32_t>(wm.GetWindowLongPtrW(window, win::GWL_STYLE)) & win::WS_VISIBLE) != 0;
}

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
