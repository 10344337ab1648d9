#pragma once

#include "platform/SettingsStore.h"

namespace velmora::win32 {

// The settings store in the registry: a section is the key
// HKEY_CURRENT_USER\Software\<app>\<section>, a setting one REG_SZ value in it. The machine-wide
// configuration is read from HKEY_LOCAL_MACHINE\Software\<app>. Text goes through the W calls, so values are
// UTF-8 on the program's side whatever the system's ANSI code page.
class RegistrySettingsStore final : public SettingsStore {
public:
    SettingRead GetSetting(std::string_view app, std::string_view section, std::string_view key) override;
    bool SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override;
    // True also when there was no such value: either way it is gone afterwards.
    bool DeleteSetting(std::string_view app, std::string_view section, std::string_view key) override;
    std::vector<std::string> GetSettingKeys(std::string_view app, std::string_view section) override;
    SettingRead GetMachineSetting(std::string_view app, std::string_view key) override;
    bool SaveMachineSetting(std::string_view app, std::string_view key, std::string_view value) override;
    // REG_MULTI_SZ.
    ListSettingRead GetListSetting(std::string_view app, std::string_view section,
                                   std::string_view key) override;
    bool SaveListSetting(std::string_view app, std::string_view section, std::string_view key,
                         const std::vector<std::string>& strings) override;
    // REG_DWORD.
    NumberSettingRead GetNumberSetting(std::string_view app, std::string_view section,
                                       std::string_view key) override;
    bool SaveNumberSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::uint32_t value) override;
};

} // namespace velmora::win32
