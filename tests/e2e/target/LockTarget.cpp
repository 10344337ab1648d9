// Plain top-level windows of one process of their own, for the lock road's end-to-end tests:
// windows a person would lock, each with a caption the test finds it by.
//
//   velmora_e2e_lock_target.exe --caption=TEXT [--count=N] [--show-again-after=MS] [--tool=K]
//
// One window "TEXT", or N windows "TEXT 1" to "TEXT N", shown side by side, the last in front.
// A window that is posted HangMessage with wParam = N stops answering for N milliseconds, as a
// busy program does.
// With --show-again-after, a window that is hidden shows itself again MS milliseconds later, once,
// as a program does for a reminder, and then adds " (shown again)" to its caption.
// With --tool, window K is a tool window (a floating palette: no button in the task bar).
#include <windows.h>

#include <cstdint>
#include <string>

#include "target/TargetProgram.h"

namespace {

constexpr UINT HangMessage = WM_APP + 1;
constexpr UINT_PTR ShowAgainTimer = 1;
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
    if (count < 1 || count > 32) {
        return 2;
    }
    constexpr const wchar_t* ClassName = L"VelmoraLockTarget";
    velmora::target::RegisterWindowClass(instance, ClassName, WindowProc);

    for (int i = 1; i <= count; ++i) {
        const std::wstring title = count == 1 ? caption : caption + L" " + std::to_wstring(i);
        HWND window = CreateWindowExW(i == tool ? WS_EX_TOOLWINDOW : 0, ClassName, title.c_str(),
                                      WS_OVERLAPPEDWINDOW, 20 + 24 * (i - 1), 20 + 18 * (i - 1), 360, 200,
                                      nullptr, nullptr, instance, nullptr);
        if (window == nullptr) {
            return 1;
        }
        ShowWindow(window, SW_SHOWNORMAL);
        SetForegroundWindow(window);
    }
    return velmora::target::RunMessageLoop();
}
