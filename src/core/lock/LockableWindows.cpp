#include "core/lock/LockableWindows.h"

#include <algorithm>
#include <cstring>

#include "platform/System.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"

namespace velmora {

namespace {

// The classes of the desktop's layers and the task bars.
constexpr const char* ShellClasses[] = {"Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd"};

bool ShellClass(WindowManager& wm, Hwnd hwnd) {
    char buffer[64] = {};
    if (wm.GetClassNameA(hwnd, buffer, static_cast<int>(sizeof buffer)) <= 0) {
        return false;
    }
    return std::any_of(std::begin(ShellClasses), std::end(ShellClasses),
                       [&](const char* name) { return std::strcmp(buffer, name) == 0; });
}

std::uint32_t ProcessOf(WindowManager& wm, Hwnd hwnd) {
    std::uint32_t process = 0;
    wm.GetWindowThreadProcessId(hwnd, &process);
    return process;
}

} // namespace

bool LockableWindows::ShellWindow(Hwnd hwnd) const {
    // Every layer of a desktop (Progman, and the WorkerW behind its icons and its wallpaper),
    // whichever program drew it, as much as the shell's own window and task bars.
    return hwnd == wm_.GetShellWindow() || hwnd == wm_.FindWindowA("Shell_TrayWnd", nullptr) ||
           ShellClass(wm_, hwnd);
}

bool LockableWindows::Lockable(Hwnd target, Hwnd mainWindow) const {
    if (ShellWindow(target)) {
        return false;
    }
    return ProcessOf(wm_, target) != system_.GetCurrentProcessId() || target == mainWindow;
}

bool LockableWindows::ApplicationWindow(Hwnd hwnd) const {
    if (hwnd == 0 || !wm_.IsWindow(hwnd)) {
        return false;
    }
    const std::uint32_t process = ProcessOf(wm_, hwnd);
    if (process == 0 || process == system_.GetCurrentProcessId() || !Lockable(hwnd, 0)) {
        return false;
    }
    // The styles are 32 bits wide, in the low half of a 64-bit build's value.
    const auto style = static_cast<std::uint32_t>(wm_.GetWindowLongPtrW(hwnd, win::GWL_STYLE));
    const auto exStyle = static_cast<std::uint32_t>(wm_.GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE));
    if ((style & win::WS_CHILD) != 0 || (exStyle & (win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE)) != 0) {
        return false;
    }
    // An owned window (a dialog, a find box) goes with its owner; one that asks for a button
    // of its own on the task bar is an application window all the same.
    if (wm_.GetWindow(hwnd, win::GW_OWNER) != 0 && (exStyle & win::WS_EX_APPWINDOW) == 0) {
        return false;
    }
    return !wm_.IsCloaked(hwnd);
}

} // namespace velmora
