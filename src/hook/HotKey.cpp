/*
 * Converts a hotkey between the HotKey struct, the text kept in the settings store and the 16-bit
 * word of the dialog's hotkey control. Reading splits the text at its plus signs, looks up
 * modifiers and key in the tables below, and gives nothing for text it cannot match. Loading then
 * puts the parsed key through the same refusal check as the dialog's choices, so a stored value
 * that check turns down gives way to the role's fallback. The functions keep no state between
 * calls.
 */
#include "hook/HotKey.h"

#include <array>
#include <cctype>
#include <vector>

#include "platform/Digits.h"
#include "platform/SettingsStore.h"

namespace velmora {

namespace {

constexpr unsigned ModAlt = 0x0001;
constexpr unsigned ModControl = 0x0002;
constexpr unsigned ModShift = 0x0004;
constexpr unsigned ModWin = 0x0008;

// The control orders its bits differently from MOD_: Shift is 1 here and 4 there, Alt 4 here and 1
// there. Flags must therefore be translated one by one, never copied across.
constexpr unsigned HotKeyFShift = 0x01;
constexpr unsigned HotKeyFControl = 0x02;
constexpr unsigned HotKeyFAlt = 0x04;
constexpr unsigned HotKeyFExt = 0x08;

constexpr unsigned VkTab = 0x09;
constexpr unsigned VkEscape = 0x1B;
constexpr unsigned VkSpace = 0x20;
constexpr unsigned VkDelete = 0x2E;
constexpr unsigned VkL = 0x4C;
constexpr unsigned VkF4 = 0x73;
constexpr unsigned VkF12 = 0x7B;

// Longer than any combination written here; a planted value is refused before it is looked at.
constexpr std::size_t MaxTextLength = 64;

// The code is a MOD_ bit in the modifier tables and a virtual-key code in the key table.
struct Name {
    unsigned code;
    std::string_view text;
};

// In the order they are written.
constexpr std::array<Name, 4> Modifiers{{
    {ModControl, "Ctrl"},
    {ModAlt, "Alt"},
    {ModShift, "Shift"},
    {ModWin, "Win"},
}};

// Read but never written: HotKeyToText walks Modifiers alone, so "Control+Space" is written back
// as "Ctrl+Space".
constexpr std::array<Name, 2> ModifierAliases{{
    {ModControl, "Control"},
    {ModWin, "Windows"},
}};

// Keys with a name of their own; letters, digits and function keys are made below. The
// punctuation keys are named by what they type on a US keyboard.
constexpr std::array<Name, 40> KeyNames{{
    {0x08, "Backspace"},   {0x09, "Tab"},        {0x0D, "Enter"},       {0x13, "Pause"},
    {0x1B, "Esc"},         {0x20, "Space"},      {0x21, "PageUp"},      {0x22, "PageDown"},
    {0x23, "End"},         {0x24, "Home"},       {0x25, "Left"},        {0x26, "Up"},
    {0x27, "Right"},       {0x28, "Down"},       {0x2C, "PrintScreen"}, {0x2D, "Insert"},
    {0x2E, "Delete"},      {0x5D, "Menu"},       {0x6A, "NumMultiply"}, {0x6B, "NumAdd"},
    {0x6D, "NumSubtract"}, {0x6E, "NumDecimal"}, {0x6F, "NumDivide"},   {0x90, "NumLock"},
    {0x91, "ScrollLock"},  {0xBA, ";"},          {0xBB, "="},           {0xBC, ","},
    {0xBD, "-"},           {0xBE, "."},          {0xBF, "/"},           {0xC0, "`"},
    {0xDB, "["},           {0xDC, "\\"},         {0xDD, "]"},           {0xDE, "'"},
    {0x1B, "Escape"},      {0x2E, "Del"},        {0x0D, "Return"},      {0x2D, "Ins"},
}};
// The entries from here on are other spellings that are read but never written.
constexpr std::size_t FirstKeyAlias = 36;

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: a plain char may be negative for bytes above 0x7F, and std::tolower is
        // undefined for such values.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Digits and capital letters have their ASCII codes as virtual-key codes. Lowercase ASCII overlaps
// other keys: 0x73 is F4 (0x73 - 0x70 + 1 = 4), not "s".
std::string KeyToText(unsigned vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        return std::string(1, static_cast<char>(vk));
    }
    // Appended rather than "Num" + std::to_string(...): GCC 12 at -O3 warns falsely about that
    // form (-Wrestrict), and warnings are errors.
    if (vk >= 0x60 && vk <= 0x69) {
        std::string text = "Num";
        text.append(std::to_string(vk - 0x60));
        return text;
    }
    if (vk >= 0x70 && vk <= 0x87) {
        std::string text = "F";
        text.append(std::to_string(vk - 0x70 + 1));
        return text;
    }
    for (std::size_t i = 0; i < FirstKeyAlias; ++i) {
        if (KeyNames[i].code == vk) {
            return std::string(KeyNames[i].text);
        }
    }
    // A key of some keyboard that has no common name: its code, which reads back the same.
    return std::string("0x") + UpperHexDigits[(vk >> 4) & 0xF] + UpperHexDigits[vk & 0xF];
}

// A decimal number of one or two digits, as in "F12" or "Num7".
std::optional<unsigned> SmallNumber(std::string_view s) {
    // A leading zero is refused, so "F07" names no key, while a lone "0" passes for "Num0".
    if (s.empty() || s.size() > 2 || (s.size() == 2 && s[0] == '0')) {
        return std::nullopt;
    }
    unsigned n = 0;
    for (const char c : s) {
        if (!IsDecimalDigit(c)) {
            return std::nullopt;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

// The order of the attempts matters: a lone "F" is taken as the letter before function keys are
// tried. "F12" gives 0x70 + 12 - 1 = 0x7B.
std::optional<unsigned> TextToKey(std::string_view text) {
    if (text.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            return static_cast<unsigned>(c);
        }
    }
    for (const Name& name : KeyNames) {
        if (SameText(name.text, text)) {
            return name.code;
        }
    }
    if (text.size() > 1 && (text[0] == 'F' || text[0] == 'f')) {
        if (const auto n = SmallNumber(text.substr(1)); n && *n >= 1 && *n <= 24) {
            return 0x70 + *n - 1;
        }
    }
    // Exactly four characters leave room for one digit, which keeps the result within 0x60 to
    // 0x69.
    if (text.size() == 4 && SameText(text.substr(0, 3), "Num")) {
        if (const auto n = SmallNumber(text.substr(3))) {
            return 0x60 + *n;
        }
    }
    if (text.size() == 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const int high = HexDigitValue(text[2]);
        const int low = HexDigitValue(text[3]);
        // "0x00" is refused because a vk of 0 stands for no key at all.
        if (high >= 0 && low >= 0 && (high | low) != 0) {
            return static_cast<unsigned>(high * 16 + low);
        }
    }
    return std::nullopt;
}

std::optional<unsigned> TextToModifier(std::string_view text) {
    for (const Name& name : Modifiers) {
        if (SameText(name.text, text)) {
            return name.code;
        }
    }
    for (const Name& name : ModifierAliases) {
        if (SameText(name.text, text)) {
            return name.code;
        }
    }
    return std::nullopt;
}

// Such a code can still arrive through the hexadecimal form: "Ctrl+0x10" parses, and RefuseHotKey
// turns it down by this test.
bool IsModifierKey(unsigned vk) {
    // Shift, Ctrl, Alt, the Win keys, and their left and right forms.
    return (vk >= 0x10 && vk <= 0x12) || vk == 0x5B || vk == 0x5C || (vk >= 0xA0 && vk <= 0xA5);
}

bool IsExtendedKey(unsigned vk) {
    // The keys of the block between the letters and the number pad, whose number-pad twins
    // share their code: the control draws them as "Num ..." without the flag.
    return (vk >= 0x21 && vk <= 0x28) || vk == 0x2D || vk == 0x2E || vk == 0x6F;
}

} // namespace

// Modifiers come out in table order whatever their bit values: 0x0006 with 0x20 gives
// "Ctrl+Shift+Space". Bits outside the table are left out without notice.
std::string HotKeyToText(HotKey key) {
    std::string text;
    for (const Name& m : Modifiers) {
        if ((key.modifiers & m.code) != 0) {
            text += m.text;
            text += '+';
        }
    }
    return text + KeyToText(key.vk);
}

std::optional<HotKey> TextToHotKey(std::string_view text) {
    if (text.size() > MaxTextLength) {
        return std::nullopt;
    }
    // The parts are views into the caller's text and hold no copy.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // At least one part is pushed even for empty text, so parts.back() below is valid. A plus is
    // always a separator; the key 0xBB is therefore spelled "=".
    for (;;) {
        const std::size_t plus = text.find('+', start);
        parts.push_back(
            Trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
        if (plus == std::string_view::npos) {
            break;
        }
        start = plus + 1;
    }
    HotKey key;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto modifier = TextToModifier(parts[i]);
        // A repeat is refused under another spelling too, as in "Ctrl+Control+L", since both names
        // give the same bit.
        if (!modifier || (key.modifiers & *modifier) != 0) {
            return std::nullopt;
        }
        key.modifiers |= *modifier;
    }
    const auto vk = TextToKey(parts.back());
    if (!vk) {
        return std::nullopt;
    }
    key.vk = *vk;
    return key;
}

// A filled result means refusal, the reverse of TextToHotKey. Whether another program holds the
// combination is not known here; that shows only on registration.
std::optional<std::string> RefuseHotKey(HotKey key) {
    if (key.vk == 0 || IsModifierKey(key.vk)) {
        return "Press the whole combination in the box, such as Ctrl+Alt+L.";
    }
    const std::string text = HotKeyToText(key);
    if ((key.modifiers & ~(ModAlt | ModControl | ModShift | ModWin)) != 0) {
        return "That combination cannot be a hotkey.";
    }
    // Shift alone does not count, since Shift with a letter is ordinary typing. Win alone is
    // enough to pass.
    if ((key.modifiers & (ModAlt | ModControl | ModWin)) == 0) {
        return text + " has no Ctrl or Alt: the key could no longer be typed in any program.";
    }
    if (key.vk == VkEscape) {
        return "Windows keeps the combinations with Esc for itself.";
    }
    if (key.vk == VkF12) {
        return "Windows keeps F12 for debuggers: it cannot be a hotkey.";
    }
    const unsigned ctrlAlt = ModControl | ModAlt;
    // Both bits must be set: a test for nonzero would also refuse Ctrl+Del. Adding Shift does not
    // get past it.
    if ((key.modifiers & ctrlAlt) == ctrlAlt && key.vk == VkDelete) {
        return "Windows keeps Ctrl+Alt+Del for itself.";
    }
    if ((key.modifiers & ModAlt) != 0 && key.vk == VkTab) {
        return "Windows keeps Alt+Tab for switching between windows.";
    }
    if ((key.modifiers & ModWin) != 0 && key.vk == VkL) {
        return "Windows keeps Win+L for locking the computer.";
    }
    // Equality, not a bit test: Alt+F4 is refused but Ctrl+Alt+F4 passes.
    if (key.modifiers == ModAlt && (key.vk == VkF4 || key.vk == VkSpace)) {
        return "Every program uses " + text + " for its window: it cannot be a hotkey.";
    }
    return std::nullopt;
}

// 0x0220 becomes Ctrl+Space: flags 0x02, key 0x20. The extended flag is dropped, since
// ToHotKeyControl works it out again from the key code.
HotKey FromHotKeyControl(std::uint16_t value) {
    const unsigned flags = value >> 8;
    HotKey key;
    key.vk = value & 0xFFu;
    if ((flags & HotKeyFShift) != 0) {
        key.modifiers |= ModShift;
    }
    if ((flags & HotKeyFControl) != 0) {
        key.modifiers |= ModControl;
    }
    if ((flags & HotKeyFAlt) != 0) {
        key.modifiers |= ModAlt;
    }
    return key;
}

// Ctrl+Shift+Home gives flags 1 | 2 | 8 = 0x0B and the word 0x0B24. Win has no flag and is lost
// here, so the caller must keep it, as HotKeyForm does in keptModifiers_.
std::uint16_t ToHotKeyControl(HotKey key) {
    unsigned flags = 0;
    if ((key.modifiers & ModShift) != 0) {
        flags |= HotKeyFShift;
    }
    if ((key.modifiers & ModControl) != 0) {
        flags |= HotKeyFControl;
    }
    if ((key.modifiers & ModAlt) != 0) {
        flags |= HotKeyFAlt;
    }
    if (IsExtendedKey(key.vk)) {
        flags |= HotKeyFExt;
    }
    return static_cast<std::uint16_t>((flags << 8) | (key.vk & 0xFFu));
}

HotKey LoadHotKey(SettingsStore& store, HotKeyRole role) {
    const HotKeyRoleInfo& info = RoleInfo(role);
    const SettingRead stored = store.GetSetting(HotKeyApp, HotKeySection, info.value);
    if (!stored.HasValue()) {
        return info.fallback;
    }
    // Tested before parsing, because empty text does not parse and would bring the fallback
    // instead of none.
    if (info.mayBeNone && stored.text.empty()) {
        return HotKey{};
    }
    const std::optional<HotKey> key = TextToHotKey(stored.text);
    // Text that parses can still be refused, such as "F5" without a modifier. The stored value is
    // left as it is.
    if (!key || RefuseHotKey(*key)) {
        return info.fallback;
    }
    return *key;
}

// Nothing is checked here, so callers run RefuseHotKey first. A vk of 0 for a role that may not be
// none is written as "0x00", which LoadHotKey turns into the fallback.
bool SaveHotKey(SettingsStore& store, HotKey key, HotKeyRole role) {
    const std::string text = key.vk == 0 && RoleInfo(role).mayBeNone ? std::string() : HotKeyToText(key);
    return store.SaveSetting(HotKeyApp, HotKeySection, RoleInfo(role).value, text);
}

} // namespace velmora
