#include "access/PasswordForm.h"

#include <string>
#include <utility>

#include "access/GuessGuard.h"
#include "access/LockPassword.h"
#include "platform/Secret.h"
#include "shell/ModBalloon.h"
#include "shell/modSetAlphaIcon.h"
#include "ui/Layout.h"

namespace velmora {

namespace {

std::string_view UnlockHeading() {
    return ui::PasswordFormLayout().Find("Label1")->caption;
}
constexpr std::string_view OwnerHeading = "Enter the password";
constexpr std::string_view AgainHeading = "Type the new password again";

std::string WaitLine(std::uint32_t leftMs) {
    return "Wait " + std::to_string((leftMs + 999) / 1000) + " s: too many wrong passwords";
}

} // namespace

PasswordForm::PasswordForm(FormsRuntime& forms, ModBalloon& balloon, modSetAlphaIcon& icons,
                           LockPassword& password, GuessGuard& guesses)
    : forms_(forms), balloon_(balloon), icons_(icons), password_(password), guesses_(guesses),
      heading_(UnlockHeading()) {}

PasswordForm::~PasswordForm() = default;

// Counts the modal shows of ours that are on the stack; dialogs closed under one of them are
// only freed once the last has returned.
class PasswordForm::ShowScope {
public:
    explicit ShowScope(PasswordForm& form) : form_(form) { ++form_.showsRunning_; }
    ShowScope(const ShowScope&) = delete;
    ShowScope& operator=(const ShowScope&) = delete;
    ~ShowScope() {
        if (--form_.showsRunning_ == 0) {
            form_.closed_.clear();
        }
    }

private:
    PasswordForm& form_;
};

bool PasswordForm::VerifyAccess(std::u16string_view subject) {
    // The caller only ever learns yes or no; whatever goes wrong on the way refuses access.
    try {
        // A caller that never said it was done leaves no prompt standing in front of the next.
        AccessDone();
        // A prompt that is already up goes on naming the window it was opened for: the text in
        // its box is the user's answer to that question. A new password typed again is no
        // answer to anything else, and is never tried as one.
        if (Dialog().Visible() && question_ == Question::NewAgain) {
            return false;
        }
        if (!Dialog().Visible()) {
            question_ = heading_ == OwnerHeading ? Question::Owner : Question::Unlock;
            Dialog().SetUnicodeText("WindowLabel", subject);
            Dialog().SetUnicodeText("Note", note_);
            Dialog().SetText("Label1", heading_);
            waitShown_ = false;
            if (guesses_.WaitLeftMs() > 0) {
                ShowWait();
            } else {
                ReadyBox();
            }
        }
        const Question asked = question_;
        balloon_.SetTopMost(Dialog().hWnd(), true);
        ModalResult shown = ModalResult::Failed;
        {
            // A request that arrives while the prompt is already up gets AlreadyShown and goes on
            // with the text typed so far; a failed show is checked the same way.
            ShowScope scope(*this);
            shown = Dialog().ShowModal();
        }
        // An answer given while the wait runs is not looked at, and so it is no wrong password
        // either: the wait alone decides how fast anyone can guess.
        const bool refusedUnchecked = waitShown_ || guesses_.WaitLeftMs() > 0;
        // After a close through the title bar this builds the dialog anew, so the check sees
        // its empty box: the typed text went with the old window.
        // A cancelled question is no guess at all: the owner went away, nobody typed a password.
        const bool cancelled = std::exchange(cancelled_, false);
        okPressed_ = false;
        // An empty answer is Cancel by another name (Esc, the close box, OK before typing): the
        // owner's own slips must not earn a wait, nor be told to them as someone's guesses.
        const Answer answer = cancelled || refusedUnchecked ? Answer::Wrong : CheckTypedText();
        const bool result = answer == Answer::Right || answer == Answer::EmptyRight;
        if (result) {
            guesses_.Right();
        } else if (answer == Answer::Wrong && !cancelled && !refusedUnchecked) {
            guesses_.Wrong();
        }
        // Overwritten, not only emptied: the control's buffer would keep the last password for
        // anyone who reads the process's memory after later prompts.
        Dialog().WipeText("Password");
        // The open dialog of an earlier request stays up for it.
        if (shown != ModalResult::AlreadyShown && dialog_ != nullptr && dialog_->Visible()) {
            if (result && asked == Question::Unlock) {
                // The window it unlocks comes forward as it shows, above the one that was. The
                // owner's question unlocks nothing: its window had the keyboard and gets it back.
                dialog_->KeepForegroundAtHide();
                grantedInView_ = true;
            } else {
                dialog_->Hide();
            }
        }
        if (shown != ModalResult::AlreadyShown && dialog_ != nullptr) {
            dialog_->KillTimer(CountdownTimerId);
            waitShown_ = false;
        } else if (dialog_ != nullptr && dialog_->Visible() && !waitShown_ && guesses_.WaitLeftMs() > 0) {
            // This answer began a wait while the prompt stays up for an earlier request.
            ShowWait();
        }
        return result;
    } catch (...) {
        // The gate is where every unlock asks: an error on the way is a refusal, never an open door.
        return false;
    }
}

bool PasswordForm::VerifyOwner(std::u16string_view reason) {
    const bool shownAlready = dialog_ != nullptr && dialog_->Visible();
    if (!shownAlready) {
        heading_ = OwnerHeading;
    }
    const bool result = VerifyAccess(reason);
    if (!shownAlready) {
        heading_ = UnlockHeading();
    }
    // Nothing comes back that could take the keyboard from the prompt: it goes at once.
    AccessDone();
    return result;
}

AccessGate::Again PasswordForm::AskAgain(std::string_view first) {
    try {
        AccessDone();
        // Whatever is up answers its own question; the new password is asked for on its own.
        if (Dialog().Visible()) {
            return Again::Cancelled;
        }
        question_ = Question::NewAgain;
        Dialog().SetUnicodeText("WindowLabel", u"");
        Dialog().SetUnicodeText("Note", u"");
        Dialog().SetText("Label1", AgainHeading);
        // No wait here: nothing typed now is tried against the password in force.
        waitShown_ = false;
        Dialog().KillTimer(CountdownTimerId);
        ReadyBox();
        okPressed_ = false;
        balloon_.SetTopMost(Dialog().hWnd(), true);
        ModalResult shown = ModalResult::Failed;
        {
            ShowScope scope(*this);
            shown = Dialog().ShowModal();
        }
        const bool cancelled = std::exchange(cancelled_, false);
        const bool ok = std::exchange(okPressed_, false);
        Again again = Again::Cancelled;
        {
            SecretText typed;
            // After a close through the title bar this is the rebuilt dialog's empty box.
            if (!cancelled && ok && shown == ModalResult::Hidden &&
                Dialog().GetSecretText("Password", typed.value) && !typed.value.empty()) {
                again = LockPassword::SameText(typed.value, first) ? Again::Same : Again::Different;
            }
        }
        Dialog().WipeText("Password");
        if (dialog_ != nullptr && dialog_->Visible()) {
            dialog_->Hide();
        }
        question_ = Question::Unlock;
        return again;
    } catch (...) {
        // Nothing is stored on an error: the password in force stays.
        question_ = Question::Unlock;
        return Again::Cancelled;
    }
}

void PasswordForm::ReadyBox() {
    Form& dialog = Dialog();
    dialog.SetEnabled("Password", true);
    dialog.SetEnabled("OKButton", true);
    // Wherever the last showing left the keyboard (a click on Cancel leaves it on Cancel, and
    // Enter would then press Cancel), each question starts with it in the box and OK as default.
    dialog.TakeFocus("Password");
}

void PasswordForm::ShowWait() {
    Form& dialog = Dialog();
    waitShown_ = true;
    // The box is wiped and shut: what someone types now would only be thrown away.
    dialog.WipeText("Password");
    dialog.SetEnabled("Password", false);
    dialog.SetEnabled("OKButton", false);
    dialog.SetText("Label1", WaitLine(guesses_.WaitLeftMs()));
    dialog.SetTimer(CountdownTimerId, CountdownMs);
}

void PasswordForm::EndWaitIfOver() {
    if (!waitShown_ || dialog_ == nullptr) {
        return;
    }
    const std::uint32_t left = guesses_.WaitLeftMs();
    if (left > 0) {
        dialog_->SetText("Label1", WaitLine(left));
        return;
    }
    waitShown_ = false;
    dialog_->KillTimer(CountdownTimerId);
    dialog_->SetText("Label1", heading_);
    // The box was shut with the keyboard in it; opened again, it gets the keyboard back.
    ReadyBox();
}

void PasswordForm::Timer(std::uint32_t id) {
    if (id == CountdownTimerId) {
        EndWaitIfOver();
    }
}

void PasswordForm::AccessDone() {
    if (std::exchange(grantedInView_, false) && dialog_ != nullptr) {
        dialog_->Hide();
    }
}

void PasswordForm::SetNote(std::u16string_view note) {
    note_.assign(note);
}

void PasswordForm::Cancel() {
    if (dialog_ != nullptr && !dialog_->Destroyed() && dialog_->Visible() && showsRunning_ > 0) {
        cancelled_ = true;
        dialog_->EndModal();
    }
}

PasswordForm::Answer PasswordForm::CheckTypedText() {
    SecretText typed;
    if (!Dialog().GetSecretText("Password", typed.value)) {
        return Answer::Wrong;
    }
    const bool right = password_.CheckLockPassword(typed.value);
    if (typed.value.empty()) {
        // An empty password that an older Velmora stored still unlocks.
        return right ? Answer::EmptyRight : Answer::Empty;
    }
    return right ? Answer::Right : Answer::Wrong;
}

Hwnd PasswordForm::hWnd() const {
    return dialog_ != nullptr && !dialog_->Destroyed() ? dialog_->hWnd() : 0;
}

Form& PasswordForm::Dialog() {
    if (dialog_ == nullptr || dialog_->Destroyed()) {
        if (dialog_ != nullptr && showsRunning_ > 0) {
            closed_.push_back(std::move(dialog_));
        }
        dialog_.reset();
        dialog_ = forms_.BuildForm(ui::PasswordFormLayout(), *this);
        dialog_->Load();
    }
    return *dialog_;
}

void PasswordForm::Form_Load() {
    const Hwnd window = hWnd();
    // The task switcher shows a top-level owner's icon for the windows it owns, and a window
    // kept off the task bar is often owned by a hidden one: that owner gets the padlock first.
    icons_.SetWindowIcons(window, "ABC", true);
    icons_.SetWindowIcons(window, "ABC", false);
}

void PasswordForm::Form_Unload() {}

void PasswordForm::Click(std::string_view control) {
    if (control == "OKButton") {
        OKButton_Click();
    } else if (control == "CancelButton") {
        CancelButton_Click();
    }
}

// Both buttons only end the wait; the check after it decides, whichever was pressed. The
// dialog goes once the answer is known.
void PasswordForm::OKButton_Click() {
    okPressed_ = true;
    if (dialog_ != nullptr) {
        dialog_->EndModal();
    }
}

void PasswordForm::CancelButton_Click() {
    if (dialog_ != nullptr) {
        dialog_->EndModal();
    }
}

} // namespace velmora
