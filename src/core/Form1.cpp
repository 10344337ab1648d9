#include "core/Form1.h"

#include <algorithm>
#include <utility>

#include "access/AccessGate.h"
#include "access/LockPassword.h"
#include "access/OwnerCheck.h"
#include "core/CommandDoor.h"
#include "core/HotKeyStatus.h"
#include "core/LockedWindowsForm.h"
#include "core/RefusalTeller.h"
#include "core/TrayIconMenu.h"
#include "core/lock/AudioMute.h"
#include "core/lock/Foreground.h"
#include "core/lock/HandleText.h"
#include "core/lock/LockRecovery.h"
#include "core/lock/LockWatch.h"
#include "core/lock/OwnedWindows.h"
#include "core/rules/AwayLock.h"
#include "core/rules/RuleWatch.h"
#include "core/rules/RulesForm.h"
#include "core/rules/RunningPrograms.h"
#include "hook/HotKey.h"
#include "hook/HotKeyForm.h"
#include "hook/ModMain.h"
#include "platform/Platform.h"
#include "platform/WinConst.h"
#include "shell/ModBalloon.h"
#include "shell/modSetAlphaIcon.h"
#include "ui/Layout.h"

namespace velmora {

namespace {

constexpr std::string_view AlreadyRunning =
    "Velmora is already running, with its window locked.\n\n"
    "Double-click its padlock in the notification area and give the lock password to show it.";
// H chooses it from the keyboard once Alt+Space has opened the menu.
constexpr std::string_view HotKeyMenuText = "&Hotkey...";
constexpr std::string_view RulesMenuText = "&Lock rules...";
constexpr std::string_view LockNowMenuText = "Lock &now";
constexpr std::string_view LockedListMenuText = "Locked &windows...";
constexpr std::string_view AboutMenuText = "&About Velmora";

// Velmora's own build, as About tells it.
constexpr std::string_view BuildName = sizeof(void*) == 8 ? "x86-64" : "32-bit";

std::string AboutText(std::string_view version) {
    std::string text = "Velmora ";
    text += version.empty() ? std::string_view("(version unknown)") : version;
    text += " (";
    text += BuildName;
    text += ")\n\nLocks other programs' windows behind a password.\n\n"
            "Its settings (the password's hash, the hotkeys, the lock rules, the windows it keeps "
            "locked) are kept in the registry under HKEY_CURRENT_USER\\Software\\Velmora; an "
            "installation's initial password under HKEY_LOCAL_MACHINE\\Software\\Velmora.\n\n"
            "MIT License. Copyright (c) 2026 The Velmora developers.";
    return text;
}

constexpr std::u16string_view AppTitleW = u"Velmora";

std::u16string Digits16(std::size_t n) {
    std::u16string out;
    for (const char c : std::to_string(n)) {
        out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::u16string AllLockedSubject(std::size_t count) {
    return u"All " + Digits16(count) + u" locked windows";
}

// What each prompt of the walk at close says below its question: where the user is, and that a
// window left locked is not lost.
std::u16string WalkNote(std::size_t position, std::size_t count, bool ownWindow) {
    std::u16string note =
        u"Velmora is closing: window " + Digits16(position) + u" of " + Digits16(count) + u".\r\n";
    note += ownWindow ? u"Velmora's own window closes with it either way."
                      : u"Cancel keeps this window hidden and locked, and Velmora guards it again when it "
                        u"next starts.";
    return note;
}

// The owner chose a menu entry of the main window, and the keyboard goes back there however
// the question and the dialog after it end: Windows would hand it to whatever window comes next,
// another program's, and then the hotkey locks that one.
struct KeyboardBackTo {
    Form& mainWindow;
    explicit KeyboardBackTo(Form& form) : mainWindow(form) {}
    KeyboardBackTo(const KeyboardBackTo&) = delete;
    KeyboardBackTo& operator=(const KeyboardBackTo&) = delete;
    ~KeyboardBackTo() { mainWindow.TakeFocus("Password"); }
};

} // namespace

class Form1::Events final : public FormEvents {
public:
    explicit Events(Form1& form1) : form1_(form1) {}

    void Form_Load() override { form1_.Form_Load(); }
    void Form_Unload() override { form1_.Form_Unload(); }
    void Click(std::string_view control) override {
        if (control == "HideMe") {
            form1_.HideMe_Click();
        } else if (control == "Command1") {
            form1_.Command1_Click();
        }
    }
    bool QueryEndSession() override { return true; }
    void EndSession() override { form1_.EndSession(); }
    void SystemCommand(std::uint32_t id) override {
        if (id == HotKeyMenuId) {
            form1_.mnuHotKey_Click();
        } else if (id == LockNowMenuId) {
            form1_.LockNow();
        } else if (id == RulesMenuId) {
            form1_.mnuRules_Click();
        } else if (id == LockedListMenuId) {
            form1_.ShowLockedWindows();
        } else if (id == AboutMenuId) {
            form1_.About();
        }
    }
    void Change(std::string_view control, ChangeOrigin origin) override {
        if (control == "Text1") {
            form1_.Text1_Change();
        } else if (control == "Password" && origin == ChangeOrigin::User && form1_.form_) {
            // Emptying the box at start-up is the program's own change and must store nothing.
            form1_.password_.Password_Change(*form1_.form_, form1_.hotKeyStatus_->SettledCaption());
            form1_.owner_->BoxChanged();
        } else if (control == "Password" && origin == ChangeOrigin::Refused) {
            // Only the password's owner changes it: the closed box asks who is typing.
            form1_.owner_->BoxRefused();
        }
    }
    void Enter(std::string_view control) override {
        if (control == "Password") {
            form1_.owner_->BoxEnter();
        }
    }
    void Timer(std::uint32_t id) override {
        if (id == ListTimerId) {
            form1_.form_->KillTimer(ListTimerId);
            form1_.ShowLockedWindows();
            return;
        }
        form1_.owner_->Timer(id);
    }
    void Activate(bool active) override { form1_.owner_->Activate(active); }

private:
    Form1& form1_;
};

Form1::Form1(const Platform& platform, ModBalloon& balloon, modSetAlphaIcon& icons, LockPassword& password,
             AccessGate& gate, ModMain& modMain, std::function<Hwnd()> promptWindow)
    : platform_(platform), balloon_(balloon), icons_(icons), password_(password), gate_(gate),
      modMain_(modMain), promptWindow_(std::move(promptWindow)), events_(std::make_unique<Events>(*this)),
      hotKeyForm_(std::make_unique<HotKeyForm>(platform.forms, platform.wm, platform.system, icons, modMain)),
      owner_(std::make_unique<OwnerCheck>(gate, password, platform.system)),
      record_(platform.forms.Settings()), cloak_(platform.wm),
      table_(platform.wm, platform.system, balloon, cloak_, record_), lockable_(platform.wm, platform.system),
      watch_(std::make_unique<LockWatch>(platform.wm, modMain, table_, cloak_)),
      iconMenu_(std::make_unique<TrayIconMenu>(platform.forms, *this, underWay_)),
      teller_(std::make_unique<RefusalTeller>(platform.forms, balloon, *this, underWay_,
                                              [this] { HotKeyChanged(); })),
      hotKeyStatus_(std::make_unique<HotKeyStatus>(platform.forms, modMain, password, *owner_,
                                                   [this] {
                                                       // A refusal told just now comes before what
                                                       // the rules say of themselves.
                                                       if (!teller_->Caption().empty()) {
                                                           return teller_->Caption();
                                                       }
                                                       if (rules_ && !rules_->Caption().empty()) {
                                                           return rules_->Caption();
                                                       }
                                                       return away_ ? away_->Caption() : std::string();
                                                   })),
      programs_(std::make_unique<RunningPrograms>(platform.wm, platform.system)),
      rules_(std::make_unique<RuleWatch>(platform, *this, cloak_, password, *programs_,
                                         [this] { HotKeyChanged(); })),
      away_(std::make_unique<AwayLock>(platform, *this, password, *rules_, [this] { HotKeyChanged(); })),
      rulesForm_(std::make_unique<RulesForm>(platform, icons, *rules_, *away_, *programs_)),
      door_(std::make_unique<CommandDoor>(
          platform, *rules_, *programs_, underWay_, *this,
          CommandDoor::Checks{
              [this] { return password_.PasswordInForce() && table_.HasFreeSlot(LockReason::Command); },
              [this] { return OpenLockedList(); }})),
      lockedForm_(std::make_unique<LockedWindowsForm>(platform.forms, icons, *this)),
      mute_(std::make_unique<AudioMute>(platform.audio, platform.system)) {}

Form1::~Form1() = default;

void Form1::Load() {
    form_ = platform_.forms.BuildForm(ui::MainWindowLayout(), *events_);
    form_->Load();
}

void Form1::Form_Load() {
    const Hwnd self = form_->hWnd();
    balloon_.SetMainWindow(self);
    teller_->SetMainWindow(self);
    icons_.SetWindowIcons(self, "ABC", true);
    icons_.SetWindowIcons(self, "ABC", false);
    password_.LoadLockPassword(*form_);
    owner_->Attach(*form_, [this] { HotKeyChanged(); });
    form_->AppendSystemMenu(HotKeyMenuId, HotKeyMenuText);
    form_->AppendSystemMenu(RulesMenuId, RulesMenuText);
    form_->AppendSystemMenu(LockNowMenuId, LockNowMenuText);
    form_->AppendSystemMenu(LockedListMenuId, LockedListMenuText);
    form_->AppendSystemMenu(AboutMenuId, AboutMenuText);
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        modMain_.UseHotKey(LoadHotKey(platform_.forms.Settings(), info.role), info.role);
    }
    mute_->SetEnabled(LoadMuteSetting(platform_.forms.Settings()));
    mute_->NotifyTo(self, AudioSessionMessage);
    const Hicon formIcon = form_->FormIcon();
    // Before the first icon: a lock taken back below goes under the padlock if so chosen.
    balloon_.GatherIcons(LoadOneIcon(platform_.forms.Settings()), formIcon);
    table_.CreateSlots(formIcon);
    const bool recovered = TakeBackRecordedLocks(table_, record_, platform_.wm, platform_.system, cloak_,
                                                 [this](Hwnd hwnd) { return Lockable(hwnd); });
    if (recovered) {
        // Taken back in the order of their slots: the list shows them so.
        takenBack_ = table_.Locked().size();
        table_.FindFreeSlot();
        watch_->UpdateIconRetry();
        // What the Velmora before this one muted is this one's to give back at the unlock.
        table_.ForEachHiding([this](const Window& slot) {
            mute_->TakenBack(slot.Id(), slot.Identity().processId, slot.Identity().muted);
        });
        RecordMuted();
    }
    // Last: from here on the hotkey and the icons' callbacks reach the slots.
    modMain_.InstallHook(self);
    // The Velmora before this one was ended without its shut-down (a kill, a crash, the end of
    // a session). Its password box must not come up empty in front of the windows it locked:
    // whatever was typed there would become the password that shows them. Without a password
    // in force (an older Velmora locked without one) the box is the only way to one, so it shows.
    if (recovered && password_.PasswordInForce()) {
        LockMainWindow();
    }
    HotKeyChanged();
    watch_->UpdateWatch();
    rules_->Start(self);
    away_->Start(self);
}

void Form1::HotKeyChanged() {
    if (form_) {
        hotKeyStatus_->Show(*form_);
    }
}

void Form1::ReportHotKey() {
    hotKeyStatus_->Report();
}

void Form1::mnuHotKey_Click(bool fromIconMenu) {
    // Behind the padlock the system menu is as out of reach as the password box; only a
    // program could ask for the dialog from there then. An icon's menu is the owner's road.
    if (!underWay_.Allows(UnderWay::Command::HotKeyDialog) || (!fromIconMenu && MainWindowLocked())) {
        return;
    }
    // From an icon's menu the keyboard goes back where Windows hands it: the main window may
    // be hidden.
    std::optional<KeyboardBackTo> back;
    if (!fromIconMenu) {
        back.emplace(*form_);
    }
    if (!AskOwner(OwnerCheck::ChangeHotKeyReason)) {
        return;
    }
    const HotKeyForm::Choice choice = hotKeyForm_->ChooseHotKey();
    if (choice == HotKeyForm::Choice::Unchanged) {
        return;
    }
    HotKeyChanged();
    if (choice == HotKeyForm::Choice::ChangedNotStored) {
        platform_.forms.MsgBox(HotKeyToText(modMain_.CurrentHotKey()) +
                                   " works now, but it could not be stored: the next start of Velmora uses "
                                   "the hotkey it had before.",
                               win::MB_ICONWARNING | win::MB_OK);
    }
}

bool Form1::IsHotKeyDialog(Hwnd hwnd) const {
    return hwnd != 0 && hwnd == hotKeyForm_->hWnd();
}

void Form1::LockMainWindow() {
    Lock(form_->hWnd(), LockReason::Start);
}

void Form1::TellTakenBack(bool aloud) {
    const std::size_t count = std::exchange(takenBack_, 0);
    if (count == 0 || !aloud) {
        return;
    }
    const std::string text = "Velmora kept " + std::to_string(count) + (count == 1 ? " window" : " windows") +
                             " locked from its last run. " +
                             (balloon_.Gathered() ? "Click the padlock" : "Double-click an icon") +
                             ", or press " + HotKeyToText(modMain_.CurrentHotKey(HotKeyRole::List)) +
                             " for the list, and give the password to unlock them.";
    // From the padlock of Velmora's own window, locked with them; while the shell has not taken
    // it yet, from the first icon it has.
    std::vector<const Window*> icons;
    table_.ForEachHiding([&](const Window& slot) {
        if (slot.IconShown()) {
            icons.push_back(&slot);
        }
    });
    std::stable_partition(icons.begin(), icons.end(),
                          [&](const Window* slot) { return slot->hwnd() == form_->hWnd(); });
    for (const Window* slot : icons) {
        if (balloon_.ShowBalloon(slot->Id(), "Velmora", text, win::NIIF_INFO)) {
            return;
        }
    }
}

bool Form1::MainWindowLocked() const {
    if (table_.Waiting() != 0) {
        return true;
    }
    return form_ && table_.HeldHidden(form_->hWnd());
}

void Form1::RetryMissingIcons() {
    watch_->RetryMissingIcons();
}

void Form1::AnotherStart() {
    if (!underWay_.Allows(UnderWay::Command::AnotherStart) || !form_) {
        return;
    }
    // A second start changed nothing and ended; whoever started it looks for this Velmora.
    if (form_->Visible() && !MainWindowLocked()) {
        form_->Show();
        return;
    }
    // Nothing may come up that sets a password: the window stays behind its padlock. The shell
    // may have come up since a refused icon, too.
    RetryMissingIcons();
    if (underWay_.Allows(UnderWay::Command::TellAnotherStart)) {
        const UnderWay::Scope telling(underWay_, UnderWay::Activity::Telling);
        platform_.forms.MsgBox(AlreadyRunning, win::MB_ICONINFORMATION | win::MB_OK);
    }
}

Lresult Form1::CopyData(Wparam sender, Lparam data) {
    if (!form_) {
        return 0;
    }
    return door_->Receive(sender, data);
}

bool Form1::OpenLockedList() {
    // The list is modal: opened from here it would hold the command's sender until it closes.
    // It opens once the sender has its answer.
    return form_ && !underWay_.Has(UnderWay::Activity::ShuttingDown) && form_->SetTimer(ListTimerId, 1);
}

bool Form1::Lockable(Hwnd target) {
    // Hiding the prompt would leave the unlock it stands for waiting on a window no one can
    // reach; what else can be locked is the rule the lock rules share.
    const Hwnd prompt = promptWindow_ ? promptWindow_() : 0;
    return (prompt == 0 || target != prompt) && lockable_.Lockable(target, form_->hWnd());
}

void Form1::Command1_Click() {
    const LockReason reason = std::exchange(pendingReason_, LockReason::HotKey);
    const std::string text = form_->GetText("Text1");
    if (text.empty()) {
        return;
    }
    const std::optional<std::int32_t> value = TextToHandle(text);
    Lock(value ? static_cast<Hwnd>(*value) : 0, reason);
}

void Form1::HotKeyLock(Hwnd foreground) {
    form_->SetText("Text1", HandleToText(foreground));
    Command1_Click();
}

void Form1::CancelOpenDialogs() {
    gate_.Cancel();
    hotKeyForm_->CancelButton_Click();
    rulesForm_->Cancel();
    lockedForm_->Cancel();
}

void Form1::mnuRules_Click(bool fromIconMenu) {
    // As for the hotkey: only from the main window in view (or an icon's menu), and one dialog
    // at a time.
    const auto outOfReach = [&] { return !fromIconMenu && (MainWindowLocked() || !form_->Visible()); };
    if (!underWay_.Allows(UnderWay::Command::RulesDialog) || outOfReach()) {
        return;
    }
    const UnderWay::Scope editing(underWay_, UnderWay::Activity::EditingRules);
    std::optional<KeyboardBackTo> back;
    if (!fromIconMenu) {
        back.emplace(*form_);
    }
    if (!AskOwner(u"to change the lock rules") || underWay_.Has(UnderWay::Activity::ShuttingDown) ||
        outOfReach()) {
        return;
    }
    const RulesForm::Outcome outcome = rulesForm_->EditRules();
    if (outcome != RulesForm::Outcome::Unchanged) {
        teller_->RulesChanged();
        mute_->SetEnabled(rulesForm_->Mute());
        ShowOneIcon(rulesForm_->OneIcon());
    }
    if (outcome == RulesForm::Outcome::ChangedNotStored) {
        platform_.forms.MsgBox("The lock rules work now, but they could not be stored: the next start of "
                               "Velmora uses the rules it had before.",
                               win::MB_ICONWARNING | win::MB_OK);
    }
}

void Form1::LockNow() {
    if (!underWay_.Allows(UnderWay::Command::LockNow)) {
        return;
    }
    // Someone asked for it just now: a lock that cannot be undone is refused in a box, as for
    // the hotkey.
    if (!password_.PasswordInForce()) {
        teller_->Tell(LockReason::HotKey, Refusal::NoPassword);
        return;
    }
    away_->LockAway(LockReason::LockNow);
}

void Form1::RulesTick() {
    rules_->Tick();
}

void Form1::AwayTick() {
    away_->Tick();
}

void Form1::SessionChange(std::uint32_t code, std::uint32_t session) {
    away_->SessionChange(code, session);
}

bool Form1::Lock(Hwnd target, LockReason reason) {
    // Whoever locks may walk away: the next change of the password box asks again.
    owner_->CloseBox();
    if (!underWay_.Allows(UnderWay::Command::Lock)) {
        return false;
    }
    const Hwnd self = form_->hWnd();
    // The start that locks its own window: it may be hidden already and the shell may not be
    // there yet, so the table holds the window hidden and the icon is asked for until the shell
    // takes it. With every slot holding a window taken back, it waits for the first one freed.
    if (reason == LockReason::Start && target == self) {
        form_->Hide();
        {
            // The icon request lets other messages in (a command sent at once to a Velmora
            // just started for it among them): none may take this slot meanwhile.
            const UnderWay::Scope locking(underWay_, UnderWay::Activity::Locking);
            table_.Lock(self, LockReason::Start);
        }
        watch_->UpdateIconRetry();
        return true;
    }
    if (!table_.HasFreeSlot(reason)) {
        teller_->Tell(reason, Refusal::TableFull);
        return false;
    }
    if (!platform_.wm.IsWindow(target) || !Lockable(target)) {
        teller_->Tell(reason, Refusal::NoWindow);
        return false;
    }
    // A box, a palette or a tool window locks the application it belongs to: hiding the box
    // alone would leave its main window on the screen.
    if (const Hwnd root = RootOwner(platform_.wm, target); root != target && Lockable(root)) {
        target = root;
    }
    // Nothing could unlock a window locked without a password, nor bring back the main window
    // where one is typed.
    if (!password_.PasswordInForce()) {
        teller_->Tell(reason, Refusal::NoPassword);
        return false;
    }
    const std::int32_t slot = table_.FreeSlotFor(reason);
    LockTable::Outcome outcome = LockTable::Outcome::Full;
    // Its program is listened to before the hide, so that the hide itself is the first report.
    watch_->Expect(target);
    {
        const UnderWay::Scope locking(underWay_, UnderWay::Activity::Locking);
        outcome = table_.Lock(target, reason);
    }
    // The listener follows the outcome: a lock refused leaves its program unheard.
    watch_->UpdateWatch();
    // Refused, nothing is claimed: the slot is as it was, and the window is still in view.
    switch (outcome) {
    case LockTable::Outcome::Locked:
    case LockTable::Outcome::Waits:
        break;
    case LockTable::Outcome::Full:
        teller_->Tell(reason, Refusal::TableFull);
        return false;
    case LockTable::Outcome::NoIcon:
        teller_->Tell(reason, Refusal::NoIcon);
        return false;
    case LockTable::Outcome::Gone:
        teller_->Tell(reason, Refusal::NoWindow);
        return false;
    case LockTable::Outcome::WouldNotHide:
        teller_->Tell(reason, Refusal::WouldNotHide);
        return false;
    case LockTable::Outcome::NoAnswer:
        teller_->Tell(reason, Refusal::NoAnswer);
        return false;
    }
    teller_->Locked(reason);
    // Once the window is gone from view: a lock that could not mute holds all the same.
    if (const Window* locked = table_.Slot(slot);
        outcome == LockTable::Outcome::Locked && locked != nullptr) {
        mute_->Locked(slot, locked->Identity().processId);
        RecordMuted();
    }
    if (const Window* locked = table_.Slot(slot); locked != nullptr && locked->WasInFront()) {
        // Not while the hotkey is still held: its repeats would be typed into the window that
        // came forward. Nor once the user has gone on meanwhile, to another window or already to
        // the next press of the hotkey, whose lock takes the window in front when it is read: on
        // a busy machine that comes late, and the keyboard moved under it would lock the wrong
        // window.
        modMain_.WhenHotKeyReleased([this, front = locked->FrontBefore(),
                                     after = platform_.wm.GetForegroundWindow(),
                                     under = FirstShownBelow(platform_.wm, locked->FrontBefore())] {
            // Windows activates the window right under the hidden one on its own, and on a
            // busy machine it does so after the lock has ended: that is no step of the user's.
            // It is read as the lock ends, since the activation raises it above the hidden one.
            const Hwnd now = platform_.wm.GetForegroundWindow();
            if ((now == after || (now != 0 && now == under)) && !modMain_.HotKeyPressWaiting()) {
                PassForegroundOn(platform_.wm, front);
            }
        });
    }
    return true;
}

void Form1::Form1_Mouse(std::int16_t Button, std::int16_t Shift, float x, float y) {
    (void)x;
    (void)y;
    if (Button != 1 || Shift < 0 || Shift >= SlotCount) {
        return;
    }
    Unlock(UnlockScope::Slot, Shift);
}

std::vector<Form1::Covered> Form1::CoveredBy(UnlockScope scope, std::int16_t slot) {
    std::vector<Covered> covered;
    const Hwnd self = form_->hWnd();
    const auto take = [&](Window* window) {
        if (window != nullptr && window->Hiding()) {
            covered.push_back({window, window->hwnd(), true});
        }
    };
    switch (scope) {
    case UnlockScope::Slot:
        // A slot that shut-down has released is gone, even if its icon is still there; the walk
        // itself reaches its slots before it releases them.
        if (Window* window = table_.Slot(slot);
            window != nullptr && !window->Hiding() && window->hwnd() != 0) {
            // A slot already free still asks, and takes away any icon left of it.
            covered.push_back({window, window->hwnd(), false});
        } else {
            take(window);
        }
        break;
    case UnlockScope::All:
        for (const std::int32_t id : LockTable::SlotIds()) {
            take(table_.Slot(id));
        }
        break;
    case UnlockScope::MainWindow:
        // Locked, even more than once: one prompt lets it go from all of its slots.
        for (const std::int32_t id : LockTable::SlotIds()) {
            if (Window* each = table_.Slot(id); each != nullptr && each->hwnd() == self) {
                take(each);
            }
        }
        break;
    }
    return covered;
}

bool Form1::Unlock(UnlockScope scope, std::int16_t slot) {
    if (!underWay_.Allows(scope == UnlockScope::Slot ? UnderWay::Command::UnlockOne
                                                     : UnderWay::Command::UnlockMany)) {
        return false;
    }
    // The windows locked now are the ones the prompt speaks of; one locked while it is up was
    // not asked about, and a slot that another road freed meanwhile is left alone.
    const std::vector<Covered> covered = CoveredBy(scope, slot);
    const bool mainWaiting = scope != UnlockScope::Slot && table_.Waiting() == form_->hWnd();
    const std::size_t count = covered.size() + (mainWaiting ? 1 : 0);
    if (count == 0) {
        return false;
    }
    // The prompt names what it unlocks: the title its tip shows, brought up to date if the
    // window is still the one that was locked.
    for (const Covered& each : covered) {
        each.window->RefreshTip();
    }
    // Two windows of the same title are told apart as the list tells them.
    const auto listedTitle = [&](const Window& window) {
        for (const LockedEntry& entry : ListedInLockOrder(Locked())) {
            if (entry.slot == window.Id()) {
                return entry.title;
            }
        }
        return window.Title();
    };
    const std::u16string subject = count > 1         ? AllLockedSubject(count)
                                   : covered.empty() ? std::u16string(AppTitleW)
                                                     : listedTitle(*covered[0].window);
    if (!gate_.VerifyAccess(subject)) {
        return false;
    }
    bool freed = false;
    for (const Covered& each : covered) {
        // Another road may have unlocked it, or a lock filled the slot anew, while the prompt
        // was up.
        if (each.window->hwnd() == each.hwnd && each.window->Hiding() == each.wasHiding) {
            // Told first: the report of the window showing can come while the icon is still
            // being taken away, and the rule must not take it back then.
            rules_->Revealed(each.hwnd);
            table_.Reveal(*each.window);
            mute_->Unlocked(each.window->Id());
            freed = freed || each.wasHiding;
        }
    }
    gate_.AccessDone();
    if (mainWaiting && table_.Waiting() == form_->hWnd()) {
        table_.StopWaiting();
        form_->Show();
    }
    watch_->UpdateWatch();
    watch_->UpdateIconRetry();
    // A main window that waited for a slot while every one held a window taken back takes the
    // slot just freed.
    if (freed && table_.Waiting() == form_->hWnd() && underWay_.Allows(UnderWay::Command::Lock)) {
        LockMainWindow();
    }
    return true;
}

void Form1::IconMenu(std::int16_t slot) {
    iconMenu_->Show(form_->hWnd(), slot);
}

void Form1::UnlockAll() {
    Unlock(UnlockScope::All);
}

void Form1::ShowLockedWindows() {
    if (!underWay_.Allows(UnderWay::Command::LockedList) || !form_) {
        return;
    }
    const UnderWay::Scope listing(underWay_, UnderWay::Activity::ListingLocks);
    lockedForm_->ShowList();
}

void Form1::About() {
    if (underWay_.Has(UnderWay::Activity::ShuttingDown)) {
        return;
    }
    platform_.forms.MsgBox(AboutText(platform_.version.OwnFileVersion()),
                           win::MB_ICONINFORMATION | win::MB_OK);
}

void Form1::ExitVelmora() {
    Form_Unload();
}

void Form1::ShowVelmora() {
    if (!underWay_.Allows(UnderWay::Command::UnlockMany)) {
        return;
    }
    if (MainWindowLocked() && !Unlock(UnlockScope::MainWindow)) {
        return;
    }
    form_->Show();
}

bool Form1::IconHasOldCallbacks(std::int16_t slot) const {
    return balloon_.OldCallbacks(slot);
}

void Form1::WindowShown(Hwnd hwnd) {
    watch_->WindowShown(hwnd);
}

void Form1::HideShownWindows() {
    watch_->HideShownWindows();
    if (mute_->Tick()) {
        RecordMuted();
    }
}

void Form1::AudioSessionCreated() {
    if (mute_->SessionCreated()) {
        RecordMuted();
    }
}

void Form1::RecordMuted() {
    table_.ForEachHiding([this](Window& slot) { table_.NoteMuted(slot, mute_->MutedFor(slot.Id())); });
}

void Form1::RefreshTips() {
    watch_->RefreshTips();
}

void Form1::EndSession() {
    // Every window stays hidden: showing them now would put them on the screen, unasked, in the
    // moments before the session is gone, and a prompt per window would hold up the log-off.
    // At a log-off their programs end with the session. When only Velmora is asked to end (an
    // installer replacing it), they live on hidden, and the record brings them back into their
    // slots at the next start.
    // Where the log-off is cancelled after Velmora has gone (a Wine asks one program at a
    // time), nothing hides the windows again: each one is left transparent, and so unreadable
    // until the next start takes it back.
    underWay_.BeginShutDown();
    rules_->Stop();
    away_->Stop();
    table_.ForEachHiding([](Window& slot) { slot.KeepTransparent(); });
    watch_->Stop();
    modMain_.RemoveHook(form_->hWnd());
    platform_.forms.End();
}

bool Form1::AskOwner(std::u16string_view reason) {
    return owner_->AskOwner(reason);
}

void Form1::TellWrongTries(const WrongTries& tries) {
    owner_->TellWrongTries(tries);
}

void Form1::HideMe_Click() {
    form_->SetText("Text1", HandleToText(form_->hWnd()));
    pendingReason_ = LockReason::HideMe;
    Command1_Click();
}

void Form1::Text1_Change() {
    if (form_) {
        form_->SetEnabled("Command1", !form_->GetText("Text1").empty());
    }
}

void Form1::ShowOneIcon(bool one) {
    if (!form_ || balloon_.Gathered() == one) {
        return;
    }
    // The icons already there move at once; back from the padlock each slot's own comes again.
    balloon_.GatherIcons(one, form_->FormIcon());
    watch_->ReAddTrayIcons();
}

void Form1::ReAddTrayIcons() {
    watch_->ReAddTrayIcons();
}

void Form1::Form_Unload() {
    // A second close while a shut-down prompt is up must not start the walk again or end the
    // program before the first walk has offered every window.
    if (!underWay_.Allows(UnderWay::Command::ShutDown)) {
        return;
    }
    underWay_.BeginShutDown();
    rules_->Stop();
    away_->Stop();
    std::size_t offered = 0;
    const std::vector<std::int32_t> ids = LockTable::SlotIds();
    for (auto id = ids.begin(); id != ids.end(); ++id) {
        const std::int32_t i = *id;
        const Window* slot = table_.Slot(i);
        if (slot != nullptr && slot->Hiding()) {
            // Counted again at each prompt: a window unlocked another way meanwhile (its icon
            // double-clicked while a prompt was up) is no longer among those left.
            std::size_t left = 0;
            for (auto later = id; later != ids.end(); ++later) {
                const Window* each = table_.Slot(*later);
                left += each != nullptr && each->Hiding() ? 1 : 0;
            }
            ++offered;
            // A window whose prompt is refused stays in the record, and comes back into a slot
            // at the next start. The walk is the last chance each window gets before Velmora
            // ends: an error in one prompt must not leave the windows after it unoffered.
            try {
                gate_.SetNote(WalkNote(offered, offered - 1 + left, slot->hwnd() == form_->hWnd()));
                Unlock(UnlockScope::Slot, static_cast<std::int16_t>(i));
            } catch (...) {
                platform_.system.Diagnose("a prompt of the shut-down walk failed; the walk goes on");
            }
        }
        table_.Release(i);
    }
    gate_.SetNote({});
    watch_->Stop();
    modMain_.RemoveHook(form_->hWnd());
    platform_.forms.End();
}

} // namespace velmora
