#pragma once

#include <cstdint>

#include "platform/Handles.h"

namespace velmora {

// What the hotkey and the main window's replaced procedure may ask of the main window. The lock
// table sits above this folder and implements it; the hook knows no more of it than this.
class MainWindowCommands {
public:
    // The slots of the lock table: an icon's identifier above these was never one of ours.
    static constexpr int SlotCount = 11;
    // The lock rules' timer on the main window, beside the hook's own.
    static constexpr std::uint32_t RulesTimerId = 5;
    // The away lock's, beside it.
    static constexpr std::uint32_t AwayTimerId = 6;
    // Posted to the main window when an audio session was created (WM_APP + 0x10).
    static constexpr std::uint32_t AudioSessionMessage = 0x8000 + 0x10;

    virtual ~MainWindowCommands() = default;

    // The hotkey was pressed with foreground in front: the lock road through Text1.
    virtual void HotKeyLock(Hwnd foreground) = 0;
    virtual bool IsHotKeyDialog(Hwnd hwnd) const = 0;
    // The list's hotkey was pressed: the list of locked windows opens, with the keyboard.
    virtual void ShowLockedWindows() = 0;
    // Lock now's hotkey was pressed: what the away lock locks, at once.
    virtual void LockNow() = 0;
    // A double-click, or Enter or Space from the keyboard, on a locked window's icon.
    virtual void Form1_Mouse(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
    virtual void IconMenu(std::int16_t slot) = 0;
    virtual bool IconHasOldCallbacks(std::int16_t slot) const = 0;
    virtual void HotKeyChanged() = 0;
    // A window showed itself (a WinEvent), or the watch looks at every locked window.
    virtual void WindowShown(Hwnd hwnd) = 0;
    virtual void HideShownWindows() = 0;
    virtual void RefreshTips() = 0;
    virtual void RetryMissingIcons() = 0;
    // The shell came back without our icons.
    virtual void ReAddTrayIcons() = 0;
    virtual void AnotherStart() = 0;
    // WM_COPYDATA from another program: a command line's command; the answer is the message's.
    virtual Lresult CopyData(Wparam sender, Lparam data) = 0;
    // The lock rules' timer, the away lock's, and WM_WTSSESSION_CHANGE (its wParam and the
    // session's id).
    virtual void RulesTick() = 0;
    virtual void AwayTick() = 0;
    virtual void SessionChange(std::uint32_t code, std::uint32_t session) = 0;
    // An audio session was created somewhere.
    virtual void AudioSessionCreated() = 0;
};

} // namespace velmora
