// Plain top-level windows of one process of their own, for the lock road's end-to-end tests:
// windows a person would lock, each with a caption the test finds it by.
//
//   velmora_e2e_lock_target.exe --caption=TEXT [--count=N] [--show-again-after=MS] [--tool=K]
//                               [--drop-tool-after=MS] [--owned] [--hang-at-open=MS]
//                               [--colour=RRGGBB] [--show-after=MS]
//
// One window "TEXT", or N windows "TEXT 1" to "TEXT N", shown side by side, the last in front.
// A window that is posted HangMessage with wParam = N stops answering for N milliseconds, as a
// busy program does.
// With --show-again-after, a window that is hidden shows itself again MS milliseconds later, once,
// as a program does for a reminder, and then adds " (shown again)" to its caption.
// With --tool, window K is a tool window (a floating palette: no button in the task bar).
// With --drop-tool-after, that window drops the tool-window style MS milliseconds after it
// shows, as a program does that opens as a splash or palette and becomes its main window.
// With --owned, every window is owned by a hidden window of this program, as some frameworks
// make every main window.
// With --hang-at-open, the program stops answering for MS milliseconds once its windows show,
// as one does that loads its document on its only thread.
// With --colour, every window is painted all over in that colour (RRGGBB, hexadecimal), for a
// test that looks for it on the screen. With --show-after, the windows are made hidden and
// shown MS milliseconds later (their messages handled meanwhile), as a program that loads first.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr UINT HangMessage = WM_APP + 1;
constexpr UINT_PTR ShowAgainTimer = 1;
constexpr UINT_PTR DropToolTimer = 2;
UINT g_showAgainAfterMs = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HangMessage) {
        Sleep(static_cast<DWORD>(wParam));
        return 0;
    }
    if (message == WM_SHOWWINDOW && wParam == FALSE && g_showAgainAfterMs != 0 &&
        GetPropW(window, L"ShownAgain") == nullptr) {
        SetTimer(window, ShowAgainTimer, g_showAgainAfterMs, nullptr);
    }
    if (message == WM_TIMER && wParam == ShowAgainTimer) {
        KillTimer(window, ShowAgainTimer);
        SetPropW(window, L"ShownAgain", reinterpret_cast<HANDLE>(1));
        ShowWindow(window, SW_SHOW);
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        SetWindowTextW(window, (std::wstring(title) + L" (shown again)").c_str());
        return 0;
    }
    if (message == WM_TIMER && wParam == DropToolTimer) {
        KillTimer(window, DropToolTimer);
        const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return 0;
    }
    if (message == WM_CHAR) {
        // Counted where a test can read it from outside: keys meant for Velmora's prompt must
        // never reach a window it has just shown.
        const auto typed = reinterpret_cast<std::uintptr_t>(GetPropW(window, L"KeysTyped"));
        SetPropW(window, L"KeysTyped", reinterpret_cast<HANDLE>(typed + 1));
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::wstring caption = L"Lock Target";
    int count = 1;
    int tool = 0;
    UINT dropToolAfterMs = 0;
    bool owned = false;
    DWORD hangAtOpenMs = 0;
    DWORD showAfterMs = 0;
    HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        if (arg.starts_with(L"--caption=")) {
            caption = arg.substr(10);
        } else if (arg.starts_with(L"--count=")) {
            count = static_cast<int>(std::wcstol(argv[i] + 8, nullptr, 10));
        } else if (arg.starts_with(L"--tool=")) {
            tool = static_cast<int>(std::wcstol(argv[i] + 7, nullptr, 10));
        } else if (arg.starts_with(L"--drop-tool-after=")) {
            dropToolAfterMs = static_cast<UINT>(std::wcstoul(argv[i] + 18, nullptr, 10));
        } else if (arg == L"--owned") {
            owned = true;
        } else if (arg.starts_with(L"--colour=")) {
            const unsigned long rgb = std::wcstoul(argv[i] + 9, nullptr, 16);
            background = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        } else if (arg.starts_with(L"--show-after=")) {
            showAfterMs = static_cast<DWORD>(std::wcstoul(argv[i] + 13, nullptr, 10));
        } else if (arg.starts_with(L"--hang-at-open=")) {
            hangAtOpenMs = static_cast<DWORD>(std::wcstoul(argv[i] + 15, nullptr, 10));
        } else if (arg.starts_with(L"--show-again-after=")) {
            g_showAgainAfterMs = static_cast<UINT>(std::wcstoul(argv[i] + 19, nullptr, 10));
        }
    }
    LocalFree(argv);
    if (count < 1 || count > 32) {
        return 2;
    }

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = L"VelmoraLockTarget";
    RegisterClassExW(&windowClass);

    HWND owner = nullptr;
    if (owned) {
        owner = CreateWindowExW(0, windowClass.lpszClassName, (caption + L" owner").c_str(), WS_OVERLAPPED, 0,
                                0, 100, 100, nullptr, nullptr, instance, nullptr);
        if (owner == nullptr) {
            return 1;
        }
    }
    std::vector<HWND> windows;
    for (int i = 1; i <= count; ++i) {
        const std::wstring title = count == 1 ? caption : caption + L" " + std::to_wstring(i);
        HWND window = CreateWindowExW(i == tool ? WS_EX_TOOLWINDOW : 0, windowClass.lpszClassName,
                                      title.c_str(), WS_OVERLAPPEDWINDOW, 20 + 24 * (i - 1),
                                      20 + 18 * (i - 1), 360, 200, owner, nullptr, instance, nullptr);
        if (window == nullptr) {
            return 1;
        }
        windows.push_back(window);
    }
    if (showAfterMs != 0) {
        const DWORD created = GetTickCount();
        MSG msg;
        while (GetTickCount() - created < showAfterMs) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&msg);
            }
        }
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // Shown and painted at once, before the first message is handled, as most programs do.
        ShowWindow(windows[i], SW_SHOWNORMAL);
        UpdateWindow(windows[i]);
        SetForegroundWindow(windows[i]);
        if (static_cast<int>(i) + 1 == tool && dropToolAfterMs != 0) {
            SetTimer(windows[i], DropToolTimer, dropToolAfterMs, nullptr);
        }
    }
    if (hangAtOpenMs != 0) {
        Sleep(hangAtOpenMs);
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
