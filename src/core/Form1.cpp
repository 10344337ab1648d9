#include "core/Form1.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "access/AccessGate.h"
#include "access/LockPassword.h"
#include "core/HandleText.h"
#include "core/RuleWatch.h"
#include "core/RulesForm.h"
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

// "Press CTRL + ALT + L on the window...", as the layout writes Ctrl+Space.
std::string HotKeyHint(HotKey key) {
    if (key == DefaultHotKey) {
        return std::string(ui::MainWindowLayout().Find("Label2")->caption);
    }
    std::string keys;
    for (const char c : HotKeyToText(key)) {
        if (c == '+' && !keys.empty() && keys.back() != ' ') {
            keys += " + ";
        } else {
            keys += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return "Press " + keys + " on the window that you want to lock";
}

constexpr std::string_view NoPasswordYet =
    "No password is set yet: nothing will unlock this window until you type one in Velmora's window.";
constexpr std::string_view OwnWindowNeedsPassword =
    "Type a password first: without one, nothing could bring Velmora's window back.";

constexpr std::string_view MenuItems[] = {"Unlock...", "Unlock all...", "Show Velmora..."};
enum MenuItem { UnlockItem, UnlockAllItem, ShowVelmoraItem };

constexpr std::u16string_view AppTitleW = u"Velmora";

std::u16string AllLockedSubject(std::size_t count) {
    std::u16string subject = u"All ";
    for (const char c : std::to_string(count)) {
        subject.push_back(static_cast<char16_t>(c));
    }
    subject += u" locked windows";
    return subject;
}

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
        // The runtime's event dispatch is no place for an error to surface: the user clicked a
        // button, and at worst nothing happens.
        try {
            if (control == "HideMe") {
                form1_.HideMe_Click();
            } else if (control == "Command1") {
                form1_.Command1_Click();
            }
        } catch (...) {
        }
    }
    bool QueryEndSession() override { return true; }
    void EndSession() override { form1_.EndSession(); }
    void SystemCommand(std::uint32_t id) override {
        try {
            if (id == HotKeyMenuId) {
                form1_.mnuHotKey_Click();
            } else if (id == RulesMenuId) {
                form1_.mnuRules_Click();
            }
        } catch (...) {
        }
    }
    void Change(std::string_view control, ChangeOrigin origin) override {
        if (control == "Text1") {
            form1_.Text1_Change();
        } else if (control == "Password" && origin == ChangeOrigin::User && form1_.form_) {
            // Emptying the box at start-up is the program's own change and must store nothing.
            form1_.password_.Password_Change(*form1_.form_, form1_.SettledCaption());
        }
    }

private:
    Form1& form1_;
};

Form1::Form1(const Platform& platform, ModBalloon& balloon, modSetAlphaIcon& icons, LockPassword& password,
             AccessGate& gate, ModMain& modMain, std::function<Hwnd()> promptWindow)
    : platform_(platform), balloon_(balloon), icons_(icons), password_(password), gate_(gate),
      modMain_(modMain), promptWindow_(std::move(promptWindow)), events_(std::make_unique<Events>(*this)),
      hotKeyForm_(std::make_unique<HotKeyForm>(platform.forms, icons, modMain)),
      rules_(std::make_unique<RuleWatch>(platform, *this, password, balloon)),
      rulesForm_(std::make_unique<RulesForm>(platform.forms, icons, *rules_)),
      record_(platform.forms.Settings()) {}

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
    form_->AppendSystemMenu(HotKeyMenuId, HotKeyMenuText);
    form_->AppendSystemMenu(RulesMenuId, RulesMenuText);
    modMain_.UseHotKey(LoadHotKey(platform_.forms.Settings()));
    const Hicon formIcon = form_->FormIcon();
    for (int i = 0; i < SlotCount; ++i) {
        Slots[static_cast<std::size_t>(i)] =
            std::make_unique<Window>(platform_.wm, platform_.system, balloon_, gate_, formIcon);
        Slots[static_cast<std::size_t>(i)]->Id = i;
    }
    const bool recovered = RecoverLocks();
    // Last: from here on the hotkey and the icons' callbacks reach the slots.
    modMain_.InstallHook(self);
    if (recovered) {
        // The Velmora before this one was ended without its shut-down (a kill, a crash, the end
        // of a session). Its password box must not come up empty in front of the windows it
        // locked: whatever was typed there would become the password that shows them.
        LockMainWindow();
    }
    HotKeyChanged();
    UpdateWatch();
    rules_->Start(self);
}

std::string Form1::SettledCaption() const {
    if (modMain_.OldWindowProc != 0 && !modMain_.HotKeyRegistered()) {
        return "Hotkey " + HotKeyToText(modMain_.CurrentHotKey()) + " in use elsewhere";
    }
    if (!rules_->Caption().empty()) {
        return rules_->Caption();
    }
    return std::string(ui::MainWindowLayout().Find("Frame1")->caption);
}

void Form1::HotKeyChanged() {
    if (!form_) {
        return;
    }
    form_->SetText("Label2", HotKeyHint(modMain_.CurrentHotKey()));
    // The password speaks first (none yet, or a change not stored): without it nothing can be
    // unlocked, and the user is typing right there. It has put its own words into the frame.
    if (password_.Unsaved() || !password_.PasswordInForce()) {
        return;
    }
    const std::string caption = SettledCaption();
    if (form_->GetText("Frame1") != caption) {
        form_->SetText("Frame1", caption);
    }
}

void Form1::ReportHotKey() {
    if (modMain_.OldWindowProc == 0 || modMain_.HotKeyRegistered()) {
        return;
    }
    const std::string key = HotKeyToText(modMain_.CurrentHotKey());
    platform_.forms.MsgBox(key +
                               " is in use by another program, so it cannot lock windows now.\n\n"
                               "Velmora keeps trying and takes " +
                               key +
                               " as soon as that program lets go of it. To use another hotkey, open "
                               "Velmora's window and choose Hotkey... from the menu at the top left of "
                               "its title bar.",
                           win::MB_ICONWARNING | win::MB_OK);
}

void Form1::mnuHotKey_Click() {
    // Behind the padlock the hotkey is as out of reach as the password box; only a program
    // could ask for the dialog then.
    if (shuttingDown_ || MainWindowLocked()) {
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
    if (mainWaitsForSlot_) {
        return true;
    }
    return form_ && HeldHidden(form_->hWnd());
}

bool Form1::HeldHidden(Hwnd hwnd) const {
    return std::any_of(Slots.begin(), Slots.end(), [&](const std::unique_ptr<Window>& slot) {
        return slot && slot->Hiding && slot->hwnd == hwnd;
    });
}

template <typename Visit>
void Form1::ForEachHiding(Visit visit) {
    for (const auto& slot : Slots) {
        if (slot && slot->Hiding) {
            visit(*slot);
        }
    }
    // Slots the shut-down walk has passed still hold the windows whose prompt was refused.
    for (const auto& slot : released_) {
        if (slot && slot->Hiding) {
            visit(*slot);
        }
    }
}

void Form1::UpdateWatch() {
    bool any = false;
    ForEachHiding([&](Window&) { any = true; });
    modMain_.WatchLockedWindows(any);
}

void Form1::UpdateIconRetry() {
    bool missing = false;
    ForEachHiding([&](Window& slot) { missing = missing || !slot.IconShown; });
    modMain_.RetryTrayIcons(missing);
}

void Form1::RetryMissingIcons() {
    ForEachHiding([](Window& slot) {
        if (!slot.IconShown) {
            slot.ReAddToTray();
        }
    });
    UpdateIconRetry();
}

void Form1::AnotherStart() {
    if (shuttingDown_ || !form_) {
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
    if (!telling_) {
        telling_ = true;
        try {
            platform_.forms.MsgBox(AlreadyRunning, win::MB_ICONINFORMATION | win::MB_OK);
        } catch (...) {
        }
        telling_ = false;
    }
}

bool Form1::RecoverLocks() {
    // Only windows that are still hidden come back, and only into a slot, behind the password:
    // the record can bring no window into view, whatever it holds.
    bool recovered = false;
    const std::uint32_t self = platform_.system.GetCurrentProcessId();
    for (const LockedWindow& entry : record_.Load(SlotCount)) {
        Window& slot = *Slots[static_cast<std::size_t>(entry.slot)];
        const bool taken = HeldHidden(entry.hwnd);
        WindowManager& wm = platform_.wm;
        const bool same = wm.IsWindow(entry.hwnd) && IdentifyWindow(wm, entry.slot, entry.hwnd) == entry;
        if (taken || !same || entry.processId == self || wm.IsWindowVisible(entry.hwnd) ||
            !Lockable(entry.hwnd)) {
            record_.Erase(entry.slot);
            continue;
        }
        slot.hwnd = entry.hwnd;
        slot.Identity = entry;
        // At sign-in the shell may not be there yet: the window stays hidden all the same, and
        // its icon is asked for again until the shell takes it.
        slot.HoldHidden();
        recovered = true;
    }
    if (recovered) {
        FindFreeSlot();
        UpdateIconRetry();
    }
    return recovered;
}

void Form1::FindFreeSlot() {
    for (int i = 0; i < SlotCount; ++i) {
        const auto& slot = Slots[static_cast<std::size_t>(i)];
        if (slot && !slot->Hiding) {
            FreeSlot = i;
            return;
        }
    }
    FreeSlot = -1;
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

bool Form1::AskOwnerForRules() {
    if (!password_.PasswordInForce()) {
        return true;
    }
    // The same question as every unlock; the rules decide what is locked by itself.
    const bool given = gate_.VerifyAccess(u"to change the lock rules");
    if (given) {
        gate_.AccessDone();
    }
    return given;
}

void Form1::mnuRules_Click() {
    // As for the hotkey: only from the main window in view.
    if (shuttingDown_ || MainWindowLocked() || !form_->Visible() || rulesForm_->hWnd() != 0) {
        return;
    }
    if (!AskOwnerForRules() || shuttingDown_ || MainWindowLocked()) {
        return;
    }
    if (rulesForm_->EditRules() == RulesForm::Outcome::ChangedNotStored) {
        platform_.forms.MsgBox("The lock rules work now, but they could not be stored: the next start of "
                               "Velmora uses the rules it had before.",
                               win::MB_ICONWARNING | win::MB_OK);
    }
}

bool Form1::Lock(Hwnd target, LockReason reason) {
    // Once shut-down has begun it walks the slots and releases them; a lock now would land in
    // a slot it has passed or freed. A lock already under way is half done: its slot is not yet
    // marked, so a second one would take the same slot.
    if (shuttingDown_ || locking_) {
        return false;
    }
    const Hwnd self = form_->hWnd();
    // The start that locks its own window: it may be hidden already and the shell may not be
    // there yet, so it holds the window hidden and asks for the icon until the shell takes it.
    const bool holdOwnWindow = reason == LockReason::Start && target == self;
    if (holdOwnWindow && HeldHidden(self)) {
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
            mainWaitsForSlot_ = true;
            return true;
        }
        TellRefusal(reason, QuotaFull, win::MB_ICONWARNING | win::MB_OK);
        return false;
    }
    if (holdOwnWindow) {
        form_->Hide();
        mainWaitsForSlot_ = false;
        Window& slot = *Slots[static_cast<std::size_t>(FreeSlot)];
        slot.hwnd = self;
        slot.Identity = IdentifyWindow(platform_.wm, slot.Id, self);
        slot.HoldHidden();
        UpdateIconRetry();
        FindFreeSlot();
        return true;
    }
    if (!platform_.wm.IsWindow(target) || !Lockable(target)) {
        TellRefusal(reason, NotValid, win::MB_ICONERROR | win::MB_OK);
        return false;
    }
    const bool passwordInForce = password_.PasswordInForce();
    // The password is typed into the main window: locked without one, it could never come back.
    if (!passwordInForce && target == self) {
        TellRefusal(reason, OwnWindowNeedsPassword, win::MB_ICONWARNING | win::MB_OK);
        return false;
    }
    Window& slot = *Slots[static_cast<std::size_t>(FreeSlot)];
    const Hwnd previous = slot.hwnd;
    const LockedWindow previousIdentity = slot.Identity;
    const LockedWindow identity = IdentifyWindow(platform_.wm, slot.Id, target);
    // Recorded before the hide: the icon request lets other messages in while it waits, the end
    // of the session among them, and a Velmora ended there must still know the window at its
    // next start. A record of a window that was never hidden is dropped then, as it is visible.
    // Should the store refuse, the lock holds all the same.
    record_.Save(identity);
    locking_ = true;
    slot.hwnd = target;
    slot.Show(false);
    locking_ = false;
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
    UpdateWatch();
    FindFreeSlot();
    if (!passwordInForce && !toldNoPassword_) {
        // Once a run is enough: the frame's caption keeps saying it.
        toldNoPassword_ = true;
        platform_.forms.MsgBox(NoPasswordYet, win::MB_ICONWARNING | win::MB_OK);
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
    if (scope != UnlockScope::Slot && shuttingDown_) {
        return false;
    }
    // The windows locked now are the ones the prompt speaks of; one locked while it is up was
    // not asked about, and a slot that another road freed meanwhile is left alone.
    const std::vector<Covered> covered = CoveredBy(scope, slot);
    const bool mainWaiting = scope != UnlockScope::Slot && mainWaitsForSlot_;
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
    if (mainWaiting && mainWaitsForSlot_) {
        mainWaitsForSlot_ = false;
        form_->Show();
    }
    UpdateWatch();
    UpdateIconRetry();
    // A main window that waited for a slot while every one held a window taken back takes the
    // slot just freed.
    if (freed && mainWaitsForSlot_ && !shuttingDown_) {
        LockMainWindow();
    }
    return true;
}

void Form1::IconMenu(std::int16_t slot) {
    // One menu at a time: the menu's own wait lets the next right-click in.
    if (shuttingDown_ || menuOpen_ || slot < 0 || slot >= SlotCount) {
        return;
    }
    const Window* window = Slots[static_cast<std::size_t>(slot)].get();
    if (window == nullptr || !window->Hiding) {
        return;
    }
    menuOpen_ = true;
    int chosen = -1;
    try {
        chosen = platform_.forms.PopupMenu(form_->hWnd(), MenuItems, UnlockItem);
    } catch (...) {
    }
    menuOpen_ = false;
    switch (chosen) {
    case UnlockItem:
        // The window may have been unlocked another way while the menu was up: then there is
        // nothing to ask for.
        Unlock(UnlockScope::Slot, slot);
        break;
    case UnlockAllItem:
        UnlockAll();
        break;
    case ShowVelmoraItem:
        ShowVelmora();
        break;
    default:
        break;
    }
}

void Form1::UnlockAll() {
    Unlock(UnlockScope::All);
}

void Form1::ShowVelmora() {
    if (shuttingDown_) {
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
    if (hwnd == 0) {
        return;
    }
    ForEachHiding([&](Window& slot) {
        if (slot.hwnd == hwnd && slot.StillTheSame()) {
            slot.HideAgain();
        }
    });
}

void Form1::HideShownWindows() {
    ForEachHiding([&](Window& slot) {
        if (platform_.wm.IsWindowVisible(slot.hwnd) && slot.StillTheSame()) {
            slot.HideAgain();
        }
    });
}

void Form1::RefreshTips() {
    for (const auto& slot : Slots) {
        if (slot && slot->Hiding) {
            slot->RefreshTip();
        }
    }
}

void Form1::EndSession() {
    // Every window stays hidden: showing them now would put them on the screen, unasked, in the
    // moments before the session is gone, and a prompt per window would hold up the log-off.
    // At a log-off their programs end with the session. When only Velmora is asked to end (an
    // installer replacing it), they live on hidden, and the record brings them back into their
    // slots at the next start.
    shuttingDown_ = true;
    rules_->Stop();
    modMain_.RemoveHook(form_->hWnd());
    platform_.forms.End();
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
    ForEachHiding([](Window& slot) { slot.ReAddToTray(); });
    UpdateIconRetry();
}

void Form1::Form_Unload() {
    // A second close while a shut-down prompt is up must not start the walk again or end the
    // program before the first walk has offered every window.
    if (shuttingDown_) {
        return;
    }
    shuttingDown_ = true;
    rules_->Stop();
    for (auto& slot : Slots) {
        if (slot && slot->Hiding) {
            try {
                // A window whose prompt is refused stays in the record, and comes back into a
                // slot at the next start.
                Unlock(UnlockScope::Slot, static_cast<std::int16_t>(slot->Id));
            } catch (...) {
                // The next windows still deserve their prompt.
            }
        }
        released_.push_back(std::move(slot));
    }
    modMain_.RemoveHook(form_->hWnd());
    platform_.forms.End();
}

} // namespace velmora
