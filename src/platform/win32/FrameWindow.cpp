/*
 * Draws an etched box with a caption and passes its children's notifications on to the parent
 * window. RegisterFrameClass ties the class name to FrameProc and has to succeed before a frame
 * can be created. The one piece of state a frame keeps is its font handle, in the window's extra
 * bytes: WM_SETFONT stores it, and PaintFrame reads it back for both painting and printing.
 */
#include "platform/win32/FrameWindow.h"

#include <string>

#include "platform/win32/CallbackGuard.h"

namespace velmora::win32 {

namespace {

// Byte offset into the extra bytes that RegisterFrameClass reserves through cbWndExtra.
constexpr int FontSlot = 0;

HFONT FrameFont(HWND hwnd) {
    return reinterpret_cast<HFONT>(::GetWindowLongPtrA(hwnd, FontSlot));
}

void PaintFrame(HWND hwnd, HDC dc, bool eraseBackground) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    if (eraseBackground) {
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    HFONT font = FrameFont(hwnd);
    // Before any WM_SETFONT the slot holds zero, so the stock font stands in. The old font goes
    // back into the DC at the end.
    const HGDIOBJ oldFont = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);

    // The line runs through the middle of the caption, as a group box draws it.
    RECT box = client;
    // With a font 16 pixels high the box starts at 8, level with the caption's middle.
    box.top += metrics.tmHeight / 2;
    ::DrawEdge(dc, &box, EDGE_ETCHED, BF_RECT);

    // One character more than the length, for the terminator; the resize then cuts to what was
    // really copied, so "Keys" goes from 5 characters to 4.
    std::string caption(static_cast<std::size_t>(::GetWindowTextLengthA(hwnd)) + 1, '\0');
    caption.resize(
        static_cast<std::size_t>(::GetWindowTextA(hwnd, caption.data(), static_cast<int>(caption.size()))));
    if (!caption.empty()) {
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
        const int pad = 2;
        const int left = metrics.tmAveCharWidth;
        // The caption's background covers the line behind it.
        RECT behind{left, 0, left + extent.cx + 2 * pad, metrics.tmHeight};
        ::FillRect(dc, &behind, ::GetSysColorBrush(COLOR_BTNFACE));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(::IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        ::TextOutA(dc, left + pad, 0, caption.data(), static_cast<int>(caption.size()));
    }
    ::SelectObject(dc, oldFont);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFONT:
        ::SetWindowLongPtrA(hwnd, FontSlot, static_cast<LONG_PTR>(wParam));
        // The low word of lParam says whether the sender wants a redraw at once.
        if (LOWORD(lParam) != 0) {
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT:
        return ::GetWindowLongPtrA(hwnd, FontSlot);
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default procedure runs first, since it stores the new text; the repaint then picks
        // up the new caption or the greyed colour.
        const LRESULT result = ::DefWindowProcA(hwnd, msg, wParam, lParam);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // BeginPaint has the background erased with the class brush where needed, so PaintFrame is
        // told not to fill it again.
        HDC dc = ::BeginPaint(hwnd, &ps);
        // Guarded inside, so that the paint is ended whatever its caption's copy does.
        Guarded("the frame line's painting", [&] { PaintFrame(hwnd, dc, false); });
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // Themed buttons ask their parent to paint what shows through their rounded corners.
        Guarded("the frame line's printing",
                [&] { PaintFrame(hwnd, reinterpret_cast<HDC>(wParam), (lParam & PRF_ERASEBKGND) != 0); });
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        // Controls notify their parent; the form that handles their events is one level up.
        return ::SendMessageA(::GetParent(hwnd), msg, wParam, lParam);
    default:
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

bool RegisterFrameClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &FrameProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour serves as a class brush when given as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = FrameClassName;
    // A class already registered counts as success, so a second call does no harm.
    return ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void UnregisterFrameClass(HINSTANCE instance) {
    ::UnregisterClassA(FrameClassName, instance);
}

} // namespace velmora::win32
