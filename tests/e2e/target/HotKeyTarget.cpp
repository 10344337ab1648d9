// Windows of another program for the hotkey's end-to-end tests, one of which can hold
// Velmora's hotkey before it starts.
//
//   velmora_e2e_hotkey_target.exe --caption=TEXT [--hold]
//
// One window "TEXT". With --hold it registers Ctrl+Space before it shows, and lets go of it
// when posted ReleaseMessage; its caption then gains " (released)", so the test knows the key
// is free. It ends with exit code 2 when Ctrl+Space was already taken.
#include <windows.h>

#include <string>

#include "target/TargetProgram.h"

namespace {

constexpr UINT ReleaseMessage = WM_APP + 2;
constexpr int HotKeyId = 7;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ReleaseMessage) {
        UnregisterHotKey(window, HotKeyId);
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        SetWindowTextW(window, (std::wstring(title) + L" (released)").c_str());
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
    const std::wstring caption = args.Text(L"--caption", L"Hotkey Target");
    const bool hold = args.Flag(L"--hold");
    constexpr const wchar_t* ClassName = L"VelmoraHotKeyHolder";
    if (!velmora::target::RegisterWindowClass(instance, ClassName, &WindowProc)) {
        return 1;
    }
    HWND window = CreateWindowExW(0, ClassName, caption.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 320, 120,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    if (hold && !RegisterHotKey(window, HotKeyId, MOD_CONTROL, VK_SPACE)) {
        return 2;
    }
    // Shown only once the key is held: the test waits for the window before it starts Velmora.
    ShowWindow(window, SW_SHOWNORMAL);
    return velmora::target::RunMessageLoop();
}
