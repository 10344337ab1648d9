#pragma once

#include <memory>
#include <string>
#include <vector>

#include "access/AccessGate.h"
#include "platform/Forms.h"

namespace velmora {

class GuessGuard;
class LockPassword;
class ModBalloon;
class modSetAlphaIcon;

// The one shared password prompt, built on first use and reused by every unlock.
class PasswordForm final : public AccessGate, public FormEvents {
public:
    // While the countdown of a wait after wrong passwords runs, its line is brought up to date
    // this often.
    static constexpr std::uint32_t CountdownTimerId = 1;
    static constexpr std::uint32_t CountdownMs = 1000;

    PasswordForm(FormsRuntime& forms, ModBalloon& balloon, modSetAlphaIcon& icons, LockPassword& password,
                 GuessGuard& guesses);
    ~PasswordForm() override;

    using AccessGate::VerifyAccess;
    bool VerifyAccess(std::u16string_view subject) override;
    void AccessDone() override;
    void SetNote(std::u16string_view note) override;
    bool VerifyOwner(std::u16string_view reason) override;
    void Cancel() override;
    Again AskAgain(std::string_view first) override;

    // The prompt's window, or 0 while it is not built.
    Hwnd hWnd() const;

    // FormEvents
    void Form_Load() override;
    void Form_Unload() override;
    void Click(std::string_view control) override;
    void Timer(std::uint32_t id) override;

    void OKButton_Click();
    void CancelButton_Click();

private:
    class ShowScope;

    // What the prompt up now asks for.
    enum class Question { Unlock, Owner, NewAgain };
    // An answer as the check sees it: an empty one is no guess, right or wrong.
    enum class Answer { Right, Wrong, Empty, EmptyRight };

    Form& Dialog();
    Answer CheckTypedText();
    // The box empty and ready for typing, with the keyboard in it.
    void ReadyBox();
    // The prompt refuses every answer while a wait runs, and says how long is left.
    void ShowWait();
    void EndWaitIfOver();

    FormsRuntime& forms_;
    ModBalloon& balloon_;
    modSetAlphaIcon& icons_;
    LockPassword& password_;
    GuessGuard& guesses_;
    std::unique_ptr<Form> dialog_;
    // What the prompt's first line asks, for the question now up.
    std::string heading_;
    bool waitShown_ = false;
    // Dialogs closed through the title bar while a modal show of theirs is still unwinding
    // further up the stack; freed once no show is running.
    std::vector<std::unique_ptr<Form>> closed_;
    int showsRunning_ = 0;
    // The prompt of an access just granted is still in view, until its window is back.
    bool grantedInView_ = false;
    std::u16string note_;
    // The prompt up now was cancelled: its wait ends with a refusal.
    bool cancelled_ = false;
    Question question_ = Question::Unlock;
    // The prompt up now was ended with OK (or Enter), not Cancel, Esc or the close box.
    bool okPressed_ = false;
};

} // namespace velmora
