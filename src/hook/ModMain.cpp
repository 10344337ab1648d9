#include "hook/ModMain.h"

#include <utility>

#include "platform/WinConst.h"
#include "platform/WindowManager.h"
#include "shell/ModBalloon.h"

namespace velmora {

// The padlock that stands for every locked window is told apart from the slots by its identifier.
static_assert(GatheredIconId >= MainWindowCommands::SlotCount);

ModMain* ModMain::program_ = nullptr;

ModMain::ModMain(WindowManager& wm, MainWindowCommands& form1) : wm_(wm), form1_(form1) {
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        Of(info.role).key = info.fallback;
        Of(info.role).id = FirstHotKeyId(info.role);
    }
}

// What InstallHook set up goes with the owners, in the order RemoveHook gives it back.
ModMain::~ModMain() {
    if (program_ == this) {
        program_ = nullptr;
    }
}

bool ModMain::RegisterHotKey(Hwnd hwnd, HotKeyRole role, int id, HotKey key) {
    if (key.vk == 0) {
        // None: the key held before is let go, and nothing takes its place.
        Of(role).registration.reset();
        return true;
    }
    // Without MOD_NOREPEAT a held key sends WM_HOTKEY again with every repeat, and each one
    // locks the window that came to the front after the last.
    if (!wm_.RegisterHotKey(hwnd, id, key.modifiers | win::MOD_NOREPEAT, key.vk)) {
        return false;
    }
    Of(role).registration = UniqueHotKey(wm_, {hwnd, id});
    return true;
}

bool ModMain::AllHotKeysRegistered() const {
    for (const Registered& each : hotKeys_) {
        if (!each.InForce()) {
            return false;
        }
    }
    return true;
}

HotKeyRole ModMain::RoleOf(Wparam id) const {
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        const auto first = static_cast<Wparam>(FirstHotKeyId(info.role));
        if (id == first || id == first + 1) {
            return info.role;
        }
    }
    return HotKeyRole::Lock;
}

UniqueTimer ModMain::StartTimer(std::uint32_t id, std::uint32_t elapseMs) {
    if (wm_.SetTimer(hookedWindow_, id, elapseMs) == 0) {
        return {};
    }
    return UniqueTimer(wm_, {hookedWindow_, id});
}

void ModMain::InstallHook(Hwnd hwnd) {
    if (OldWindowProc != 0) {
        return;
    }
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        RegisterHotKey(hwnd, info.role, Of(info.role).id, Of(info.role).key);
    }
    // Both must be in place before the switch: the first message can arrive while
    // SetWindowLongPtrA is still returning.
    program_ = this;
    taskbarCreated_ = wm_.RegisterWindowMessageA("TaskbarCreated");
    anotherStart_ = wm_.RegisterWindowMessageA(AnotherStartMessage);
    hotKeyReleased_ = wm_.RegisterWindowMessageA(HotKeyReleasedMessage);
    OldWindowProc = wm_.SetWindowProc(hwnd, &ModMain::HookWindowProc);
    if (OldWindowProc == 0) {
        return;
    }
    subclass_ = UniqueSubclass(wm_, {hwnd, OldWindowProc});
    // A locked window that shows itself is hidden again: told at once where the window manager
    // reports it, and found by the timer where it does not.
    if (const Hhook hook =
            wm_.SetWinEventHook(win::EVENT_OBJECT_SHOW, win::EVENT_OBJECT_SHOW, &ModMain::WinEventProc, 0, 0,
                                win::WINEVENT_OUTOFCONTEXT | win::WINEVENT_SKIPOWNPROCESS)) {
        winEventHook_ = UniqueWinEventHook(wm_, hook);
    }
    hookedWindow_ = hwnd;
    WatchHotKey();
    // Without the hook every WM_HOTKEY is a press (MOD_NOREPEAT sends one a press), but a held
    // key's repeats reach the window in front.
    if (hotKeyReleased_ != 0 && wm_.WatchKeys(&held_, hwnd, hotKeyReleased_)) {
        keyWatch_ = UniqueKeyWatch(wm_, &held_);
    }
    if (!AllHotKeysRegistered()) {
        // Another program holds a key; it may let go of it at any time, and nothing tells us.
        hotKeyRetryTimer_ = StartTimer(HotKeyRetryTimerId, HotKeyRetryIntervalMs);
    }
}

bool ModMain::ChangeHotKey(HotKey key, HotKeyRole role) {
    if (hookedWindow_ == 0) {
        return false;
    }
    Registered& hotKey = Of(role);
    if (key == hotKey.key && hotKey.InForce()) {
        return true;
    }
    const int first = FirstHotKeyId(role);
    const int id = hotKey.registration ? (hotKey.id == first ? first + 1 : first) : hotKey.id;
    // The key in force is let go only once the new one is registered.
    if (!RegisterHotKey(hookedWindow_, role, id, key)) {
        return false;
    }
    hotKey.id = id;
    hotKey.key = key;
    if (AllHotKeysRegistered()) {
        StopRetry();
    }
    WatchHotKey();
    return true;
}

void ModMain::WatchHotKey() {
    // The lock's key only: a held list key finds its list up already, and locks nothing.
    held_.Watch(HotKeyRegistered(HotKeyRole::Lock) ? CurrentHotKey(HotKeyRole::Lock) : HotKey{});
}

void ModMain::RetryHotKey() {
    bool taken = false;
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        Registered& hotKey = Of(info.role);
        if (!hotKey.InForce() && hookedWindow_ != 0) {
            taken = RegisterHotKey(hookedWindow_, info.role, hotKey.id, hotKey.key) || taken;
        }
    }
    if (AllHotKeysRegistered()) {
        StopRetry();
    }
    if (taken) {
        WatchHotKey();
        form1_.HotKeyChanged();
    }
}

void ModMain::StopRetry() {
    hotKeyRetryTimer_.reset();
}

void ModMain::WatchLockedWindows(bool anyLocked, bool resting) {
    const std::uint32_t intervalMs = !anyLocked ? 0 : resting ? WatchRestingIntervalMs : WatchIntervalMs;
    if (hookedWindow_ == 0 || intervalMs == watchIntervalMs_) {
        return;
    }
    // The old timer goes first: it has the same identifier, and its end would end the new one.
    watchTimer_.reset();
    watchIntervalMs_ = 0;
    if (anyLocked) {
        watchTimer_ = StartTimer(WatchTimerId, intervalMs);
        if (watchTimer_) {
            watchIntervalMs_ = intervalMs;
        }
    }
}

void ModMain::RetryTrayIcons(bool anyMissing) {
    if (hookedWindow_ == 0) {
        return;
    }
    if (!anyMissing) {
        iconRetryTimer_.reset();
        return;
    }
    if (!iconRetryTimer_) {
        retriesLeft_ = IconRetryLimit;
        iconRetryTimer_ = StartTimer(IconRetryTimerId, IconRetryIntervalMs);
    }
}

void ModMain::RemoveHook(Hwnd hwnd) {
    if (OldWindowProc == 0) {
        return;
    }
    // The window the hook was put on is the one it is taken from.
    (void)hwnd;
    // The main window's own procedure first: from then on nothing reaches the hook while the
    // rest is given back.
    subclass_.reset();
    keyWatch_.reset();
    for (Registered& each : hotKeys_) {
        each.registration.reset();
    }
    hotKeyRetryTimer_.reset();
    watchTimer_.reset();
    watchIntervalMs_ = 0;
    iconRetryTimer_.reset();
    afterRelease_ = nullptr;
    held_.Watch({});
    hookedWindow_ = 0;
    winEventHook_.reset();
}

void ModMain::WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                           std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs) {
    (void)eventThread;
    (void)eventTimeMs;
    ModMain* self = program_;
    // Only the window itself: its caret, cursor or child controls showing say nothing.
    if (self == nullptr || hook != self->winEventHook_.get() || event != win::EVENT_OBJECT_SHOW ||
        idObject != win::OBJID_WINDOW || idChild != win::CHILDID_SELF) {
        return;
    }
    self->form1_.WindowShown(hwnd);
}

void ModMain::WhenHotKeyReleased(std::function<void()> action) {
    if (held_.Held()) {
        afterRelease_ = std::move(action);
    } else {
        action();
    }
}

void ModMain::HotKeyReleased() {
    // Posted, so it can come after another press has begun: what waits, waits for that one.
    if (afterRelease_ && !held_.Held()) {
        std::exchange(afterRelease_, nullptr)();
    }
}

void ModMain::HotKeyPressed(Wparam id) {
    if (RoleOf(id) == HotKeyRole::LockNow) {
        // Pressed in the Hotkey dialog, it is a key being chosen.
        const Hwnd front = wm_.GetForegroundWindow();
        if (front == 0 || !form1_.IsHotKeyDialog(front)) {
            form1_.LockNow();
        }
        return;
    }
    if (RoleOf(id) == HotKeyRole::List) {
        // Registered without repeats; a Wine that repeats it anyway finds the list up already.
        // Pressed in the Hotkey dialog, it is a key being chosen.
        const Hwnd front = wm_.GetForegroundWindow();
        if (front == 0 || !form1_.IsHotKeyDialog(front)) {
            form1_.ShowLockedWindows();
        }
        return;
    }
    if (!held_.HotKeyMessage()) {
        return;
    }
    const Hwnd foreground = wm_.GetForegroundWindow();
    // The user is choosing a new hotkey and pressed the one in force: that is no lock.
    if (foreground != 0 && form1_.IsHotKeyDialog(foreground)) {
        return;
    }
    form1_.HotKeyLock(foreground);
}

void ModMain::IconCallback(std::uint32_t id, std::uint32_t event) {
    const bool afterRelease = lastIconId_ == id && lastIconEvent_ == win::WM_LBUTTONUP;
    lastIconId_ = id;
    lastIconEvent_ = event;
    if (id == static_cast<std::uint32_t>(GatheredIconId)) {
        GatheredIconCallback(event, afterRelease);
        return;
    }
    // The identifier is a slot index; anything else was never an icon of ours.
    if (id >= static_cast<std::uint32_t>(MainWindowCommands::SlotCount)) {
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

void ModMain::GatheredIconCallback(std::uint32_t event, bool afterRelease) {
    switch (event) {
    // The one padlock stands for many windows: a click, a double click or the keyboard's select
    // opens the list, where the owner chooses one.
    case win::WM_LBUTTONUP:
    case win::WM_LBUTTONDBLCLK:
    case NIN_KEYSELECT:
        form1_.ShowLockedWindows();
        break;
    case NIN_SELECT:
        if (!afterRelease) {
            form1_.ShowLockedWindows();
        }
        break;
    case win::WM_CONTEXTMENU:
        form1_.IconMenu(GatheredIconId);
        break;
    case win::WM_RBUTTONUP:
        if (form1_.IconHasOldCallbacks(GatheredIconId)) {
            form1_.IconMenu(GatheredIconId);
        }
        break;
    default:
        break;
    }
}

void ModMain::Dispatch(std::uint32_t msg, Wparam wParam, Lparam lParam) {
    if (msg == win::WM_HOTKEY) {
        HotKeyPressed(wParam);
    } else if (msg == TrayCallbackMessage) {
        // Version 3: the icon's identifier in wParam, the mouse message in lParam.
        IconCallback(static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam));
    } else if (msg == win::WM_TIMER && wParam == WatchTimerId) {
        form1_.HideShownWindows();
        form1_.RefreshTips();
    } else if (msg == win::WM_TIMER && wParam == IconRetryTimerId) {
        form1_.RetryMissingIcons();
        if (iconRetryTimer_ && --retriesLeft_ <= 0) {
            RetryTrayIcons(false);
        }
    } else if (msg == win::WM_TIMER && wParam == HotKeyRetryTimerId) {
        RetryHotKey();
    } else if (msg == win::WM_TIMER && wParam == MainWindowCommands::RulesTimerId) {
        form1_.RulesTick();
    } else if (msg == win::WM_TIMER && wParam == MainWindowCommands::AwayTimerId) {
        form1_.AwayTick();
    } else if (msg == win::WM_WTSSESSION_CHANGE) {
        form1_.SessionChange(static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam));
    } else if (msg == MainWindowCommands::AudioSessionMessage) {
        // Anyone can post this too; all it does is look at the audio sessions once more.
        form1_.AudioSessionCreated();
    } else if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
        // A restarted shell has forgotten every icon; a locked window without one could never
        // be unlocked.
        form1_.ReAddTrayIcons();
    } else if (hotKeyReleased_ != 0 && msg == hotKeyReleased_) {
        HotKeyReleased();
    } else if (anotherStart_ != 0 && msg == anotherStart_) {
        // Anyone can post this; all it does is bring a visible main window forward.
        form1_.AnotherStart();
    }
}

Lresult ModMain::HookWindowProc(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) {
    ModMain* self = program_;
    if (self == nullptr) {
        return 0;
    }
    // A command line's command: its answer is this message's, and no other procedure has one.
    // Whatever a sender put in its message, the windows locked stay locked: an error gets the
    // guard's answer, 0, and the sender learns nothing was done.
    if (msg == win::WM_COPYDATA) {
        return self->form1_.CopyData(wParam, lParam);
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
