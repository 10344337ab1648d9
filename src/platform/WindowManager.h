#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace velmora {

// What the program asks of user32. Each method stands for the Windows call of the same name
// and keeps its arguments, so that a reader of the Win32 documentation recognises every line.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual bool IsWindow(Hwnd hwnd) = 0;
    virtual bool IsWindowVisible(Hwnd hwnd) = 0;
    virtual bool ShowWindow(Hwnd hwnd, int cmdShow) = 0;
    // Posts the request to the window's own thread instead of waiting for it.
    virtual bool ShowWindowAsync(Hwnd hwnd, int cmdShow) = 0;
    // Fills at most maxCount characters including the terminating NUL; returns the length copied.
    virtual int GetWindowTextA(Hwnd hwnd, char* buffer, int maxCount) = 0;
    // The same in UTF-16, every script kept.
    virtual int GetWindowTextW(Hwnd hwnd, char16_t* buffer, int maxCount) = 0;
    virtual std::int32_t SendMessageA(Hwnd hwnd, std::uint32_t msg, std::uint32_t wParam,
                                      std::int32_t lParam) = 0;
    // False when the window did not answer in time (or is hung); *result is then untouched.
    virtual bool SendMessageTimeoutA(Hwnd hwnd, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam,
                                     std::uint32_t flags, std::uint32_t timeoutMs, std::uint32_t* result) = 0;
    virtual std::uint32_t GetClassLongA(Hwnd hwnd, int index) = 0;
    virtual int GetClassNameA(Hwnd hwnd, char* buffer, int maxCount) = 0;
    virtual std::uint32_t GetWindowThreadProcessId(Hwnd hwnd, std::uint32_t* processId) = 0;
    virtual bool SetWindowPos(Hwnd hwnd, std::int32_t insertAfter, int x, int y, int cx, int cy,
                              std::uint32_t flags) = 0;
    virtual Hwnd GetWindow(Hwnd hwnd, std::uint32_t cmd) = 0;
    virtual int GetSystemMetrics(int index) = 0;
    // name is a resource name string; LoadImageA's MAKEINTRESOURCE form is not used here.
    virtual Hicon LoadImageA(Hinstance instance, const char* name, unsigned type, int cx, int cy,
                             unsigned flags) = 0;
    virtual bool RegisterHotKey(Hwnd hwnd, int id, unsigned modifiers, unsigned vk) = 0;
    virtual bool UnregisterHotKey(Hwnd hwnd, int id) = 0;
    virtual Hwnd GetForegroundWindow() = 0;
    virtual Hwnd GetShellWindow() = 0;
    virtual Hwnd FindWindowA(const char* className, const char* windowName) = 0;
    virtual std::uint32_t RegisterWindowMessageA(const char* name) = 0;
    // A timer on a window of this thread brings WM_TIMER with wParam = id every elapseMs. 0 on failure.
    virtual std::uint32_t SetTimer(Hwnd hwnd, std::uint32_t id, std::uint32_t elapseMs) = 0;
    virtual bool KillTimer(Hwnd hwnd, std::uint32_t id) = 0;
    // SetWinEventHook(eventMin, eventMax, no module, proc, idProcess, idThread, flags). Out of
    // context, the events reach proc through this thread's message queue. 0 on failure.
    virtual Hhook SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProc proc,
                                  std::uint32_t idProcess, std::uint32_t idThread, std::uint32_t flags) = 0;
    virtual bool UnhookWinEvent(Hhook hook) = 0;

    // SetWindowLongA(hwnd, GWL_WNDPROC, <address of proc>): returns the previous procedure's
    // value, or 0 on failure.
    virtual WndProcValue SetWindowProc(Hwnd hwnd, WndProc proc) = 0;
    // SetWindowLongA(hwnd, index, value), used to put a previous procedure back.
    virtual std::uint32_t SetWindowLongA(Hwnd hwnd, int index, std::uint32_t value) = 0;
    virtual std::int32_t CallWindowProcA(WndProcValue prevProc, Hwnd hwnd, std::uint32_t msg,
                                         std::uint32_t wParam, std::int32_t lParam) = 0;

    // EnumWindows: every top-level window, in Z order from the top, collected.
    virtual std::vector<Hwnd> EnumWindows() = 0;
    // GetWindowLongA with GWL_STYLE or GWL_EXSTYLE.
    virtual std::uint32_t GetWindowLongA(Hwnd hwnd, int index) = 0;
    virtual bool IsIconic(Hwnd hwnd) = 0;
    // DwmGetWindowAttribute(DWMWA_CLOAKED): true while the window is cloaked (on another virtual
    // desktop, a suspended store app); false where the attribute cannot be read.
    virtual bool IsCloaked(Hwnd hwnd) = 0;
    // GetLastInputInfo: the tick count of the session's last keyboard or mouse input.
    virtual bool GetLastInputInfo(std::uint32_t* tick) = 0;
};

} // namespace velmora
