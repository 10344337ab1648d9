#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LockRecord.h"
#include "core/Window.h"
#include "platform/Forms.h"

namespace velmora {

class AccessGate;
class HotKeyForm;
class LockPassword;
class ModBalloon;
class ModMain;
class RuleWatch;
class RulesForm;
class modSetAlphaIcon;
struct Platform;

// Why a window is being locked. Every lock takes the same road; the reason decides only how a
// refusal is told: the user who pressed the key or the button is told at once in a message box,
// while a lock nobody asked for just now says so once in a notice.
enum class LockReason { HotKey, HideMe, Start, Rule, Idle, Session };

// Which locked windows one password brings back.
enum class UnlockScope { Slot, All, MainWindow };

// The main window: the lock table, the lock and restore commands, start-up and shut-down.
class Form1 {
public:
    static constexpr int SlotCount = 11;
    // The system menu's "Hotkey..." entry.
    static constexpr std::uint32_t HotKeyMenuId = 0x0010;
    // The system menu's "Lock rules..." entry.
    static constexpr std::uint32_t RulesMenuId = 0x0020;

    // promptWindow names the password prompt's window (0 while there is none).
    Form1(const Platform& platform, ModBalloon& balloon, modSetAlphaIcon& icons, LockPassword& password,
          AccessGate& gate, ModMain& modMain, std::function<Hwnd()> promptWindow);
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Builds the main window and runs Form_Load.
    void Load();
    Form& form() { return *form_; }

    std::array<std::unique_ptr<Window>, SlotCount> Slots;
    std::int32_t FreeSlot = 0;

    void Command1_Click();
    // The one lock road: every door (the hotkey through Text1 and Command1_Click, HideMe, the
    // start that locks its own window) ends here. False when nothing was locked.
    bool Lock(Hwnd target, LockReason reason);
    // The one unlock road: asks once for the password and brings back what scope names (for
    // Slot, the window of slot). False when the password was not given or nothing was locked.
    bool Unlock(UnlockScope scope, std::int16_t slot = -1);
    // The unlock of a tray icon's double-click: Button 1 is the left button, and Shift carries
    // the icon's slot (its Id), not a key state; x and y are not used.
    void Form1_Mouse(std::int16_t Button, std::int16_t Shift, float x, float y);
    void Form_Load();
    void Form_Unload();
    void HideMe_Click();
    void Text1_Change();
    // "Hotkey..." in the system menu: the user chooses another hotkey.
    void mnuHotKey_Click();

    // The hotkey in force, or its state, changed: the hint and the frame say so.
    void HotKeyChanged();
    // Once the main window is up (or locked): a hotkey another program holds is told at once.
    void ReportHotKey();
    bool IsHotKeyDialog(Hwnd hwnd) const;

    // The shortcut menu of a locked window's icon: "Unlock...", "Unlock all...", "Show
    // Velmora...".
    void IconMenu(std::int16_t slot);
    // One prompt and one check for every window locked when it was asked for.
    void UnlockAll();
    // Brings the main window forward, through the password when it is itself locked.
    void ShowVelmora();
    // Whether the shell reports a right click on the slot's icon in the old way only.
    bool IconHasOldCallbacks(std::int16_t slot) const;

    // The shell came back without the icons it had: each slot in use asks for its icon again.
    void ReAddTrayIcons();
    // Icons the shell refused so far (it was not there yet) are asked for again.
    void RetryMissingIcons();

    // Hides the main window into a slot behind its padlock, as HideMe does, but also while the
    // shell is not there to take the icon yet: a start that took locks back begins this way.
    void LockMainWindow();
    // Whether the main window is held hidden behind the password.
    bool MainWindowLocked() const;

    // Velmora was started again while this one runs; the second start changed nothing.
    void AnotherStart();

    // A window became visible. If a slot holds it hidden, it is hidden again at once.
    void WindowShown(Hwnd hwnd);
    // The same for every locked window, for when no one tells the program that one showed.
    void HideShownWindows();
    // Every locked window's tip follows its title.
    void RefreshTips();

    // Windows is ending the session: no prompt holds it up, and the record keeps the locks.
    void EndSession();

    // The lock rules and the away lock.
    RuleWatch& Rules() { return *rules_; }
    // Whether a slot holds this window hidden.
    bool IsLocked(Hwnd hwnd) const { return HeldHidden(hwnd); }
    // The owner is away: a password prompt or a dialog that is up ends as if cancelled.
    void CancelOpenDialogs();
    // "Lock rules..." in the system menu: the rules dialog, after the password in force.
    void mnuRules_Click();
    // Asks for the password in force before the rules can be changed; true without one.
    bool AskOwnerForRules();

private:
    class Events;

    void FindFreeSlot();
    bool Lockable(Hwnd target);
    // A refused lock, told as its reason asks.
    void TellRefusal(LockReason reason, std::string_view text, std::uint32_t style);
    // A slot an unlock asks for, with what it held when asked.
    struct Covered {
        Window* window;
        Hwnd hwnd;
        bool wasHiding;
    };
    std::vector<Covered> CoveredBy(UnlockScope scope, std::int16_t slot);
    // Brings back into their slots the windows a Velmora that was ended left locked; true when
    // it took back at least one.
    bool RecoverLocks();
    void UpdateWatch();
    void UpdateIconRetry();
    // Every slot that holds a window hidden, the ones the shut-down walk has released included.
    template <typename Visit>
    void ForEachHiding(Visit visit);
    // Whether a slot holds this window hidden.
    bool HeldHidden(Hwnd hwnd) const;
    // What the frame shows when no password change is waiting to be stored.
    std::string SettledCaption() const;

    const Platform& platform_;
    ModBalloon& balloon_;
    modSetAlphaIcon& icons_;
    LockPassword& password_;
    AccessGate& gate_;
    ModMain& modMain_;
    std::function<Hwnd()> promptWindow_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<HotKeyForm> hotKeyForm_;
    std::unique_ptr<RuleWatch> rules_;
    std::unique_ptr<RulesForm> rulesForm_;
    std::unique_ptr<Form> form_;
    LockRecord record_;
    bool shuttingDown_ = false;
    bool locking_ = false;
    bool mainWaitsForSlot_ = false;
    bool telling_ = false;
    bool menuOpen_ = false;
    bool toldNoPassword_ = false;
    // What Command1_Click reports a refusal as: the hotkey writes Text1, and so does HideMe.
    LockReason pendingReason_ = LockReason::HotKey;
    // Released slots: a restore further up the stack may still be running inside one of them.
    std::vector<std::unique_ptr<Window>> released_;
};

} // namespace velmora
