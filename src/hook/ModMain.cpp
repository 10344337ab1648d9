#include "hook/ModMain.h"

#include "core/Form1.h"
#include "core/HandleText.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"
#include "shell/ModBalloon.h"

namespace velmora {

ModMain* ModMain::program_ = nullptr;

ModMain::~ModMain() {
    if (program_ == this) {
        program_ = nullptr;
    }
}

void ModMain::InstallHook(Hwnd hwnd) {
    if (OldWindowProc != 0) {
        return;
    }
    registered_ = wm_.RegisterHotKey(hwnd, hotKeyId_, hotKey_.modifiers, hotKey_.vk);
    // Both must be in place before the switch: the first message can arrive while
    // SetWindowLongA is still returning.
    program_ = this;
    taskbarCreated_ = wm_.RegisterWindowMessageA("TaskbarCreated");
    anotherStart_ = wm_.RegisterWindowMessageA(AnotherStartMessage);
    OldWindowProc = wm_.SetWindowProc(hwnd, &ModMain::HookWindowProc);
    if (OldWindowProc == 0) {
        return;
    }
    // A locked window that shows itself is hidden again: told at once where the window manager
    // reports it, and found by the timer where it does not.
    winEventHook_ =
        wm_.SetWinEventHook(win::EVENT_OBJECT_SHOW, win::EVENT_OBJECT_SHOW, &ModMain::WinEventProc, 0, 0,
                            win::WINEVENT_OUTOFCONTEXT | win::WINEVENT_SKIPOWNPROCESS);
    hookedWindow_ = hwnd;
    if (!registered_) {
        // Another program holds the key; it may let go of it at any time, and nothing tells us.
        retryingHotKey_ = wm_.SetTimer(hwnd, HotKeyRetryTimerId, HotKeyRetryIntervalMs) != 0;
    }
}

bool ModMain::ChangeHotKey(HotKey key) {
    if (hookedWindow_ == 0) {
        return false;
    }
    if (key == hotKey_ && registered_) {
        return true;
    }
    const int id = registered_ ? (hotKeyId_ == HotKeyId ? OtherHotKeyId : HotKeyId) : hotKeyId_;
    if (!wm_.RegisterHotKey(hookedWindow_, id, key.modifiers, key.vk)) {
        return false;
    }
    if (registered_) {
        wm_.UnregisterHotKey(hookedWindow_, hotKeyId_);
    }
    hotKeyId_ = id;
    hotKey_ = key;
    registered_ = true;
    StopRetry();
    return true;
}

void ModMain::RetryHotKey() {
    if (!registered_ && hookedWindow_ != 0) {
        registered_ = wm_.RegisterHotKey(hookedWindow_, hotKeyId_, hotKey_.modifiers, hotKey_.vk);
    }
    if (registered_) {
        StopRetry();
        form1_.HotKeyChanged();
    }
}

void ModMain::StopRetry() {
    if (retryingHotKey_) {
        wm_.KillTimer(hookedWindow_, HotKeyRetryTimerId);
        retryingHotKey_ = false;
    }
}

void ModMain::WatchLockedWindows(bool anyLocked) {
    if (hookedWindow_ == 0 || anyLocked == watching_) {
        return;
    }
    if (anyLocked) {
        watching_ = wm_.SetTimer(hookedWindow_, WatchTimerId, WatchIntervalMs) != 0;
    } else {
        wm_.KillTimer(hookedWindow_, WatchTimerId);
        watching_ = false;
    }
}

void ModMain::RetryTrayIcons(bool anyMissing) {
    if (hookedWindow_ == 0) {
        return;
    }
    if (!anyMissing) {
        if (retrying_) {
            wm_.KillTimer(hookedWindow_, IconRetryTimerId);
            retrying_ = false;
        }
        return;
    }
    if (!retrying_) {
        retriesLeft_ = IconRetryLimit;
        retrying_ = wm_.SetTimer(hookedWindow_, IconRetryTimerId, IconRetryIntervalMs) != 0;
    }
}

void ModMain::RemoveHook(Hwnd hwnd) {
    if (OldWindowProc == 0) {
        return;
    }
    wm_.SetWindowLongA(hwnd, win::GWL_WNDPROC, OldWindowProc);
    wm_.UnregisterHotKey(hwnd, hotKeyId_);
    registered_ = false;
    StopRetry();
    WatchLockedWindows(false);
    RetryTrayIcons(false);
    hookedWindow_ = 0;
    if (winEventHook_ != 0) {
        wm_.UnhookWinEvent(winEventHook_);
        winEventHook_ = 0;
    }
}

void ModMain::WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                           std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs) {
    (void)eventThread;
    (void)eventTimeMs;
    ModMain* self = program_;
    // Only the window itself: its caret, cursor or child controls showing say nothing.
    if (self == nullptr || hook != self->winEventHook_ || event != win::EVENT_OBJECT_SHOW ||
        idObject != win::OBJID_WINDOW || idChild != win::CHILDID_SELF) {
        return;
    }
    try {
        self->form1_.WindowShown(hwnd);
    } catch (...) {
    }
}

void ModMain::HotKeyPressed() {
    const Hwnd foreground = wm_.GetForegroundWindow();
    // The user is choosing a new hotkey and pressed the one in force: that is no lock.
    if (foreground != 0 && form1_.IsHotKeyDialog(foreground)) {
        return;
    }
    form1_.form().SetText("Text1", HandleToText(foreground));
    form1_.Command1_Click();
}

void ModMain::IconCallback(std::uint32_t id, std::uint32_t event) {
    const bool afterRelease = lastIconId_ == id && lastIconEvent_ == win::WM_LBUTTONUP;
    lastIconId_ = id;
    lastIconEvent_ = event;
    // The identifier is a slot index; anything else was never an icon of ours.
    if (id >= static_cast<std::uint32_t>(Form1::SlotCount)) {
        return;
    }
    const auto slot = static_cast<std::int16_t>(id);
    switch (event) {
    case win::WM_LBUTTONDBLCLK:
    // Enter or Space on the icon, from the keyboard (Win+B, then the arrows): what a double
    // click does. A select that follows a button release is the mouse's single click, which
    // leaves the icon alone as it always did.
    case NIN_KEYSELECT:
        form1_.Form1_Mouse(1, slot, 0.0f, 0.0f);
        break;
    case NIN_SELECT:
        if (!afterRelease) {
            form1_.Form1_Mouse(1, slot, 0.0f, 0.0f);
        }
        break;
    // Under version 3 the shell follows the right button's release with WM_CONTEXTMENU (also for
    // Shift+F10 and the menu key); a shell that refused the version sends the release alone.
    case win::WM_CONTEXTMENU:
        form1_.IconMenu(slot);
        break;
    case win::WM_RBUTTONUP:
        if (form1_.IconHasOldCallbacks(slot)) {
            form1_.IconMenu(slot);
        }
        break;
    default:
        break;
    }
}

void ModMain::Dispatch(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam) {
    if (msg == win::WM_HOTKEY) {
        HotKeyPressed();
    } else if (msg == TrayCallbackMessage) {
        IconCallback(wParam, static_cast<std::uint32_t>(lParam));
    } else if (msg == win::WM_TIMER && wParam == WatchTimerId) {
        form1_.HideShownWindows();
        form1_.RefreshTips();
    } else if (msg == win::WM_TIMER && wParam == IconRetryTimerId) {
        form1_.RetryMissingIcons();
        if (retrying_ && --retriesLeft_ <= 0) {
            RetryTrayIcons(false);
        }
    } else if (msg == win::WM_TIMER && wParam == HotKeyRetryTimerId) {
        RetryHotKey();
    } else if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
        // A restarted shell has forgotten every icon; a locked window without one could never
        // be unlocked.
        form1_.ReAddTrayIcons();
    } else if (anotherStart_ != 0 && msg == anotherStart_) {
        // Anyone can post this; all it does is bring a visible main window forward.
        form1_.AnotherStart();
    }
}

std::int32_t ModMain::HookWindowProc(Hwnd hwnd, std::uint32_t msg, std::uint32_t wParam,
                                     std::int32_t lParam) {
    ModMain* self = program_;
    if (self == nullptr) {
        return 0;
    }
    // An error in a command is no reason to end the program, with windows it hid still hidden,
    // nor to keep the message from the main window's own procedure.
    try {
        self->Dispatch(msg, wParam, lParam);
    } catch (...) {
    }
    return self->wm_.CallWindowProcA(self->OldWindowProc, hwnd, msg, wParam, lParam);
}

} // namespace velmora
