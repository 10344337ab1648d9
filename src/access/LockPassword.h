#pragma once

#include <string>
#include <string_view>

namespace velmora {

class Form;
class SettingsStore;

// The lock password: its place in the per-user settings store, its stored forms, and the
// check every unlock goes through.
class LockPassword {
public:
    explicit LockPassword(SettingsStore& store) : store_(store) {}

    // Start-up: migrates a clear-text value to its hashed form and empties the main window's
    // Password box (a change of the program's own, which stores nothing).
    void LoadLockPassword(Form& mainWindow);
    // Change handler of the main window's Password box, for a change the user made.
    void Password_Change(Form& mainWindow);
    // Writes the hashed form of text; false when the store refused the write.
    bool SaveLockPassword(std::string_view text);
    // True only when typed is the lock password; false on any failure.
    bool CheckLockPassword(std::string_view typed);

private:
    SettingsStore& store_;
};

} // namespace velmora
