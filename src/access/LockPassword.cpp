#include "access/LockPassword.h"

#include <sodium.h>

#include <functional>

#include "access/PhcString.h"
#include "platform/Digits.h"
#include "platform/Forms.h"
#include "platform/Secret.h"
#include "platform/SettingsStore.h"
#include "ui/Layout.h"

namespace velmora {

namespace {

bool SodiumReady() {
    // sodium_init picks the fastest Argon2 code for this CPU and seeds the random source; it
    // only has to succeed once per process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// libsodium never hands an empty password a null pointer of ours.
const char* Bytes(std::string_view s) {
    return s.empty() ? "" : s.data();
}

bool IsThreeDigits(std::string_view s) {
    return s.size() == 3 && IsDecimal(s);
}

// A hashed value we cannot compute matches nothing; only a new password overwrites it.
bool MatchesHashed(const std::string& stored, std::string_view typed) {
    const auto params = phc::ParseArgon2id(stored);
    if (!params || !phc::WithinWorkWindow(*params, CheckWindow)) {
        return false;
    }
    // libsodium's verifier takes its string as a buffer of crypto_pwhash_STRBYTES.
    if (stored.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(stored.c_str(), Bytes(typed), typed.size()) == 0;
}

} // namespace

bool LockPassword::SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

namespace {

std::string_view WelcomeCaption() {
    return ui::MainWindowLayout().Find("Frame1")->caption;
}

} // namespace

void LockPassword::LoadLockPassword(Form& mainWindow) {
    const SettingRead stored = store_.GetSetting(PasswordApp, PasswordSection, PasswordKey);
    if (stored.HasValue() && !phc::IsComplete(stored.text)) {
        // Nobody has typed anything yet, so a failed write has no one to tell; the next check
        // tries again.
        SaveLockPassword(stored.text);
    }
    const SettingRead initial = store_.GetMachineSetting(PasswordApp, InitialPasswordKey);
    if (initial.HasValue() && IsThreeDigits(initial.text)) {
        // An older installer's digits in the clear: replaced where this Velmora may write.
        SaveInitialPassword(initial.text);
    }
    mainWindow.SetText("Password", "");
    // The user of a copy that no installer set up has nothing to unlock with until they type
    // one; the frame's caption is what they read first.
    if (!PasswordInForce()) {
        mainWindow.SetText("Frame1", FirstRunCaption);
    }
}

bool LockPassword::PasswordInForce() {
    const SettingRead stored = store_.GetSetting(PasswordApp, PasswordSection, PasswordKey);
    if (stored.state != SettingRead::State::Missing) {
        return true;
    }
    const SettingRead initial = store_.GetMachineSetting(PasswordApp, InitialPasswordKey);
    return initial.HasValue() && (IsThreeDigits(initial.text) || phc::IsComplete(initial.text));
}

void LockPassword::Password_Change(Form& mainWindow) {
    Password_Change(mainWindow, WelcomeCaption());
}

void LockPassword::Password_Change(Form& mainWindow, std::string_view settledCaption) {
    SecretText typed;
    const bool read = mainWindow.GetSecretText("Password", typed.value);
    unsaved_ = !read || !typed.value.empty();
    const std::string_view caption = !unsaved_ ? (PasswordInForce() ? settledCaption : FirstRunCaption)
                                     : read    ? PendingCaption
                                     : PasswordInForce() ? NotSavedCaption
                                                         : FirstRunCaption;
    if (mainWindow.GetText("Frame1") != caption) {
        mainWindow.SetText("Frame1", caption);
    }
}

bool LockPassword::SetNewPassword(Form& mainWindow, std::string_view text) {
    const bool saved = SaveLockPassword(text);
    // Emptied either way: the masking characters would show the password's length to anyone at
    // the screen, and the control's text is there for any program to read.
    mainWindow.WipeText("Password");
    unsaved_ = !saved;
    // A message box here would only stand between the owner and the next thing they do; the
    // frame is where they just looked.
    const std::string_view caption = saved               ? SetCaption
                                     : PasswordInForce() ? NotSavedCaption
                                                         : FirstRunCaption;
    mainWindow.SetText("Frame1", caption);
    return saved;
}

void LockPassword::DropNewPassword(Form& mainWindow, std::string_view caption) {
    mainWindow.WipeText("Password");
    unsaved_ = false;
    if (caption.empty() && !PasswordInForce()) {
        caption = FirstRunCaption;
    }
    if (!caption.empty() && mainWindow.GetText("Frame1") != caption) {
        mainWindow.SetText("Frame1", caption);
    }
}

bool LockPassword::SaveLockPassword(std::string_view text) {
    return SaveHashed(text, [this](std::string_view hashed) {
        return store_.SaveSetting(PasswordApp, PasswordSection, PasswordKey, hashed);
    });
}

bool LockPassword::SaveInitialPassword(std::string_view digits) {
    if (!IsThreeDigits(digits)) {
        return false;
    }
    return SaveHashed(digits, [this](std::string_view hashed) {
        return store_.SaveMachineSetting(PasswordApp, InitialPasswordKey, hashed);
    });
}

bool LockPassword::SaveHashed(std::string_view text, const std::function<bool(std::string_view)>& write) {
    if (!SodiumReady()) {
        return false;
    }
    char hashed[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hashed, Bytes(text), text.size(), cost_.passes,
                              std::size_t{cost_.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return false;
    }
    const bool written = write(hashed);
    WipeBytes(hashed, sizeof hashed);
    return written;
}

bool LockPassword::CheckLockPassword(std::string_view typed) {
    if (!SodiumReady()) {
        return false;
    }
    const SettingRead stored = store_.GetSetting(PasswordApp, PasswordSection, PasswordKey);
    switch (stored.state) {
    case SettingRead::State::Unreadable:
        return false;
    case SettingRead::State::Missing:
        return MatchesInitialPassword(typed);
    case SettingRead::State::Value:
        break;
    }
    if (phc::IsComplete(stored.text)) {
        return MatchesHashed(stored.text, typed);
    }
    const bool match = SameText(typed, stored.text);
    SaveLockPassword(stored.text);
    return match;
}

bool LockPassword::MatchesInitialPassword(std::string_view typed) {
    const SettingRead initial = store_.GetMachineSetting(PasswordApp, InitialPasswordKey);
    if (!initial.HasValue()) {
        return false;
    }
    if (phc::IsComplete(initial.text)) {
        return MatchesHashed(initial.text, typed);
    }
    if (!IsThreeDigits(initial.text)) {
        return false;
    }
    const bool match = SameText(typed, initial.text);
    // An older installer left the digits in the clear, for anyone to read. Only an
    // administrator's Velmora may replace them; for everyone else this changes nothing.
    SaveInitialPassword(initial.text);
    return match;
}

} // namespace velmora
