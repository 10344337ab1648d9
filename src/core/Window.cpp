#include "core/Window.h"

#include <algorithm>
#include <cstring>

#include "access/AccessGate.h"
#include "core/LockRecord.h"
#include "platform/System.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"
#include "shell/ModBalloon.h"

namespace velmora {

Window::Window(WindowManager& wm, System& system, ModBalloon& balloon, AccessGate& gate, Hicon formIcon)
    : wm_(wm), system_(system), balloon_(balloon), gate_(gate), formIcon_(formIcon) {}

bool Window::OwnThread() const {
    return wm_.GetWindowThreadProcessId(hwnd, nullptr) == system_.GetCurrentThreadId();
}

bool Window::Hide() {
    if (OwnThread()) {
        wm_.ShowWindow(hwnd, win::SW_HIDE);
        return !wm_.IsWindowVisible(hwnd);
    }
    // ShowWindow on another thread's window waits until that thread handles it, forever if it
    // hangs. The asynchronous request returns at once, so the hide is confirmed by watching the
    // window's visible style, which the window manager answers without asking the thread.
    const bool wasVisible = wm_.IsWindowVisible(hwnd);
    if (wm_.ShowWindowAsync(hwnd, win::SW_HIDE)) {
        AwaitVisibility(false);
    }
    if (!wm_.IsWindowVisible(hwnd)) {
        return true;
    }
    // The hide may still sit in the queue of a thread that is only slow; queue a show behind it,
    // so that the window cannot vanish later without an icon to bring it back.
    if (wasVisible) {
        wm_.ShowWindowAsync(hwnd, win::SW_SHOW);
    }
    return false;
}

bool Window::StillTheSame() {
    if (Identity.processId == 0 || !wm_.IsWindow(hwnd)) {
        return false;
    }
    const LockedWindow now = IdentifyWindow(wm_, Id, hwnd);
    return now.processId == Identity.processId && now.className == Identity.className;
}

void Window::AwaitVisibility(bool visible) {
    const std::uint32_t start = system_.GetTickCount();
    while (wm_.IsWindowVisible(hwnd) != visible && wm_.IsWindow(hwnd) &&
           system_.GetTickCount() - start < HideConfirmTimeoutMs) {
        system_.Sleep(HideConfirmPollMs);
    }
}

void Window::Show(bool bShow) {
    if (hwnd == 0) {
        return;
    }
    if (bShow) {
        // The prompt names the window it unlocks: the title its tip shows, brought up to date
        // if the window is still the one that was locked.
        if (Hiding) {
            RefreshTip();
        }
        const std::u16string subject = Title;
        if (!gate_.VerifyAccess(subject)) {
            return;
        }
        ShowAgain();
        gate_.AccessDone();
        Free();
        return;
    }
    // Asked now, before the window goes: a window that is already gone has no process to note,
    // and an identity of nothing must match no later window that gets the handle.
    Identity = IdentifyWindow(wm_, Id, hwnd);
    if (Identity.processId == 0) {
        LastLockFailure = LockFailure::Gone;
        return;
    }
    // The icon first: a window is never hidden without the icon that brings it back, and the
    // icon is in the tray no later than the window goes.
    if (!AddToTray()) {
        LastLockFailure = LockFailure::NoIcon;
        return;
    }
    if (!Hide()) {
        balloon_.RemoveTrayIcon(Id);
        LastLockFailure = LockFailure::WouldNotHide;
        return;
    }
    LastLockFailure = LockFailure::None;
    IconShown = true;
    Hiding = true;
}

void Window::HoldHidden() {
    if (hwnd == 0) {
        return;
    }
    Hiding = true;
    IconShown = AddToTray();
}

void Window::Reveal() {
    if (hwnd == 0) {
        return;
    }
    ShowAgain();
    Free();
}

void Window::ShowAgain() {
    // A window that died while locked frees its slot all the same; but should its handle name
    // another program's window by now, that one was never locked and is not shown.
    if (StillTheSame()) {
        if (OwnThread()) {
            wm_.ShowWindow(hwnd, win::SW_SHOW);
        } else if (wm_.ShowWindowAsync(hwnd, win::SW_SHOW)) {
            AwaitVisibility(true);
        }
    }
}

void Window::Free() {
    Hiding = false;
    IconShown = false;
    balloon_.RemoveTrayIcon(Id);
}

std::u16string Window::ReadTitle() {
    char16_t buffer[MaxTipLength + 1] = {};
    const int got = wm_.GetWindowTextW(hwnd, buffer, static_cast<int>(MaxTipLength + 1));
    std::size_t n = static_cast<std::size_t>(std::clamp(got, 0, static_cast<int>(MaxTipLength)));
    // A character outside the basic plane cut in half by the limit is dropped whole.
    if (n > 0 && buffer[n - 1] >= 0xD800 && buffer[n - 1] < 0xDC00) {
        --n;
    }
    return std::u16string(buffer, n);
}

void Window::RefreshTip() {
    if (hwnd == 0 || !Hiding || !wm_.IsWindow(hwnd) || !StillTheSame()) {
        return;
    }
    std::u16string now = ReadTitle();
    if (now == Title) {
        return;
    }
    Title = std::move(now);
    if (!IconShown) {
        return;
    }
    TrayEntry entry;
    std::memset(entry.Title, 0, sizeof entry.Title);
    entry.WideTitle = Title;
    entry.Id = Id;
    entry.hIcon = 0;
    balloon_.ModifyTip(entry);
}

void Window::HideAgain() {
    if (hwnd == 0) {
        return;
    }
    if (OwnThread()) {
        wm_.ShowWindow(hwnd, win::SW_HIDE);
    } else {
        wm_.ShowWindowAsync(hwnd, win::SW_HIDE);
    }
}

TrayEntry Window::Entry() {
    TrayEntry entry;
    std::memset(entry.Title, 0, sizeof entry.Title);
    // For another process's window this reads the title the window manager keeps and sends
    // nothing, so a hung window cannot hold it up.
    Title = ReadTitle();
    if (balloon_.UnicodeTips()) {
        entry.WideTitle = Title;
    } else {
        wm_.GetWindowTextA(hwnd, entry.Title, static_cast<int>(sizeof entry.Title));
    }
    entry.Id = Id;
    entry.hIcon = GetWindowIcon();
    return entry;
}

bool Window::AddToTray() {
    return balloon_.AddTrayIcon(Entry());
}

bool Window::ReAddToTray() {
    IconShown = balloon_.ReAddTrayIcon(Entry());
    return IconShown;
}

Hicon Window::GetWindowIcon() {
    // WM_GETICON is answered by the window's own thread; a busy or hung one is given a short
    // while, and its silence counts as no icon.
    for (const std::uint32_t which : {win::ICON_BIG, win::ICON_SMALL}) {
        std::uintptr_t icon = 0;
        if (wm_.SendMessageTimeoutA(hwnd, win::WM_GETICON, which, 0, win::SMTO_ABORTIFHUNG,
                                    IconRequestTimeoutMs, &icon) &&
            icon != 0) {
            return icon;
        }
    }
    if (const Hicon classIcon = wm_.GetClassLongPtrA(hwnd, win::GCLP_HICONSM); classIcon != 0) {
        return classIcon;
    }
    return formIcon_;
}

} // namespace velmora
