/*
 * Exercises RegistrySettingsStore against the real registry, under a key of its own. The fixture
 * wipes that key before and after each test. Tests either plant raw values through the Windows API
 * and read them through the store, or save through the store and check what comes back, in places
 * with the raw API too. That way the stored format is checked apart from the store's own reading
 * of it. The machine setting test writes below HKEY_LOCAL_MACHINE and so needs the rights to do
 * that.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/RegistrySettingsStore.h"

namespace {

using velmora::SettingRead;
using velmora::win32::RegistrySettingsStore;

// The store takes the bare application name, while the raw calls need the whole path. The three
// constants must keep the same name, or the tests would plant in one place and read in another.
constexpr char App[] = "Velmora.PlatformTest";
constexpr wchar_t AppKey[] = L"Software\\Velmora.PlatformTest";
constexpr wchar_t SectionKey[] = L"Software\\Velmora.PlatformTest\\Section";

class RegistrySettingsStoreTest : public ::testing::Test {
protected:
    // Cleaning up front as well keeps values left by a run that broke off from reaching this test.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, AppKey);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, AppKey);
        // On 64-bit Windows the two views of HKLM\Software are separate keys, so each is cleaned
        // by itself. A view that cannot be opened, because the key is absent or the rights are
        // missing, is skipped.
        for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            HKEY key = nullptr;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, AppKey, 0, KEY_ALL_ACCESS | view, &key) ==
                ERROR_SUCCESS) {
                ::RegDeleteTreeW(key, nullptr);
                ::RegCloseKey(key);
                ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, AppKey, view, 0);
            }
        }
    }
    // Writes raw bytes under the fixed value name "Key", with any type and length, so that it can
    // store data a well-behaved writer would not. The key is created if needed and an earlier
    // value is overwritten. A failed ASSERT here ends only this helper; the calling test goes on.
    static void Plant(HKEY root, const wchar_t* path, DWORD type, const void* data, DWORD bytes,
                      REGSAM view = 0) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(key, L"Key", 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }

    RegistrySettingsStore store;
};

// One row of the table below: the raw data to plant and what GetSetting should make of it.
struct Planted {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    SettingRead::State state;
    // Expected UTF-8 text, compared only when the state is Value.
    std::string text;
};

// Gives the UTF-16 bytes of a string, with its terminator unless told otherwise: L"abc" gives 8
// bytes, or 6 without it. Going by size() keeps embedded NULs, and c_str() guarantees that the
// terminator is there to be copied.
std::vector<BYTE> Bytes(const std::wstring& s, bool terminated = true) {
    const auto* p = reinterpret_cast<const BYTE*>(s.c_str());
    return {p, p + (s.size() + (terminated ? 1 : 0)) * sizeof(wchar_t)};
}

// Only REG_SZ holding valid UTF-16 counts as a value. Missing data and a missing terminator are
// both accepted, while other types and half a surrogate pair are Unreadable, which is kept
// distinct from Missing.
TEST_F(RegistrySettingsStoreTest, TellsEachKindOfStoredValueApart) {
    const DWORD number = 7;
    const std::vector<Planted> cases = {
        {"text", REG_SZ, Bytes(L"abc"), SettingRead::State::Value, "abc"},
        {"empty text", REG_SZ, Bytes(L""), SettingRead::State::Value, ""},
        {"no data at all", REG_SZ, {}, SettingRead::State::Value, ""},
        {"no terminator", REG_SZ, Bytes(L"xyz", false), SettingRead::State::Value, "xyz"},
        {"ends at the first NUL", REG_SZ, Bytes(std::wstring(L"ab\0cd", 5)), SettingRead::State::Value, "ab"},
        {"outside the ANSI code page", REG_SZ, Bytes(L"p\u00e4ss \u20ac \u4e2d"), SettingRead::State::Value,
         "p\xc3\xa4ss \xe2\x82\xac \xe4\xb8\xad"},
        {"number",
         REG_DWORD,
         {reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number) + 4},
         SettingRead::State::Unreadable,
         ""},
        {"expandable text", REG_EXPAND_SZ, Bytes(L"%PATH%"), SettingRead::State::Unreadable, ""},
        {"list of texts", REG_MULTI_SZ, Bytes(std::wstring(L"a\0", 2)), SettingRead::State::Unreadable, ""},
        {"lone surrogate", REG_SZ, Bytes(L"\xd800"), SettingRead::State::Unreadable, ""},
    };
    for (const Planted& c : cases) {
        // Names the row in any failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.what);
        // Each row replaces the type and data of the one before, so no cleaning is needed in
        // between.
        Plant(HKEY_CURRENT_USER, SectionKey, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        const SettingRead read = store.GetSetting(App, "Section", "Key");
        EXPECT_EQ(read.state, c.state);
        if (c.state == SettingRead::State::Value) {
            EXPECT_EQ(read.text, c.text);
        }
    }
}

// Nothing is planted at first, so the key itself is absent. Then the section exists but holds
// another value name; both must look the same to the caller.
TEST_F(RegistrySettingsStoreTest, MissingKeyAndMissingValueAreMissing) {
    EXPECT_EQ(store.GetSetting(App, "Section", "Key").state, SettingRead::State::Missing);
    const std::vector<BYTE> other = Bytes(L"x");
    Plant(HKEY_CURRENT_USER, SectionKey, REG_SZ, other.data(), static_cast<DWORD>(other.size()));
    EXPECT_EQ(store.GetSetting(App, "Section", "Other").state, SettingRead::State::Missing);
}

TEST_F(RegistrySettingsStoreTest, SavesReadsListsAndDeletes) {
    // UTF-8 for characters of one to four bytes. The last, U+1D11E, lies outside the 16-bit range
    // and needs a surrogate pair in the registry.
    const std::string unicode = "p\xc3\xa4ss \xe2\x82\xac \xf0\x9d\x84\x9e";
    ASSERT_TRUE(store.SaveSetting(App, "Section", "Key", unicode));
    ASSERT_TRUE(store.SaveSetting(App, "Section", "Empty", ""));
    EXPECT_EQ(store.GetSetting(App, "Section", "Key").text, unicode);
    const SettingRead empty = store.GetSetting(App, "Section", "Empty");
    // An empty text that was saved must stay apart from a setting that was never saved.
    EXPECT_EQ(empty.state, SettingRead::State::Value);
    EXPECT_EQ(empty.text, "");

    // Stored as REG_SZ with its terminator, readable by any other registry reader.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD bytes = 0;
    // With a null data pointer the call reports just the type and the size in bytes.
    EXPECT_EQ(::RegQueryValueExW(key, L"Key", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The text is 9 UTF-16 units, as U+1D11E takes two; with the terminator that makes 10 units,
    // or 20 bytes.
    EXPECT_EQ(bytes, (std::wstring(L"p\u00e4ss \u20ac \U0001D11E").size() + 1) * sizeof(wchar_t));

    std::vector<std::string> keys = store.GetSettingKeys(App, "Section");
    // The registry promises no order for the names it lists, so they are sorted before comparing.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Empty", "Key"}));

    EXPECT_TRUE(store.DeleteSetting(App, "Section", "Key"));
    EXPECT_EQ(store.GetSetting(App, "Section", "Key").state, SettingRead::State::Missing);
    // Deleting what is already gone still succeeds, and listing a section that does not exist
    // gives an empty list, not an error.
    EXPECT_TRUE(store.DeleteSetting(App, "Section", "Key"));
    EXPECT_TRUE(store.GetSettingKeys(App, "Nowhere").empty());
}

TEST_F(RegistrySettingsStoreTest, AnEmptySectionIsTheApplicationsOwnKey) {
    ASSERT_TRUE(store.SaveSetting(App, "", "Key", "Ctrl+Alt+L"));
    EXPECT_EQ(store.GetSetting(App, "", "Key").text, "Ctrl+Alt+L");
    // Reads the value with the raw API directly under the application's key, which proves that no
    // subkey was made for the empty section name.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, AppKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(::RegQueryValueExW(key, L"Key", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

// The bytes 0xFF and 0xFE cannot occur in UTF-8. The save must fail before anything is written, so
// the setting is still missing afterwards.
TEST_F(RegistrySettingsStoreTest, RefusesTextThatIsNotUtf8) {
    EXPECT_FALSE(store.SaveSetting(App, "Section", "Key", "\xff\xfe"));
    EXPECT_EQ(store.GetSetting(App, "Section", "Key").state, SettingRead::State::Missing);
}

// Reads each planted value both as a list and as a number, to show that neither reader converts
// from another type. A REG_DWORD is no list, a REG_MULTI_SZ is no number, and the text "5" is
// neither.
TEST_F(RegistrySettingsStoreTest, ListsAndNumbersAreReadAsTheirOwnTypeOnly) {
    using velmora::ListSettingRead;
    using velmora::NumberSettingRead;
    const DWORD number = 7;
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        SettingRead::State listState;
        std::vector<std::string> strings;
        SettingRead::State numberState;
        // How many strings of the list were dropped as invalid UTF-16; rows that leave it out
        // expect none.
        std::size_t undecodable = 0;
    };
    // The lengths given to std::wstring count the embedded NULs, at which a bare literal would be
    // cut off. In the first row, 5 + 1 + 6 + 1 makes 13 units, and Bytes adds the one NUL more
    // that closes the list. Rows with malformed data show where reading stops: at the first empty
    // string, or at the end of the data. A REG_DWORD of two bytes instead of four is Unreadable.
    const std::vector<Case> cases = {
        {"two strings",
         REG_MULTI_SZ,
         Bytes(std::wstring(L"a.exe\0b\u00e9.exe\0", 13)),
         SettingRead::State::Value,
         {"a.exe", "b\xc3\xa9.exe"},
         SettingRead::State::Unreadable},
        {"no final terminator",
         REG_MULTI_SZ,
         Bytes(L"x.exe", false),
         SettingRead::State::Value,
         {"x.exe"},
         SettingRead::State::Unreadable},
        {"ends at the first empty string",
         REG_MULTI_SZ,
         Bytes(std::wstring(L"a\0\0b\0", 5)),
         SettingRead::State::Value,
         {"a"},
         SettingRead::State::Unreadable},
        {"empty list", REG_MULTI_SZ, {}, SettingRead::State::Value, {}, SettingRead::State::Unreadable},
        // A string that is no UTF-16 (half a surrogate pair) drops itself only.
        {"one bad string among good ones",
         REG_MULTI_SZ,
         Bytes(std::wstring(L"a.exe\0b\xd800.exe\0\xdc00\0c.exe\0", 21)),
         SettingRead::State::Value,
         {"a.exe", "c.exe"},
         SettingRead::State::Unreadable,
         2},
        {"number",
         REG_DWORD,
         {reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number) + 4},
         SettingRead::State::Unreadable,
         {},
         SettingRead::State::Value},
        {"short number",
         REG_DWORD,
         {1, 0},
         SettingRead::State::Unreadable,
         {},
         SettingRead::State::Unreadable},
        {"text", REG_SZ, Bytes(L"5"), SettingRead::State::Unreadable, {}, SettingRead::State::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plant(HKEY_CURRENT_USER, SectionKey, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        const ListSettingRead list = store.GetListSetting(App, "Section", "Key");
        EXPECT_EQ(list.state, c.listState);
        // Checked for unreadable rows as well: their list must come back empty, not half filled.
        EXPECT_EQ(list.strings, c.strings);
        EXPECT_EQ(list.undecodable, c.undecodable);
        const NumberSettingRead read = store.GetNumberSetting(App, "Section", "Key");
        EXPECT_EQ(read.state, c.numberState);
        if (c.numberState == SettingRead::State::Value) {
            EXPECT_EQ(read.value, number);
        }
    }
    // The section exists by now, so these two cover a missing value within a present key.
    EXPECT_EQ(store.GetListSetting(App, "Section", "Other").state, SettingRead::State::Missing);
    EXPECT_EQ(store.GetNumberSetting(App, "Section", "Other").state, SettingRead::State::Missing);

    // The bars and the euro sign must come back unchanged, as the store gives no meaning to the
    // text of an entry.
    ASSERT_TRUE(store.SaveListSetting(App, "", "Rules", {"notepad.exe", "calc.exe|both|\xe2\x82\xac"}));
    EXPECT_EQ(store.GetListSetting(App, "", "Rules").strings,
              (std::vector<std::string>{"notepad.exe", "calc.exe|both|\xe2\x82\xac"}));
    // An empty string would end the list early for every reader.
    EXPECT_FALSE(store.SaveListSetting(App, "", "Rules", {"a", ""}));
    // The largest DWORD must survive the round trip, so it cannot double as a mark for an error or
    // a missing value.
    ASSERT_TRUE(store.SaveNumberSetting(App, "", "Minutes", 0xFFFFFFFF));
    EXPECT_EQ(store.GetNumberSetting(App, "", "Minutes").value, 0xFFFFFFFFu);
}

// The machine's settings are read where the 32-bit installer writes them: the 32-bit view of
// HKLM\Software, whichever build reads. In a 64-bit prefix the x86-64 build must not take the
// 64-bit view's value instead (nor be put off by its missing one).
TEST_F(RegistrySettingsStoreTest, MachineSettingComesFromTheInstallersView) {
    // With neither view holding the key, the setting is missing.
    EXPECT_EQ(store.GetMachineSetting(App, "Key").state, SettingRead::State::Missing);
#ifdef _WIN64
    // Planted in the 64-bit view only, as a decoy: the read below must still say Missing. The
    // block is limited to 64-bit builds, which run only where the two views are separate keys.
    const std::vector<BYTE> other = Bytes(L"999");
    Plant(HKEY_LOCAL_MACHINE, AppKey, REG_SZ, other.data(), static_cast<DWORD>(other.size()),
          KEY_WOW64_64KEY);
    EXPECT_EQ(store.GetMachineSetting(App, "Key").state, SettingRead::State::Missing);
#endif
    const std::vector<BYTE> text = Bytes(L"123");
    // The same name in the 32-bit view, with other text, so that "123" can have come from this
    // view alone.
    Plant(HKEY_LOCAL_MACHINE, AppKey, REG_SZ, text.data(), static_cast<DWORD>(text.size()), KEY_WOW64_32KEY);
    const SettingRead read = store.GetMachineSetting(App, "Key");
    EXPECT_EQ(read.state, SettingRead::State::Value);
    EXPECT_EQ(read.text, "123");
    const DWORD number = 123;
    // Replaces the text by a number under the same name. Machine settings follow the rule of the
    // user's text settings: a REG_DWORD is Unreadable, not turned into "123".
    Plant(HKEY_LOCAL_MACHINE, AppKey, REG_DWORD, &number, sizeof(number), KEY_WOW64_32KEY);
    EXPECT_EQ(store.GetMachineSetting(App, "Key").state, SettingRead::State::Unreadable);
}

} // namespace
