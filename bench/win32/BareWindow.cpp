// The least a program with Velmora's manifest does to show a window: the common controls of
// version 6 bound, one class, one window shown, a message loop, as the target programs do. What
// it costs to start and what it keeps at rest is Wine's and the controls' share of Velmora's own
// figures.
//
//   VelmoraBareWindow.exe       one visible window "Velmora Bench Bare"; ends when it is closed
#include <windows.h>

#include <commctrl.h>

#include "target/TargetProgram.h"

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    constexpr const wchar_t* ClassName = L"VelmoraBenchBare";
    if (!velmora::target::RegisterWindowClass(instance, ClassName, WindowProc, 0, COLOR_BTNFACE)) {
        return 1;
    }
    const HWND window =
        CreateWindowExW(0, ClassName, L"Velmora Bench Bare", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                        CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return velmora::target::RunMessageLoop();
}
