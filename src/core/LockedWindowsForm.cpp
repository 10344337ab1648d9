/*
 * Shows the locked windows in a modal list and runs the unlock chosen there. ShowList takes a
 * snapshot of the locked slots, fills the dialog and waits in ShowModal; the click handlers only
 * note the choice through Choose and hide the dialog. ShowList then goes on, destroys the dialog
 * and calls roads_. The snapshot can be out of date by then, so a single choice is checked against
 * the slots locked at that moment.
 */
#include "core/LockedWindowsForm.h"

#include <algorithm>
#include <utility>

#include "shell/modSetAlphaIcon.h"
#include "ui/Layout.h"

namespace velmora {

namespace {

constexpr std::string_view ListControl = "WindowList";
constexpr std::string_view NothingLocked = "Nothing is locked now.";

std::u16string Number16(std::size_t n) {
    std::u16string out;
    for (const char c : std::to_string(n)) {
        out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

} // namespace

// Each title counts its equals before it, so A, B, A becomes A, B, "A (2)". The count compares the
// original titles, not the numbered ones.
std::vector<std::u16string> TellApart(const std::vector<std::u16string>& titles) {
    std::vector<std::u16string> shown;
    shown.reserve(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        std::size_t same = 1;
        for (std::size_t before = 0; before < i; ++before) {
            same += titles[before] == titles[i] ? 1 : 0;
        }
        shown.push_back(same == 1 ? titles[i] : titles[i] + u" (" + Number16(same) + u")");
    }
    return shown;
}

std::vector<LockedEntry> ListedInLockOrder(std::vector<LockedSlot> locked) {
    std::stable_sort(locked.begin(), locked.end(),
                     [](const LockedSlot& a, const LockedSlot& b) { return a.lockOrder < b.lockOrder; });
    std::vector<std::u16string> titles;
    for (const LockedSlot& each : locked) {
        titles.push_back(each.title);
    }
    // Numbered after the sort, so the window locked first keeps the plain title.
    titles = TellApart(titles);
    std::vector<LockedEntry> entries;
    for (std::size_t i = 0; i < locked.size(); ++i) {
        entries.push_back({locked[i].slot, locked[i].hwnd, std::move(titles[i]), locked[i].picture});
    }
    return entries;
}

LockedWindowsForm::LockedWindowsForm(FormsRuntime& forms, modSetAlphaIcon& icons, LockRoads& roads)
    : forms_(forms), icons_(icons), roads_(roads) {}

LockedWindowsForm::~LockedWindowsForm() = default;

Hwnd LockedWindowsForm::hWnd() const {
    // The form object can outlive its window, so a destroyed one counts as no window.
    return dialog_ != nullptr && !dialog_->Destroyed() ? dialog_->hWnd() : 0;
}

void LockedWindowsForm::ShowList() {
    if (dialog_ != nullptr) {
        return; // up already: its modal show keeps it in front
    }
    chosen_ = Chosen::Nothing;
    entries_ = ListedInLockOrder(roads_.Locked());
    dialog_ = forms_.BuildForm(ui::LockedWindowsLayout(), *this);
    dialog_->Load();
    // Added in the order of entries_, because Choose uses the selected row as an index into it.
    for (const LockedEntry& entry : entries_) {
        dialog_->AddListItem(ListControl, entry.title, entry.picture);
    }
    if (entries_.empty()) {
        dialog_->SetText("Label1", NothingLocked);
        dialog_->SetEnabled("UnlockButton", false);
        dialog_->SetEnabled("UnlockAllButton", false);
    } else {
        dialog_->SelectListItem(ListControl, 0);
    }
    dialog_->ShowModal();
    // Clearing dialog_ also lets ShowList open a new list from here on, even while the unlock
    // below is still running.
    dialog_.reset();
    // After the list has gone: the prompt then stands alone, and the keyboard goes back to
    // where it was when the list came up, or to the window the password brings back.
    switch (std::exchange(chosen_, Chosen::Nothing)) {
    case Chosen::One: {
        // Unlocked, or its slot locked anew, another way while the list was up: the entry
        // names nothing now.
        const std::vector<LockedSlot> now = roads_.Locked();
        // Slot and handle must both match. If slot 3 was released and now holds another window,
        // the slot alone would bring back one the user did not choose.
        if (std::any_of(now.begin(), now.end(), [&](const LockedSlot& each) {
                return each.slot == chosenEntry_.slot && each.hwnd == chosenEntry_.hwnd;
            })) {
            roads_.Unlock(UnlockScope::Slot, chosenEntry_.slot);
        }
        break;
    }
    case Chosen::All:
        roads_.Unlock(UnlockScope::All, -1);
        break;
    case Chosen::Nothing:
        break;
    }
}

// Clears the choice before hiding, so that ShowList finds nothing to unlock when its modal show
// returns. Without a list up it does no more than that.
void LockedWindowsForm::Cancel() {
    chosen_ = Chosen::Nothing;
    if (dialog_ != nullptr) {
        dialog_->Hide();
    }
}

void LockedWindowsForm::Form_Load() {
    const Hwnd window = hWnd();
    icons_.SetWindowIcons(window, "ABC", true);
    icons_.SetWindowIcons(window, "ABC", false);
}

void LockedWindowsForm::Click(std::string_view control) {
    if (control == "UnlockButton") {
        Choose(Chosen::One);
    } else if (control == "UnlockAllButton") {
        Choose(Chosen::All);
    } else if (control == "CloseButton") {
        Choose(Chosen::Nothing);
    }
}

void LockedWindowsForm::DoubleClick(std::string_view control) {
    if (control == ListControl) {
        Choose(Chosen::One);
    }
}

void LockedWindowsForm::Choose(Chosen chosen) {
    if (dialog_ == nullptr) {
        return;
    }
    if (chosen == Chosen::One) {
        const int index = dialog_->SelectedListItem(ListControl);
        // With no row selected the list stays up and the earlier choice stands, so a double-click
        // on empty space does nothing.
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
            return;
        }
        // Copied now, while the dialog can still say which row is selected; ShowList needs it
        // after the dialog is gone.
        chosenEntry_ = entries_[static_cast<std::size_t>(index)];
    }
    if (chosen == Chosen::All && entries_.empty()) {
        return;
    }
    chosen_ = chosen;
    // Hiding ends the modal show, and the unlock follows in ShowList rather than inside this
    // event.
    dialog_->Hide();
}

} // namespace velmora
