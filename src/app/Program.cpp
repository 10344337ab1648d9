#include "app/Program.h"

#include "access/GuessGuard.h"
#include "access/LockPassword.h"
#include "access/PasswordForm.h"
#include "core/Form1.h"
#include "hook/ModMain.h"
#include "shell/ModBalloon.h"
#include "shell/modSetAlphaIcon.h"

namespace velmora {

// Members in the order they depend on each other; Form1 and ModMain know each other, and
// neither calls the other before Start.
struct Program::Parts {
    Parts(const Platform& p, AccessGate* gateOverride, std::function<Hwnd()> promptWindowOverride)
        : platform(p), balloon(platform.shell, platform.version, platform.wm),
          icons(platform.wm, platform.forms), password(platform.forms.Settings()),
          guesses(platform.forms.Settings(), platform.system),
          passwordForm(platform.forms, balloon, icons, password, guesses),
          gate(gateOverride != nullptr ? *gateOverride : passwordForm),
          form1(platform, balloon, icons, password, gate, modMain,
                gateOverride != nullptr ? std::move(promptWindowOverride)
                                        : std::function<Hwnd()>([this] { return passwordForm.hWnd(); })),
          modMain(platform.wm, form1) {}

    Platform platform;
    ModBalloon balloon;
    modSetAlphaIcon icons;
    LockPassword password;
    GuessGuard guesses;
    PasswordForm passwordForm;
    AccessGate& gate;
    Form1 form1;
    ModMain modMain;
};

Program::Program(const Platform& platform) : parts_(std::make_unique<Parts>(platform, nullptr, nullptr)) {}

Program::Program(const Platform& platform, AccessGate& gate, std::function<Hwnd()> promptWindow)
    : parts_(std::make_unique<Parts>(platform, &gate, std::move(promptWindow))) {}

Program::~Program() = default;

void Program::Start(bool inTray) {
    Form1& form1 = parts_->form1;
    // The wait left from the run before goes on from now.
    parts_->guesses.Load();
    parts_->guesses.OnRightAfterWrong([&form1](const WrongTries& tries) { form1.TellWrongTries(tries); });
    form1.Load();
    // Without a password in force no prompt could bring the window back: it starts as usual,
    // and its frame asks for a password.
    if (inTray && parts_->password.PasswordInForce()) {
        form1.LockMainWindow();
    }
    // A start that took locks back keeps its own window behind the password too.
    if (!form1.MainWindowLocked()) {
        form1.form().Show();
    }
    // /tray is the start at sign-in: it stays as quiet as it always was.
    form1.TellTakenBack(!inTray);
    form1.ReportHotKey();
}

Form1& Program::MainForm() {
    return parts_->form1;
}
ModMain& Program::Hook() {
    return parts_->modMain;
}
PasswordForm& Program::Prompt() {
    return parts_->passwordForm;
}
LockPassword& Program::Password() {
    return parts_->password;
}
GuessGuard& Program::Guesses() {
    return parts_->guesses;
}

} // namespace velmora
