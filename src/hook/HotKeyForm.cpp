#include "hook/HotKeyForm.h"

#include "hook/HotKey.h"
#include "hook/ModMain.h"
#include "shell/modSetAlphaIcon.h"
#include "ui/Layout.h"

namespace velmora {

namespace {

// A key pressed without Ctrl or Alt (or with Shift alone) would be lost to typing; the control
// adds Ctrl+Alt to it as the system's own shortcut boxes do.
constexpr std::uint16_t HkcombNone = 0x0001;
constexpr std::uint16_t HkcombS = 0x0002;
constexpr std::uint16_t HotKeyFControlAlt = 0x0002 | 0x0004;
// The system's hotkey control has no flag for the Windows key.
constexpr unsigned ModWin = 0x0008;

} // namespace

HotKeyForm::HotKeyForm(FormsRuntime& forms, WindowManager& wm, System& system, modSetAlphaIcon& icons,
                       ModMain& modMain)
    : forms_(forms), icons_(icons), modMain_(modMain), unattended_(wm, system) {}

HotKeyForm::~HotKeyForm() = default;

Hwnd HotKeyForm::hWnd() const {
    return dialog_ != nullptr && !dialog_->Destroyed() ? dialog_->hWnd() : 0;
}

HotKeyForm::Choice HotKeyForm::ChooseHotKey() {
    if (dialog_ != nullptr) {
        return Choice::Unchanged; // already up
    }
    changed_ = false;
    saveFailed_ = false;
    dialog_ = forms_.BuildForm(ui::HotKeyFormLayout(), *this);
    dialog_->Load();
    bool anyWin = false;
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        const HotKey current = modMain_.CurrentHotKey(info.role);
        dialog_->SetHotKeyRules(info.control, HkcombNone | HkcombS, HotKeyFControlAlt);
        dialog_->SetHotKey(info.control, ToHotKeyControl(current));
        keptModifiers_[static_cast<std::size_t>(info.role)] = current.modifiers & ModWin;
        anyWin = anyWin || (current.modifiers & ModWin) != 0;
    }
    keptNote_ =
        anyWin ? "Win stays part of a hotkey with the keys you press: these boxes cannot show it." : "";
    dialog_->SetText("Reason", keptNote_);
    unattended_.Watch(*dialog_, [this] { CancelButton_Click(); });
    dialog_->ShowModal();
    unattended_.Stop();
    dialog_.reset();
    if (!changed_) {
        return Choice::Unchanged;
    }
    return saveFailed_ ? Choice::ChangedNotStored : Choice::Changed;
}

void HotKeyForm::Form_Load() {
    const Hwnd window = hWnd();
    icons_.SetWindowIcons(window, "ABC", true);
    icons_.SetWindowIcons(window, "ABC", false);
}

void HotKeyForm::Click(std::string_view control) {
    if (control == "OKButton") {
        OKButton_Click();
    } else if (control == "CancelButton") {
        CancelButton_Click();
    }
}

void HotKeyForm::Change(std::string_view control, ChangeOrigin origin) {
    (void)control;
    // The reason for a refusal is about the keys pressed before.
    if (origin == ChangeOrigin::User && dialog_ != nullptr) {
        dialog_->SetText("Reason", keptNote_);
    }
}

bool HotKeyForm::ReadChoices(std::array<HotKey, HotKeyRoleCount>& keys) {
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        const auto index = static_cast<std::size_t>(info.role);
        HotKey key = FromHotKeyControl(dialog_->GetHotKey(info.control));
        if (key.vk != 0) {
            key.modifiers |= keptModifiers_[index];
        } else if (info.mayBeNone) {
            // An empty box: none, which clashes with nothing.
            keys[index] = HotKey{};
            continue;
        }
        if (const auto reason = RefuseHotKey(key)) {
            dialog_->SetText("Reason", "To " + std::string(info.purpose) + ": " + *reason);
            return false;
        }
        // One combination can do only one thing: Windows would refuse the second registration.
        for (std::size_t before = 0; before < index; ++before) {
            if (keys[before] == key) {
                dialog_->SetText("Reason", HotKeyToText(key) + " is already the hotkey to " +
                                               std::string(HotKeyRoles[before].purpose) +
                                               ". Choose another.");
                return false;
            }
        }
        keys[index] = key;
    }
    return true;
}

void HotKeyForm::OKButton_Click() {
    if (dialog_ == nullptr) {
        return;
    }
    std::array<HotKey, HotKeyRoleCount> keys{};
    if (!ReadChoices(keys)) {
        return;
    }
    // Each key that changed is put in force in turn; when Windows refuses one, those already
    // changed go back, so that OK changes all of them or none.
    std::array<HotKey, HotKeyRoleCount> before{};
    // A key another program held, taken now, is a change the main window tells of too.
    bool retaken = false;
    std::size_t changedSoFar = 0;
    for (; changedSoFar < HotKeyRoles.size(); ++changedSoFar) {
        const HotKeyRoleInfo& info = HotKeyRoles[changedSoFar];
        before[changedSoFar] = modMain_.CurrentHotKey(info.role);
        retaken = retaken || !modMain_.HotKeyRegistered(info.role);
        if (!modMain_.ChangeHotKey(keys[changedSoFar], info.role)) {
            break;
        }
    }
    if (changedSoFar < HotKeyRoles.size()) {
        const HotKey refused = keys[changedSoFar];
        while (changedSoFar-- > 0) {
            modMain_.ChangeHotKey(before[changedSoFar], HotKeyRoles[changedSoFar].role);
        }
        dialog_->SetText("Reason", HotKeyToText(refused) + " is in use by another program. Choose another.");
        return;
    }
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        const auto index = static_cast<std::size_t>(info.role);
        if (keys[index] != before[index]) {
            saveFailed_ = !SaveHotKey(forms_.Settings(), keys[index], info.role) || saveFailed_;
            changed_ = true;
        }
    }
    changed_ = changed_ || retaken;
    dialog_->Hide();
}

void HotKeyForm::CancelButton_Click() {
    if (dialog_ != nullptr) {
        dialog_->Hide();
    }
}

} // namespace velmora
