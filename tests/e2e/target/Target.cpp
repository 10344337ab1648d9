// A plain window for the end-to-end tests to drive and to lock: it belongs to a process of its
// own, as the windows a person locks do, and it writes what reaches it into its log box, where
// a test reads it back with WM_GETTEXT.
//
//   velmora_e2e_target.exe [--caption=TEXT] [--hotkey] [--tray] [--exit-code=N]
//
//   --caption=TEXT  the window's caption (default "Velmora E2E Target")
//   --hotkey        registers Ctrl+Space for itself; logs "hotkey 1" when it fires
//   --tray          adds two notification-area icons, 7 then 8; logs "tray added" once both
//                   are in, and "tray <id> dblclk" for a double-click on one
//   --exit-code=N   ends at once with exit code N, without a window
// A double-click in the client area logs "dblclk <x>,<y>" in client coordinates.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "target/TargetProgram.h"

namespace {

constexpr int EditId = 100;
constexpr int LogId = 101;
constexpr UINT TrayMessage = WM_APP + 1;
constexpr UINT_PTR TrayRetryTimer = 1;
constexpr UINT TrayRetryMs = 100;
constexpr int TrayRetries = 300;
constexpr UINT TrayIds[] = {7, 8};

struct Options {
    std::wstring caption = L"Velmora E2E Target";
    bool hotkey = false;
    bool tray = false;
    bool exitAtOnce = false;
    int exitCode = 0;
};

HWND editBox = nullptr;
HWND logBox = nullptr;
int trayAdded = 0;
int trayTries = 0;
UINT taskbarCreated = 0;

void Log(std::wstring_view line) {
    const int length = GetWindowTextLengthW(logBox);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(logBox, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    if (!text.empty()) {
        text += L"\r\n";
    }
    text += line;
    SetWindowTextW(logBox, text.c_str());
}

bool AddTrayIcon(HWND window, UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = id;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = TrayMessage;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(data.szTip, (L"target icon " + std::to_wstring(id)).c_str(), ARRAYSIZE(data.szTip));
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void RemoveTrayIcons(HWND window) {
    for (UINT id : TrayIds) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window;
        data.uID = id;
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
}

// The task bar may still be starting when this program is; adding fails until it is there.
void TryAddTrayIcons(HWND window) {
    while (trayAdded < static_cast<int>(ARRAYSIZE(TrayIds)) && AddTrayIcon(window, TrayIds[trayAdded])) {
        ++trayAdded;
    }
    if (trayAdded == static_cast<int>(ARRAYSIZE(TrayIds))) {
        KillTimer(window, TrayRetryTimer);
        Log(L"tray added");
    } else if (++trayTries >= TrayRetries) {
        KillTimer(window, TrayRetryTimer);
        Log(L"tray failed");
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HOTKEY:
        Log(L"hotkey " + std::to_wstring(wParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        Log(L"dblclk " + std::to_wstring(static_cast<short>(LOWORD(lParam))) + L"," +
            std::to_wstring(static_cast<short>(HIWORD(lParam))));
        return 0;
    case TrayMessage:
        if (lParam == WM_LBUTTONDBLCLK) {
            Log(L"tray " + std::to_wstring(wParam) + L" dblclk");
        }
        return 0;
    case WM_TIMER:
        if (wParam == TrayRetryTimer) {
            TryAddTrayIcons(window);
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(editBox);
        }
        return 0;
    case WM_DESTROY:
        RemoveTrayIcons(window);
        PostQuitMessage(0);
        return 0;
    default:
        if (message == taskbarCreated && taskbarCreated != 0) {
            // A restarted task bar has forgotten every icon.
            trayAdded = 0;
            trayTries = 0;
            SetTimer(window, TrayRetryTimer, TrayRetryMs, nullptr);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

Options ParseOptions() {
    const velmora::target::Arguments args;
    Options options;
    options.caption = args.Text(L"--caption", options.caption);
    options.hotkey = args.Flag(L"--hotkey");
    options.tray = args.Flag(L"--tray");
    if (args.Text(L"--exit-code")) {
        options.exitAtOnce = true;
        options.exitCode = static_cast<int>(args.Number(L"--exit-code", 0));
    }
    return options;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    const Options options = ParseOptions();
    if (options.exitAtOnce) {
        return options.exitCode;
    }

    constexpr const wchar_t* ClassName = L"VelmoraE2eTarget";
    velmora::target::RegisterWindowClass(instance, ClassName, WindowProc, CS_DBLCLKS);
    taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

    HWND window = CreateWindowExW(0, ClassName, options.caption.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 400,
                                  300, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    editBox =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                        10, 10, 360, 80, window, reinterpret_cast<HMENU>(EditId), instance, nullptr);
    logBox = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 100, 360, 90, window,
                             reinterpret_cast<HMENU>(LogId), instance, nullptr);
    if (options.hotkey && !RegisterHotKey(window, 1, MOD_CONTROL, VK_SPACE)) {
        Log(L"hotkey failed");
    }
    ShowWindow(window, show);
    SetForegroundWindow(window);
    SetFocus(editBox);
    if (options.tray) {
        SetTimer(window, TrayRetryTimer, TrayRetryMs, nullptr);
        TryAddTrayIcons(window);
    }
    return velmora::target::RunMessageLoop();
}
