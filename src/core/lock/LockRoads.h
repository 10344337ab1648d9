#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace velmora {

// Why a window is being locked. Every lock takes the same road; the reason decides only how a
// refusal is told: the user who pressed the key or the button is told at once in a message box,
// while a lock nobody asked for just now says so once in a notice. A command from the command
// line (or a program started locked by one) answers with its exit code, and shows nothing. Lock
// now locks many windows at once, so it too says a refusal once in a notice.
enum class LockReason { HotKey, HideMe, Start, Rule, Idle, Session, Command, LockNow };

// Why a lock did not take, as a value: the one place that tells it (core/RefusalTeller) says
// it by the lock's reason.
enum class Refusal {
    // Every slot holds a window.
    TableFull,
    // No window by that handle, one that went during the lock, or one that never locks: the
    // desktop, a task bar, a window of Velmora's own other than its main window.
    NoWindow,
    // The window manager would not hide it (its program runs as administrator).
    WouldNotHide,
    // It did not hide and did not answer: its program is busy or hung, and may answer later.
    NoAnswer,
    // The notification area did not take its icon, and without one it could not come back.
    NoIcon,
    // No password is in force that could unlock it.
    NoPassword,
};

// Which locked windows one password brings back.
enum class UnlockScope { Slot, All, MainWindow };

// A slot that holds a window locked, as the doors onto the roads may see it. What a door wants
// to show of a lock (the list of locked windows: its picture too) is added here, read from the
// slot, never the slot itself.
struct LockedSlot {
    std::int16_t slot = 0;
    Hwnd hwnd = 0;
    // The title its icon's tip shows, as last read.
    std::u16string title;
    // Whether the shell holds its icon now.
    bool iconShown = false;
    // The picture its icon shows (or will, once the shell takes it).
    Hicon picture = 0;
    // When it was locked, against the other slots: a later lock has a larger number.
    std::uint64_t lockOrder = 0;
};

// The one lock road and the one unlock road, as every door other than the main window's own
// controls reaches them (the lock rules, the away lock, an icon's menu). The main window
// implements it; a door knows no more of it than this, and includes nothing of the main window.
class LockRoads {
public:
    virtual ~LockRoads() = default;

    // False when nothing was locked.
    virtual bool Lock(Hwnd target, LockReason reason) = 0;
    // Asks once for the password and brings back what scope names (for Slot, the window of
    // slot). False when the password was not given or nothing was locked.
    virtual bool Unlock(UnlockScope scope, std::int16_t slot) = 0;
    // Brings Velmora's own window forward, through the password when it is itself locked.
    virtual void ShowVelmora() = 0;
    // Whether a slot holds this window hidden.
    virtual bool IsLocked(Hwnd hwnd) const = 0;
    // Whether Velmora's own window is held hidden behind the password.
    virtual bool MainWindowLocked() const = 0;
    // Every slot that holds a window locked, in the order of the slots.
    virtual std::vector<LockedSlot> Locked() const = 0;
    // The owner is away: a password prompt or a dialog that is up ends as if cancelled.
    virtual void CancelOpenDialogs() = 0;

    // The list of locked windows ("Locked windows"), with the keyboard in it: from its
    // hotkey, an icon's menu, the system menu, the command line.
    virtual void ShowLockedWindows() = 0;
    // Hotkey... and Lock rules... from an icon's menu: after the password in force, also while
    // Velmora's own window is locked.
    virtual void ChooseHotKeys() = 0;
    virtual void EditLockRules() = 0;
    // "About Velmora": the version, the build, where the settings are kept, the licence.
    virtual void About() = 0;
    // "Exit Velmora": the shut-down walk, as closing the main window does.
    virtual void ExitVelmora() = 0;
    // "Lock now", from an icon's menu, the system menu or its hotkey: what the away lock locks,
    // at once.
    virtual void LockNow() = 0;
};

} // namespace velmora
