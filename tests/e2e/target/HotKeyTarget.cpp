// Windows of another program for the hotkey's end-to-end tests, one of which can hold
// Velmora's hotkey before it starts.
//
//   velmora_e2e_hotkey_target.exe --caption=TEXT [--hold]
//
// One window "TEXT". With --hold it registers Ctrl+Space before it shows, and lets go of it
// when posted ReleaseMessage; its caption then gains " (released)", so the test knows the key
// is free. It ends with exit code 2 when Ctrl+Space was already taken.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <string_view>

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
    std::wstring caption = L"Hotkey Target";
    bool hold = false;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        if (arg.starts_with(L"--caption=")) {
            caption = arg.substr(10);
        } else if (arg == L"--hold") {
            hold = true;
        }
    }
    if (argv != nullptr) {
        LocalFree(argv);
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"VelmoraHotKeyHolder";
    if (RegisterClassW(&wc) == 0) {
        return 1;
    }
    HWND window = CreateWindowExW(0, wc.lpszClassName, caption.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 320, 120,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    if (hold && !RegisterHotKey(window, HotKeyId, MOD_CONTROL, VK_SPACE)) {
        return 2;
    }
    // Shown only once the key is held: the test waits for the window before it starts Velmora.
    ShowWindow(window, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
