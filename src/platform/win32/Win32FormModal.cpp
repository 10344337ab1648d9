// Win32Form's modal show: the nested message loop, EndModal, the program's other windows kept
// disabled meanwhile, and the keyboard taken back during the prompt's first moments. Apart
// because it is where the program's own messages re-enter while a form waits, the hardest
// part of the program to follow.

#include <utility>
#include <vector>

#include "platform/win32/CallbackGuard.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32FormsRuntime.h"

namespace velmora::win32 {

namespace {

struct ModalCollect {
    HWND self;
    std::vector<HWND>* disabled;
};

BOOL CALLBACK CollectEnabledWindow(HWND hwnd, LPARAM context) {
    auto* collect = reinterpret_cast<ModalCollect*>(context);
    return Guarded("the modal form's EnumThreadWindows visit", FALSE, [&] {
        if (hwnd != collect->self && ::IsWindowEnabled(hwnd)) {
            collect->disabled->push_back(hwnd);
        }
        return TRUE;
    });
}

} // namespace

ModalResult Win32Form::ShowModal() {
    if (!window_) {
        return ModalResult::Failed;
    }
    if (::IsWindowVisible(window_.get())) {
        return ModalResult::AlreadyShown;
    }
    foregroundBefore_ = ::GetForegroundWindow();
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
        FocusControl();
    }
}

void Win32Form::ReturnForeground() {
    HWND self = window_.get();
    HWND back = std::exchange(foregroundBefore_, nullptr);
    // A dialog no longer in front was left already (the window an unlock showed took the
    // keyboard); a window hidden or disabled since (locked, or behind a box of its own) must not
    // take keys it cannot show.
    if (self == nullptr || back == nullptr || back == self || ::GetForegroundWindow() != self ||
        !::IsWindow(back) || !::IsWindowVisible(back) || !::IsWindowEnabled(back)) {
        return;
    }
    ::SetForegroundWindow(back);
}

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

} // namespace velmora::win32
