// Win32Form's keyboard focus: which control takes the caret when the form is activated, and
// where it goes back to when the user returns. Apart because the form is no dialog, so Windows
// keeps none of this for it, and Show, the modal show and the window procedure all rely on
// these few rules.

#include "platform/win32/Win32Form.h"

namespace velmora::win32 {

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

void Win32Form::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        // Remember where the caret was, to put it back when the user returns to the window.
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window_.get(), focus)) {
            focus_ = focus;
        }
        return;
    }
    const HWND control = FocusTarget();
    if (control != nullptr && HIWORD(wParam) == 0) {
        ::SetFocus(control);
    }
}

HWND Win32Form::FocusTarget() {
    // The first time, and whenever the remembered control has gone away or been hidden.
    if (!CanTakeFocus(focus_)) {
        focus_ = FirstTextBox();
    }
    return focus_;
}

void Win32Form::FocusControl() {
    if (const HWND control = FocusTarget(); control != nullptr) {
        ::SetFocus(control);
    }
}

void Win32Form::TakeFocus(std::string_view control) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !window_) {
        return;
    }
    // Remembered first: a hidden window puts it there when it is activated (OnActivate).
    focus_ = c->hwnd;
    RestoreDefaultButton();
    HWND self = window_.get();
    if (!::IsWindowVisible(self) || !::IsWindowEnabled(self) || !CanTakeFocus(c->hwnd)) {
        return;
    }
    if (::GetForegroundWindow() != self) {
        ::SetForegroundWindow(self);
    }
    if (::GetActiveWindow() == self) {
        ::SetFocus(c->hwnd);
    }
}

void Win32Form::RestoreDefaultButton() {
    for (const Control& c : controls_) {
        if (c.layout->kind == ui::ControlKind::Button && c.hwnd != nullptr) {
            const auto style = c.layout->Has(ui::Style::DefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            ::SendMessageW(c.hwnd, BM_SETSTYLE, static_cast<WPARAM>(style), TRUE);
        }
    }
}

void Win32Form::OnEnterWithoutDefault() {
    HWND focus = ::GetFocus();
    for (const Control& c : controls_) {
        if (c.hwnd != nullptr && c.hwnd == focus && c.layout->kind == ui::ControlKind::TextBox) {
            events_.Enter(c.layout->name);
            return;
        }
    }
}

} // namespace velmora::win32
