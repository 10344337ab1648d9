#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/UnderWay.h"
#include "core/lock/LockRecord.h"
#include "core/lock/LockRoads.h"
#include "core/lock/LockTable.h"
#include "core/lock/LockableWindows.h"
#include "core/lock/Window.h"
#include "hook/MainWindowCommands.h"
#include "platform/Forms.h"

namespace velmora {

class AccessGate;
class AudioMute;
class CommandDoor;
class HotKeyForm;
class HotKeyStatus;
class TrayIconMenu;
class LockedWindowsForm;
class LockPassword;
class LockWatch;
class ModBalloon;
class ModMain;
class modSetAlphaIcon;
class OwnerCheck;
class AwayLock;
class RefusalTeller;
class RuleWatch;
class RunningPrograms;
class RulesForm;
struct Platform;
struct WrongTries;

// The main window: the lock table, the lock and restore commands, start-up and shut-down.
class Form1 final : public MainWindowCommands, public LockRoads {
public:
    // The system menu's "Hotkey..." entry.
    static constexpr std::uint32_t HotKeyMenuId = 0x0010;
    // The system menu's "Lock rules..." entry.
    static constexpr std::uint32_t RulesMenuId = 0x0020;
    // The system menu's "Locked windows..." and "About Velmora" entries.
    static constexpr std::uint32_t LockedListMenuId = 0x0030;
    // The form's timer that opens the list of locked windows once a command asked for it.
    static constexpr std::uint32_t ListTimerId = 0x42;
    static constexpr std::uint32_t AboutMenuId = 0x0040;
    // The system menu's "Lock now" entry.
    static constexpr std::uint32_t LockNowMenuId = 0x0050;

    // promptWindow names the password prompt's window (0 while there is none).
    Form1(const Platform& platform, ModBalloon& balloon, modSetAlphaIcon& icons, LockPassword& password,
          AccessGate& gate, ModMain& modMain, std::function<Hwnd()> promptWindow);
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Builds the main window and runs Form_Load.
    void Load();
    Form& form() { return *form_; }

    // The lock table, for what a test looks at.
    LockTable& Table() { return table_; }
    const LockTable& Table() const { return table_; }

    void Command1_Click();
    // The hotkey's road: the foreground window's handle as text into Text1, then Command1_Click.
    void HotKeyLock(Hwnd foreground) override;
    // The one lock road: every door (the hotkey through Text1 and Command1_Click, HideMe, the
    // start that locks its own window) ends here. False when nothing was locked.
    bool Lock(Hwnd target, LockReason reason) override;
    // The one unlock road: asks once for the password and brings back what scope names (for
    // Slot, the window of slot). False when the password was not given or nothing was locked.
    bool Unlock(UnlockScope scope, std::int16_t slot = -1) override;
    // The unlock of a tray icon's double-click: Button 1 is the left button, and Shift carries
    // the icon's slot (its Id), not a key state; x and y are not used.
    void Form1_Mouse(std::int16_t Button, std::int16_t Shift, float x, float y) override;
    void Form_Load();
    void Form_Unload();
    void HideMe_Click();
    void Text1_Change();
    // "Hotkey..." in the system menu: the user chooses other hotkeys. From an icon's menu it
    // needs no main window in view: the password in force is asked all the same.
    void mnuHotKey_Click(bool fromIconMenu = false);

    // The hotkey in force, or its state, changed: the hint and the frame say so.
    void HotKeyChanged() override;
    // Once the main window is up (or locked): a hotkey another program holds is told at once.
    void ReportHotKey();
    bool IsHotKeyDialog(Hwnd hwnd) const override;

    // The shortcut menu of a locked window's icon: "Unlock...", "Unlock all...", "Show
    // Velmora...".
    void IconMenu(std::int16_t slot) override;
    // One prompt and one check for every window locked when it was asked for.
    void UnlockAll();

    // The list of locked windows ("Locked windows"): from its hotkey, the icons' menu, the
    // system menu, and the command line. It has the keyboard when it opens.
    void ShowLockedWindows() override;
    void ChooseHotKeys() override { mnuHotKey_Click(true); }
    void EditLockRules() override { mnuRules_Click(true); }
    // "About Velmora": the version, the build, where the settings are kept, the licence.
    void About() override;
    // "Exit Velmora": the shut-down walk, as closing the main window does.
    void ExitVelmora() override;
    // Brings the main window forward, through the password when it is itself locked.
    void ShowVelmora() override;
    // Whether the shell reports a right click on the slot's icon in the old way only.
    bool IconHasOldCallbacks(std::int16_t slot) const override;

    // The shell came back without the icons it had: each slot in use asks for its icon again.
    void ReAddTrayIcons() override;
    // Locked windows as one padlock, or an icon each, from now on.
    void ShowOneIcon(bool one);
    // Icons the shell refused so far (it was not there yet) are asked for again.
    void RetryMissingIcons() override;

    // Hides the main window into a slot behind its padlock, as HideMe does, but also while the
    // shell is not there to take the icon yet: a start that took locks back begins this way.
    void LockMainWindow();
    // Whether the main window is held hidden behind the password.
    bool MainWindowLocked() const override;
    // A start that took windows back says so once, from the padlock: nothing else on the
    // screen tells why the windows are gone and Velmora's own is behind a padlock. Not aloud
    // (the start at sign-in), it only forgets them.
    void TellTakenBack(bool aloud = true);

    // Velmora was started again while this one runs; the second start changed nothing.
    void AnotherStart() override;
    // A command from the command line, as WM_COPYDATA brings it.
    Lresult CopyData(Wparam sender, Lparam data) override;
    // "/list": the list of locked windows. False while there is no such list to open.
    bool OpenLockedList();

    // A window became visible. If a slot holds it hidden, it is hidden again at once.
    void WindowShown(Hwnd hwnd) override;
    // The same for every locked window, for when no one tells the program that one showed.
    void HideShownWindows() override;
    // Every locked window's tip follows its title.
    void RefreshTips() override;

    // Windows is ending the session: no prompt holds it up, and the record keeps the locks.
    void EndSession();

    // Asks for the password in force before a change only its owner may make, naming it
    // (u"to change the lock rules"); true when it was given, or when no password is in force.
    // Wrong answers count as at every prompt.
    bool AskOwner(std::u16string_view reason);
    // The right password came after wrong ones: the main window says how many, and when.
    void TellWrongTries(const WrongTries& tries);

    // What the main window has under way.
    const UnderWay& underWay() const { return underWay_; }

    // The lock rules, and the away lock.
    RuleWatch& Rules() { return *rules_; }
    AwayLock& Away() { return *away_; }
    void RulesTick() override;
    void AwayTick() override;
    void SessionChange(std::uint32_t code, std::uint32_t session) override;
    void AudioSessionCreated() override;
    // What a lock silences.
    AudioMute& Mute() { return *mute_; }
    // Whether a slot holds this window hidden.
    bool IsLocked(Hwnd hwnd) const override { return table_.HeldHidden(hwnd); }
    std::vector<LockedSlot> Locked() const override { return table_.Locked(); }
    // The owner is away: a password prompt or a dialog that is up ends as if cancelled.
    void CancelOpenDialogs() override;
    // Every window of the ruled programs and Velmora's own, an open prompt or dialog cancelled
    // first, as the away lock does; without a password in force the user is told so instead.
    void LockNow() override;
    // "Lock rules..." in the system menu: the rules dialog, after the password in force.
    void mnuRules_Click(bool fromIconMenu = false);

private:
    class Events;

    bool Lockable(Hwnd target);
    // A slot an unlock asks for, with what it held when asked.
    struct Covered {
        Window* window;
        Hwnd hwnd;
        bool wasHiding;
    };
    std::vector<Covered> CoveredBy(UnlockScope scope, std::int16_t slot);
    // Each locked slot's record follows what is muted for it.
    void RecordMuted();

    const Platform& platform_;
    ModBalloon& balloon_;
    modSetAlphaIcon& icons_;
    LockPassword& password_;
    AccessGate& gate_;
    ModMain& modMain_;
    std::function<Hwnd()> promptWindow_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<HotKeyForm> hotKeyForm_;
    std::unique_ptr<OwnerCheck> owner_;
    std::unique_ptr<Form> form_;
    LockRecord record_;
    Cloak cloak_;
    LockTable table_;
    LockableWindows lockable_;
    UnderWay underWay_;
    std::unique_ptr<LockWatch> watch_;
    std::unique_ptr<TrayIconMenu> iconMenu_;
    // Before the frame's caption, which reads it.
    std::unique_ptr<RefusalTeller> teller_;
    std::unique_ptr<HotKeyStatus> hotKeyStatus_;
    std::unique_ptr<RunningPrograms> programs_;
    std::unique_ptr<RuleWatch> rules_;
    std::unique_ptr<AwayLock> away_;
    std::unique_ptr<RulesForm> rulesForm_;
    std::unique_ptr<CommandDoor> door_;
    std::unique_ptr<LockedWindowsForm> lockedForm_;
    // How many windows the start took back, until TellTakenBack has told of them.
    std::size_t takenBack_ = 0;
    std::unique_ptr<AudioMute> mute_;
    // What Command1_Click reports a refusal as: the hotkey writes Text1, and so does HideMe.
    LockReason pendingReason_ = LockReason::HotKey;
};

} // namespace velmora
