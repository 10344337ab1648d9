/*
 * Runs the modal dialog in which the owner edits a working copy of the lock rules, together with
 * the away, mute and one-icon settings. EditRules loads the stored values, builds the form and
 * blocks in ShowModal, while Click and Change route control events to handlers that alter editing_
 * and redraw the list. Entry i of the list stands for editing_[i], so a change to the vector must
 * be followed by ShowRules. OK validates, stores and then applies the settings; Cancel hides the
 * dialog and leaves the rules in force alone. The nested picker hands back a program name that
 * goes through the same check as a chosen file.
 */
#include "core/rules/RulesForm.h"

#include "core/lock/AudioMute.h"

#include <algorithm>
#include <charconv>

#include "platform/Platform.h"
#include "shell/modSetAlphaIcon.h"
#include "ui/Layout.h"

namespace velmora {

namespace {

// The whole text must be digits: from_chars skips no blanks and takes no sign for an unsigned
// value, and for "12a" it stops before the "a", so last differs from end. Empty text and values
// too big for 32 bits come back as errors, and 0 is refused by the range check.
std::optional<std::uint32_t> ReadMinutes(const std::string& text) {
    std::uint32_t minutes = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, minutes);
    if (error != std::errc() || last != end || minutes < 1 || minutes > MaxIdleMinutes) {
        return std::nullopt;
    }
    return minutes;
}

} // namespace

// Locking on open is the unspoken default, so such a rule without a title reads as the bare
// program name. With a title alone, detail is still empty at the separator and no "; " is put in:
// notepad.exe (title with "Budget").
std::u16string RuleListText(const LockRule& rule) {
    std::u16string text = rule.program;
    std::u16string detail;
    if (rule.when == LockWhen::Minimize) {
        detail = u"minimized";
    } else if (rule.when == LockWhen::Both) {
        detail = u"opened or minimized";
    }
    if (!rule.title.empty()) {
        detail += detail.empty() ? u"" : u"; ";
        detail += u"title with \"" + rule.title + u"\"";
    }
    if (!detail.empty()) {
        text += u" (" + detail + u")";
    }
    return text;
}

// The list of programs with a window open now, each with its icon and a title, to pick one.
class RulesForm::Picker final : public FormEvents {
public:
    Picker(FormsRuntime& forms, modSetAlphaIcon& icons) : forms_(forms), icons_(icons) {}

    // The program chosen, or nothing.
    std::optional<std::u16string> Choose(std::vector<RunningProgram> programs) {
        // Kept for as long as the dialog is up, because Click turns the selected list index back
        // into an entry of this vector.
        programs_ = std::move(programs);
        // Without this, a cancelled run would return the choice of the run before.
        chosen_.reset();
        dialog_ = forms_.BuildForm(ui::RunningProgramsLayout(), *this);
        // Loaded after dialog_ is set, since Form_Load finds the window through it.
        dialog_->Load();
        for (const RunningProgram& p : programs_) {
            dialog_->AddListItem("ProgramList", p.image + (p.title.empty() ? u"" : u" - " + p.title), p.icon);
        }
        if (!programs_.empty()) {
            dialog_->SelectListItem("ProgramList", 0);
        }
        dialog_->ShowModal();
        dialog_.reset();
        return chosen_;
    }
    Hwnd hWnd() const { return dialog_ != nullptr && !dialog_->Destroyed() ? dialog_->hWnd() : 0; }
    // Hides without destroying: Choose is still inside ShowModal and releases the form itself once
    // that returns.
    void Cancel() {
        if (dialog_ != nullptr) {
            dialog_->Hide();
        }
    }

    void Form_Load() override {
        icons_.SetWindowIcons(hWnd(), "ABC", true);
        icons_.SetWindowIcons(hWnd(), "ABC", false);
    }
    void Click(std::string_view control) override {
        if (dialog_ == nullptr) {
            return;
        }
        if (control == "OKButton") {
            const int index = dialog_->SelectedListItem("ProgramList");
            // With nothing selected the index fails this test, and OK then closes the list with no
            // choice made.
            if (index >= 0 && static_cast<std::size_t>(index) < programs_.size()) {
                chosen_ = programs_[static_cast<std::size_t>(index)].image;
            }
            dialog_->Hide();
        } else if (control == "CancelButton") {
            dialog_->Hide();
        }
    }

private:
    FormsRuntime& forms_;
    modSetAlphaIcon& icons_;
    std::unique_ptr<Form> dialog_;
    std::vector<RunningProgram> programs_;
    std::optional<std::u16string> chosen_;
};

RulesForm::RulesForm(const Platform& platform, modSetAlphaIcon& icons, RuleWatch& watch, AwayLock& away,
                     const RunningPrograms& programs)
    : forms_(platform.forms), system_(platform.system), unattended_(platform.wm, platform.system),
      icons_(icons), watch_(watch), away_(away), programs_(programs),
      picker_(std::make_unique<Picker>(platform.forms, icons)) {}

// Defined here, where Picker is a complete type; unique_ptr could not delete it from the header,
// which only declares the class.
RulesForm::~RulesForm() = default;

Hwnd RulesForm::hWnd() const {
    // While the picker is up it lies over the rules dialog, so its window is the one reported.
    if (const Hwnd picker = picker_->hWnd()) {
        return picker;
    }
    return dialog_ != nullptr && !dialog_->Destroyed() ? dialog_->hWnd() : 0;
}

RulesForm::Outcome RulesForm::EditRules() {
    // dialog_ stays set for the whole modal run, so a call arriving from inside that run must not
    // rebuild the form under it.
    if (dialog_ != nullptr) {
        return Outcome::Unchanged; // already up
    }
    changed_ = false;
    saveFailed_ = false;
    cancelled_ = false;
    // The store as it is now: the value may have been changed since Velmora read it.
    const StoredRules stored = LoadLockRules(forms_.Settings());
    // When the stored value cannot be read, editing starts from the rules in force instead of an
    // empty list, so that OK does not wipe them.
    editing_ = stored.unreadable ? watch_.Rules() : stored.rules;
    const AwaySettings away = LoadAwaySettings(forms_.Settings());
    dialog_ = forms_.BuildForm(ui::RulesFormLayout(), *this);
    dialog_->Load();
    ShowRules(-1);
    // Zero idle minutes means the idle lock is off; the minutes box then keeps what the layout
    // gave it.
    dialog_->SetChecked("IdleCheck", away.idleMinutes != 0);
    if (away.idleMinutes != 0) {
        dialog_->SetText("IdleMinutes", std::to_string(away.idleMinutes));
    }
    dialog_->SetChecked("SessionCheck", away.onSessionLock);
    mute_ = LoadMuteSetting(forms_.Settings());
    dialog_->SetChecked("MuteCheck", mute_);
    oneIcon_ = LoadOneIcon(forms_.Settings());
    dialog_->SetChecked("OneIconCheck", oneIcon_);
    if (stored.unreadable) {
        dialog_->SetText("Reason", "The stored rules could not be read. OK stores the rules shown here.");
    } else if (stored.refused != 0) {
        dialog_->SetText("Reason", std::to_string(stored.refused) +
                                       (stored.refused == 1 ? " stored rule is" : " stored rules are") +
                                       " no rule and left out. OK stores the rules shown here.");
    }
    // Everything that closes the dialog unchanged: the picker and the file dialog go with it.
    unattended_.Watch(*dialog_, [this] { Cancel(); });
    dialog_->ShowModal();
    // Stopped before the form is released, as the watch was given a reference to it.
    unattended_.Stop();
    dialog_.reset();
    // OKButton_Click alone sets changed_, after its validation, so each other way of closing ends
    // here.
    if (!changed_) {
        return Outcome::Unchanged;
    }
    return saveFailed_ ? Outcome::ChangedNotStored : Outcome::Changed;
}

void RulesForm::Cancel() {
    if (dialog_ == nullptr) {
        return;
    }
    // Set before the nested dialogs are closed: if one of them still returns a program, AddProgram
    // sees the flag and drops it.
    cancelled_ = true;
    forms_.CancelProgramFile();
    picker_->Cancel();
    CancelButton_Click();
}

void RulesForm::Form_Load() {
    const Hwnd window = dialog_ != nullptr ? dialog_->hWnd() : 0;
    icons_.SetWindowIcons(window, "ABC", true);
    icons_.SetWindowIcons(window, "ABC", false);
}

void RulesForm::Click(std::string_view control) {
    if (control == "AddRunning") {
        AddRunning_Click();
    } else if (control == "AddFile") {
        AddFile_Click();
    } else if (control == "Remove") {
        Remove_Click();
    } else if (control == "OKButton") {
        OKButton_Click();
    } else if (control == "CancelButton") {
        CancelButton_Click();
    } else if (control == "OpenCheck" || control == "MinimizeCheck") {
        // The name is passed on so that When_Click can restore the very check that was cleared.
        When_Click(control);
    }
}

void RulesForm::Change(std::string_view control, ChangeOrigin origin) {
    if (dialog_ == nullptr) {
        return;
    }
    if (control == "RuleList") {
        dialog_->SetEnabled("Remove", dialog_->SelectedListItem("RuleList") >= 0);
        ShowChosenRule();
    } else if (control == "TitleText" && origin == ChangeOrigin::User && !showingRule_) {
        TitleTyped();
    }
}

LockRule* RulesForm::ChosenRule() {
    const int index = dialog_ != nullptr ? dialog_->SelectedListItem("RuleList") : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= editing_.size()) {
        return nullptr;
    }
    // Points into editing_, so it must not be kept across an insertion or removal.
    return &editing_[static_cast<std::size_t>(index)];
}

void RulesForm::ShowChosenRule() {
    const LockRule* rule = ChosenRule();
    showingRule_ = true;
    // LockWhen::Both passes this test and the next, so both boxes are ticked; with no rule chosen
    // both are cleared.
    dialog_->SetChecked("OpenCheck", rule != nullptr && rule->when != LockWhen::Minimize);
    dialog_->SetChecked("MinimizeCheck", rule != nullptr && rule->when != LockWhen::Open);
    // Equal text is not written again, because this also runs after each typed character and a
    // rewrite could move the caret.
    if (rule == nullptr || dialog_->GetUnicodeText("TitleText") != rule->title) {
        dialog_->SetUnicodeText("TitleText", rule != nullptr ? rule->title : u"");
    }
    showingRule_ = false;
    for (const std::string_view control : {"OpenCheck", "MinimizeCheck", "TitleLabel", "TitleText"}) {
        dialog_->SetEnabled(control, rule != nullptr);
    }
}

void RulesForm::When_Click(std::string_view check) {
    LockRule* rule = ChosenRule();
    if (rule == nullptr || cancelled_) {
        return;
    }
    const bool open = dialog_->Checked("OpenCheck");
    const bool minimize = dialog_->Checked("MinimizeCheck");
    if (!open && !minimize) {
        // A rule that locks at no moment is no rule: the check just cleared stays.
        dialog_->SetChecked(check, true);
        dialog_->SetText("Reason", RefusalText(RuleRefusal::BadChoice));
        return;
    }
    rule->when = open && minimize ? LockWhen::Both : open ? LockWhen::Open : LockWhen::Minimize;
    dialog_->SetText("Reason", "");
    // The selection is read as the argument, before ShowRules clears the list. The rebuild brings
    // the entry's wording up to date.
    ShowRules(dialog_->SelectedListItem("RuleList"));
}

void RulesForm::TitleTyped() {
    LockRule* rule = ChosenRule();
    if (rule == nullptr || cancelled_) {
        return;
    }
    std::u16string title = dialog_->GetUnicodeText("TitleText");
    // The rule keeps its last accepted title when the typed one is too long.
    if (title.size() > MaxTitleText) {
        dialog_->SetText("Reason", RefusalText(RuleRefusal::TooLong));
        return;
    }
    rule->title = std::move(title);
    dialog_->SetText("Reason", "");
    // The list's entry says what the rule now is; the box keeps the caret where the owner types.
    const int index = dialog_->SelectedListItem("RuleList");
    showingRule_ = true;
    ShowRules(index);
    showingRule_ = false;
}

void RulesForm::ShowRules(int select) {
    dialog_->ClearList("RuleList");
    for (const LockRule& rule : editing_) {
        dialog_->AddListItem("RuleList", RuleListText(rule), 0);
    }
    dialog_->SelectListItem("RuleList", select);
    // Set once, for what is chosen now: turned off on the way, a Remove with the focus would
    // take the focus with it.
    dialog_->SetEnabled("Remove", dialog_->SelectedListItem("RuleList") >= 0);
    ShowChosenRule();
}

void RulesForm::AddProgram(std::u16string image) {
    if (dialog_ == nullptr || cancelled_) {
        return;
    }
    const RuleRefusal refusal = CheckProgramName(image);
    if (refusal != RuleRefusal::None) {
        dialog_->SetText("Reason", RefusalText(refusal));
        return;
    }
    dialog_->SetText("Reason", "");
    auto it = std::find_if(editing_.begin(), editing_.end(),
                           [&](const LockRule& rule) { return SameProgram(system_, rule.program, image); });
    // A program has one entry here: adding it again selects the existing rule with its moment and
    // title untouched.
    if (it == editing_.end()) {
        editing_.push_back(LockRule{std::move(image), LockWhen::Open, u""});
        // push_back may move the vector's storage, so the iterator is taken afresh.
        it = editing_.end() - 1;
    }
    ShowRules(static_cast<int>(it - editing_.begin()));
}

void RulesForm::AddRunning_Click() {
    if (dialog_ == nullptr) {
        return;
    }
    if (std::optional<std::u16string> chosen = picker_->Choose(programs_.List())) {
        AddProgram(std::move(*chosen));
    }
}

void RulesForm::AddFile_Click() {
    if (dialog_ == nullptr) {
        return;
    }
    std::u16string path;
    if (forms_.ChooseProgramFile(dialog_->hWnd(), path)) {
        // Cut down to the file name, the form in which RunningPrograms::ImageName reports a
        // window's program, so the folder plays no part in the rule.
        AddProgram(ProgramFileName(system_, std::move(path)));
    }
}

void RulesForm::Remove_Click() {
    if (dialog_ == nullptr) {
        return;
    }
    const int index = dialog_->SelectedListItem("RuleList");
    if (index < 0 || static_cast<std::size_t>(index) >= editing_.size()) {
        return;
    }
    editing_.erase(editing_.begin() + index);
    // Selects the entry that moved into the gap, or the new last one. Removing index 2 of three
    // gives min(2, 1) = 1; removing the sole rule gives min(0, -1) = -1, no selection.
    ShowRules(std::min(index, static_cast<int>(editing_.size()) - 1));
}

void RulesForm::OKButton_Click() {
    if (dialog_ == nullptr || cancelled_) {
        return;
    }
    // The minutes are checked before anything is stored, so a bad number leaves the store and the
    // rules in force untouched and the dialog open.
    AwaySettings away;
    away.onSessionLock = dialog_->Checked("SessionCheck");
    if (dialog_->Checked("IdleCheck")) {
        const std::optional<std::uint32_t> minutes = ReadMinutes(dialog_->GetText("IdleMinutes"));
        if (!minutes) {
            dialog_->SetText("Reason", "Give the minutes away as a number from 1 to 120.");
            return;
        }
        away.idleMinutes = *minutes;
    }
    SettingsStore& store = forms_.Settings();
    // Each result goes into its own variable; chaining the calls with || would skip the remaining
    // saves after a failure.
    const bool rulesStored = SaveLockRules(store, editing_);
    const bool awayStored = SaveAwaySettings(store, away);
    mute_ = dialog_->Checked("MuteCheck");
    const bool muteStored = SaveMuteSetting(store, mute_);
    oneIcon_ = dialog_->Checked("OneIconCheck");
    const bool oneIconStored = SaveOneIcon(store, oneIcon_);
    saveFailed_ = !rulesStored || !awayStored || !muteStored || !oneIconStored;
    changed_ = true;
    dialog_->Hide();
    // Applied even when a save failed, which EditRules reports as ChangedNotStored. The dialog is
    // hidden first, since Apply also locks windows that are already open.
    watch_.Apply(editing_);
    away_.Apply(away);
}

// Edits left in editing_ have no effect: the next EditRules overwrites them.
void RulesForm::CancelButton_Click() {
    if (dialog_ != nullptr) {
        dialog_->Hide();
    }
}

} // namespace velmora
