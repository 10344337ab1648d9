#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One value read from the settings store. A missing value and an empty one are different
// things; Unreadable covers a store that cannot be read and a value of the wrong type.
struct SettingRead {
    enum class State { Value, Missing, Unreadable };
    State state = State::Missing;
    std::string text; // UTF-8; only meaningful with State::Value

    SettingRead() = default;
    SettingRead(State s, std::string t = {}) : state(s), text(std::move(t)) {}
    SettingRead(const SettingRead&) = default;
    SettingRead(SettingRead&&) = default;
    SettingRead& operator=(const SettingRead&) = default;
    SettingRead& operator=(SettingRead&&) = default;
    // The text may be a password: it is wiped when the read goes away.
    ~SettingRead();

    bool HasValue() const { return state == State::Value; }
};

// A value that holds several strings (REG_MULTI_SZ), or one number (REG_DWORD).
struct ListSettingRead {
    SettingRead::State state = SettingRead::State::Missing;
    std::vector<std::string> strings; // UTF-8, in their stored order
    // Stored strings that are no text (half a surrogate pair): left out of strings, each alone.
    std::size_t undecodable = 0;
};
struct NumberSettingRead {
    SettingRead::State state = SettingRead::State::Missing;
    std::uint32_t value = 0;
};

// The per-user settings store, addressed by application, section and key (an empty section is
// the application's own key), and the installation's machine-wide configuration (read only).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual SettingRead GetSetting(std::string_view app, std::string_view section, std::string_view key) = 0;
    // Replaces whatever value was there in one write; false when the write failed.
    virtual bool SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                             std::string_view value) = 0;
    virtual bool DeleteSetting(std::string_view app, std::string_view section, std::string_view key) = 0;
    // The names of the values in one section; empty when there are none or on failure.
    virtual std::vector<std::string> GetSettingKeys(std::string_view app, std::string_view section) = 0;
    // A value the installation configured for every user of the machine.
    virtual SettingRead GetMachineSetting(std::string_view app, std::string_view key) = 0;
    // Replaces the installation's value; false when it failed, as it does for anyone who is
    // not an administrator.
    virtual bool SaveMachineSetting(std::string_view app, std::string_view key, std::string_view value) = 0;
    // A list of strings in one value; Unreadable for a value of another type. No string may
    // be empty or hold a NUL: the stored form ends at the first empty one.
    virtual ListSettingRead GetListSetting(std::string_view app, std::string_view section,
                                           std::string_view key) = 0;
    virtual bool SaveListSetting(std::string_view app, std::string_view section, std::string_view key,
                                 const std::vector<std::string>& strings) = 0;
    // One 32-bit number; Unreadable for a value of another type.
    virtual NumberSettingRead GetNumberSetting(std::string_view app, std::string_view section,
                                               std::string_view key) = 0;
    virtual bool SaveNumberSetting(std::string_view app, std::string_view section, std::string_view key,
                                   std::uint32_t value) = 0;
};

} // namespace velmora
