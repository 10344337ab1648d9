// An application of the kind a person locks while it shows a box: a main window, a palette it
// owns, and a modal box it opens on request, each painted all over in a colour of its own that
// nothing else on the screen uses, so that a screenshot tells whether any of its content shows.
//
//   velmora_e2e_cloak_target.exe [--caption=TEXT] [--palette] [--layered=ALPHA]
//
// Like most programs that allow one copy, a second start with the same caption shows the first
// copy's main window (ShowWindow, then SetForegroundWindow) and ends.
// --palette        a palette window owned by the main window
// --layered=ALPHA  the main window is layered with its own alpha (and a colour key), as some
//                  programs make theirs, painted in a colour of its own beside where a plain one stands
// Posted OpenBoxMessage, the main window opens its modal box: the main window and the palette
// are disabled while it is up, as a dialog box does, and it is closed by CloseBoxMessage.
#include <windows.h>

#include <string>

#include "target/CloakColours.h"
#include "target/TargetProgram.h"

namespace {

using namespace velmora::e2e::cloak;

HWND g_main = nullptr;
HWND g_palette = nullptr;
HWND g_box = nullptr;
COLORREF g_mainColour = MainColour;

LRESULT Paint(HWND window, COLORREF colour) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
}

void RunBox(HINSTANCE instance) {
    if (g_box != nullptr) {
        return;
    }
    RECT owner;
    GetWindowRect(g_main, &owner);
    g_box = CreateWindowExW(WS_EX_DLGMODALFRAME, BoxClass, L"Cloak Target Box",
                            WS_POPUP | WS_CAPTION | WS_SYSMENU, owner.left + 60, owner.top + 50, 220, 120,
                            g_main, nullptr, instance, nullptr);
    if (g_box == nullptr) {
        return;
    }
    // What DialogBox does: the owner and its other windows wait until the box is answered.
    EnableWindow(g_main, FALSE);
    if (g_palette != nullptr) {
        EnableWindow(g_palette, FALSE);
    }
    ShowWindow(g_box, SW_SHOW);
    SetForegroundWindow(g_box);
    MSG msg;
    while (g_box != nullptr && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == CloseBoxMessage) {
            DestroyWindow(g_box);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EnableWindow(g_main, TRUE);
    if (g_palette != nullptr) {
        EnableWindow(g_palette, TRUE);
    }
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return Paint(window, g_mainColour);
    case WM_ERASEBKGND:
        return 1;
    case OpenBoxMessage:
        RunBox(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)));
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK OwnedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return Paint(window, window == g_palette ? PaletteColour : BoxColour);
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        if (window == g_box) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        if (window == g_box) {
            g_box = nullptr;
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// No background brush: each window paints the whole of itself in its colour.
bool Register(HINSTANCE instance, const wchar_t* name, WNDPROC proc) {
    return velmora::target::RegisterWindowClass(instance, name, proc, 0, -1);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const velmora::target::Arguments args;
    const std::wstring caption = args.Text(L"--caption", L"Cloak Target");
    const bool palette = args.Flag(L"--palette");
    const int layeredAlpha = static_cast<int>(args.Number(L"--layered", -1));

    if (HWND first = FindWindowW(MainClass, caption.c_str())) {
        ShowWindow(first, SW_SHOW);
        SetForegroundWindow(first);
        return 0;
    }
    if (!Register(instance, MainClass, MainProc) || !Register(instance, PaletteClass, OwnedProc) ||
        !Register(instance, BoxClass, OwnedProc)) {
        return 1;
    }
    g_main = CreateWindowExW(layeredAlpha >= 0 ? WS_EX_LAYERED : 0, MainClass, caption.c_str(),
                             WS_OVERLAPPEDWINDOW, layeredAlpha >= 0 ? 480 : 40, 40, 400, 260, nullptr,
                             nullptr, instance, nullptr);
    if (g_main == nullptr) {
        return 1;
    }
    if (layeredAlpha >= 0) {
        g_mainColour = LayeredColour;
        SetLayeredWindowAttributes(g_main, LayeredKey, static_cast<BYTE>(layeredAlpha),
                                   LWA_ALPHA | LWA_COLORKEY);
    }
    ShowWindow(g_main, SW_SHOWNORMAL);
    if (palette) {
        g_palette = CreateWindowExW(WS_EX_TOOLWINDOW, PaletteClass, L"Cloak Target Palette",
                                    WS_POPUP | WS_CAPTION | WS_VISIBLE, 460, 60, 150, 200, g_main, nullptr,
                                    instance, nullptr);
    }
    SetForegroundWindow(g_main);
    return velmora::target::RunMessageLoop();
}
