#include "platform/win32/Win32Form.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/win32/FrameWindow.h"
#include "platform/win32/HandleCast.h"
#include "platform/win32/TextConvert.h"
#include "platform/win32/Win32FormsRuntime.h"

namespace velmora::win32 {

namespace {

constexpr int FormSlot = 0;

std::string Terminated(std::string_view text) {
    return std::string(text);
}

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

Win32Form::Win32Form(Win32FormsRuntime& runtime, const ui::FormLayout& layout, FormEvents& events)
    : runtime_(runtime), layout_(layout), events_(events) {
    runtime_.Register(this);
}

Win32Form::~Win32Form() {
    runtime_.Unregister(this);
    if (window_) {
        EnableOtherWindows();
        ::DestroyWindow(window_.get());
        // WM_NCDESTROY gave the handle up; if Windows did not get that far, let it go anyway.
        window_.release();
    }
}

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
    const std::string caption = Terminated(layout_.caption);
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

void Win32Form::Load() {
    if (window_) {
        events_.Form_Load();
    }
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
    }

    const int x = ui::TwipsToPixels(layout.left, dpiX);
    const int y = ui::TwipsToPixels(layout.top, dpiY);
    const int cx = ui::TwipsToPixels(layout.width, dpiX);
    const int cy = ui::TwipsToPixels(layout.height, dpiY);
    HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id));
    const std::string caption = Terminated(layout.caption);

    HWND hwnd = nullptr;
    if (layout.kind == ui::ControlKind::Label && layout.Has(ui::Style::TextLine)) {
        // A Unicode label, so that a title in any script shows as it is; one line, cut with an
        // ellipsis, and an "&" in a title is no mnemonic.
        std::wstring text;
        Utf8ToWide(caption, text);
        hwnd = ::CreateWindowExW(exStyle, L"STATIC", text.c_str(), style | SS_ENDELLIPSIS | SS_NOPREFIX, x, y,
                                 cx, cy, parent, id, runtime_.Instance(), nullptr);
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
    // The dialog manager's Tab walks each parent's children in z-order, so sorting siblings by
    // tab index is what makes the tab order.
    std::vector<const Control*> sorted;
    for (const Control& c : controls_) {
        sorted.push_back(&c);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Control* a, const Control* b) {
        return a->layout->tabIndex < b->layout->tabIndex;
    });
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

bool Win32Form::CanTakeFocus(HWND control) const {
    if (control == nullptr || !::IsChild(window_.get(), control)) {
        return false;
    }
    // By style, not IsWindowVisible: before the form first shows, nothing in it is visible.
    for (HWND h = control; h != window_.get(); h = ::GetParent(h)) {
        if ((::GetWindowLongA(h, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) {
            return false;
        }
    }
    return true;
}

HWND Win32Form::FirstTextBox() const {
    const Control* first = nullptr;
    for (const Control& c : controls_) {
        const bool takesKeys =
            c.layout->kind == ui::ControlKind::TextBox || c.layout->kind == ui::ControlKind::HotKey;
        if (!takesKeys || !CanTakeFocus(c.hwnd)) {
            continue;
        }
        if (first == nullptr || c.layout->tabIndex < first->layout->tabIndex) {
            first = &c;
        }
    }
    return first != nullptr ? first->hwnd : nullptr;
}

const Win32Form::Control* Win32Form::Find(std::string_view name) const {
    for (const Control& c : controls_) {
        if (c.layout->name == name) {
            return &c;
        }
    }
    return nullptr;
}

Hwnd Win32Form::hWnd() const {
    return FromHwnd(window_.get());
}

bool Win32Form::Destroyed() const {
    return !window_;
}

bool Win32Form::Visible() const {
    return window_ && ::IsWindowVisible(window_.get());
}

void Win32Form::Show() {
    if (!window_) {
        return;
    }
    ::ShowWindow(window_.get(), SW_SHOW);
    ::SetForegroundWindow(window_.get());
    // SetWindowPos without SWP_NOACTIVATE activates even a hidden window, so the activation may
    // be over before the window shows, with the focus left on the window itself; no second
    // WM_ACTIVATE comes to put it into the box.
    HWND focus = ::GetFocus();
    if (::GetActiveWindow() == window_.get() && (focus == nullptr || focus == window_.get())) {
        if (!CanTakeFocus(focus_)) {
            focus_ = FirstTextBox();
        }
        if (focus_ != nullptr) {
            ::SetFocus(focus_);
        }
    }
}

void Win32Form::Hide() {
    if (!window_) {
        return;
    }
    // Enabled again before the window goes, so that activation falls to one of the program's
    // windows and not to whatever other program happens to be behind.
    EnableOtherWindows();
    ::ShowWindow(window_.get(), SW_HIDE);
}

ModalResult Win32Form::ShowModal() {
    if (!window_) {
        return ModalResult::Failed;
    }
    if (::IsWindowVisible(window_.get())) {
        return ModalResult::AlreadyShown;
    }
    DisableOtherWindows();
    Show();
    modalEnded_ = false;
    // For its first moments the dialog takes the keyboard back from whatever grabs it: a window
    // the program has just shown again may still be activating itself on its own thread, and
    // keys typed for the dialog would go into it.
    const DWORD shownAt = ::GetTickCount();
    bool keeping = ::SetTimer(window_.get(), KeepKeyboardTimerId, KeepKeyboardPollMs, nullptr) != 0;

    bool quit = false;
    WPARAM exitCode = 0;
    MSG msg{};
    while (window_ && ::IsWindowVisible(window_.get()) && !modalEnded_) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            exitCode = msg.wParam;
            break;
        }
        if (got == -1) {
            break;
        }
        // Every window of the thread keeps getting its messages: the main window's hotkey and
        // notification-area callbacks arrive while the prompt is up.
        runtime_.Dispatch(msg);
        if (keeping && window_) {
            if (::GetTickCount() - shownAt < KeepKeyboardMs) {
                TakeKeyboard();
            } else {
                ::KillTimer(window_.get(), KeepKeyboardTimerId);
                keeping = false;
            }
        }
    }
    if (keeping && window_) {
        ::KillTimer(window_.get(), KeepKeyboardTimerId);
    }
    if (modalEnded_) {
        modalEnded_ = false;
        EnableOtherWindows();
        if (quit) {
            ::PostQuitMessage(static_cast<int>(exitCode));
        }
        return window_ ? ModalResult::Hidden : ModalResult::Destroyed;
    }
    if (window_ && ::IsWindowVisible(window_.get())) {
        // The program is quitting under the prompt; it goes away as if hidden, so the caller
        // carries on as after Cancel and its own loop can end.
        Hide();
    }
    EnableOtherWindows();
    if (quit) {
        // WM_QUIT is meant for the outermost loop, which must still see it to end.
        ::PostQuitMessage(static_cast<int>(exitCode));
    }
    return window_ ? ModalResult::Hidden : ModalResult::Destroyed;
}

void Win32Form::EndModal() {
    if (!window_) {
        return;
    }
    modalEnded_ = true;
    // Wakes the nested loop, which may be waiting in GetMessage.
    ::PostMessageW(window_.get(), WM_NULL, 0, 0);
}

void Win32Form::TakeKeyboard() {
    HWND self = window_.get();
    if (!::IsWindowVisible(self)) {
        return;
    }
    if (::GetForegroundWindow() != self) {
        ::SetForegroundWindow(self);
    }
    HWND focus = ::GetFocus();
    if (::GetActiveWindow() == self && (focus == nullptr || !::IsChild(self, focus))) {
        if (!CanTakeFocus(focus_)) {
            focus_ = FirstTextBox();
        }
        if (focus_ != nullptr) {
            ::SetFocus(focus_);
        }
    }
}

namespace {

struct ModalCollect {
    HWND self;
    std::vector<HWND>* disabled;
};

BOOL CALLBACK CollectEnabledWindow(HWND hwnd, LPARAM context) {
    auto* collect = reinterpret_cast<ModalCollect*>(context);
    if (hwnd != collect->self && ::IsWindowEnabled(hwnd)) {
        collect->disabled->push_back(hwnd);
    }
    return TRUE;
}

} // namespace

void Win32Form::DisableOtherWindows() {
    ModalCollect collect{window_.get(), &disabledByModal_};
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectEnabledWindow, reinterpret_cast<LPARAM>(&collect));
    for (HWND hwnd : disabledByModal_) {
        ::EnableWindow(hwnd, FALSE);
    }
}

void Win32Form::EnableOtherWindows() {
    std::vector<HWND> disabled;
    disabled.swap(disabledByModal_);
    for (auto it = disabled.rbegin(); it != disabled.rend(); ++it) {
        if (::IsWindow(*it)) {
            ::EnableWindow(*it, TRUE);
        }
    }
}

std::string Win32Form::GetText(std::string_view control) const {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr) {
        return {};
    }
    const int length = ::GetWindowTextLengthA(c->hwnd);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextA(c->hwnd, text.data(), length + 1)));
    return text;
}

void Win32Form::SetText(std::string_view control, std::string_view text) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr) {
        return;
    }
    // The copy that gets the terminator may be a password on its way into a masked box.
    Wiped<std::string> terminated;
    terminated.value = Terminated(text);
    // EN_CHANGE comes back synchronously from inside WM_SETTEXT; this is how it is told from
    // a change the user made.
    const HWND outer = std::exchange(settingText_, c->hwnd);
    ::SetWindowTextA(c->hwnd, terminated.value.c_str());
    settingText_ = outer;
}

void Win32Form::WipeText(std::string_view control) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !::IsWindow(c->hwnd)) {
        return;
    }
    const int length = ::GetWindowTextLengthW(c->hwnd);
    const HWND outer = std::exchange(settingText_, c->hwnd);
    if (length > 0) {
        // A text of the same length is written over the old one in the control's own buffer;
        // an empty one alone would only move the end and leave the characters in its memory.
        const std::wstring filler(static_cast<std::size_t>(length), L'*');
        ::SetWindowTextW(c->hwnd, filler.c_str());
    }
    ::SetWindowTextW(c->hwnd, L"");
    settingText_ = outer;
    // What was deleted while typing is kept for Undo.
    ::SendMessageW(c->hwnd, EM_EMPTYUNDOBUFFER, 0, 0);
}

void Win32Form::SetUnicodeText(std::string_view control, std::u16string_view text) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr) {
        return;
    }
    const std::wstring terminated(text.begin(), text.end());
    const HWND outer = std::exchange(settingText_, c->hwnd);
    ::SetWindowTextW(c->hwnd, terminated.c_str());
    settingText_ = outer;
}

bool Win32Form::GetSecretText(std::string_view control, std::string& out) const {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !::IsWindow(c->hwnd)) {
        return false;
    }
    const int length = ::GetWindowTextLengthW(c->hwnd);
    if (length < 0) {
        return false;
    }
    Wiped<std::wstring> text;
    text.value.resize(static_cast<std::size_t>(length) + 1);
    const int got = ::GetWindowTextW(c->hwnd, text.value.data(), length + 1);
    text.value.resize(static_cast<std::size_t>(std::clamp(got, 0, length)));
    return WideToUtf8(text.value, out);
}

void Win32Form::SetEnabled(std::string_view control, bool enabled) {
    const Control* c = Find(control);
    if (c != nullptr && c->hwnd != nullptr) {
        ::EnableWindow(c->hwnd, enabled ? TRUE : FALSE);
    }
}

bool Win32Form::AppendSystemMenu(std::uint32_t id, std::string_view text) {
    if (!window_ || id >= 0xF000 || (id & 0xF) != 0) {
        return false;
    }
    HMENU menu = ::GetSystemMenu(window_.get(), FALSE);
    if (menu == nullptr) {
        return false;
    }
    const std::string item(text);
    if (systemMenuIds_.empty()) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    if (!::AppendMenuA(menu, MF_STRING, id, item.c_str())) {
        return false;
    }
    systemMenuIds_.push_back(id);
    return true;
}

std::uint16_t Win32Form::GetHotKey(std::string_view control) const {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || c->layout->kind != ui::ControlKind::HotKey) {
        return 0;
    }
    return static_cast<std::uint16_t>(::SendMessageA(c->hwnd, HKM_GETHOTKEY, 0, 0));
}

void Win32Form::SetHotKey(std::string_view control, std::uint16_t value) {
    const Control* c = Find(control);
    if (c != nullptr && c->hwnd != nullptr && c->layout->kind == ui::ControlKind::HotKey) {
        ::SendMessageA(c->hwnd, HKM_SETHOTKEY, value, 0);
    }
}

void Win32Form::SetHotKeyRules(std::string_view control, std::uint16_t invalid, std::uint16_t modifiers) {
    const Control* c = Find(control);
    if (c != nullptr && c->hwnd != nullptr && c->layout->kind == ui::ControlKind::HotKey) {
        ::SendMessageA(c->hwnd, HKM_SETRULES, invalid, MAKELPARAM(modifiers, 0));
    }
}

bool Win32Form::Enabled(std::string_view control) const {
    const Control* c = Find(control);
    return c != nullptr && c->hwnd != nullptr && ::IsWindowEnabled(c->hwnd);
}

Hicon Win32Form::FormIcon() const {
    return FromHicon(runtime_.ClassIcon());
}

LRESULT CALLBACK Win32Form::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* creating = static_cast<Win32Form*>(create->lpCreateParams);
        ::SetWindowLongPtrA(hwnd, FormSlot, reinterpret_cast<LONG_PTR>(creating));
        // Owned from the first message on: the window answers messages before CreateWindowExA
        // has returned its handle.
        creating->window_.reset(hwnd);
    }
    auto* form = reinterpret_cast<Win32Form*>(::GetWindowLongPtrA(hwnd, FormSlot));
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) and after the form let go of its window.
    if (form == nullptr) {
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hwnd, FormSlot, 0);
        form->OnDestroyed();
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // An exception cannot unwind through user32's frames (the i686 unwinder stops there and
    // terminates), and ending the program would leave every window it hid hidden for good.
    try {
        return form->HandleMessage(msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT Win32Form::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window_.get();
    if (hwnd == nullptr) {
        return 0;
    }
    switch (msg) {
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return 0;
    case DM_GETDEFID:
        // Asked by IsDialogMessage when Enter is pressed; the form is no dialog, so no
        // DefDlgProc answers it for us.
        return DefaultButtonId();
    case WM_ACTIVATE:
        OnActivate(wParam);
        if (LOWORD(wParam) != WA_INACTIVE && focus_ != nullptr) {
            return 0;
        }
        break;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SYSCOMMAND: {
        // The system keeps the low four bits for itself.
        const auto id = static_cast<std::uint32_t>(wParam & 0xFFF0);
        if (std::find(systemMenuIds_.begin(), systemMenuIds_.end(), id) != systemMenuIds_.end()) {
            events_.SystemCommand(id);
            return 0;
        }
        break;
    }
    case WM_QUERYENDSESSION:
        return events_.QueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            events_.EndSession();
        }
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Win32Form::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (!built_) {
        return;
    }
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND from = reinterpret_cast<HWND>(lParam);
    // Esc: the dialog manager sends IDCANCEL from no window (no control has that identifier).
    if (id == IDCANCEL && code == BN_CLICKED && from == nullptr) {
        if (const Control* cancel = CancelButton(); cancel != nullptr && ::IsWindowEnabled(cancel->hwnd)) {
            events_.Click(cancel->layout->name);
        }
        return;
    }
    const int index = id - FirstControlId;
    if (index < 0 || static_cast<std::size_t>(index) >= controls_.size()) {
        return;
    }
    const Control& c = controls_[static_cast<std::size_t>(index)];
    // Anyone can send WM_COMMAND; only a notification from the control itself counts (or, for
    // the default button, the dialog manager's Enter, which may name no window).
    const bool fromControl = from == c.hwnd;
    if (c.layout->kind == ui::ControlKind::Button && code == BN_CLICKED &&
        (fromControl || (from == nullptr && c.layout->Has(ui::Style::DefaultButton)))) {
        events_.Click(c.layout->name);
    } else if ((c.layout->kind == ui::ControlKind::TextBox || c.layout->kind == ui::ControlKind::HotKey) &&
               code == EN_CHANGE && fromControl) {
        events_.Change(c.layout->name, settingText_ == c.hwnd ? ChangeOrigin::Program : ChangeOrigin::User);
    }
}

LRESULT Win32Form::DefaultButtonId() const {
    for (const Control& c : controls_) {
        if (c.layout->kind == ui::ControlKind::Button && c.layout->Has(ui::Style::DefaultButton) &&
            c.hwnd != nullptr && ::IsWindowVisible(c.hwnd) && ::IsWindowEnabled(c.hwnd)) {
            return MAKELRESULT(c.id, DC_HASDEFID);
        }
    }
    // No default button: IsDialogMessage then sends IDOK, which no control answers to, so
    // Enter does nothing.
    return 0;
}

const Win32Form::Control* Win32Form::CancelButton() const {
    for (const Control& c : controls_) {
        if (c.layout->kind == ui::ControlKind::Button && c.layout->Has(ui::Style::CancelButton) &&
            c.hwnd != nullptr && ::IsWindowVisible(c.hwnd)) {
            return &c;
        }
    }
    return nullptr;
}

void Win32Form::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        // Remember where the caret was, to put it back when the user returns to the window.
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window_.get(), focus)) {
            focus_ = focus;
        }
        return;
    }
    // The first time, and whenever the remembered control has gone away or been hidden.
    if (!CanTakeFocus(focus_)) {
        focus_ = FirstTextBox();
    }
    if (focus_ != nullptr && HIWORD(wParam) == 0) {
        ::SetFocus(focus_);
    }
}

void Win32Form::OnClose() {
    // A second WM_CLOSE (posted by anyone) while the unload handler waits in a prompt.
    if (unloading_) {
        return;
    }
    unloading_ = true;
    events_.Form_Unload();
    if (!window_) {
        return;
    }
    EnableOtherWindows();
    const bool main = layout_.showInTaskbar;
    ::DestroyWindow(window_.get());
    if (main) {
        ::PostQuitMessage(0);
    } else {
        unloading_ = false;
    }
}

void Win32Form::OnDestroyed() {
    window_.release();
    for (Control& c : controls_) {
        c.hwnd = nullptr;
    }
    focus_ = nullptr;
    settingText_ = nullptr;
    built_ = false;
}

} // namespace velmora::win32
