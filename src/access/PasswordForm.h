#pragma once

#include <memory>
#include <vector>

#include "access/AccessGate.h"
#include "platform/Forms.h"

namespace velmora {

class LockPassword;
class ModBalloon;
class modSetAlphaIcon;

// The one shared password prompt, built on first use and reused by every unlock.
class PasswordForm final : public AccessGate, public FormEvents {
public:
    PasswordForm(FormsRuntime& forms, ModBalloon& balloon, modSetAlphaIcon& icons, LockPassword& password);
    ~PasswordForm() override;

    using AccessGate::VerifyAccess;
    bool VerifyAccess(std::u16string_view subject) override;
    void AccessDone() override;
    void Cancel() override;

    // The prompt's window, or 0 while it is not built.
    Hwnd hWnd() const;

    // FormEvents
    void Form_Load() override;
    void Form_Unload() override;
    void Click(std::string_view control) override;

    void OKButton_Click();
    void CancelButton_Click();

private:
    class ShowScope;

    Form& Dialog();
    bool CheckTypedText();

    FormsRuntime& forms_;
    ModBalloon& balloon_;
    modSetAlphaIcon& icons_;
    LockPassword& password_;
    std::unique_ptr<Form> dialog_;
    // Dialogs closed through the title bar while a modal show of theirs is still unwinding
    // further up the stack; freed once no show is running.
    std::vector<std::unique_ptr<Form>> closed_;
    int showsRunning_ = 0;
    // The prompt of an access just granted is still in view, until its window is back.
    bool grantedInView_ = false;
    // The prompt up now was cancelled: its wait ends with a refusal.
    bool cancelled_ = false;
};

} // namespace velmora
