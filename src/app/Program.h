#pragma once

#include <functional>
#include <memory>

#include "platform/Handles.h"
#include "platform/Platform.h"

namespace velmora {

class AccessGate;
class Form1;
class GuessGuard;
class LockPassword;
class ModMain;
class PasswordForm;
class modSetAlphaIcon;

// The one program object: the main window and everything it owns. WinMain builds one and
// runs the message loop; a unit test builds a fresh one on a simulated desktop.
class Program {
public:
    // Every unlock goes through the program's own password prompt.
    explicit Program(const Platform& platform);
    // Every unlock goes through gate instead; promptWindow names the window it shows, if any.
    Program(const Platform& platform, AccessGate& gate, std::function<Hwnd()> promptWindow = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Loads the main window (its Form_Load runs) and shows it, or, inTray, locks it behind its
    // padlock icon as the button does.
    void Start(bool inTray = false);

    Form1& MainForm();
    ModMain& Hook();
    PasswordForm& Prompt();
    LockPassword& Password();
    GuessGuard& Guesses();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace velmora
