// The least a program with Velmora's manifest does to show a window: the common controls of
// version 6 bound, one class, one window shown, a message loop, as the target programs do. What
// it costs to start and what it keeps at rest is Wine's and the controls' share of Velmora's own
// figures.
//
//   VelmoraBareWindow.exe       one visible window "Velmora Bench Bare"; ends when it is closed
//   VelmoraBareDlls.exe         the same, with every system DLL Velmora.exe imports loaded and a
//                               thread of its own that holds a low-level keyboard hook, as
//                               Velmora's does: the floor of its memory at rest. Those DLLs' pages
//                               are not Velmora's, nor is what Wine keeps for a thread (about
//                               1 MiB of resident stack, whatever the thread does)
#include <windows.h>

#include <commctrl.h>
#ifdef VELMORA_BARE_WITH_VELMORAS_DLLS
#include <shellapi.h>
#endif

#include "target/TargetProgram.h"

namespace {

#ifdef VELMORA_BARE_WITH_VELMORAS_DLLS
LRESULT CALLBACK KeyProc(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI KeyThread(LPVOID) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, &KeyProc, GetModuleHandleW(nullptr), 0);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    }
    if (hook != nullptr) {
        UnhookWindowsHookEx(hook);
    }
    return 0;
}
#endif

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef VELMORA_BARE_WITH_VELMORAS_DLLS
    // One call into each DLL that Velmora imports beyond this program's own, as Velmora calls
    // them at its start: the registry, the shell and the version information.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
    int count = 0;
    LocalFree(CommandLineToArgvW(GetCommandLineW(), &count));
    DWORD handle = 0;
    GetFileVersionInfoSizeW(L"shell32.dll", &handle);
    DWORD threadId = 0;
    if (const HANDLE thread = CreateThread(nullptr, 0, &KeyThread, nullptr, 0, &threadId)) {
        CloseHandle(thread);
    }
#endif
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
