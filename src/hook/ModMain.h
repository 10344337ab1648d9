#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "hook/HeldHotKey.h"
#include "hook/HotKey.h"
#include "hook/MainWindowCommands.h"
#include "platform/Handles.h"
#include "platform/WindowManagerHandles.h"

namespace velmora {

class WindowManager;

// The hotkey and the main window's replacement procedure, which turn Ctrl+Space and a double
// click on an icon into the lock and restore commands.
class ModMain {
public:
    static constexpr int HotKeyId = 1;
    // A new hotkey is registered beside the one in force before that one is let go, under the
    // other identifier, so that a refused change leaves the old key working. Each role has its
    // pair: the lock's 1 and 2, the list's 3 and 4, Lock now's 5 and 6.
    static constexpr int OtherHotKeyId = 2;
    static constexpr int FirstHotKeyId(HotKeyRole role) { return 1 + 2 * static_cast<int>(role); }
    // While a window is locked, it is checked this often for having shown itself, for a desktop
    // that reports no window showing (Wine reports none of another program's) or misses one.
    static constexpr std::uint32_t WatchTimerId = 1;
    static constexpr std::uint32_t WatchIntervalMs = 100;
    // Once the locks have kept still for a while, the watch looks this often: each look at a
    // window is a round trip to the window server, and a tray tool at rest should cost nothing
    // a laptop's battery notices (eleven locks polled every 100 ms cost Wine 8 a third of a
    // second a minute). A locked window that shows itself is see-through all the same.
    static constexpr std::uint32_t WatchRestingIntervalMs = 1000;
    // A lock whose icon the shell refused (at sign-in the task bar may not be there yet) asks
    // again this often, this many times; "TaskbarCreated" also brings it, but it can come before
    // Velmora listens.
    static constexpr std::uint32_t IconRetryTimerId = 2;
    static constexpr std::uint32_t IconRetryIntervalMs = 1000;
    static constexpr int IconRetryLimit = 300;
    // What a second start of Velmora in the same session posts to the one that runs.
    static constexpr const char* AnotherStartMessage = "Velmora.AnotherStart";
    // While another program holds the hotkey, it is asked for again this often.
    static constexpr std::uint32_t HotKeyRetryTimerId = 3;
    static constexpr std::uint32_t HotKeyRetryIntervalMs = 3000;
    static_assert(MainWindowCommands::RulesTimerId > HotKeyRetryTimerId, "one timer id each");
    // What the keyboard hook's thread posts to the main window when the held hotkey is let go.
    static constexpr const char* HotKeyReleasedMessage = "Velmora.HotKeyReleased";

    ModMain(WindowManager& wm, MainWindowCommands& form1);
    ~ModMain();
    ModMain(const ModMain&) = delete;
    ModMain& operator=(const ModMain&) = delete;

    // The combination InstallHook registers for the role; its fallback unless told otherwise
    // before it.
    void UseHotKey(HotKey key, HotKeyRole role = HotKeyRole::Lock) { Of(role).key = key; }
    HotKey CurrentHotKey(HotKeyRole role = HotKeyRole::Lock) const { return Of(role).key; }
    // False while another program holds the combination (it is retried meanwhile); true for
    // none, which has nothing to register.
    bool HotKeyRegistered(HotKeyRole role = HotKeyRole::Lock) const { return Of(role).InForce(); }
    // Whether every hotkey is registered.
    bool AllHotKeysRegistered() const;
    // Puts key in force at once; false, with the key before still in force, when Windows
    // refuses it.
    bool ChangeHotKey(HotKey key, HotKeyRole role = HotKeyRole::Lock);

    // Whether the hotkey's key is still down since its last press.
    bool HotKeyHeld() const { return held_.Held(); }
    // Whether a press of the hotkey is on its way that no WM_HOTKEY has brought yet.
    bool HotKeyPressWaiting() const { return held_.PressWaiting(); }
    // Runs action once the hotkey that is held now is let go, or at once when none is held.
    void WhenHotKeyReleased(std::function<void()> action);

    void InstallHook(Hwnd hwnd);
    void RemoveHook(Hwnd hwnd);
    // Runs the watch timer while any window is locked, so that an idle Velmora sleeps; at
    // WatchRestingIntervalMs once the locks are resting.
    void WatchLockedWindows(bool anyLocked, bool resting = false);
    // Runs the icon retry while some lock has no icon.
    void RetryTrayIcons(bool anyMissing);
    static Lresult HookWindowProc(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam);
    // EVENT_OBJECT_SHOW of any other program's window, out of context.
    static void WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                             std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs);

    WndProcValue OldWindowProc = 0;

private:
    // One hotkey: the combination, the identifier it is (or is to be) registered under, and its
    // registration while Windows holds it for us.
    struct Registered {
        HotKey key;
        int id = 0;
        UniqueHotKey registration;
        bool InForce() const { return key.vk == 0 || static_cast<bool>(registration); }
    };
    Registered& Of(HotKeyRole role) { return hotKeys_[static_cast<std::size_t>(role)]; }
    const Registered& Of(HotKeyRole role) const { return hotKeys_[static_cast<std::size_t>(role)]; }
    // Registers key for hwnd under id and holds it for the role, letting go of the key held
    // before; false, with that key still held, when Windows refuses.
    bool RegisterHotKey(Hwnd hwnd, HotKeyRole role, int id, HotKey key);
    // The role whose identifier a WM_HOTKEY carries; the lock's for any other.
    HotKeyRole RoleOf(Wparam id) const;
    // A timer on the hooked window, or none when Windows refuses one.
    UniqueTimer StartTimer(std::uint32_t id, std::uint32_t elapseMs);
    void HotKeyPressed(Wparam id);
    // Where the keyboard hook watches the key in force.
    void WatchHotKey();
    void HotKeyReleased();
    // What waits for the held hotkey's release.
    std::function<void()> afterRelease_;
    void RetryHotKey();
    void StopRetry();
    void IconCallback(std::uint32_t id, std::uint32_t event);
    // The one padlock that stands for every locked window: the list, or the menu.
    void GatheredIconCallback(std::uint32_t event, bool afterRelease);
    void Dispatch(std::uint32_t msg, Wparam wParam, Lparam lParam);

    // A window procedure gets no context argument, so the hook finds its program here.
    static ModMain* program_;

    WindowManager& wm_;
    MainWindowCommands& form1_;
    std::uint32_t taskbarCreated_ = 0;
    std::uint32_t anotherStart_ = 0;
    int retriesLeft_ = 0;
    Hwnd hookedWindow_ = 0;
    // The icon callback before this one: a select right after a button release is the mouse's.
    std::uint32_t lastIconId_ = 0;
    std::uint32_t lastIconEvent_ = 0;
    std::uint32_t hotKeyReleased_ = 0;
    // Told by the keyboard hook's thread; outlives the hook, which is given back first.
    HeldHotKey held_;

    // Given back in the reverse of this order, as RemoveHook gives them back: the main window's
    // own procedure first, so that nothing more reaches the hook while the rest goes.
    UniqueWinEventHook winEventHook_;
    UniqueTimer iconRetryTimer_;
    UniqueTimer watchTimer_;
    std::uint32_t watchIntervalMs_ = 0;
    UniqueTimer hotKeyRetryTimer_;
    std::array<Registered, HotKeyRoleCount> hotKeys_;
    UniqueKeyWatch keyWatch_;
    UniqueSubclass subclass_;
};

} // namespace velmora
