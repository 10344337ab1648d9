#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lock/Cloak.h"
#include "core/lock/LockRecord.h"
#include "platform/Handles.h"

namespace velmora {

class ModBalloon;
class System;
struct TrayEntry;
class WindowManager;

// One slot of the lock table: the window it locks, and whether that window is hidden now. Only
// the table locks a slot, holds one, or frees it, so every lock and unlock passes through it.
class Window {
public:
    Window(WindowManager& wm, System& system, ModBalloon& balloon, Cloak& cloak, Hicon formIcon,
           std::int32_t id);

    std::int32_t Id() const { return id_; }
    // The window the slot locks, or last locked: an unlock leaves it, so a free slot that was
    // used still names the window it held.
    Hwnd hwnd() const { return hwnd_; }
    bool Hiding() const { return hiding_; }
    // Who the window belonged to when it was locked, to know it again: a handle is reused once
    // its window is gone. Nothing noted (processId 0: the window died before it could be asked)
    // matches no window at all.
    const LockedWindow& Identity() const { return identity_; }
    // Whether the shell holds the slot's icon. Only a lock Velmora takes back at its start, or
    // its own window's, can be hiding without one, until the shell is there to take it.
    bool IconShown() const { return iconShown_; }
    // Whether the last lock took the window the user was working in: the keyboard then goes on
    // to the next application window, not into whatever Windows activates.
    bool WasInFront() const { return wasInFront_; }
    // The window that was in front at that lock.
    Hwnd FrontBefore() const { return frontBefore_; }
    // The title its icon's tip shows, as last read.
    const std::u16string& Title() const { return title_; }
    // The picture its icon shows, as last read.
    Hicon Picture() const { return picture_; }
    // When it was locked, against the other slots: the list shows the locks in this order.
    std::uint64_t LockOrder() const { return lockOrder_; }

    // Why a lock did not take.
    // NoAnswer: the window that would not hide did not answer either (its thread is busy or
    // hung), which is no refusal of the window manager and may pass.
    enum class LockFailure { None, Gone, NoIcon, WouldNotHide, NoAnswer };

    // Asks the shell for the icon again, after it lost it or refused it; true once it is there.
    bool ReAddToTray();

    // The hidden window's title changed (a document saved, a message come in): the tip follows.
    void RefreshTip();

    // The locked window showed itself: hide it again, without waiting on its thread. The slot
    // and its icon stay as they are. The same for every window of its application, including
    // one its program opened since (a modal box), and each is made transparent if it is not.
    // shown, reported shown, is hidden whatever its style says yet: the report can come first.
    void HideAgain(Hwnd shown = 0);
    // Whether hwnd is a window of this lock's application: the locked window or one it owns.
    bool Covers(Hwnd hwnd);
    // Whether any window the lock holds is visible now, or, when walkThread, any other window of
    // its thread that the locked window owns. One question for each window the lock holds.
    bool AnyShown(bool walkThread = true);
    // Every window the lock holds is made transparent, as far as it can be.
    void KeepTransparent();

    // Whether hwnd still names the window that was locked (same process and class); true when
    // nothing was noted of it.
    bool StillTheSame();

    // How long one icon request may wait for the window, and how long a hide of another
    // thread's window may take before the lock is given up.
    static constexpr std::uint32_t IconRequestTimeoutMs = 200;
    static constexpr std::uint32_t HideConfirmTimeoutMs = 500;
    static constexpr std::uint32_t HideConfirmPollMs = 1;
    // How long a window that would not hide is given to answer after all: briefly, as a window
    // the window manager already calls hung is told so at once.
    static constexpr std::uint32_t AnswerAfterHideMs = 50;

private:
    friend class LockTable;

    // Puts the icon in place and then hides target, noted as identity (with its look before
    // the lock); with no icon there is no lock, and a window that will not hide takes its icon
    // back: the slot is then as it was.
    LockFailure Lock(Hwnd target, const LockedWindow& identity);
    // The second half of Lock: the window named by hwnd_ goes, behind its icon.
    LockFailure HideBehindIcon();
    // Holds a window that is hidden already (or must never show) in this slot, with its icon as
    // soon as the shell takes it: the lock of a window taken back at start.
    void Hold(Hwnd target, const LockedWindow& identity);
    // Shows the window and frees the slot, once the password was given for it.
    void Reveal();

    // Every window the lock holds: the locked window first, then the windows of its
    // application that it owns and that were on the screen (a palette, a modal box), in z-order
    // from the top, and any its program opened since. Each with its look before the lock, and
    // whether the lock made it transparent.
    struct Member {
        Hwnd hwnd;
        WindowLook look;
        bool transparent;
        // False for an owner that was hidden when the lock took the windows it owns (many
        // programs own their windows by one that never shows): the unlock leaves it hidden.
        bool show = true;
    };

    bool AddToTray();
    TrayEntry Entry();
    Hicon GetWindowIcon();
    // Waits, with the hide's bound, until another thread's window is hidden or shown as asked;
    // after a show, so that whatever comes next (the next prompt at close) comes after it and
    // keeps the keyboard.
    void AwaitVisibility(Hwnd window, bool visible);
    std::u16string ReadTitle();
    // The two halves of an unlock: the window back (if it is still the one that was locked),
    // then the slot free and its icon gone.
    void ShowAgain();
    void Free();
    bool OwnThread() const;
    bool Hide(Hwnd window);
    // Adds a window of the application that the lock does not hold yet.
    Member& Take(Hwnd owned, const WindowLook& look);

    WindowManager& wm_;
    System& system_;
    ModBalloon& balloon_;
    Cloak& cloak_;
    Hicon formIcon_;
    const std::int32_t id_;
    Hwnd hwnd_ = 0;
    bool hiding_ = false;
    LockedWindow identity_;
    bool iconShown_ = false;
    Hicon picture_ = 0;
    std::uint64_t lockOrder_ = 0;
    bool wasInFront_ = false;
    Hwnd frontBefore_ = 0;
    std::u16string title_;
    std::vector<Member> members_;
    // While the unlock shows its windows one after the other: a report of one of them shown,
    // let in by a wait for the next one, is no window showing itself.
    bool revealing_ = false;
};

} // namespace velmora
