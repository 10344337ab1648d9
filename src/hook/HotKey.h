#pragma once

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

inline constexpr HotKey DefaultHotKey{0x0002, 0x20}; // Ctrl+Space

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

// The stored hotkey; Ctrl+Space when none is stored, the store cannot be read, or the value
// names no combination that can serve.
HotKey LoadHotKey(SettingsStore& store);
bool SaveHotKey(SettingsStore& store, HotKey key);

} // namespace velmora
