#pragma once

#include <string>

namespace velmora {

class Form;
class FormsRuntime;
class LockPassword;
class ModMain;

// What the main window says about the hotkey: the hint that names the key in force, the frame's
// caption while another program holds it, and the box that tells so at once.
class HotKeyStatus {
public:
    HotKeyStatus(FormsRuntime& forms, ModMain& modMain, LockPassword& password)
        : forms_(forms), modMain_(modMain), password_(password) {}

    // What the frame shows when no password change is waiting to be stored.
    std::string SettledCaption() const;
    // The hotkey in force, or its state, changed: the hint and the frame say so.
    void Show(Form& mainWindow);
    // Once the main window is up (or locked): a hotkey another program holds is told at once.
    void Report();

private:
    FormsRuntime& forms_;
    ModMain& modMain_;
    LockPassword& password_;
};

} // namespace velmora
