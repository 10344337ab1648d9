// A form built from a layout: its life, its window's state, and what the program reads and
// writes in its controls. The rest of Win32Form has a file of its own beside this one, one for
// each job that can be read alone: building from the layout (Win32FormBuild.cpp), the keyboard
// focus (Win32FormFocus.cpp), the modal show (Win32FormModal.cpp) and the window procedure
// (Win32FormMessages.cpp).

#include "platform/win32/Win32Form.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/win32/HandleCast.h"
#include "platform/win32/TextConvert.h"
#include "platform/win32/Win32FormsRuntime.h"

namespace velmora::win32 {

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

void Win32Form::Load() {
    if (window_) {
        events_.Form_Load();
    }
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
        FocusControl();
    }
}

void Win32Form::Hide() {
    if (!window_) {
        return;
    }
    // Enabled again before the window goes: the main window may be the one to take the
    // keyboard back.
    EnableOtherWindows();
    ReturnForeground();
    ::ShowWindow(window_.get(), SW_HIDE);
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
    terminated.value.assign(text);
    // EN_CHANGE comes back synchronously from inside WM_SETTEXT; this is how it is told from
    // a change the user made.
    const HWND outer = std::exchange(settingText_, c->hwnd);
    ::SetWindowTextA(c->hwnd, terminated.value.c_str());
    settingText_ = outer;
    if (c->hwnd == guard_.box) {
        KeepGuardedText();
    }
}

std::u16string Win32Form::GetUnicodeText(std::string_view control) const {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr) {
        return {};
    }
    const int length = ::GetWindowTextLengthW(c->hwnd);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(c->hwnd, text.data(), length + 1)));
    return std::u16string(text.begin(), text.end());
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
    if (c->hwnd == guard_.box) {
        KeepGuardedText();
    }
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
    if (c->layout->Has(ui::Style::Note)) {
        ::ShowWindow(c->hwnd, text.empty() ? SW_HIDE : SW_SHOWNA);
        FitNotes();
        if (c->hwnd == guard_.box) {
            KeepGuardedText();
        }
    }
}

void Win32Form::FitNotes() {
    int dpiY = 96;
    if (UniqueScreenDc screen{::GetDC(nullptr)}) {
        dpiY = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
    // The notes lie below the client area of the layout; the margin under the last one is the
    // one the layout leaves under its buttons.
    int bottom = layout_.clientHeight;
    int lowestFixed = 0;
    for (const Control& c : controls_) {
        if (!c.layout->Has(ui::Style::Note) && c.layout->parent.empty()) {
            lowestFixed = std::max(lowestFixed, c.layout->top + c.layout->height);
        }
    }
    for (const Control& c : controls_) {
        if (c.layout->Has(ui::Style::Note) && c.hwnd != nullptr &&
            (::GetWindowLongA(c.hwnd, GWL_STYLE) & WS_VISIBLE) != 0) {
            bottom =
                std::max(bottom, c.layout->top + c.layout->height + (layout_.clientHeight - lowestFixed));
        }
    }
    HWND self = window_.get();
    RECT client{};
    RECT outer{};
    ::GetClientRect(self, &client);
    ::GetWindowRect(self, &outer);
    const int grow = ui::TwipsToPixels(bottom, dpiY) - client.bottom;
    if (grow == 0) {
        return;
    }
    // It grows about its middle, so that a dialog centred on the screen stays centred.
    ::SetWindowPos(self, nullptr, outer.left, outer.top - grow / 2, outer.right - outer.left,
                   outer.bottom - outer.top + grow, SWP_NOZORDER | SWP_NOACTIVATE);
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
        // A control disabled with the focus takes it with it, and then keys reach the window
        // as system keys, which the dialog manager ignores: Enter and Esc would do nothing.
        if (!enabled && ::GetFocus() == c->hwnd && window_) {
            HWND next = ::GetNextDlgTabItem(window_.get(), c->hwnd, FALSE);
            if (next != nullptr && next != c->hwnd) {
                ::SetFocus(next);
            }
        }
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

} // namespace velmora::win32
