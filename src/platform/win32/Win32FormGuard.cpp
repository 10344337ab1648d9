// Win32Form's guarded box: a change the user makes while it is guarded is taken back before
// anything can act on it. Apart because it sits between the edit control and everyone who
// talks to it, the user's keys and other programs' messages alike.

#include "platform/win32/CallbackGuard.h"
#include "platform/win32/Win32Form.h"

#include <commctrl.h>

#include <string>
#include <utility>

namespace velmora::win32 {

namespace {

constexpr UINT_PTR GuardSubclassId = 0x5647;

} // namespace

void Win32Form::GuardText(std::string_view control, bool guarded) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || c->layout->kind != ui::ControlKind::TextBox) {
        return;
    }
    if (!guarded) {
        if (guard_.box == c->hwnd) {
            Unguard();
        }
        return;
    }
    if (guard_.box != c->hwnd) {
        Unguard();
        // The caret before each message is what a refused change puts back; the subclass is
        // the one place that sees every message before the edit control acts on it.
        if (!::SetWindowSubclass(c->hwnd, &Win32Form::GuardProc, GuardSubclassId,
                                 reinterpret_cast<DWORD_PTR>(this))) {
            // Without it the box still refuses; only the caret goes to the end.
        }
        guard_.box = c->hwnd;
        guard_.name = c->layout->name;
    }
    KeepGuardedText();
    // Whatever the owner deleted while the box was open stays in the undo buffer otherwise.
    ::SendMessageW(c->hwnd, EM_EMPTYUNDOBUFFER, 0, 0);
}

void Win32Form::Unguard() {
    if (guard_.box != nullptr && ::IsWindow(guard_.box)) {
        ::RemoveWindowSubclass(guard_.box, &Win32Form::GuardProc, GuardSubclassId);
    }
    WipeSecret(guard_.text.value);
    guard_.text.value.clear();
    guard_.box = nullptr;
    guard_.name = {};
    guard_.depth = 0;
    guard_.refused = false;
}

void Win32Form::KeepGuardedText() {
    if (guard_.box == nullptr) {
        return;
    }
    const int length = ::GetWindowTextLengthW(guard_.box);
    WipeSecret(guard_.text.value);
    guard_.text.value.assign(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int got = ::GetWindowTextW(guard_.box, guard_.text.value.data(), length + 1);
    guard_.text.value.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    ::SendMessageW(guard_.box, EM_GETSEL, reinterpret_cast<WPARAM>(&guard_.selStart),
                   reinterpret_cast<LPARAM>(&guard_.selEnd));
}

void Win32Form::TakeBackChange() {
    HWND box = guard_.box;
    const DWORD selStart = guard_.selStart;
    const DWORD selEnd = guard_.selEnd;
    const HWND outer = std::exchange(settingText_, box);
    const bool outerTakingBack = std::exchange(guard_.takingBack, true);
    ::SetWindowTextW(box, guard_.text.value.c_str());
    ::SendMessageW(box, EM_SETSEL, selStart, static_cast<LPARAM>(selEnd));
    ::SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    guard_.takingBack = outerTakingBack;
    settingText_ = outer;
}

LRESULT CALLBACK Win32Form::GuardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self) {
    auto* form = reinterpret_cast<Win32Form*>(self);
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, &Win32Form::GuardProc, id);
        if (form->guard_.box == hwnd) {
            form->guard_.box = nullptr;
        }
        return ::DefSubclassProc(hwnd, msg, wParam, lParam);
    }
    TextGuard& guard = form->guard_;
    const bool outermost = guard.depth == 0 && form->settingText_ != hwnd && guard.box == hwnd;
    if (outermost) {
        ::DefSubclassProc(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&guard.selStart),
                          reinterpret_cast<LPARAM>(&guard.selEnd));
    }
    ++guard.depth;
    const LRESULT result = ::DefSubclassProc(hwnd, msg, wParam, lParam);
    --guard.depth;
    if (outermost && std::exchange(guard.refused, false) && guard.box == hwnd) {
        // The edit control may have kept its undo record of the change until it was done with
        // the message, after its EN_CHANGE; once more, now that it is.
        form->TakeBackChange();
        // Told only now: whoever is told may open a modal prompt, and the edit control must not
        // be in the middle of a keystroke under it.
        // A guarded box stays as it was whatever its handler does.
        Guarded("a guarded box's procedure",
                [&] { form->events_.Change(guard.name, ChangeOrigin::Refused); });
    }
    return result;
}

bool Win32Form::SetTimer(std::uint32_t id, std::uint32_t elapseMs) {
    return window_ && id < 0x100 && ::SetTimer(window_.get(), id, elapseMs, nullptr) != 0;
}

void Win32Form::KillTimer(std::uint32_t id) {
    if (window_ && id < 0x100) {
        ::KillTimer(window_.get(), id);
    }
}

} // namespace velmora::win32
