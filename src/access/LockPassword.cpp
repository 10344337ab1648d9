// Placeholder that fails closed until the password store lands: nothing unlocks.
#include "access/LockPassword.h"

#include "platform/Forms.h"

namespace velmora {

void LockPassword::LoadLockPassword(Form& mainWindow) {
    mainWindow.SetText("Password", "");
}
void LockPassword::Password_Change(Form& mainWindow) {
    (void)mainWindow;
}
bool LockPassword::SaveLockPassword(std::string_view text) {
    (void)text;
    return false;
}
bool LockPassword::CheckLockPassword(std::string_view typed) {
    (void)typed;
    return false;
}

} // namespace velmora
