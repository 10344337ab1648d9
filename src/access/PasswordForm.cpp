// Placeholder that fails closed until the password prompt lands: nothing unlocks.
#include "access/PasswordForm.h"

namespace velmora {

PasswordForm::PasswordForm(FormsRuntime& forms, ModBalloon& balloon, modSetAlphaIcon& icons,
                           LockPassword& password)
    : forms_(forms), balloon_(balloon), icons_(icons), password_(password) {}
PasswordForm::~PasswordForm() = default;
bool PasswordForm::VerifyAccess() {
    return false;
}
Hwnd PasswordForm::hWnd() const {
    return 0;
}
void PasswordForm::Form_Load() {}
void PasswordForm::Form_Unload() {}
void PasswordForm::Click(std::string_view control) {
    (void)control;
}
void PasswordForm::OKButton_Click() {}
void PasswordForm::CancelButton_Click() {}
Form& PasswordForm::Dialog() {
    return *dialog_;
}

} // namespace velmora
