#include "platform/win32/Win32WindowManager.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <windows.h>

#include <dwmapi.h>

#include "platform/win32/CallbackGuard.h"
#include "platform/win32/Diagnostics.h"
#include "platform/win32/HandleCast.h"
#include "platform/win32/LazyProc.h"
#include "platform/win32/LongPtr.h"
#include "platform/win32/UniqueHandle.h"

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
    return Guarded("the main window's procedure", Lresult{0},
                   [&] { return proc(FromHwnd(hwnd), msg, wParam, lParam); });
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
    Guarded("a WinEvent procedure", [&] {
        proc(static_cast<Hhook>(reinterpret_cast<std::uintptr_t>(hook)), event, FromHwnd(hwnd), idObject,
             idChild, eventThread, eventTimeMs);
    });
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

using UniqueHook = UniqueAny<HHOOK, &::UnhookWindowsHookEx>;
using UniqueThreadHandle = UniqueAny<HANDLE, &::CloseHandle>;

// What the keyboard hook tells: a hook procedure gets no context argument. Set before the hook
// and cleared before it goes, so that a call that comes late finds nothing to tell.
std::atomic<KeyEvents*> g_keyEvents{nullptr};
HWND g_keyTell = nullptr;
UINT g_keyTellMessage = 0;

LRESULT CALLBACK KeyWatchProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        if (KeyEvents* events = g_keyEvents.load()) {
            const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
            const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
            // An event that cannot be judged passes.
            const KeyEvents::Verdict verdict = Guarded("the keyboard hook", KeyEvents::Verdict::Pass, [&] {
                return events->KeyEvent(key->vkCode, down, key->time, (key->flags & LLKHF_INJECTED) != 0);
            });
            if (verdict == KeyEvents::Verdict::HoldBack) {
                return 1;
            }
            if (verdict == KeyEvents::Verdict::Tell) {
                ::PostMessageW(g_keyTell, g_keyTellMessage, 0, 0);
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

struct KeyWatchStart {
    HANDLE ready = nullptr;
    bool hooked = false;
};

// The hook's thread: Windows calls a low-level hook on the thread that set it, through its
// message loop, and passes the event by once the hook has not answered in time (Windows'
// LowLevelHooksTimeout, Wine's own). A thread that does nothing else answers at once, however
// long the program's own thread is busy with a lock.
DWORD WINAPI KeyWatchThread(LPVOID parameter) {
    auto* start = static_cast<KeyWatchStart*>(parameter);
    MSG msg;
    // The thread's message queue, made before anyone may post WM_QUIT to it.
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    const UniqueHook hook(::SetWindowsHookExW(WH_KEYBOARD_LL, &KeyWatchProc, ::GetModuleHandleW(nullptr), 0));
    if (!hook) {
        DiagnoseLastError("SetWindowsHookExW(WH_KEYBOARD_LL) refused");
    }
    start->hooked = static_cast<bool>(hook);
    ::SetEvent(start->ready);
    if (!hook) {
        return 1;
    }
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    }
    return 0;
}

UniqueThreadHandle g_keyWatchThread;
DWORD g_keyWatchThreadId = 0;

void StopKeyWatch() {
    g_keyEvents = nullptr;
    if (!g_keyWatchThread) {
        return;
    }
    ::PostThreadMessageW(g_keyWatchThreadId, WM_QUIT, 0, 0);
    // The thread only waits for messages; should it not end, it is left, with nothing to tell.
    if (::WaitForSingleObject(g_keyWatchThread.get(), 5000) != WAIT_OBJECT_0) {
        Diagnose("the keyboard hook's thread did not end", WAIT_TIMEOUT);
    }
    g_keyWatchThread.reset();
    g_keyWatchThreadId = 0;
}

} // namespace

Win32WindowManager::~Win32WindowManager() {
    StopKeyWatch();
}

bool Win32WindowManager::WatchKeys(KeyEvents* events, Hwnd tell, std::uint32_t tellMessage) {
    StopKeyWatch();
    if (events == nullptr) {
        return true;
    }
    g_keyTell = ToHwnd(tell);
    g_keyTellMessage = tellMessage;
    g_keyEvents = events;
    KeyWatchStart start;
    const UniqueThreadHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) {
        g_keyEvents = nullptr;
        return false;
    }
    start.ready = ready.get();
    g_keyWatchThread =
        UniqueThreadHandle(::CreateThread(nullptr, 0, &KeyWatchThread, &start, 0, &g_keyWatchThreadId));
    if (!g_keyWatchThread) {
        DiagnoseLastError("CreateThread for the keyboard hook refused");
        g_keyEvents = nullptr;
        return false;
    }
    // start lives on this stack: the thread is done with it once it sets the event or ends.
    const HANDLE waits[] = {ready.get(), g_keyWatchThread.get()};
    ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (!start.hooked) {
        StopKeyWatch();
        return false;
    }
    return true;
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
    // A visitor that fails ends the walk.
    return Guarded("an EnumWindows visit", FALSE, [&] { return visit(FromHwnd(hwnd)) ? TRUE : FALSE; });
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

bool Win32WindowManager::IconReadable(Hicon icon) {
    ICONINFO info{};
    if (icon == 0 || ::GetIconInfo(ToHicon(icon), &info) == FALSE) {
        return false;
    }
    if (info.hbmMask != nullptr) {
        ::DeleteObject(info.hbmMask);
    }
    if (info.hbmColor != nullptr) {
        ::DeleteObject(info.hbmColor);
    }
    return true;
}

} // namespace velmora::win32
