#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class SettingsStore;

// A key combination as RegisterHotKey takes it: MOD_ flags and a virtual-key code.
struct HotKey {
    unsigned modifiers = 0; // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8
    unsigned vk = 0;

    bool operator==(const HotKey&) const = default;
};

inline constexpr HotKey DefaultHotKey{0x0002, 0x20};     // Ctrl+Space
inline constexpr HotKey DefaultListHotKey{0x0006, 0x20}; // Ctrl+Shift+Space

// What each of Velmora's hotkeys does. Each is chosen in the Hotkey dialog, kept under a value of
// its own, and registered under identifiers of its own.
enum class HotKeyRole { Lock, List, LockNow };
inline constexpr std::size_t HotKeyRoleCount = 3;

struct HotKeyRoleInfo {
    HotKeyRole role;
    // The registry value under HKEY_CURRENT_USER\Software\Velmora.
    std::string_view value;
    HotKey fallback;
    // What it does, for the messages: "lock windows".
    std::string_view purpose;
    // The Hotkey dialog's box for it.
    std::string_view control;
    // Whether it may be none (an empty box): nothing is registered for it then.
    bool mayBeNone = false;
};
inline constexpr std::array<HotKeyRoleInfo, HotKeyRoleCount> HotKeyRoles{{
    {HotKeyRole::Lock, "Hotkey", DefaultHotKey, "lock windows", "HotKey"},
    {HotKeyRole::List, "ListHotkey", DefaultListHotKey, "show the list of locked windows", "ListHotKey"},
    // None until the owner chooses one: every combination left is some program's shortcut.
    {HotKeyRole::LockNow, "LockNowHotkey", HotKey{}, "lock the ruled programs now", "LockNowHotKey", true},
}};
constexpr const HotKeyRoleInfo& RoleInfo(HotKeyRole role) {
    return HotKeyRoles[static_cast<std::size_t>(role)];
}

// The form a person reads in the registry and in messages: "Ctrl+Space", "Ctrl+Alt+L".
std::string HotKeyToText(HotKey key);
// Reads that form back, in any case and order of the modifiers; nothing for text that names no
// single key with known modifiers.
std::optional<HotKey> TextToHotKey(std::string_view text);
// Why the combination cannot serve as the hotkey, in words for the user; nothing when it can.
std::optional<std::string> RefuseHotKey(HotKey key);

// The hotkey control's HKM_GETHOTKEY / HKM_SETHOTKEY word: the key in the low byte, HOTKEYF_
// flags (Shift 1, Ctrl 2, Alt 4, extended 8) in the high byte.
HotKey FromHotKeyControl(std::uint16_t value);
std::uint16_t ToHotKeyControl(HotKey key);

// Where the user's choice is kept: HKEY_CURRENT_USER\Software\Velmora, value Hotkey.
inline constexpr std::string_view HotKeyApp = "Velmora";
inline constexpr std::string_view HotKeySection = "";
inline constexpr std::string_view HotKeyValue = "Hotkey";

// The stored hotkey of the role; its fallback (Ctrl+Space to lock) when none is stored, the store
// cannot be read, or the value names no combination that can serve. A role that may be none is
// none when the value is empty, and SaveHotKey stores none so.
HotKey LoadHotKey(SettingsStore& store, HotKeyRole role = HotKeyRole::Lock);
bool SaveHotKey(SettingsStore& store, HotKey key, HotKeyRole role = HotKeyRole::Lock);

} // namespace velmora
