/*
 * Keeps settings as registry values under Software, the application's name and an optional
 * section: per user in HKEY_CURRENT_USER, machine-wide in HKEY_LOCAL_MACHINE. Strings pass through
 * ReadString and WriteString; lists and numbers are read through OpenForRead and written through
 * WriteValue. Text is UTF-8 to the caller and UTF-16 in the registry. Each call opens its own key
 * and keeps nothing for the next, so calls need no order. Reads tell a value that is not there
 * from one that cannot be used.
 */
#include "platform/win32/RegistrySettingsStore.h"

#include <string>

#include <windows.h>

#include "platform/win32/Diagnostics.h"
#include "platform/win32/TextConvert.h"
#include "platform/win32/UniqueHandle.h"

namespace velmora::win32 {

namespace {

// Far above anything the program writes; a value planted larger than this is refused rather
// than allocated.
constexpr DWORD MaxValueBytes = 64 * 1024;

// App "Velmora" with section "Keys" gives Software\Velmora\Keys; an empty section gives
// Software\Velmora. False also when the text does not convert, and then path must not be used.
bool KeyPath(std::string_view app, std::string_view section, std::wstring& path) {
    // An empty application name would address Software itself.
    if (app.empty()) {
        return false;
    }
    std::string utf8 = "Software\\";
    utf8 += app;
    if (!section.empty()) {
        utf8 += '\\';
        utf8 += section;
    }
    return Utf8ToWide(utf8, path);
}

// Asks for the value's size, then reads it into a buffer of that size. Missing means the key or
// the value does not exist; a refused open, another type, too much data or text that does not
// convert all give Unreadable, so that a caller does not take a damaged setting for one never
// made.
SettingRead ReadString(HKEY root, std::string_view app, std::string_view section, std::string_view key,
                       REGSAM view = 0) {
    std::wstring path;
    std::wstring name;
    if (!KeyPath(app, section, path) || !Utf8ToWide(key, name)) {
        return {SettingRead::State::Unreadable};
    }
    UniqueRegKey hkey;
    LSTATUS status = ::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, hkey.put());
    if (status == ERROR_FILE_NOT_FOUND) {
        return {SettingRead::State::Missing};
    }
    if (status != ERROR_SUCCESS) {
        return {SettingRead::State::Unreadable};
    }

    Wiped<std::wstring> data;
    // The value can be rewritten between asking for its size and reading it; a few rounds
    // settle that.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD bytes = 0;
        status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
        if (status == ERROR_FILE_NOT_FOUND) {
            return {SettingRead::State::Missing};
        }
        if (status != ERROR_SUCCESS || type != REG_SZ || bytes > MaxValueBytes) {
            return {SettingRead::State::Unreadable};
        }
        // One spare character: REG_SZ data is not guaranteed to carry its terminator.
        WipeSecret(data.value);
        // A stored "abc" with its terminator is 8 bytes and gets 4 + 1 characters. The spare one
        // also makes room for the last byte of an odd size, which the division drops.
        data.value.resize(bytes / sizeof(wchar_t) + 1);
        // Goes in as the room offered, without the spare character, and comes back as the number
        // of bytes read.
        DWORD got = bytes;
        status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.value.data()), &got);
        // The value grew after its size was asked for; the next round asks again.
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status == ERROR_FILE_NOT_FOUND) {
            return {SettingRead::State::Missing};
        }
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            return {SettingRead::State::Unreadable};
        }
        // Sized by what arrived, which is less than the first answer if the value shrank in
        // between. For "abc" that is 4 characters, and the cut at the NUL leaves 3.
        data.value.resize(got / sizeof(wchar_t));
        // The string ends at its first NUL, as every reader of a REG_SZ sees it.
        const std::size_t end = data.value.find(L'\0');
        if (end != std::wstring::npos) {
            data.value.resize(end);
        }
        SettingRead read{SettingRead::State::Value};
        if (!WideToUtf8(data.value, read.text)) {
            return {SettingRead::State::Unreadable};
        }
        return read;
    }
    // The value outgrew its buffer in all four rounds.
    return {SettingRead::State::Unreadable};
}

// view is 0 or KEY_WOW64_32KEY, as for ReadString.
bool WriteString(HKEY root, std::string_view app, std::string_view section, std::string_view key,
                 std::string_view value, REGSAM view = 0) {
    std::wstring path;
    std::wstring name;
    Wiped<std::wstring> data;
    // All text is converted before the registry is touched, because opening the key for a write
    // also creates it: a name or value that does not convert leaves no empty key behind.
    if (!KeyPath(app, section, path) || !Utf8ToWide(key, name) || !Utf8ToWide(value, data.value)) {
        return false;
    }
    // The terminator is not counted yet, hence >=. At most 32767 characters pass, 65534 bytes;
    // with the terminator that is 65536, the largest size ReadString still accepts.
    if (data.value.size() * sizeof(wchar_t) >= MaxValueBytes) {
        return false;
    }
    UniqueRegKey hkey;
    if (const LSTATUS status = ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_SET_VALUE | view, nullptr, hkey.put(), nullptr);
        status != ERROR_SUCCESS) {
        // Registry functions return their error instead of setting the thread's last error, so the
        // status itself is passed on.
        Diagnose("the settings store would not open its key for a write", static_cast<DWORD>(status));
        return false;
    }
    // One RegSetValueExW replaces the old value whole: a reader never sees half of a new one.
    const DWORD bytes = static_cast<DWORD>((data.value.size() + 1) * sizeof(wchar_t));
    if (const LSTATUS status = ::RegSetValueExW(hkey.get(), name.c_str(), 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(data.value.c_str()), bytes);
        status != ERROR_SUCCESS) {
        Diagnose("the settings store refused a write", static_cast<DWORD>(status));
        return false;
    }
    return true;
}

} // namespace

SettingRead RegistrySettingsStore::GetSetting(std::string_view app, std::string_view section,
                                              std::string_view key) {
    return ReadString(HKEY_CURRENT_USER, app, section, key);
}

SettingRead RegistrySettingsStore::GetMachineSetting(std::string_view app, std::string_view key) {
    // The installer is a 32-bit program and writes the machine's settings into the 32-bit view
    // of HKLM\Software (Wow6432Node on 64-bit Windows); both builds read them there, so that the
    // x86-64 Velmora finds what any installer wrote, and either copy of the portable zip finds
    // the same values. HKCU\Software has one view for both. On 32-bit Windows the flag is ignored.
    return ReadString(HKEY_LOCAL_MACHINE, app, {}, key, KEY_WOW64_32KEY);
}

bool RegistrySettingsStore::SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                                        std::string_view value) {
    return WriteString(HKEY_CURRENT_USER, app, section, key, value);
}

bool RegistrySettingsStore::SaveMachineSetting(std::string_view app, std::string_view key,
                                               std::string_view value) {
    // Only an administrator may; for anyone else this is refused, and nothing changes. Into the
    // view every build reads.
    return WriteString(HKEY_LOCAL_MACHINE, app, {}, key, value, KEY_WOW64_32KEY);
}

bool RegistrySettingsStore::DeleteSetting(std::string_view app, std::string_view section,
                                          std::string_view key) {
    std::wstring path;
    std::wstring name;
    // A section is required here, so values lying directly under the application's key cannot be
    // deleted by this call.
    if (section.empty() || !KeyPath(app, section, path) || !Utf8ToWide(key, name)) {
        return false;
    }
    UniqueRegKey hkey;
    LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, hkey.put());
    // With no key there is no value either: what the caller wanted already holds, so this is
    // success. The same goes for a missing value below.
    if (status == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (status != ERROR_SUCCESS) {
        return false;
    }
    status = ::RegDeleteValueW(hkey.get(), name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Lists the names of the values in a section, not their data. The list is empty both for a section
// without values and when the key cannot be opened or queried; the caller cannot tell these apart.
std::vector<std::string> RegistrySettingsStore::GetSettingKeys(std::string_view app,
                                                               std::string_view section) {
    std::vector<std::string> keys;
    std::wstring path;
    if (section.empty() || !KeyPath(app, section, path)) {
        return keys;
    }
    UniqueRegKey hkey;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, hkey.put()) != ERROR_SUCCESS) {
        return keys;
    }
    DWORD count = 0;
    DWORD longestName = 0;
    if (::RegQueryInfoKeyW(hkey.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                           &longestName, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return keys;
    }
    // The longest name is reported without its terminator, which RegEnumValueW needs room for: a
    // longest name of 7 takes 8 characters.
    std::wstring name(longestName + 1, L'\0');
    for (DWORD i = 0; i < count; ++i) {
        // Set anew in each round, because RegEnumValueW replaces the buffer's size with the length
        // of the name it copied.
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS status =
            ::RegEnumValueW(hkey.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        // Values were deleted since they were counted.
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS) {
            // A value added since RegQueryInfoKeyW, with a longer name; the list is a snapshot.
            continue;
        }
        std::string utf8;
        // A name that does not convert to UTF-8 is left out, and the others are still listed.
        if (WideToUtf8(std::wstring_view(name.data(), length), utf8)) {
            keys.push_back(std::move(utf8));
        }
    }
    return keys;
}

namespace {

// Opens the per-user key for reading; Missing when it is not there.
SettingRead::State OpenForRead(std::string_view app, std::string_view section, std::string_view key,
                               UniqueRegKey& hkey, std::wstring& name) {
    std::wstring path;
    if (!KeyPath(app, section, path) || !Utf8ToWide(key, name)) {
        return SettingRead::State::Unreadable;
    }
    const LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, hkey.put());
    if (status == ERROR_FILE_NOT_FOUND) {
        return SettingRead::State::Missing;
    }
    // Value says here only that the key is open. Whether the named value exists is for the caller
    // to find out with hkey and name, which are both filled in by then.
    return status == ERROR_SUCCESS ? SettingRead::State::Value : SettingRead::State::Unreadable;
}

// Stores the bytes as they are given, so for text types the caller must already have counted the
// terminators in. Creates the key when it is not there, but only after the names and the size have
// been accepted.
bool WriteValue(std::string_view app, std::string_view section, std::string_view key, DWORD type,
                const void* data, DWORD bytes) {
    std::wstring path;
    std::wstring name;
    if (!KeyPath(app, section, path) || !Utf8ToWide(key, name) || bytes >= MaxValueBytes) {
        return false;
    }
    UniqueRegKey hkey;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                          nullptr, hkey.put(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return ::RegSetValueExW(hkey.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes) ==
           ERROR_SUCCESS;
}

} // namespace

// Reads in the same rounds as ReadString, then splits the block at its NULs. Strings that do not
// convert are counted in undecodable rather than failing the whole list.
ListSettingRead RegistrySettingsStore::GetListSetting(std::string_view app, std::string_view section,
                                                      std::string_view key) {
    ListSettingRead read;
    UniqueRegKey hkey;
    std::wstring name;
    read.state = OpenForRead(app, section, key, hkey, name);
    if (read.state != SettingRead::State::Value) {
        return read;
    }
    // From here on an early return means failure unless it sets another state, so the open key's
    // Value must not linger.
    read.state = SettingRead::State::Unreadable;
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD bytes = 0;
        LSTATUS status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
        if (status == ERROR_FILE_NOT_FOUND) {
            read.state = SettingRead::State::Missing;
            return read;
        }
        if (status != ERROR_SUCCESS || type != REG_MULTI_SZ || bytes > MaxValueBytes) {
            return read;
        }
        // Two spare characters: the data need not end with its terminators.
        std::wstring data(bytes / sizeof(wchar_t) + 2, L'\0');
        // Leaves the two spare characters out of the room offered, so they stay beyond what the
        // call may write.
        DWORD got = bytes;
        status = ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.data()), &got);
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS || type != REG_MULTI_SZ) {
            return read;
        }
        // Drops the spare characters along with whatever the value no longer fills.
        data.resize(got / sizeof(wchar_t));
        // The list ends at its first empty string, as every reader of a REG_MULTI_SZ sees it.
        std::size_t start = 0;
        // For "ab", NUL, "c", NUL, NUL the starts are 0, 3 and 5: the first two yield "ab" and
        // "c", and at 5 the string is empty, which ends the list.
        while (start < data.size()) {
            const std::size_t end = data.find(L'\0', start);
            // A last string without its NUL runs to the end of the data; start then lies past the
            // size and the loop ends.
            const std::size_t stop = end == std::wstring::npos ? data.size() : end;
            if (stop == start) {
                break;
            }
            std::string utf8;
            // One string that is no text says nothing about the others.
            if (WideToUtf8(std::wstring_view(data).substr(start, stop - start), utf8)) {
                read.strings.push_back(std::move(utf8));
            } else {
                ++read.undecodable;
            }
            start = stop + 1;
        }
        // Reached for an empty list too: a list that was saved empty is a Value without strings,
        // not Missing.
        read.state = SettingRead::State::Value;
        return read;
    }
    return read;
}

bool RegistrySettingsStore::SaveListSetting(std::string_view app, std::string_view section,
                                            std::string_view key, const std::vector<std::string>& strings) {
    std::wstring data;
    for (const std::string& each : strings) {
        std::wstring wide;
        // Either kind would not read back as written: an empty string ends the list early, and a
        // NUL inside one splits it in two. One such string refuses the whole list before anything
        // is stored.
        if (each.empty() || each.find('\0') != std::string::npos || !Utf8ToWide(each, wide)) {
            return false;
        }
        data += wide;
        data.push_back(L'\0');
    }
    // The empty string that closes the list. With no strings at all the data is this single NUL,
    // which GetListSetting reads back as an empty list.
    data.push_back(L'\0');
    // The terminators are already in data, so this is the full size. Checking it here also keeps
    // the cast to DWORD below from cutting the number short.
    if (data.size() * sizeof(wchar_t) >= MaxValueBytes) {
        return false;
    }
    return WriteValue(app, section, key, REG_MULTI_SZ, data.data(),
                      static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

// A number's size is fixed, so one query does, without the rounds that strings and lists need.
NumberSettingRead RegistrySettingsStore::GetNumberSetting(std::string_view app, std::string_view section,
                                                          std::string_view key) {
    NumberSettingRead read;
    UniqueRegKey hkey;
    std::wstring name;
    read.state = OpenForRead(app, section, key, hkey, name);
    if (read.state != SettingRead::State::Value) {
        return read;
    }
    DWORD type = 0;
    DWORD value = 0;
    // Goes in as the room in value and comes back as the stored size. Longer data fails the query,
    // and shorter data is caught by the comparison with sizeof value, so half a number is not
    // passed off as a whole one.
    DWORD bytes = sizeof value;
    const LSTATUS status =
        ::RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        read.state = SettingRead::State::Missing;
    } else if (status != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof value) {
        read.state = SettingRead::State::Unreadable;
    } else {
        read.value = value;
    }
    return read;
}

bool RegistrySettingsStore::SaveNumberSetting(std::string_view app, std::string_view section,
                                              std::string_view key, std::uint32_t value) {
    const DWORD data = value;
    // Stored as a REG_DWORD of four bytes, the one form GetNumberSetting accepts.
    return WriteValue(app, section, key, REG_DWORD, &data, sizeof data);
}

} // namespace velmora::win32
