// Win32Form built from its layout: the window class, the window and its controls in pixels at
// the display's DPI, their fonts and their tab order. Apart because it runs once, before any
// message or focus matters, and reads beside the layout tables in src/ui.

#include "platform/win32/Win32Form.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/FrameWindow.h"
#include "platform/win32/TextConvert.h"
#include "platform/win32/Win32FormsRuntime.h"

namespace velmora::win32 {

namespace {

DWORD FormStyle(ui::Border border) {
    // No WS_THICKFRAME and no minimize or maximize box: the size is the layout's.
    switch (border) {
    case ui::Border::FixedDialog:
        return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    case ui::Border::FixedSingle:
    default:
        return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    }
}

DWORD FormExStyle(ui::Border border) {
    return border == ui::Border::FixedDialog ? WS_EX_DLGMODALFRAME : 0;
}

} // namespace

bool Win32Form::RegisterWindowClass(HINSTANCE instance, HICON icon) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Win32Form::WindowProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = FormClassName;
    return ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void Win32Form::UnregisterWindowClass(HINSTANCE instance) {
    ::UnregisterClassA(FormClassName, instance);
}

bool Win32Form::Build() {
    int dpiX = 96;
    int dpiY = 96;
    if (UniqueScreenDc screen{::GetDC(nullptr)}) {
        dpiX = ::GetDeviceCaps(screen.get(), LOGPIXELSX);
        dpiY = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    }

    const DWORD style = FormStyle(layout_.border);
    const DWORD exStyle = FormExStyle(layout_.border);
    RECT frame{0, 0, ui::TwipsToPixels(layout_.clientWidth, dpiX),
               ui::TwipsToPixels(layout_.clientHeight, dpiY)};
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    // An unowned top-level window gets a task-bar button; one owned by the hidden owner does
    // not, and still has a top-level owner to give the program's icons to.
    HWND owner = layout_.showInTaskbar ? nullptr : runtime_.OwnerWindow();
    const std::string caption(layout_.caption);
    HWND hwnd = ::CreateWindowExA(exStyle, FormClassName, caption.c_str(), style, x, y, width, height, owner,
                                  nullptr, runtime_.Instance(), this);
    if (hwnd == nullptr) {
        return false;
    }

    controls_.reserve(layout_.controls.size());
    for (std::size_t i = 0; i < layout_.controls.size(); ++i) {
        controls_.push_back({&layout_.controls[i], FirstControlId + static_cast<int>(i), nullptr});
    }
    // Frames first: the controls inside one need it as their parent.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].layout->kind == ui::ControlKind::Frame && !CreateControl(i, dpiX, dpiY)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].layout->kind != ui::ControlKind::Frame && !CreateControl(i, dpiX, dpiY)) {
            return false;
        }
    }
    ApplyTabOrder();
    built_ = true;
    return true;
}

HFONT Win32Form::FontFor(const ui::ControlLayout& layout) {
    const bool bold = layout.Has(ui::Style::Bold);
    const bool underline = layout.Has(ui::Style::Underline);
    UniqueFont& font = fonts_[(bold ? 1u : 0u) | (underline ? 2u : 0u)];
    if (!font) {
        int dpiY = 96;
        if (UniqueScreenDc screen{::GetDC(nullptr)}) {
            dpiY = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
        }
        LOGFONTA lf{};
        // Points to pixels as the system's font dialog does it: 8.25 pt is 11 px at 96 DPI.
        const int hundredths = static_cast<int>(std::lround(layout_.fontPoints * 100.0));
        lf.lfHeight = -::MulDiv(hundredths, dpiY, 7200);
        lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf.lfUnderline = underline ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
        const std::size_t n = std::min(layout_.fontName.size(), sizeof(lf.lfFaceName) - 1);
        std::copy_n(layout_.fontName.data(), n, lf.lfFaceName);
        font.reset(::CreateFontIndirectA(&lf));
    }
    return font.get();
}

bool Win32Form::CreateControl(std::size_t index, int dpiX, int dpiY) {
    Control& control = controls_[index];
    const ui::ControlLayout& layout = *control.layout;

    HWND parent = window_.get();
    if (!layout.parent.empty()) {
        const Control* frame = Find(layout.parent);
        if (frame != nullptr && frame->hwnd != nullptr && frame->layout->kind == ui::ControlKind::Frame) {
            parent = frame->hwnd;
        }
    }

    DWORD style = WS_CHILD;
    DWORD exStyle = 0;
    if (layout.visible) {
        style |= WS_VISIBLE;
    }
    if (layout.Has(ui::Style::Disabled)) {
        style |= WS_DISABLED;
    }
    const char* className = nullptr;
    switch (layout.kind) {
    case ui::ControlKind::Frame:
        className = FrameClassName;
        style |= WS_CLIPCHILDREN;
        // Tab and the arrow keys go into the frame's controls as if they sat on the form.
        exStyle |= WS_EX_CONTROLPARENT;
        break;
    case ui::ControlKind::Label:
        className = "STATIC";
        // Both styles wrap at word breaks, which is what makes a two-line label.
        style |= layout.Has(ui::Style::Centred) ? SS_CENTER : SS_LEFT;
        break;
    case ui::ControlKind::TextBox:
        className = "EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case ui::ControlKind::Button:
        className = "BUTTON";
        style |= WS_TABSTOP | (layout.Has(ui::Style::DefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    case ui::ControlKind::HotKey:
        className = HOTKEY_CLASSA;
        style |= WS_TABSTOP;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case ui::ControlKind::ListBox:
        // The layout's height, not one rounded to whole lines; LBN_SELCHANGE tells of a choice.
        style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case ui::ControlKind::ListView:
        // One column without a header: an icon and a line of text per entry. The list view
        // destroys its image list with itself.
        style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case ui::ControlKind::CheckBox:
        className = "BUTTON";
        style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
    }

    const int x = ui::TwipsToPixels(layout.left, dpiX);
    const int y = ui::TwipsToPixels(layout.top, dpiY);
    const int cx = ui::TwipsToPixels(layout.width, dpiX);
    const int cy = ui::TwipsToPixels(layout.height, dpiY);
    HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id));
    std::string caption(layout.caption);
    if (layout.kind == ui::ControlKind::HotKey) {
        // It draws the keys pressed, never its text; a screen reader takes the text as its name
        // where it does not look for a label (Wine's looks for one before edit boxes only).
        if (const ui::ControlLayout* label = layout_.LabelOf(layout.name)) {
            caption = label->caption;
        }
    }

    HWND hwnd = nullptr;
    if (layout.kind == ui::ControlKind::ListBox || layout.kind == ui::ControlKind::ListView) {
        // Unicode, for programs and titles in any script.
        hwnd = ::CreateWindowExW(exStyle, layout.kind == ui::ControlKind::ListBox ? L"LISTBOX" : WC_LISTVIEWW,
                                 L"", style, x, y, cx, cy, parent, id, runtime_.Instance(), nullptr);
        if (hwnd != nullptr && layout.kind == ui::ControlKind::ListView) {
            PrepareListView(hwnd);
        }
    } else if (layout.kind == ui::ControlKind::Label && layout.Has(ui::Style::TextLine)) {
        // A Unicode label, so that a title in any script shows as it is; one line, cut with an
        // ellipsis, and an "&" in a title is no mnemonic.
        std::wstring text;
        Utf8ToWide(caption, text);
        hwnd = ::CreateWindowExW(exStyle, L"STATIC", text.c_str(), style | SS_ENDELLIPSIS | SS_NOPREFIX, x, y,
                                 cx, cy, parent, id, runtime_.Instance(), nullptr);
    } else if (layout.kind == ui::ControlKind::TextBox && layout.Has(ui::Style::TextLine)) {
        // A Unicode box for a title text in any script.
        std::wstring text;
        Utf8ToWide(caption, text);
        hwnd = ::CreateWindowExW(exStyle, L"EDIT", text.c_str(), style, x, y, cx, cy, parent, id,
                                 runtime_.Instance(), nullptr);
    } else if (layout.kind == ui::ControlKind::TextBox && layout.Has(ui::Style::Masked)) {
        // A Unicode box, so that a password in any script arrives whole; an ANSI box would
        // turn every character outside the code page into '?'.
        std::wstring text;
        Utf8ToWide(caption, text);
        hwnd = ::CreateWindowExW(exStyle, L"EDIT", text.c_str(), style | ES_PASSWORD, x, y, cx, cy, parent,
                                 id, runtime_.Instance(), nullptr);
        if (hwnd != nullptr) {
            // Common controls 6 masks with a dot unless told otherwise.
            ::SendMessageW(hwnd, EM_SETPASSWORDCHAR, L'*', 0);
        }
    } else {
        hwnd = ::CreateWindowExA(exStyle, className, caption.c_str(), style, x, y, cx, cy, parent, id,
                                 runtime_.Instance(), nullptr);
    }
    if (hwnd == nullptr) {
        return false;
    }
    control.hwnd = hwnd;
    ::SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(layout)), FALSE);
    return true;
}

void Win32Form::ApplyTabOrder() {
    // The dialog manager's Tab walks each parent's children in z-order, and a screen reader
    // names a box after the label just before it there.
    std::vector<const Control*> sorted;
    for (const std::size_t i : ui::ZOrder(layout_)) {
        sorted.push_back(&controls_[i]);
    }
    std::vector<std::pair<HWND, HWND>> lastOfParent; // parent, last child placed
    for (const Control* c : sorted) {
        HWND parent = ::GetParent(c->hwnd);
        auto it = std::find_if(lastOfParent.begin(), lastOfParent.end(),
                               [parent](const auto& p) { return p.first == parent; });
        HWND after = HWND_TOP;
        if (it == lastOfParent.end()) {
            lastOfParent.emplace_back(parent, c->hwnd);
        } else {
            after = it->second;
            it->second = c->hwnd;
        }
        ::SetWindowPos(c->hwnd, after, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
}

} // namespace velmora::win32
