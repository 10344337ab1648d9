#pragma once

#include <functional>
#include <string>
#include <utility>

namespace velmora {

class Form;
class FormsRuntime;
class LockPassword;
class ModMain;
class OwnerCheck;

// What the main window says about the hotkey: the hint that names the key in force, the frame's
// caption while another program holds it, and the box that tells so at once.
class HotKeyStatus {
public:
    // rulesCaption: what the lock rules have to say in the frame, empty for nothing.
    HotKeyStatus(FormsRuntime& forms, ModMain& modMain, LockPassword& password, const OwnerCheck& owner,
                 std::function<std::string()> rulesCaption)
        : forms_(forms), modMain_(modMain), password_(password), owner_(owner),
          rulesCaption_(std::move(rulesCaption)) {}

    // What the frame shows when no password change is waiting to be stored: the notice of wrong
    // passwords tried first, until the owner has seen it.
    std::string SettledCaption() const;
    // The hotkey in force, or its state, changed: the hint and the frame say so.
    void Show(Form& mainWindow);
    // Once the main window is up (or locked): a hotkey another program holds is told at once.
    void Report();

private:
    FormsRuntime& forms_;
    ModMain& modMain_;
    LockPassword& password_;
    const OwnerCheck& owner_;
    std::function<std::string()> rulesCaption_;
};

} // namespace velmora
