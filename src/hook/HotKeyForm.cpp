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
    dialog_->SetHotKeyRules("HotKey", HkcombNone | HkcombS, HotKeyFControlAlt);
    dialog_->SetHotKey("HotKey", ToHotKeyControl(modMain_.CurrentHotKey()));
    keptModifiers_ = modMain_.CurrentHotKey().modifiers & ModWin;
    keptNote_ = keptModifiers_ != 0
                    ? "Win stays part of the hotkey with the keys you press: this box cannot show it."
                    : "";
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
    // The reason for a refusal is about the keys pressed before.
    if (control == "HotKey" && origin == ChangeOrigin::User && dialog_ != nullptr) {
        dialog_->SetText("Reason", keptNote_);
    }
}

void HotKeyForm::OKButton_Click() {
    if (dialog_ == nullptr) {
        return;
    }
    HotKey key = FromHotKeyControl(dialog_->GetHotKey("HotKey"));
    if (key.vk != 0) {
        key.modifiers |= keptModifiers_;
    }
    if (const auto reason = RefuseHotKey(key)) {
        dialog_->SetText("Reason", *reason);
        return;
    }
    const bool same = key == modMain_.CurrentHotKey();
    if (same && modMain_.HotKeyRegistered()) {
        dialog_->Hide();
        return;
    }
    if (!modMain_.ChangeHotKey(key)) {
        dialog_->SetText("Reason", HotKeyToText(key) + " is in use by another program. Choose another.");
        return;
    }
    if (!same) {
        saveFailed_ = !SaveHotKey(forms_.Settings(), key);
    }
    changed_ = true;
    dialog_->Hide();
}

void HotKeyForm::CancelButton_Click() {
    if (dialog_ != nullptr) {
        dialog_->Hide();
    }
}

} // namespace velmora
