#include "platform/win32/Win32WindowManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <windows.h>

#include <dwmapi.h>

#include "platform/win32/LazyProc.h"

#include "platform/win32/Diagnostics.h"
#include "platform/win32/HandleCast.h"
#include "platform/win32/LongPtr.h"

namespace {

// On a 32-bit build <windows.h> makes the pointer-sized calls macros for the 32-bit ones, which
// would rename the methods of the same name below; they are called through these instead.
LONG_PTR NativeGetWindowLongPtr(HWND hwnd, int index) {
    return ::GetWindowLongPtrW(hwnd, index);
}
LONG_PTR NativeSetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return ::SetWindowLongPtrW(hwnd, index, value);
}

} // namespace

#undef GetWindowLongPtrW
#undef SetWindowLongPtrW

namespace velmora::win32 {

namespace {

WndProc g_windowProc = nullptr;

LRESULT CALLBACK WindowProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WndProc proc = g_windowProc;
    if (proc == nullptr) {
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // An exception cannot unwind through user32's frames (the i686 unwinder stops there and
    // terminates), and ending the program would leave every window it hid hidden for good.
    try {
        return proc(FromHwnd(hwnd), msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

// Each hook keeps the procedure it was set with: the lock watch and the rules each have their
// own. Out-of-context events come through this thread's queue, so none arrives for a hook
// before SetWinEventHook has returned and its procedure is noted.
std::map<HWINEVENTHOOK, WinEventProc> g_winEventProcs;

void CALLBACK WinEventThunk(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG idObject, LONG idChild,
                            DWORD eventThread, DWORD eventTimeMs) {
    const auto it = g_winEventProcs.find(hook);
    if (it == g_winEventProcs.end() || it->second == nullptr) {
        return;
    }
    const WinEventProc proc = it->second;
    // As for the window procedure: nothing may unwind into user32.
    try {
        proc(static_cast<Hhook>(reinterpret_cast<std::uintptr_t>(hook)), event, FromHwnd(hwnd), idObject,
             idChild, eventThread, eventTimeMs);
    } catch (...) {
    }
}

} // namespace

bool Win32WindowManager::IsWindow(Hwnd hwnd) {
    return ::IsWindow(ToHwnd(hwnd)) != FALSE;
}

bool Win32WindowManager::IsWindowVisible(Hwnd hwnd) {
    return ::IsWindowVisible(ToHwnd(hwnd)) != FALSE;
}

bool Win32WindowManager::ShowWindow(Hwnd hwnd, int cmdShow) {
    return ::ShowWindow(ToHwnd(hwnd), cmdShow) != FALSE;
}

bool Win32WindowManager::ShowWindowAsync(Hwnd hwnd, int cmdShow) {
    return ::ShowWindowAsync(ToHwnd(hwnd), cmdShow) != FALSE;
}

int Win32WindowManager::GetWindowTextA(Hwnd hwnd, char* buffer, int maxCount) {
    return ::GetWindowTextA(ToHwnd(hwnd), buffer, maxCount);
}

int Win32WindowManager::GetWindowTextW(Hwnd hwnd, char16_t* buffer, int maxCount) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return ::GetWindowTextW(ToHwnd(hwnd), reinterpret_cast<wchar_t*>(buffer), maxCount);
}

Lresult Win32WindowManager::SendMessageA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) {
    return ::SendMessageA(ToHwnd(hwnd), msg, wParam, lParam);
}

bool Win32WindowManager::SendMessageTimeoutA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam,
                                             std::uint32_t flags, std::uint32_t timeoutMs,
                                             std::uintptr_t* result) {
    DWORD_PTR answer = 0;
    if (::SendMessageTimeoutA(ToHwnd(hwnd), msg, wParam, lParam, flags, timeoutMs, &answer) == 0) {
        return false;
    }
    if (result != nullptr) {
        *result = answer;
    }
    return true;
}

std::uintptr_t Win32WindowManager::GetClassLongPtrA(Hwnd hwnd, int index) {
    return ::GetClassLongPtrA(ToHwnd(hwnd), index);
}

int Win32WindowManager::GetClassNameA(Hwnd hwnd, char* buffer, int maxCount) {
    return ::GetClassNameA(ToHwnd(hwnd), buffer, maxCount);
}

std::uint32_t Win32WindowManager::GetWindowThreadProcessId(Hwnd hwnd, std::uint32_t* processId) {
    DWORD pid = 0;
    const DWORD tid = ::GetWindowThreadProcessId(ToHwnd(hwnd), &pid);
    if (processId != nullptr) {
        *processId = pid;
    }
    return tid;
}

bool Win32WindowManager::SetWindowPos(Hwnd hwnd, std::int32_t insertAfter, int x, int y, int cx, int cy,
                                      std::uint32_t flags) {
    // HWND_TOPMOST and friends are small negative numbers standing in for a handle.
    const HWND after = reinterpret_cast<HWND>(static_cast<std::intptr_t>(insertAfter));
    return ::SetWindowPos(ToHwnd(hwnd), after, x, y, cx, cy, flags) != FALSE;
}

Hwnd Win32WindowManager::GetWindow(Hwnd hwnd, std::uint32_t cmd) {
    return FromHwnd(::GetWindow(ToHwnd(hwnd), cmd));
}

int Win32WindowManager::GetSystemMetrics(int index) {
    return ::GetSystemMetrics(index);
}

Hicon Win32WindowManager::LoadImageA(Hinstance instance, const char* name, unsigned type, int cx, int cy,
                                     unsigned flags) {
    return FromNative(::LoadImageA(ToHinstance(instance), name, type, cx, cy, flags));
}

bool Win32WindowManager::RegisterHotKey(Hwnd hwnd, int id, unsigned modifiers, unsigned vk) {
    if (::RegisterHotKey(ToHwnd(hwnd), id, modifiers, vk) == FALSE) {
        DiagnoseLastError("RegisterHotKey refused modifiers " + std::to_string(modifiers) + " key " +
                          std::to_string(vk));
        return false;
    }
    return true;
}

bool Win32WindowManager::UnregisterHotKey(Hwnd hwnd, int id) {
    return ::UnregisterHotKey(ToHwnd(hwnd), id) != FALSE;
}

Hwnd Win32WindowManager::GetForegroundWindow() {
    return FromHwnd(::GetForegroundWindow());
}

Hwnd Win32WindowManager::GetShellWindow() {
    return FromHwnd(::GetShellWindow());
}

Hwnd Win32WindowManager::FindWindowA(const char* className, const char* windowName) {
    return FromHwnd(::FindWindowA(className, windowName));
}

std::uint32_t Win32WindowManager::RegisterWindowMessageA(const char* name) {
    return ::RegisterWindowMessageA(name);
}

std::uint32_t Win32WindowManager::SetTimer(Hwnd hwnd, std::uint32_t id, std::uint32_t elapseMs) {
    return static_cast<std::uint32_t>(::SetTimer(ToHwnd(hwnd), id, elapseMs, nullptr));
}

bool Win32WindowManager::KillTimer(Hwnd hwnd, std::uint32_t id) {
    return ::KillTimer(ToHwnd(hwnd), id) != FALSE;
}

Hhook Win32WindowManager::SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProc proc,
                                          std::uint32_t idProcess, std::uint32_t idThread,
                                          std::uint32_t flags) {
    const HWINEVENTHOOK hook =
        ::SetWinEventHook(eventMin, eventMax, nullptr, &WinEventThunk, idProcess, idThread, flags);
    if (hook != nullptr) {
        g_winEventProcs[hook] = proc;
    }
    return static_cast<Hhook>(reinterpret_cast<std::uintptr_t>(hook));
}

namespace {

HHOOK g_keyboardHook = nullptr;
DWORD g_heldBackKey = 0;
bool g_heldBackReleased = false;
// When the hold began, and when the hook last held a key-down back.
DWORD g_holdStart = 0;
DWORD g_lastHeldDown = 0;

// A key-up the hook never saw (it came before the hook was set) must not leave the hold on: the
// key's first repeat comes within the keyboard's delay (at most 1 s), the next ones at its rate
// (at least 2.5 a second), so a hold with no repeat for longer than that is over.
constexpr DWORD FirstRepeatMs = 1100;
constexpr DWORD NextRepeatMs = 450;

bool HoldOver(DWORD now) {
    return g_lastHeldDown == 0 ? now - g_holdStart > FirstRepeatMs : now - g_lastHeldDown > NextRepeatMs;
}

LRESULT CALLBACK HoldBackKeyDownsProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_heldBackKey != 0) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (key->vkCode == g_heldBackKey) {
            if (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN) {
                const DWORD now = ::GetTickCount();
                if (!g_heldBackReleased && HoldOver(now)) {
                    g_heldBackReleased = true;
                }
                if (!g_heldBackReleased) {
                    g_lastHeldDown = now;
                    return 1;
                }
            } else {
                g_heldBackReleased = true;
            }
        }
    }
    return ::CallNextHookEx(g_keyboardHook, code, wParam, lParam);
}

} // namespace

Win32WindowManager::~Win32WindowManager() {
    HoldBackKeyDowns(0);
}

bool Win32WindowManager::HeldBackKeyReleased() {
    if (!g_heldBackReleased && g_heldBackKey != 0 && HoldOver(::GetTickCount())) {
        g_heldBackReleased = true;
    }
    return g_heldBackReleased;
}

bool Win32WindowManager::HoldBackKeyDowns(unsigned virtualKey) {
    g_heldBackKey = virtualKey;
    g_heldBackReleased = false;
    g_holdStart = ::GetTickCount();
    g_lastHeldDown = 0;
    if (virtualKey == 0) {
        if (g_keyboardHook != nullptr) {
            ::UnhookWindowsHookEx(g_keyboardHook);
            g_keyboardHook = nullptr;
        }
        return true;
    }
    if (g_keyboardHook == nullptr) {
        g_keyboardHook =
            ::SetWindowsHookExW(WH_KEYBOARD_LL, &HoldBackKeyDownsProc, ::GetModuleHandleW(nullptr), 0);
    }
    return g_keyboardHook != nullptr;
}

std::int16_t Win32WindowManager::GetAsyncKeyState(int virtualKey) {
    return static_cast<std::int16_t>(::GetAsyncKeyState(virtualKey));
}

bool Win32WindowManager::UnhookWinEvent(Hhook hook) {
    const auto native = reinterpret_cast<HWINEVENTHOOK>(static_cast<std::uintptr_t>(hook));
    g_winEventProcs.erase(native);
    return ::UnhookWinEvent(native) != FALSE;
}

WndProcValue Win32WindowManager::SetWindowProc(Hwnd hwnd, WndProc proc) {
    // Stored before the switch: from the moment SetWindowLongPtrA returns, messages reach the
    // thunk. The LongPtr form carries the whole address on x86-64 (GWL_WNDPROC does not even
    // exist there) and is SetWindowLongA itself in the 32-bit build.
    const WndProc previous = std::exchange(g_windowProc, proc);
    const LONG_PTR old =
        ::SetWindowLongPtrA(ToHwnd(hwnd), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcThunk));
    if (old == 0) {
        g_windowProc = previous;
    }
    return static_cast<WndProcValue>(old);
}

std::uintptr_t Win32WindowManager::SetWindowLongPtrA(Hwnd hwnd, int index, std::uintptr_t value) {
    return static_cast<std::uintptr_t>(
        ::SetWindowLongPtrA(ToHwnd(hwnd), index, static_cast<LONG_PTR>(value)));
}

Lresult Win32WindowManager::CallWindowProcA(WndProcValue prevProc, Hwnd hwnd, std::uint32_t msg,
                                            Wparam wParam, Lparam lParam) {
    // prevProc may be a real address or the handle Windows hands out for a procedure of the
    // other character set; CallWindowProcA tells the two apart.
    const WNDPROC prev = reinterpret_cast<WNDPROC>(prevProc);
    return ::CallWindowProcA(prev, ToHwnd(hwnd), msg, wParam, lParam);
}

std::intptr_t Win32WindowManager::GetWindowLongPtrW(Hwnd hwnd, int index) {
    return static_cast<std::intptr_t>(NativeGetWindowLongPtr(ToHwnd(hwnd), index));
}

std::intptr_t Win32WindowManager::SetWindowLongPtrW(Hwnd hwnd, int index, std::intptr_t value) {
    return static_cast<std::intptr_t>(
        NativeSetWindowLongPtr(ToHwnd(hwnd), index, static_cast<LONG_PTR>(value)));
}

bool Win32WindowManager::GetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t* colorKey, std::uint8_t* alpha,
                                                    std::uint32_t* flags) {
    COLORREF key = 0;
    BYTE a = 0;
    DWORD f = 0;
    if (::GetLayeredWindowAttributes(ToHwnd(hwnd), &key, &a, &f) == FALSE) {
        return false;
    }
    if (colorKey != nullptr) {
        *colorKey = key;
    }
    if (alpha != nullptr) {
        *alpha = a;
    }
    if (flags != nullptr) {
        *flags = f;
    }
    return true;
}

bool Win32WindowManager::SetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t colorKey, std::uint8_t alpha,
                                                    std::uint32_t flags) {
    return ::SetLayeredWindowAttributes(ToHwnd(hwnd), colorKey, alpha, flags) != FALSE;
}

Hwnd Win32WindowManager::GetAncestor(Hwnd hwnd, std::uint32_t flags) {
    return FromHwnd(::GetAncestor(ToHwnd(hwnd), flags));
}

namespace {

BOOL CALLBACK EnumWindowsThunk(HWND hwnd, LPARAM lParam) {
    const auto& visit = *reinterpret_cast<const std::function<bool(Hwnd)>*>(lParam);
    // Nothing may unwind into user32; a visitor that fails ends the walk.
    try {
        return visit(FromHwnd(hwnd)) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

} // namespace

bool Win32WindowManager::EnumWindows(const std::function<bool(Hwnd)>& visit) {
    return ::EnumWindows(&EnumWindowsThunk, reinterpret_cast<LPARAM>(&visit)) != FALSE;
}

bool Win32WindowManager::EnumThreadWindows(std::uint32_t threadId, const std::function<bool(Hwnd)>& visit) {
    return ::EnumThreadWindows(threadId, &EnumWindowsThunk, reinterpret_cast<LPARAM>(&visit)) != FALSE;
}

bool Win32WindowManager::SetForegroundWindow(Hwnd hwnd) {
    return ::SetForegroundWindow(ToHwnd(hwnd)) != FALSE;
}

bool Win32WindowManager::IsWindowEnabled(Hwnd hwnd) {
    return ::IsWindowEnabled(ToHwnd(hwnd)) != FALSE;
}

bool Win32WindowManager::IsIconic(Hwnd hwnd) {
    return ::IsIconic(ToHwnd(hwnd)) != FALSE;
}

bool Win32WindowManager::IsCloaked(Hwnd hwnd) {
    DWORD cloaked = 0;
    static auto* const getAttribute =
        LazyProc<decltype(::DwmGetWindowAttribute)>(L"dwmapi.dll", "DwmGetWindowAttribute");
    return getAttribute != nullptr &&
           SUCCEEDED(getAttribute(ToHwnd(hwnd), DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
}

bool Win32WindowManager::GetLastInputInfo(std::uint32_t* tick) {
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    if (::GetLastInputInfo(&info) == FALSE) {
        return false;
    }
    *tick = info.dwTime;
    return true;
}

} // namespace velmora::win32
