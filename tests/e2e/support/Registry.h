#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::e2e {

// Reads and writes of the registry as the program under test sees it (the test runs in the
// same prefix, so under Wine the same user's hive). A missing key or value reads as nothing,
// which tells it from an empty string.

std::optional<std::wstring> ReadRegistryString(HKEY root, std::wstring_view key, std::wstring_view value);
std::optional<DWORD> ReadRegistryDword(HKEY root, std::wstring_view key, std::wstring_view value);
bool WriteRegistryString(HKEY root, std::wstring_view key, std::wstring_view value, std::wstring_view data);
bool WriteRegistryDword(HKEY root, std::wstring_view key, std::wstring_view value, DWORD data);
bool RegistryKeyExists(HKEY root, std::wstring_view key);
// True also when there was nothing to delete.
bool DeleteRegistryValue(HKEY root, std::wstring_view key, std::wstring_view value);
// Deletes the key with everything under it; true also when there was nothing to delete.
bool DeleteRegistryKey(HKEY root, std::wstring_view key);
// A REG_MULTI_SZ of the given strings.
bool WriteRegistryStrings(HKEY root, std::wstring_view key, std::wstring_view value,
                          const std::vector<std::wstring>& strings);

} // namespace velmora::e2e
