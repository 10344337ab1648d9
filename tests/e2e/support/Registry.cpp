/*
 * Reads, writes and deletes registry keys and values for the tests. Every helper opens its key
 * through OpenKey, which picks the registry view, and holds it no longer than the call, so the
 * helpers share no state. The writers create a key that is missing; the readers and the deleters
 * do not. Key and value names are copied into a std::wstring first, because a string_view need not
 * end in the terminator the Windows calls look for.
 */
#include "support/Registry.h"

#include <vector>

#include "platform/win32/UniqueHandle.h"

namespace velmora::e2e {

namespace {

// HKLM is the machine's settings as the 32-bit installer writes and both builds of Velmora read
// them: its 32-bit view, whichever build the test is.
REGSAM View(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0;
}

// An open key for the length of one helper, or none when it could not be opened.
win32::UniqueRegKey OpenKey(HKEY root, std::wstring_view key, REGSAM access, bool create) {
    const std::wstring path(key);
    // Added here for readers and writers alike, so that a value written under HKEY_LOCAL_MACHINE
    // is found again in the same view.
    access |= View(root);
    win32::UniqueRegKey opened;
    const LONG status =
        create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, access, nullptr, opened.put(), nullptr)
               : RegOpenKeyExW(root, path.c_str(), 0, access, opened.put());
    if (status != ERROR_SUCCESS) {
        // A failed open leaves nothing to close.
        opened.release();
    }
    return opened;
}

} // namespace

// Asks twice: the first query gives only type and size, the second fetches the data into a buffer
// of that size. A REG_EXPAND_SZ comes back as stored, its %variables% not expanded.
std::optional<std::wstring> ReadRegistryString(HKEY root, std::wstring_view key, std::wstring_view value) {
    const win32::UniqueRegKey open = OpenKey(root, key, KEY_QUERY_VALUE, false);
    if (!open) {
        return std::nullopt;
    }
    const std::wstring name(value);
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // One character more than reported, which also makes up for an odd byte count being rounded
    // down. "abc" stored with its terminator is 8 bytes: the buffer gets 5 characters, and 10
    // bytes are offered.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second query has set bytes to what it really delivered, so the spare character is not
    // part of the string.
    std::wstring data(buffer.data(), bytes / sizeof(wchar_t));
    // Stored strings usually carry their terminator; some writers leave it off.
    while (!data.empty() && data.back() == L'\0') {
        data.pop_back();
    }
    return data;
}

std::optional<DWORD> ReadRegistryDword(HKEY root, std::wstring_view key, std::wstring_view value) {
    const win32::UniqueRegKey open = OpenKey(root, key, KEY_QUERY_VALUE, false);
    if (!open) {
        return std::nullopt;
    }
    const std::wstring name(value);
    DWORD type = 0;
    DWORD data = 0;
    // Tells the query how much room there is: a longer value fails instead of running past data. A
    // value of another type is refused even when it is four bytes long.
    DWORD bytes = sizeof(data);
    if (RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return std::nullopt;
    }
    return data;
}

bool WriteRegistryString(HKEY root, std::wstring_view key, std::wstring_view value, std::wstring_view data) {
    const win32::UniqueRegKey open = OpenKey(root, key, KEY_SET_VALUE, true);
    if (!open) {
        return false;
    }
    const std::wstring name(value);
    const std::wstring text(data);
    // The size is in bytes and counts the terminator: "ab" is stored as 6 bytes.
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(open.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          bytes) == ERROR_SUCCESS;
}

bool WriteRegistryDword(HKEY root, std::wstring_view key, std::wstring_view value, DWORD data) {
    const win32::UniqueRegKey open = OpenKey(root, key, KEY_SET_VALUE, true);
    if (!open) {
        return false;
    }
    const std::wstring name(value);
    return RegSetValueExW(open.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof(data)) == ERROR_SUCCESS;
}

// Opens without creating, so that asking for a key never brings it into being.
bool RegistryKeyExists(HKEY root, std::wstring_view key) {
    return static_cast<bool>(OpenKey(root, key, KEY_QUERY_VALUE, false));
}

bool DeleteRegistryValue(HKEY root, std::wstring_view key, std::wstring_view value) {
    const win32::UniqueRegKey open = OpenKey(root, key, KEY_SET_VALUE, false);
    if (!open) {
        return true;
    }
    const std::wstring name(value);
    const LONG status = RegDeleteValueW(open.get(), name.c_str());
    // A value that was not there counts as deleted, so a test can clean up without knowing what
    // was set.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Works in two steps, as RegDeleteKeyExW refuses a key that still has subkeys: the tree call
// empties the open key, then the key itself is deleted by its path.
bool DeleteRegistryKey(HKEY root, std::wstring_view key) {
    const std::wstring path(key);
    {
        // The inner block closes this handle before the key is deleted; a key deleted while still
        // open lingers until its last handle closes.
        const win32::UniqueRegKey open = OpenKey(root, key, KEY_ALL_ACCESS, false);
        if (!open) {
            return true;
        }
        const LONG status = RegDeleteTreeW(open.get(), nullptr);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            return false;
        }
    }
    // This call takes a path and not the opened key, so it has to be told the view again.
    const LONG status = RegDeleteKeyExW(root, path.c_str(), View(root), 0);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool WriteRegistryStrings(HKEY root, std::wstring_view key, std::wstring_view value,
                          const std::vector<std::wstring>& strings) {
    const win32::UniqueRegKey open = OpenKey(root, key, KEY_SET_VALUE, true);
    if (!open) {
        return false;
    }
    // Each string ends in a terminator and one more ends the list: "a" and "bc" make 6 characters,
    // 12 bytes. No strings leave just the final terminator. An empty string among them would read
    // as the end of the list.
    std::wstring data;
    for (const std::wstring& each : strings) {
        data += each;
        data.push_back(L'\0');
    }
    data.push_back(L'\0');
    const std::wstring name(value);
    return RegSetValueExW(open.get(), name.c_str(), 0, REG_MULTI_SZ,
                          reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace velmora::e2e
