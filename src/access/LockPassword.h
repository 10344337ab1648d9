#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "access/PhcString.h"

namespace velmora {

class Form;
class SettingsStore;

// What one stored hash costs: Argon2id passes and memory, one lane.
struct HashCost {
    std::uint64_t passes;
    std::uint32_t memoryKiB;
};

// Every keystroke in the Password box computes one hash on the GUI thread, so the cost is
// what typing feels like. Median of nine stores of the 32-bit build under Wine 8 on these
// machines: m=19456 KiB t=2 35 ms, m=24576 t=2 44-46 ms, m=19456 t=3 44-45 ms, m=32768 t=2
// 60 ms, m=65536 t=2 123-127 ms; a check costs the same. The stronger settings that still fit
// 50 ms leave under 10% for the registry write and a busier machine, so we stay at the floor
// we never go below: m=19456 KiB, t=2, p=1.
inline constexpr HashCost StoredCost{2, 19456};

// The most a value found in the store may ask of a check. Four times the work we write leaves
// room to raise the cost later without locking users out of what an older build stored; salts
// from 8 bytes, Argon2's own floor, so the published test vectors verify (we write 16).
inline constexpr phc::WorkWindow CheckWindow{
    .maxMemoryKiB = 256 * 1024,
    .maxMemoryTimesPasses = 4 * std::uint64_t{StoredCost.memoryKiB} * StoredCost.passes,
    .maxLanes = 4,
    .minSaltBytes = 8,
    .maxSaltBytes = 64,
    .minHashBytes = 16,
    .maxHashBytes = 64,
};

// Where the lock password lives in the per-user store, and the installation's initial one.
inline constexpr std::string_view PasswordApp = "Velmora";
inline constexpr std::string_view PasswordSection = "Password";
inline constexpr std::string_view PasswordKey = "Password";
inline constexpr std::string_view InitialPasswordKey = "InitialPassword";

// What the main window's frame says while the box's text could not be stored.
inline constexpr std::string_view NotSavedCaption = "Password NOT saved - type again";
// While a new password is typed, and after the second typing.
inline constexpr std::string_view PendingCaption = "Press Enter to set this password";
inline constexpr std::string_view SetCaption = "The new password is set";
inline constexpr std::string_view DifferentCaption = "Not the same twice: nothing set";
inline constexpr std::string_view NotSetCaption = "Nothing set: the password stays";
// What it says while no password is in force at all (a first run without an installer).
inline constexpr std::string_view FirstRunCaption = "Type a password first";

// The lock password: its place in the per-user settings store, its stored forms, and the
// check every unlock goes through.
class LockPassword {
public:
    explicit LockPassword(SettingsStore& store, HashCost cost = StoredCost) : store_(store), cost_(cost) {}

    // Start-up: migrates a clear-text value to its hashed form and empties the main window's
    // Password box (a change of the program's own, which stores nothing).
    void LoadLockPassword(Form& mainWindow);
    // Change handler of the main window's Password box, for a change the user made. It stores
    // nothing: a new password is set only once it was typed the same twice (SetNewPassword), as
    // one slip while typing would otherwise lock windows behind a password nobody knows. The
    // frame says that Enter sets it, or, with the box emptied, shows settledCaption (by default
    // its caption of the layout).
    void Password_Change(Form& mainWindow);
    void Password_Change(Form& mainWindow, std::string_view settledCaption);
    // What the box holds was typed the same a second time: its hashed form is stored, the box is
    // emptied, and the frame says which. False when it could not be stored.
    bool SetNewPassword(Form& mainWindow, std::string_view text);
    // The edit in the box ends without a new password (the owner left, or the second typing did
    // not match): the box is emptied, and the frame says caption; an empty caption leaves the
    // frame to its usual words (only a first run's are the password's).
    void DropNewPassword(Form& mainWindow, std::string_view caption);
    // The frame holds the password's own words: a new one is being typed, or was not stored.
    bool Unsaved() const { return unsaved_; }
    // Writes the hashed form of text; false when it could not be computed or the store
    // refused the write.
    bool SaveLockPassword(std::string_view text);
    // Two texts compared in a time that does not depend on where they differ.
    static bool SameText(std::string_view a, std::string_view b);
    // True only when typed is the lock password; false on any failure.
    bool CheckLockPassword(std::string_view typed);
    // False while nothing could unlock: the store holds no password and the installation gave
    // none. A store that cannot be read counts as holding one: it may, and nothing is claimed.
    bool PasswordInForce();
    // The installer's initial password, exactly three digits: its hashed form replaces the
    // machine-wide value. False when it is no three digits or the value could not be written.
    bool SaveInitialPassword(std::string_view digits);

private:
    bool SaveHashed(std::string_view text, const std::function<bool(std::string_view)>& write);
    bool MatchesInitialPassword(std::string_view typed);

    SettingsStore& store_;
    HashCost cost_;
    bool unsaved_ = false;
};

} // namespace velmora
