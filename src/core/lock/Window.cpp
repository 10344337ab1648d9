#include "core/lock/Window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/lock/LockRecord.h"
#include "core/lock/OwnedWindows.h"
#include "platform/System.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"
#include "shell/ModBalloon.h"

namespace velmora {

Window::Window(WindowManager& wm, System& system, ModBalloon& balloon, Cloak& cloak, Hicon formIcon,
               std::int32_t id)
    : wm_(wm), system_(system), balloon_(balloon), cloak_(cloak), formIcon_(formIcon), id_(id) {}

bool Window::OwnThread() const {
    return wm_.GetWindowThreadProcessId(hwnd_, nullptr) == system_.GetCurrentThreadId();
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
    if (identity_.processId == 0 || !wm_.IsWindow(hwnd_)) {
        return false;
    }
    const LockedWindow now = IdentifyWindow(wm_, id_, hwnd_);
    return now.processId == identity_.processId && now.className == identity_.className;
}

void Window::AwaitVisibility(Hwnd window, bool visible) {
    const std::uint32_t start = system_.GetTickCount();
    while (wm_.IsWindowVisible(window) != visible && wm_.IsWindow(window) &&
           system_.GetTickCount() - start < HideConfirmTimeoutMs) {
        system_.Sleep(HideConfirmPollMs);
    }
}

Window::LockFailure Window::Lock(Hwnd target, const LockedWindow& identity) {
    if (target == 0) {
        return LockFailure::Gone;
    }
    const Hwnd previous = hwnd_;
    const LockedWindow previousIdentity = identity_;
    hwnd_ = target;
    identity_ = identity;
    const LockFailure failure = HideBehindIcon();
    if (failure != LockFailure::None) {
        // Nothing is claimed: the slot is as it was, and the window is still in view.
        hwnd_ = previous;
        identity_ = previousIdentity;
    }
    return failure;
}

Window::LockFailure Window::HideBehindIcon() {
    // Asked now, before the window goes: a window that is already gone has no process to note,
    // and an identity of nothing must match no later window that gets the handle. The look the
    // caller knows already (another slot holds the window transparent) is the window's own.
    const std::optional<WindowLook> known = identity_.hwnd == hwnd_ ? identity_.look : std::nullopt;
    identity_ = IdentifyWindow(wm_, id_, hwnd_);
    if (identity_.processId == 0) {
        return LockFailure::Gone;
    }
    identity_.look = known ? *known : cloak_.Read(hwnd_);
    // Only a lock of the window the user is working in (a box of its application included)
    // moves the keyboard on, from the window the user was in: other programs' windows can stand
    // between a box and its owner, and the next of them is the one under the window that went.
    frontBefore_ = wm_.GetForegroundWindow();
    wasInFront_ = Covers(frontBefore_);
    // The icon first: a window is never hidden without the icon that brings it back, and the
    // icon is in the tray no later than the window goes.
    if (!AddToTray()) {
        return LockFailure::NoIcon;
    }
    members_.assign(1, {hwnd_, *identity_.look, false});
    // Velmora's own window owns only its boxes, which never lock.
    if (!OwnThread()) {
        for (const Hwnd owned : VisibleOwnedWindows(wm_, hwnd_)) {
            members_.push_back({owned, cloak_.Read(owned), false});
        }
    }
    if (members_.size() > 1 && !wm_.IsWindowVisible(hwnd_)) {
        members_.front().show = false;
    }
    // The owned windows go first, the box on top first: hidden before its owner, nothing of
    // the application is left over it.
    std::vector<Hwnd> order;
    for (std::size_t i = 1; i < members_.size(); ++i) {
        order.push_back(members_[i].hwnd);
    }
    order.push_back(hwnd_);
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
        for (const Member& member : members_) {
            if (member.transparent) {
                cloak_.PutBack(member.hwnd, member.look);
            }
        }
        members_.clear();
        balloon_.RemoveTrayIcon(id_);
        std::uintptr_t ignored = 0;
        return wm_.SendMessageTimeoutA(order[i], win::WM_NULL, 0, 0, win::SMTO_ABORTIFHUNG, AnswerAfterHideMs,
                                       &ignored)
                   ? LockFailure::WouldNotHide
                   : LockFailure::NoAnswer;
    }
    iconShown_ = true;
    hiding_ = true;
    return LockFailure::None;
}

void Window::KeepTransparent() {
    if (hwnd_ == 0 || OwnThread()) {
        return;
    }
    for (Member& member : members_) {
        // Made transparent once, it may have lost it since: its program set a style of its own.
        if (!member.transparent || !cloak_.Transparent(member.hwnd)) {
            member.transparent = cloak_.Apply(member.hwnd, member.look);
        }
    }
}

Window::Member& Window::Take(Hwnd owned, const WindowLook& look) {
    members_.push_back({owned, look, false});
    return members_.back();
}

bool Window::Covers(Hwnd window) {
    if (window == 0 || hwnd_ == 0) {
        return false;
    }
    if (window == hwnd_) {
        return true;
    }
    return !OwnThread() && RootOwner(wm_, window) == hwnd_;
}

bool Window::AnyShown(bool walkThread) {
    if (hwnd_ == 0) {
        return false;
    }
    if (OwnThread()) {
        return wm_.IsWindowVisible(hwnd_);
    }
    if (StyleVisible(wm_, hwnd_)) {
        return true;
    }
    // A box its program opened on another of its threads joined the lock when it was reported.
    for (const Member& member : members_) {
        if (member.hwnd != hwnd_ && StyleVisible(wm_, member.hwnd)) {
            return true;
        }
    }
    return walkThread && !VisibleOwnedWindows(wm_, hwnd_).empty();
}

void Window::Hold(Hwnd target, const LockedWindow& identity) {
    if (target == 0) {
        return;
    }
    hwnd_ = target;
    identity_ = identity;
    hiding_ = true;
    if (!OwnThread()) {
        // A record of an older Velmora keeps no look: that one never changed it, so the look
        // now is the window's own.
        if (!identity_.look) {
            identity_.look = cloak_.Read(hwnd_);
        }
        members_.assign(1, {hwnd_, *identity_.look, cloak_.Transparent(hwnd_)});
        // The windows it owns that the Velmora before made transparent are part of the lock.
        // Their own look was not recorded; such windows are almost never layered of their own.
        for (const bool visible : {true, false}) {
            const std::vector<Hwnd> owned =
                visible ? VisibleOwnedWindows(wm_, hwnd_) : HiddenOwnedWindows(wm_, hwnd_);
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
        members_.assign(1, {hwnd_, WindowLook{}, false});
    }
    iconShown_ = AddToTray();
}

void Window::Reveal() {
    if (hwnd_ == 0) {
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
        wm_.ShowWindow(hwnd_, win::SW_SHOW);
        return;
    }
    if (members_.empty()) {
        members_.assign(1, {hwnd_, identity_.look.value_or(WindowLook{}), false});
    }
    // The owner first, then what it owns from the bottom up, so that each comes back in the
    // order it was, the box on top. Each gets its look back before it shows.
    std::vector<Member> order{members_.front()};
    order.insert(order.end(), members_.rbegin(), members_.rend() - 1);
    revealing_ = true;
    for (const Member& member : order) {
        if (member.hwnd != hwnd_ && RootOwner(wm_, member.hwnd) != hwnd_) {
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
    hiding_ = false;
    iconShown_ = false;
    members_.clear();
    balloon_.RemoveTrayIcon(id_);
}

std::u16string Window::ReadTitle() {
    char16_t buffer[MaxTipLength + 1] = {};
    const int got = wm_.GetWindowTextW(hwnd_, buffer, static_cast<int>(MaxTipLength + 1));
    std::size_t n = static_cast<std::size_t>(std::clamp(got, 0, static_cast<int>(MaxTipLength)));
    // A character outside the basic plane cut in half by the limit is dropped whole.
    if (n > 0 && buffer[n - 1] >= 0xD800 && buffer[n - 1] < 0xDC00) {
        --n;
    }
    return std::u16string(buffer, n);
}

void Window::RefreshTip() {
    if (hwnd_ == 0 || !hiding_) {
        return;
    }
    // The title first, one question: the window's identity is asked only when it changed.
    std::u16string now = ReadTitle();
    if (now == title_ || !StillTheSame()) {
        return;
    }
    title_ = std::move(now);
    if (!iconShown_) {
        return;
    }
    TrayEntry entry;
    std::memset(entry.Title, 0, sizeof entry.Title);
    entry.WideTitle = title_;
    entry.Id = id_;
    entry.hIcon = 0;
    balloon_.ModifyTip(entry);
}

void Window::HideAgain(Hwnd shown) {
    if (hwnd_ == 0 || revealing_) {
        return;
    }
    if (OwnThread()) {
        wm_.ShowWindow(hwnd_, win::SW_HIDE);
        return;
    }
    if (shown != 0 && shown != hwnd_ &&
        std::none_of(members_.begin(), members_.end(), [&](const Member& m) { return m.hwnd == shown; })) {
        Take(shown, cloak_.Read(shown));
    }
    // A window of the application that the lock does not hold yet (a box its program opened)
    // joins it; one that closed and whose handle went to another window leaves it.
    std::erase_if(members_,
                  [&](const Member& m) { return m.hwnd != hwnd_ && RootOwner(wm_, m.hwnd) != hwnd_; });
    for (const Hwnd owned : VisibleOwnedWindows(wm_, hwnd_)) {
        const bool held =
            std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.hwnd == owned; });
        if (!held) {
            Take(owned, cloak_.Read(owned));
        }
    }
    if (members_.empty()) {
        members_.assign(1, {hwnd_, identity_.look.value_or(cloak_.Read(hwnd_)), false});
    }
    for (const Member& member : members_) {
        if (member.hwnd == shown || wm_.IsWindowVisible(member.hwnd)) {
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
    title_ = ReadTitle();
    if (balloon_.UnicodeTips()) {
        entry.WideTitle = title_;
    } else {
        wm_.GetWindowTextA(hwnd_, entry.Title, static_cast<int>(sizeof entry.Title));
    }
    entry.Id = id_;
    entry.hIcon = GetWindowIcon();
    picture_ = entry.hIcon;
    return entry;
}

bool Window::AddToTray() {
    return balloon_.AddTrayIcon(Entry());
}

bool Window::ReAddToTray() {
    iconShown_ = balloon_.ReAddTrayIcon(Entry());
    return iconShown_;
}

Hicon Window::GetWindowIcon() {
    // WM_GETICON is answered by the window's own thread; a busy or hung one is given a short
    // while, and its silence counts as no icon. A thread that let the first question pass
    // unanswered is not asked the second: the lock would only wait as long again. An icon this
    // process cannot read counts as none too: the shell gets its pictures through us, and so
    // does the list.
    for (const std::uint32_t which : {win::ICON_BIG, win::ICON_SMALL}) {
        std::uintptr_t icon = 0;
        if (!wm_.SendMessageTimeoutA(hwnd_, win::WM_GETICON, which, 0, win::SMTO_ABORTIFHUNG,
                                     IconRequestTimeoutMs, &icon)) {
            break;
        }
        if (icon != 0 && wm_.IconReadable(icon)) {
            return icon;
        }
    }
    if (const Hicon classIcon = wm_.GetClassLongPtrA(hwnd_, win::GCLP_HICONSM);
        classIcon != 0 && wm_.IconReadable(classIcon)) {
        return classIcon;
    }
    // Many programs (every one under Wine) give neither: their program file's picture tells
    // them apart where the generic one would make every icon look the same.
    std::uint32_t processId = 0;
    wm_.GetWindowThreadProcessId(hwnd_, &processId);
    std::u16string path;
    if (processId != 0 && system_.QueryProcessImageName(processId, path) == 0) {
        if (const Hicon fileIcon = balloon_.ProgramFileIcon(path); fileIcon != 0) {
            return fileIcon;
        }
    }
    return formIcon_;
}

} // namespace velmora
