/*
 * Puts the window, message, hook and hotkey calls of Windows behind the WindowManager interface,
 * converting handles on the way in and out. The class declares no data members: the replaced
 * window procedure, the WinEvent procedures and the key watch live in statics of the
 * implementation, so all instances share them. Callbacks from Windows land in thunks there, which
 * look up the procedure or visitor and call it under a guard.
 */
#pragma once

#include "platform/WindowManager.h"

namespace velmora::win32 {

// user32, one call per method.
class Win32WindowManager final : public WindowManager {
public:
    bool IsWindow(Hwnd hwnd) override;
    bool IsWindowVisible(Hwnd hwnd) override;
    // The result tells whether the window was visible before the call, not whether the call
    // worked.
    bool ShowWindow(Hwnd hwnd, int cmdShow) override;
    bool ShowWindowAsync(Hwnd hwnd, int cmdShow) override;
    int GetWindowTextA(Hwnd hwnd, char* buffer, int maxCount) override;
    int GetWindowTextW(Hwnd hwnd, char16_t* buffer, int maxCount) override;
    Lresult SendMessageA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) override;
    // False means a timeout or a failure, and result is then left as it was; result may be null.
    bool SendMessageTimeoutA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam, std::uint32_t flags,
                             std::uint32_t timeoutMs, std::uintptr_t* result) override;
    std::uintptr_t GetClassLongPtrA(Hwnd hwnd, int index) override;
    int GetClassNameA(Hwnd hwnd, char* buffer, int maxCount) override;
    // Returns the thread's id; processId may be null.
    std::uint32_t GetWindowThreadProcessId(Hwnd hwnd, std::uint32_t* processId) override;
    // insertAfter is sign-extended to pointer size, so -1 becomes HWND_TOPMOST on 64-bit builds
    // too.
    bool SetWindowPos(Hwnd hwnd, std::int32_t insertAfter, int x, int y, int cx, int cy,
                      std::uint32_t flags) override;
    Hwnd GetWindow(Hwnd hwnd, std::uint32_t cmd) override;
    int GetSystemMetrics(int index) override;
    Hicon LoadImageA(Hinstance instance, const char* name, unsigned type, int cx, int cy,
                     unsigned flags) override;
    // A refusal, such as a combination another program already holds, is written to the
    // diagnostics before false is returned.
    bool RegisterHotKey(Hwnd hwnd, int id, unsigned modifiers, unsigned vk) override;
    bool UnregisterHotKey(Hwnd hwnd, int id) override;
    Hwnd GetForegroundWindow() override;
    Hwnd GetShellWindow() override;
    Hwnd FindWindowA(const char* className, const char* windowName) override;
    std::uint32_t RegisterWindowMessageA(const char* name) override;
    std::uint32_t SetTimer(Hwnd hwnd, std::uint32_t id, std::uint32_t elapseMs) override;
    bool KillTimer(Hwnd hwnd, std::uint32_t id) override;
    // Like the window procedure, the WinEvent procedure is kept in one static.
    Hhook SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProc proc,
                          std::uint32_t idProcess, std::uint32_t idThread, std::uint32_t flags) override;
    // The hook's procedure is forgotten before Windows is told, so an event that still comes
    // through finds nothing to call.
    bool UnhookWinEvent(Hhook hook) override;
    // One watch at a time, on its own thread; the hook's procedure finds it in a static.
    bool WatchKeys(KeyEvents* events, Hwnd tell, std::uint32_t tellMessage) override;
    bool IsIconic(Hwnd hwnd) override;
    // True only if DWM reports a nonzero cloak state. If the function cannot be found or the query
    // fails, the window counts as not cloaked.
    bool IsCloaked(Hwnd hwnd) override;
    // tick must not be null; it is written only on success.
    bool GetLastInputInfo(std::uint32_t* tick) override;
    // Asks Windows for the icon's bitmaps merely to see whether it can, and deletes the copies it
    // gets, which would otherwise leak with each call.
    bool IconReadable(Hicon icon) override;
    // Stops the key watch: events are cut off first, then the hook's thread is told to quit and
    // waited for, up to five seconds.
    ~Win32WindowManager() override;

    // The procedure is kept in one static: a real WNDPROC gets no context argument, and the
    // program replaces the procedure of one window only.
    WndProcValue SetWindowProc(Hwnd hwnd, WndProc proc) override;
    std::uintptr_t SetWindowLongPtrA(Hwnd hwnd, int index, std::uintptr_t value) override;
    Lresult CallWindowProcA(WndProcValue prevProc, Hwnd hwnd, std::uint32_t msg, Wparam wParam,
                            Lparam lParam) override;
    std::intptr_t GetWindowLongPtrW(Hwnd hwnd, int index) override;
    std::intptr_t SetWindowLongPtrW(Hwnd hwnd, int index, std::intptr_t value) override;
    // Each out parameter may be null, and none is written on failure.
    bool GetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t* colorKey, std::uint8_t* alpha,
                                    std::uint32_t* flags) override;
    bool SetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t colorKey, std::uint8_t alpha,
                                    std::uint32_t flags) override;
    Hwnd GetAncestor(Hwnd hwnd, std::uint32_t flags) override;
    // The visitor returns false to stop. Windows then reports false as well, so a false result
    // does not by itself mean an error.
    bool EnumWindows(const std::function<bool(Hwnd)>& visit) override;
    bool EnumThreadWindows(std::uint32_t threadId, const std::function<bool(Hwnd)>& visit) override;
    bool SetForegroundWindow(Hwnd hwnd) override;
    bool IsWindowEnabled(Hwnd hwnd) override;
};

} // namespace velmora::win32
