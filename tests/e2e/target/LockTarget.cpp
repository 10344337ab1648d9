// Plain top-level windows of one process of their own, for the lock road's end-to-end tests:
// windows a person would lock, each with a caption the test finds it by.
//
//   velmora_e2e_lock_target.exe --caption=TEXT [--count=N] [--show-again-after=MS] [--tool=K]
//                               [--drop-tool-after=MS] [--owned] [--hang-at-open=MS]
//                               [--colour=RRGGBB] [--show-after=MS] [--box]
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
// With --box, the first window opens a box of its own, "TEXT box", as a program asks a question
// over its main window.
// With --hang-at-open, the program stops answering for MS milliseconds once its windows show,
// as one does that loads its document on its only thread.
// With --colour, every window is painted all over in that colour (RRGGBB, hexadecimal), for a
// test that looks for it on the screen. With --show-after, the windows are made hidden and
// shown MS milliseconds later (their messages handled meanwhile), as a program that loads first.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "target/TargetProgram.h"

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
    const velmora::target::Arguments args;
    const std::wstring caption = args.Text(L"--caption", L"Lock Target");
    const long count = args.Number(L"--count", 1);
    const long tool = args.Number(L"--tool", 0);
    g_showAgainAfterMs = static_cast<UINT>(args.Number(L"--show-again-after", 0));
    const auto dropToolAfterMs = static_cast<UINT>(args.Number(L"--drop-tool-after", 0));
    const bool owned = args.Flag(L"--owned");
    const bool box = args.Flag(L"--box");
    const auto hangAtOpenMs = static_cast<DWORD>(args.Number(L"--hang-at-open", 0));
    const auto showAfterMs = static_cast<DWORD>(args.Number(L"--show-after", 0));
    const std::optional<std::wstring> colour = args.Text(L"--colour");
    if (count < 1 || count > 32) {
        return 2;
    }
    constexpr const wchar_t* ClassName = L"VelmoraLockTarget";
    velmora::target::RegisterWindowClass(instance, ClassName, WindowProc);

    HWND owner = nullptr;
    if (owned) {
        owner = CreateWindowExW(0, ClassName, (caption + L" owner").c_str(), WS_OVERLAPPED, 0, 0, 100, 100,
                                nullptr, nullptr, instance, nullptr);
        if (owner == nullptr) {
            return 1;
        }
    }
    std::vector<HWND> windows;
    for (int i = 1; i <= count; ++i) {
        const std::wstring title = count == 1 ? caption : caption + L" " + std::to_wstring(i);
        HWND window = CreateWindowExW(i == tool ? WS_EX_TOOLWINDOW : 0, ClassName, title.c_str(),
                                      WS_OVERLAPPEDWINDOW, 20 + 24 * (i - 1), 20 + 18 * (i - 1), 360, 200,
                                      owner, nullptr, instance, nullptr);
        if (window == nullptr) {
            return 1;
        }
        if (colour && windows.empty()) {
            const unsigned long rgb = std::wcstoul(colour->c_str(), nullptr, 16);
            SetClassLongPtrW(window, GCLP_HBRBACKGROUND,
                             reinterpret_cast<LONG_PTR>(
                                 CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF))));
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
        if (static_cast<long>(i) + 1 == tool && dropToolAfterMs != 0) {
            SetTimer(windows[i], DropToolTimer, dropToolAfterMs, nullptr);
        }
    }
    if (box) {
        HWND question = CreateWindowExW(WS_EX_DLGMODALFRAME, ClassName, (caption + L" box").c_str(),
                                        WS_POPUP | WS_CAPTION | WS_SYSMENU, 120, 90, 240, 120,
                                        windows.front(), nullptr, instance, nullptr);
        if (question == nullptr) {
            return 1;
        }
        ShowWindow(question, SW_SHOWNORMAL);
        UpdateWindow(question);
        SetForegroundWindow(question);
    }
    if (hangAtOpenMs != 0) {
        Sleep(hangAtOpenMs);
    }
    return velmora::target::RunMessageLoop();
}
