#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace velmora {

// Told of each key event by the keyboard hook's thread, so it must be safe to call from a thread
// other than the program's own. What it answers decides the event's fate.
class KeyEvents {
public:
    enum class Verdict {
        Pass,     // on to the windows and hotkeys, as if no hook were there
        HoldBack, // taken out of the input stream: no window or hotkey sees it
        Tell,     // passed, and the program's own thread told (see WindowManager::WatchKeys)
    };
    // timeMs is the event's own time stamp (the tick count when it was made), which a late call
    // does not move; injected, whether a program made it (SendInput) rather than a keyboard.
    virtual Verdict KeyEvent(unsigned vk, bool down, std::uint32_t timeMs, bool injected) = 0;

protected:
    ~KeyEvents() = default;
};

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
    virtual Lresult SendMessageA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) = 0;
    // False when the window did not answer in time (or is hung); *result is then untouched.
    virtual bool SendMessageTimeoutA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam,
                                     std::uint32_t flags, std::uint32_t timeoutMs,
                                     std::uintptr_t* result) = 0;
    // A class value as wide as a pointer (GCLP_HICONSM): GetClassLongA would cut a 64-bit one.
    virtual std::uintptr_t GetClassLongPtrA(Hwnd hwnd, int index) = 0;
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

    // SetWindowLongPtrA(hwnd, GWLP_WNDPROC, <address of proc>): returns the previous procedure's
    // value, or 0 on failure.
    virtual WndProcValue SetWindowProc(Hwnd hwnd, WndProc proc) = 0;
    // SetWindowLongPtrA(hwnd, index, value), used to put a previous procedure back.
    virtual std::uintptr_t SetWindowLongPtrA(Hwnd hwnd, int index, std::uintptr_t value) = 0;
    virtual Lresult CallWindowProcA(WndProcValue prevProc, Hwnd hwnd, std::uint32_t msg, Wparam wParam,
                                    Lparam lParam) = 0;

    // GetWindowLongPtrW(hwnd, GWL_EXSTYLE) and SetWindowLongPtrW: pointer-sized as Windows has
    // them. The Set form returns the previous value, 0 when it failed (or the value was 0).
    virtual std::intptr_t GetWindowLongPtrW(Hwnd hwnd, int index) = 0;
    virtual std::intptr_t SetWindowLongPtrW(Hwnd hwnd, int index, std::intptr_t value) = 0;
    // False for a window that is not layered, and for one that paints itself with
    // UpdateLayeredWindow: it has no attributes to read.
    virtual bool GetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t* colorKey, std::uint8_t* alpha,
                                            std::uint32_t* flags) = 0;
    virtual bool SetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t colorKey, std::uint8_t alpha,
                                            std::uint32_t flags) = 0;
    virtual Hwnd GetAncestor(Hwnd hwnd, std::uint32_t flags) = 0;
    // EnumWindows: every top-level window, in z-order from the top, until visit answers false.
    virtual bool EnumWindows(const std::function<bool(Hwnd)>& visit) = 0;
    // EnumThreadWindows: the top-level windows of one thread alone, in z-order from the top. The
    // window manager picks them out itself, so a walk of one application's windows costs what
    // that application has, whatever else is open.
    virtual bool EnumThreadWindows(std::uint32_t threadId, const std::function<bool(Hwnd)>& visit) = 0;
    virtual bool SetForegroundWindow(Hwnd hwnd) = 0;
    virtual bool IsWindowEnabled(Hwnd hwnd) = 0;
    // Starts telling events every key event as it enters the input stream, before any window or
    // hotkey sees it (a low-level keyboard hook, WH_KEYBOARD_LL), on a thread that does nothing
    // else: a hook that does not answer at once is passed by, and the program's own thread can be
    // busy for seconds with a lock. Where events answers Tell, tellMessage is posted to tell.
    // nullptr stops it. False when no hook could be set.
    virtual bool WatchKeys(KeyEvents* events, Hwnd tell, std::uint32_t tellMessage) = 0;
    virtual bool IsIconic(Hwnd hwnd) = 0;
    // DwmGetWindowAttribute(DWMWA_CLOAKED): true while the window is cloaked (on another virtual
    // desktop, a suspended store app); false where the attribute cannot be read.
    virtual bool IsCloaked(Hwnd hwnd) = 0;
    // GetLastInputInfo: the tick count of the session's last keyboard or mouse input.
    virtual bool GetLastInputInfo(std::uint32_t* tick) = 0;
    // GetIconInfo: whether this process can read the icon's pictures (the bitmaps it hands out
    // are let go at once). Windows shares icons between processes; Wine keeps another process's
    // out of reach, and the shell then draws a generic picture for it.
    virtual bool IconReadable(Hicon icon) = 0;
};

} // namespace velmora
