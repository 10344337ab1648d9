// Win32Form's window procedure: what Windows sends the form, turned into its handlers' events
// (click, change, unload, system menu, end of session). Apart because all of it runs inside
// user32's dispatch, where no exception may pass and anyone may send a message.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/CallbackGuard.h"
#include "platform/win32/Win32Form.h"

namespace velmora::win32 {

namespace {

constexpr int FormSlot = 0;

} // namespace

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
    return Guarded("a form's window procedure", LRESULT{0},
                   [&] { return form->HandleMessage(msg, wParam, lParam); });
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
    case WM_NOTIFY:
        OnNotify(lParam);
        return 0;
    case WM_NEXTDLGCTL: {
        // What DefDlgProc would do, for the dialog manager's sake: a label's mnemonic moves the
        // focus onto the label, then on to the next control, the box or list it names.
        HWND next = lParam != 0 ? reinterpret_cast<HWND>(wParam)
                                : ::GetNextDlgTabItem(hwnd, ::GetFocus(), wParam != 0 ? TRUE : FALSE);
        if (next != nullptr && ::IsChild(hwnd, next)) {
            ::SetFocus(next);
        }
        return 0;
    }
    case DM_GETDEFID:
        // Asked by IsDialogMessage when Enter is pressed; the form is no dialog, so no
        // DefDlgProc answers it for us.
        return DefaultButtonId();
    case WM_ACTIVATE:
        OnActivate(wParam);
        events_.Activate(LOWORD(wParam) != WA_INACTIVE);
        if (LOWORD(wParam) != WA_INACTIVE && focus_ != nullptr) {
            return 0;
        }
        break;
    case WM_ACTIVATEAPP:
        events_.ActivateApp(wParam != FALSE);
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
    case WM_TIMER:
        // The runtime's own timers (the modal show's) are above the forms' range.
        if (wParam < 0x100) {
            events_.Timer(static_cast<std::uint32_t>(wParam));
            return 0;
        }
        break;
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
    // Enter where no default button takes it: the dialog manager sends IDOK from the control
    // of that identifier, and none of ours has it. It goes to the box that has the caret; a
    // program that sends the same can only make that box ask again for what it holds.
    if (id == IDOK && from == nullptr && DefaultButtonId() == 0) {
        OnEnterWithoutDefault();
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
    } else if (c.layout->kind == ui::ControlKind::CheckBox && code == BN_CLICKED && fromControl) {
        events_.Click(c.layout->name);
    } else if (c.layout->kind == ui::ControlKind::ListBox && code == LBN_SELCHANGE && fromControl) {
        events_.Change(c.layout->name, ChangeOrigin::User);
    } else if (c.layout->kind == ui::ControlKind::ListBox && code == LBN_DBLCLK && fromControl) {
        events_.DoubleClick(c.layout->name);
    } else if ((c.layout->kind == ui::ControlKind::TextBox || c.layout->kind == ui::ControlKind::HotKey) &&
               code == EN_CHANGE && fromControl) {
        if (settingText_ == c.hwnd) {
            if (!(guard_.box == c.hwnd && guard_.takingBack)) {
                events_.Change(c.layout->name, ChangeOrigin::Program);
            }
        } else if (guard_.box == c.hwnd) {
            // Taken back before anyone reads it; the handler hears of it once the edit control
            // has finished with the message that made it.
            TakeBackChange();
            if (guard_.depth > 0) {
                guard_.refused = true;
            } else {
                events_.Change(c.layout->name, ChangeOrigin::Refused);
            }
        } else {
            events_.Change(c.layout->name, ChangeOrigin::User);
        }
    }
}

void Win32Form::OnNotify(LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!built_ || header == nullptr) {
        return;
    }
    // As for WM_COMMAND: only the list view's own notification counts, and only on an entry
    // (a double-click on the empty space below the entries names none).
    for (const Control& c : controls_) {
        if (c.hwnd == header->hwndFrom && c.layout->kind == ui::ControlKind::ListView &&
            header->code == static_cast<UINT>(NM_DBLCLK) &&
            reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem >= 0) {
            events_.DoubleClick(c.layout->name);
            return;
        }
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
    ReturnForeground();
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
    Unguard();
    built_ = false;
}

} // namespace velmora::win32
