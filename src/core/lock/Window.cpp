#include "core/lock/Window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "access/AccessGate.h"
#include "core/lock/LockRecord.h"
#include "core/lock/OwnedWindows.h"
#include "platform/System.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"
#include "shell/ModBalloon.h"

namespace velmora {

Window::Window(WindowManager& wm, System& system, ModBalloon& balloon, AccessGate& gate, Cloak& cloak,
               Hicon formIcon)
    : wm_(wm), system_(system), balloon_(balloon), gate_(gate), cloak_(cloak), formIcon_(formIcon) {}

bool Window::OwnThread() const {
    return wm_.GetWindowThreadProcessId(hwnd, nullptr) == system_.GetCurrentThreadId();
}

bool Window::Hide(Hwnd window) {
    if (OwnThread()) {
        wm_.ShowWindow(window, win::SW_HIDE);
        return !wm_.IsWindowVisible(window);
    }
    // ShowWindow on another thread's window waits until that thread handles it, forever if it
    // hangs. The asynchronous request returns at once, so the hide is confirmed by watching the
    // window's visible style, which the window manager answers without asking the thread.
    const bool wasVisible = wm_.IsWindowVisible(window);
    if (wm_.ShowWindowAsync(window, win::SW_HIDE)) {
        AwaitVisibility(window, false);
    }
    if (!wm_.IsWindowVisible(window)) {
        return true;
    }
    system_.Diagnose("a locked window did not hide within " + std::to_string(HideConfirmTimeoutMs) +
                     " ms; its lock is given up");
    // The hide may still sit in the queue of a thread that is only slow; queue a show behind it,
    // so that the window cannot vanish later without an icon to bring it back.
    if (wasVisible) {
        wm_.ShowWindowAsync(window, win::SW_SHOW);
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

void Window::AwaitVisibility(Hwnd window, bool visible) {
    const std::uint32_t start = system_.GetTickCount();
    while (wm_.IsWindowVisible(window) != visible && wm_.IsWindow(window) &&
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
    // and an identity of nothing must match no later window that gets the handle. The look the
    // caller knows already (another slot holds the window transparent) is the window's own.
    const std::optional<WindowLook> known = Identity.hwnd == hwnd ? Identity.look : std::nullopt;
    Identity = IdentifyWindow(wm_, Id, hwnd);
    if (Identity.processId == 0) {
        LastLockFailure = LockFailure::Gone;
        return;
    }
    Identity.look = known ? *known : cloak_.Read(hwnd);
    // Only a lock of the window the user is working in (a box of its application included)
    // moves the keyboard on, from the window the user was in: other programs' windows can stand
    // between a box and its owner, and the next of them is the one under the window that went.
    FrontBefore = wm_.GetForegroundWindow();
    WasInFront = Covers(FrontBefore);
    // The icon first: a window is never hidden without the icon that brings it back, and the
    // icon is in the tray no later than the window goes.
    if (!AddToTray()) {
        LastLockFailure = LockFailure::NoIcon;
        return;
    }
    Members.assign(1, {hwnd, *Identity.look, false});
    // Velmora's own window owns only its boxes, which never lock.
    if (!OwnThread()) {
        for (const Hwnd owned : VisibleOwnedWindows(wm_, hwnd)) {
            Members.push_back({owned, cloak_.Read(owned), false});
        }
    }
    if (Members.size() > 1 && !wm_.IsWindowVisible(hwnd)) {
        Members.front().show = false;
    }
    // The owned windows go first, the box on top first: hidden before its owner, nothing of
    // the application is left over it.
    std::vector<Hwnd> order;
    for (std::size_t i = 1; i < Members.size(); ++i) {
        order.push_back(Members[i].hwnd);
    }
    order.push_back(hwnd);
    // See-through before it hides: a change of style to a window already hidden can make Wine
    // bring the next window forward, into the way of a held hotkey's repeats.
    KeepTransparent();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (Hide(order[i])) {
            continue;
        }
        // All or nothing: what was hidden comes back (a window that will not hide has queued
        // its own show), with its look, and the icon goes.
        for (std::size_t back = i; back-- > 0;) {
            wm_.ShowWindowAsync(order[back], win::SW_SHOW);
        }
        for (const Member& member : Members) {
            if (member.transparent) {
                cloak_.PutBack(member.hwnd, member.look);
            }
        }
        Members.clear();
        balloon_.RemoveTrayIcon(Id);
        LastLockFailure = LockFailure::WouldNotHide;
        return;
    }
    LastLockFailure = LockFailure::None;
    IconShown = true;
    Hiding = true;
}

void Window::KeepTransparent() {
    if (hwnd == 0 || OwnThread()) {
        return;
    }
    for (Member& member : Members) {
        // Made transparent once, it may have lost it since: its program set a style of its own.
        if (!member.transparent || !cloak_.Transparent(member.hwnd)) {
            member.transparent = cloak_.Apply(member.hwnd, member.look);
        }
    }
}

Window::Member& Window::Take(Hwnd owned, const WindowLook& look) {
    Members.push_back({owned, look, false});
    return Members.back();
}

bool Window::Covers(Hwnd window) {
    if (window == 0 || hwnd == 0) {
        return false;
    }
    if (window == hwnd) {
        return true;
    }
    return !OwnThread() && RootOwner(wm_, window) == hwnd;
}

bool Window::AnyShown() {
    if (hwnd == 0) {
        return false;
    }
    if (wm_.IsWindowVisible(hwnd)) {
        return true;
    }
    return !OwnThread() && !VisibleOwnedWindows(wm_, hwnd).empty();
}

void Window::HoldHidden() {
    if (hwnd == 0) {
        return;
    }
    Hiding = true;
    if (!OwnThread()) {
        // A record of an older Velmora keeps no look: that one never changed it, so the look
        // now is the window's own.
        if (!Identity.look) {
            Identity.look = cloak_.Read(hwnd);
        }
        Members.assign(1, {hwnd, *Identity.look, cloak_.Transparent(hwnd)});
        // The windows it owns that the Velmora before made transparent are part of the lock.
        // Their own look was not recorded; such windows are almost never layered of their own.
        for (const bool visible : {true, false}) {
            const std::vector<Hwnd> owned =
                visible ? VisibleOwnedWindows(wm_, hwnd) : HiddenOwnedWindows(wm_, hwnd);
            for (const Hwnd each : owned) {
                if (cloak_.Transparent(each)) {
                    WindowLook look = cloak_.Read(each);
                    look = WindowLook{look.exStyle & ~win::WS_EX_LAYERED};
                    Take(each, look).transparent = true;
                }
            }
        }
        HideAgain();
    } else {
        Members.assign(1, {hwnd, WindowLook{}, false});
    }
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
    if (!StillTheSame()) {
        return;
    }
    if (OwnThread()) {
        wm_.ShowWindow(hwnd, win::SW_SHOW);
        return;
    }
    if (Members.empty()) {
        Members.assign(1, {hwnd, Identity.look.value_or(WindowLook{}), false});
    }
    // The owner first, then what it owns from the bottom up, so that each comes back in the
    // order it was, the box on top. Each gets its look back before it shows.
    std::vector<Member> order{Members.front()};
    order.insert(order.end(), Members.rbegin(), Members.rend() - 1);
    revealing_ = true;
    for (const Member& member : order) {
        if (member.hwnd != hwnd && RootOwner(wm_, member.hwnd) != hwnd) {
            continue; // closed meanwhile, and its handle is another window's by now
        }
        if (member.transparent) {
            cloak_.PutBack(member.hwnd, member.look);
        }
        if (member.show && wm_.ShowWindowAsync(member.hwnd, win::SW_SHOW)) {
            AwaitVisibility(member.hwnd, true);
        }
    }
    revealing_ = false;
}

void Window::Free() {
    Hiding = false;
    IconShown = false;
    Members.clear();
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
    if (hwnd == 0 || revealing_) {
        return;
    }
    if (OwnThread()) {
        wm_.ShowWindow(hwnd, win::SW_HIDE);
        return;
    }
    // A window of the application that the lock does not hold yet (a box its program opened)
    // joins it; one that closed and whose handle went to another window leaves it.
    std::erase_if(Members, [&](const Member& m) { return m.hwnd != hwnd && RootOwner(wm_, m.hwnd) != hwnd; });
    for (const Hwnd owned : VisibleOwnedWindows(wm_, hwnd)) {
        const bool held =
            std::any_of(Members.begin(), Members.end(), [&](const Member& m) { return m.hwnd == owned; });
        if (!held) {
            Take(owned, cloak_.Read(owned));
        }
    }
    if (Members.empty()) {
        Members.assign(1, {hwnd, Identity.look.value_or(cloak_.Read(hwnd)), false});
    }
    for (const Member& member : Members) {
        if (wm_.IsWindowVisible(member.hwnd)) {
            wm_.ShowWindowAsync(member.hwnd, win::SW_HIDE);
        }
    }
    KeepTransparent();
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
    // while, and its silence counts as no icon. A thread that let the first question pass
    // unanswered is not asked the second: the lock would only wait as long again.
    for (const std::uint32_t which : {win::ICON_BIG, win::ICON_SMALL}) {
        std::uintptr_t icon = 0;
        if (!wm_.SendMessageTimeoutA(hwnd, win::WM_GETICON, which, 0, win::SMTO_ABORTIFHUNG,
                                     IconRequestTimeoutMs, &icon)) {
            break;
        }
        if (icon != 0) {
            return icon;
        }
    }
    if (const Hicon classIcon = wm_.GetClassLongPtrA(hwnd, win::GCLP_HICONSM); classIcon != 0) {
        return classIcon;
    }
    return formIcon_;
}

} // namespace velmora
