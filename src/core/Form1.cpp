#include "core/Form1.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "access/AccessGate.h"
#include "access/LockPassword.h"
#include "access/OwnerCheck.h"
#include "core/HotKeyStatus.h"
#include "core/TrayIconMenu.h"
#include "core/lock/Foreground.h"
#include "core/lock/HandleText.h"
#include "core/lock/LockRecovery.h"
#include "core/lock/LockWatch.h"
#include "core/lock/OwnedWindows.h"
#include "core/rules/RuleWatch.h"
#include "core/rules/RulesForm.h"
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

constexpr std::string_view QuotaFull = "Sorry, quota full!!";
constexpr std::string_view NotValid = "Not Valid window";
constexpr std::string_view NoIcon =
    "The window was not locked: the notification area did not take its icon, and without one "
    "it could not be brought back.\n\nTry again in a moment.";
constexpr std::string_view AlreadyRunning =
    "Velmora is already running, with its window locked.\n\n"
    "Double-click its padlock in the notification area and give the lock password to show it.";
// H chooses it from the keyboard once Alt+Space has opened the menu.
constexpr std::string_view HotKeyMenuText = "&Hotkey...";
constexpr std::string_view RulesMenuText = "&Lock rules...";

constexpr std::string_view NoPassword =
    "Type a password first: nothing is locked before there is a password to unlock it with.\n\n"
    "Type one into the box in Velmora's window, then lock again.";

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

bool ClassIs(WindowManager& wm, Hwnd hwnd, const char* name) {
    char buffer[64] = {};
    const int n = wm.GetClassNameA(hwnd, buffer, static_cast<int>(sizeof buffer));
    return n > 0 && std::strcmp(buffer, name) == 0;
}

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
        } else if (id == RulesMenuId) {
            form1_.mnuRules_Click();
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
    void Timer(std::uint32_t id) override { form1_.owner_->Timer(id); }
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
      watch_(std::make_unique<LockWatch>(platform.wm, modMain, table_, cloak_)),
      iconMenu_(std::make_unique<TrayIconMenu>(platform.forms, *this, underWay_)),
      hotKeyStatus_(
          std::make_unique<HotKeyStatus>(platform.forms, modMain, password, *owner_,
                                         [this] { return rules_ ? rules_->Caption() : std::string(); })),
      rules_(std::make_unique<RuleWatch>(platform, *this, cloak_, password, balloon, [this] { HotKeyChanged(); })),
      rulesForm_(std::make_unique<RulesForm>(platform, icons, *rules_)) {}

Form1::~Form1() = default;

void Form1::Load() {
    form_ = platform_.forms.BuildForm(ui::MainWindowLayout(), *events_);
    form_->Load();
}

void Form1::Form_Load() {
    const Hwnd self = form_->hWnd();
    balloon_.SetMainWindow(self);
    icons_.SetWindowIcons(self, "ABC", true);
    icons_.SetWindowIcons(self, "ABC", false);
    password_.LoadLockPassword(*form_);
    owner_->Attach(*form_, [this] { HotKeyChanged(); });
    form_->AppendSystemMenu(HotKeyMenuId, HotKeyMenuText);
    form_->AppendSystemMenu(RulesMenuId, RulesMenuText);
    modMain_.UseHotKey(LoadHotKey(platform_.forms.Settings()));
    const Hicon formIcon = form_->FormIcon();
    for (int i = 0; i < SlotCount; ++i) {
        Slots[static_cast<std::size_t>(i)] =
            std::make_unique<Window>(platform_.wm, platform_.system, balloon_, gate_, cloak_, formIcon);
        Slots[static_cast<std::size_t>(i)]->Id = i;
    }
    const bool recovered = TakeBackRecordedLocks(table_, record_, platform_.wm, platform_.system, cloak_,
                                                 [this](Hwnd hwnd) { return Lockable(hwnd); });
    if (recovered) {
        FindFreeSlot();
        watch_->UpdateIconRetry();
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
}

void Form1::HotKeyChanged() {
    if (form_) {
        hotKeyStatus_->Show(*form_);
    }
}

void Form1::ReportHotKey() {
    hotKeyStatus_->Report();
}

void Form1::mnuHotKey_Click() {
    // Behind the padlock the hotkey is as out of reach as the password box; only a program
    // could ask for the dialog then.
    if (!underWay_.Allows(UnderWay::Command::HotKeyDialog) || MainWindowLocked()) {
        return;
    }
    const KeyboardBackTo back(*form_);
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

bool Form1::MainWindowLocked() const {
    if (underWay_.mainWaitsForSlot) {
        return true;
    }
    return form_ && table_.HeldHidden(form_->hWnd());
}

std::vector<LockedSlot> Form1::Locked() const {
    std::vector<LockedSlot> locked;
    for (const auto& slot : Slots) {
        if (slot && slot->Hiding) {
            locked.push_back({static_cast<std::int16_t>(slot->Id), slot->hwnd, slot->Title, slot->IconShown});
        }
    }
    return locked;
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

void Form1::FindFreeSlot() {
    FreeSlot = table_.LowestFree();
}

bool Form1::Lockable(Hwnd target) {
    WindowManager& wm = platform_.wm;
    // Hiding the desktop or a task bar would hide the very icons that unlock, and hiding the
    // prompt would leave the unlock it stands for waiting on a window no one can reach.
    const Hwnd shell = wm.GetShellWindow();
    if (target == shell || target == wm.FindWindowA("Shell_TrayWnd", nullptr) ||
        ClassIs(wm, target, "Shell_TrayWnd") || ClassIs(wm, target, "Shell_SecondaryTrayWnd")) {
        return false;
    }
    if (shell != 0 && ClassIs(wm, target, "WorkerW")) {
        std::uint32_t shellProcess = 0;
        std::uint32_t targetProcess = 0;
        wm.GetWindowThreadProcessId(shell, &shellProcess);
        wm.GetWindowThreadProcessId(target, &targetProcess);
        if (shellProcess != 0 && shellProcess == targetProcess) {
            return false;
        }
    }
    const Hwnd prompt = promptWindow_ ? promptWindow_() : 0;
    if (prompt != 0 && target == prompt) {
        return false;
    }
    // Of Velmora's own windows only the main window locks. Its message boxes and prompt run
    // modal loops with the main window disabled: hidden, they could never be answered.
    std::uint32_t targetProcess = 0;
    wm.GetWindowThreadProcessId(target, &targetProcess);
    return targetProcess != platform_.system.GetCurrentProcessId() || target == form_->hWnd();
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

void Form1::TellRefusal(LockReason reason, std::string_view text, std::uint32_t style) {
    if (reason == LockReason::HotKey || reason == LockReason::HideMe) {
        platform_.forms.MsgBox(text, style);
    } else if (reason != LockReason::Start) {
        // A lock that no one asked for at this moment has nobody waiting for a box: the owner
        // is told once, by a balloon or in the frame.
        rules_->Refused(text);
    }
}

void Form1::CancelOpenDialogs() {
    gate_.Cancel();
    hotKeyForm_->CancelButton_Click();
    rulesForm_->Cancel();
}

void Form1::mnuRules_Click() {
    // As for the hotkey: only from the main window in view, and one dialog at a time.
    if (!underWay_.Allows(UnderWay::Command::RulesDialog) || MainWindowLocked() || !form_->Visible()) {
        return;
    }
    const UnderWay::Scope editing(underWay_, UnderWay::Activity::EditingRules);
    const KeyboardBackTo back(*form_);
    if (!AskOwner(u"to change the lock rules") || underWay_.Has(UnderWay::Activity::ShuttingDown) ||
        MainWindowLocked()) {
        return;
    }
    if (rulesForm_->EditRules() == RulesForm::Outcome::ChangedNotStored) {
        platform_.forms.MsgBox("The lock rules work now, but they could not be stored: the next start of "
                               "Velmora uses the rules it had before.",
                               win::MB_ICONWARNING | win::MB_OK);
    }
}

void Form1::RulesTick() {
    rules_->Tick();
}

void Form1::SessionChange(std::uint32_t code, std::uint32_t session) {
    rules_->SessionChange(code, session);
}

bool Form1::Lock(Hwnd target, LockReason reason) {
    // Whoever locks may walk away: the next change of the password box asks again.
    owner_->CloseBox();
    if (!underWay_.Allows(UnderWay::Command::Lock)) {
        return false;
    }
    const Hwnd self = form_->hWnd();
    // The start that locks its own window: it may be hidden already and the shell may not be
    // there yet, so it holds the window hidden and asks for the icon until the shell takes it.
    const bool holdOwnWindow = reason == LockReason::Start && target == self;
    if (holdOwnWindow && table_.HeldHidden(self)) {
        return true;
    }
    if (FreeSlot == -1) {
        FindFreeSlot();
    }
    if (FreeSlot == -1) {
        if (holdOwnWindow) {
            // Every slot holds a window taken back: the main window stays hidden and takes the
            // first slot an unlock frees.
            form_->Hide();
            underWay_.mainWaitsForSlot = true;
            return true;
        }
        TellRefusal(reason, QuotaFull, win::MB_ICONWARNING | win::MB_OK);
        return false;
    }
    if (holdOwnWindow) {
        form_->Hide();
        underWay_.mainWaitsForSlot = false;
        Window& slot = *Slots[static_cast<std::size_t>(FreeSlot)];
        slot.hwnd = self;
        slot.Identity = IdentifyWindow(platform_.wm, slot.Id, self);
        slot.HoldHidden();
        watch_->UpdateIconRetry();
        FindFreeSlot();
        return true;
    }
    if (!platform_.wm.IsWindow(target) || !Lockable(target)) {
        TellRefusal(reason, NotValid, win::MB_ICONERROR | win::MB_OK);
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
        TellNoPassword(reason);
        return false;
    }
    Window& slot = *Slots[static_cast<std::size_t>(FreeSlot)];
    const Hwnd previous = slot.hwnd;
    const LockedWindow previousIdentity = slot.Identity;
    LockedWindow identity = IdentifyWindow(platform_.wm, slot.Id, target);
    // Held transparent by another slot already, the window's own look is the one that slot keeps.
    identity.look = cloak_.Read(target);
    for (const auto& other : Slots) {
        if (other && other->Hiding && other->hwnd == target && other->Identity.look) {
            identity.look = other->Identity.look;
        }
    }
    // Recorded before the hide, with the look to put back: the icon request lets other messages
    // in while it waits, the end of the session among them, and a Velmora ended there must still
    // know the window at its next start. A record of a window that was never hidden is dropped
    // then, as it is visible. Should the store refuse, the lock holds all the same.
    record_.Save(identity);
    slot.hwnd = target;
    slot.Identity = identity;

    {
        const UnderWay::Scope locking(underWay_, UnderWay::Activity::Locking);
        slot.Show(false);
    }
    if (!slot.Hiding) {
        // The shell would not take its icon, or the window manager would not hide it: nothing
        // is claimed, the slot is as it was, and the window is still in view.
        slot.hwnd = previous;
        slot.Identity = previousIdentity;
        record_.Erase(slot.Id);
        if (slot.LastLockFailure == Window::LockFailure::NoIcon) {
            TellRefusal(reason, NoIcon, win::MB_ICONWARNING | win::MB_OK);
        } else {
            TellRefusal(reason, NotValid, win::MB_ICONERROR | win::MB_OK);
        }
        return false;
    }
    if (slot.Identity != identity) {
        record_.Save(slot.Identity);
    }
    if (slot.WasInFront) {
        // Not while the hotkey is still held: its repeats would be typed into the window that
        // came forward.
        modMain_.WhenHotKeyReleased(
            [this, front = slot.FrontBefore] { PassForegroundOn(platform_.wm, front); });
    }
    watch_->UpdateWatch();
    FindFreeSlot();
    return true;
}

void Form1::TellNoPassword(LockReason reason) {
    // One box at a time: a held key repeats its hotkey while the box is up.
    if (!underWay_.Allows(UnderWay::Command::TellNoPassword)) {
        return;
    }
    const UnderWay::Scope telling(underWay_, UnderWay::Activity::TellingNoPassword);
    TellRefusal(reason, NoPassword, win::MB_ICONWARNING | win::MB_OK);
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
        if (window != nullptr && window->Hiding) {
            covered.push_back({window, window->hwnd, true});
        }
    };
    switch (scope) {
    case UnlockScope::Slot:
        // A slot that shut-down has released is gone, even if its icon is still there; the walk
        // itself reaches its slots before it releases them.
        if (slot >= 0 && slot < SlotCount) {
            Window* window = Slots[static_cast<std::size_t>(slot)].get();
            if (window != nullptr && !window->Hiding && window->hwnd != 0) {
                // A slot already free still asks, and takes away any icon left of it.
                covered.push_back({window, window->hwnd, false});
            } else {
                take(window);
            }
        }
        break;
    case UnlockScope::All:
        for (const auto& each : Slots) {
            take(each.get());
        }
        break;
    case UnlockScope::MainWindow:
        // Locked, even more than once: one prompt lets it go from all of its slots.
        for (const auto& each : Slots) {
            if (each && each->hwnd == self) {
                take(each.get());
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
    const bool mainWaiting = scope != UnlockScope::Slot && underWay_.mainWaitsForSlot;
    const std::size_t count = covered.size() + (mainWaiting ? 1 : 0);
    if (count == 0) {
        return false;
    }
    // The prompt names what it unlocks: the title its tip shows, brought up to date if the
    // window is still the one that was locked.
    for (const Covered& each : covered) {
        each.window->RefreshTip();
    }
    const std::u16string subject = count > 1         ? AllLockedSubject(count)
                                   : covered.empty() ? std::u16string(AppTitleW)
                                                     : covered[0].window->Title;
    if (!gate_.VerifyAccess(subject)) {
        return false;
    }
    bool freed = false;
    for (const Covered& each : covered) {
        // Another road may have unlocked it, or a lock filled the slot anew, while the prompt
        // was up.
        if (each.window->hwnd == each.hwnd && each.window->Hiding == each.wasHiding) {
            // Told first: the report of the window showing can come while the icon is still
            // being taken away, and the rule must not take it back then.
            rules_->Revealed(each.hwnd);
            each.window->Reveal();
            record_.Erase(each.window->Id);
            freed = freed || each.wasHiding;
        }
    }
    gate_.AccessDone();
    if (mainWaiting && underWay_.mainWaitsForSlot) {
        underWay_.mainWaitsForSlot = false;
        form_->Show();
    }
    watch_->UpdateWatch();
    watch_->UpdateIconRetry();
    // A main window that waited for a slot while every one held a window taken back takes the
    // slot just freed.
    if (freed && underWay_.mainWaitsForSlot && underWay_.Allows(UnderWay::Command::Lock)) {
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
    table_.ForEachHiding([](Window& slot) { slot.KeepTransparent(); });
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
    std::size_t offered = 0;
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        auto& slot = Slots[i];
        if (slot && slot->Hiding) {
            // Counted again at each prompt: a window unlocked another way meanwhile (its icon
            // double-clicked while a prompt was up) is no longer among those left.
            const auto left = static_cast<std::size_t>(
                std::count_if(Slots.begin() + static_cast<std::ptrdiff_t>(i), Slots.end(),
                              [](const std::unique_ptr<Window>& s) { return s && s->Hiding; }));
            ++offered;
            // A window whose prompt is refused stays in the record, and comes back into a slot
            // at the next start. The walk is the last chance each window gets before Velmora
            // ends: an error in one prompt must not leave the windows after it unoffered.
            try {
                gate_.SetNote(WalkNote(offered, offered - 1 + left, slot->hwnd == form_->hWnd()));
                Unlock(UnlockScope::Slot, static_cast<std::int16_t>(slot->Id));
            } catch (...) {
                platform_.system.Diagnose("a prompt of the shut-down walk failed; the walk goes on");
            }
        }
        table_.released.push_back(std::move(slot));
    }
    gate_.SetNote({});
    modMain_.RemoveHook(form_->hWnd());
    platform_.forms.End();
}

} // namespace velmora
