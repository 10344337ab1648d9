/*
 * Turns arbitrary bytes into stored rules, away settings, window names, hotkeys and lock records,
 * hands them to the code that reads them, and throws Broken when a result contradicts the input. A
 * caller picks an entry from Targets() and calls its run with the bytes, which are shaped by Text,
 * Units or the entry's own splitting and then checked through Require. Input that a reader refuses
 * is a normal outcome. Where settings or a system are needed, the run builds its own SimDesktop,
 * so nothing carries over between inputs.
 */
#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/lock/LockRecord.h"
#include "core/rules/LockRules.h"
#include "hook/HotKey.h"
#include "sim/SimDesktop.h"

namespace velmora::fuzz {

namespace {

void Require(bool promise, const char* what) {
    if (!promise) {
        throw Broken(what);
    }
}

// A view of the caller's bytes, not a copy: NULs stay in it, no terminator follows, and it lasts
// only as long as data does.
std::string_view Text(std::span<const std::uint8_t> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// UTF-16 code units as the window manager and QueryFullProcessImageNameW hand them over:
// whatever they are, lone surrogates included.
std::u16string Units(std::span<const std::uint8_t> data) {
    std::u16string out;
    // Low byte first, so 0x90 0x04 becomes 0x0490; an odd last byte is dropped, and five bytes
    // give two units.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return out;
}

// One string of LockRules.
void RuleText(std::span<const std::uint8_t> data) {
    // Starts as None, so a parser that refuses without setting a reason fails the check below.
    RuleRefusal why = RuleRefusal::None;
    const std::optional<LockRule> rule = ParseLockRule(Text(data), &why);
    Require(rule.has_value() == (why == RuleRefusal::None), "a refusal without its reason");
    if (rule) {
        Require(CheckProgramName(rule->program) == RuleRefusal::None, "a rule that names no single program");
        Require(rule->title.size() <= MaxTitleText, "a title text past its limit");
        // Compares optionals: a written rule that no longer parses gives an empty one, which also
        // counts as different.
        Require(ParseLockRule(FormatLockRule(*rule)) == rule, "a rule that does not read back as written");
    } else {
        Require(!RefusalText(why).empty(), "a refusal the owner cannot read");
    }
}

// The whole REG_MULTI_SZ value, its strings split at each NUL as the store splits them (the
// store's own reading of the raw bytes is proven under Wine, on the registry itself).
void RuleList(std::span<const std::uint8_t> data) {
    sim::SimDesktop d;
    std::vector<std::string> strings;
    std::string each;
    // The value ends at its first empty string, as every reader of a REG_MULTI_SZ sees it.
    for (const std::uint8_t b : data) {
        if (b != 0) {
            each.push_back(static_cast<char>(b));
        } else if (each.empty()) {
            break;
        } else {
            strings.push_back(std::move(each));
            // A moved-from string has no specified content, and the empty test at the next NUL
            // relies on this one being empty.
            each.clear();
        }
    }
    // The last string counts even when no NUL closes it.
    if (!each.empty()) {
        strings.push_back(std::move(each));
    }
    d.settings.lists[{"Velmora", "", "LockRules"}] = strings;
    const StoredRules stored = LoadLockRules(d.settings);
    Require(!stored.unreadable, "strings of the right type read as unreadable");
    Require(stored.rules.size() <= MaxRules, "more rules than are ever read");
    // Not an equality, because a repeated rule is in neither count: a.exe twice beside one bad
    // string gives 1 + 1 against 3.
    Require(stored.rules.size() + stored.refused <= strings.size(), "more rules than strings");
    for (std::size_t i = 0; i < stored.rules.size(); ++i) {
        for (std::size_t j = i + 1; j < stored.rules.size(); ++j) {
            Require(!(stored.rules[i] == stored.rules[j]), "the same rule twice");
        }
    }
    // Every good string applies whatever the bad ones beside it.
    std::size_t good = 0;
    for (const std::string& s : strings) {
        good += ParseLockRule(s).has_value() ? 1 : 0;
    }
    // Repeats and strings beyond MaxRules still parse here, so they count as good and must not
    // appear in refused.
    Require(stored.refused == strings.size() - good, "a good string dropped with a bad one");
}

// LockWhenIdleMinutes and LockOnSessionLock: each a number, missing, or of another type.
void AwayValues(std::span<const std::uint8_t> data) {
    sim::SimDesktop d;
    const sim::SimSettingsStore::Address minutesAt{"Velmora", "", "LockWhenIdleMinutes"};
    const sim::SimSettingsStore::Address sessionAt{"Velmora", "", "LockOnSessionLock"};
    std::array<std::uint8_t, 10> b{};
    // Bytes 0-3 are the minutes, 4-7 the session value, 8 and 9 their kinds; short input leaves
    // zeros, and a zero kind means missing.
    std::copy_n(data.begin(), std::min(data.size(), b.size()), b.begin());
    const auto number = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                          (static_cast<std::uint32_t>(b[at + 3]) << 24));
    };
    // The remainder chooses the case: 0 plants nothing, 1 a number, 2 the same number as text, so
    // a kind of 4 plants a number.
    const auto plant = [&](const sim::SimSettingsStore::Address& at, std::uint8_t kind, std::uint32_t value) {
        if (kind % 3 == 1) {
            d.settings.numbers[at] = value;
        } else if (kind % 3 == 2) {
            d.settings.values[at] = std::to_string(value);
        }
    };
    plant(minutesAt, b[8], number(0));
    plant(sessionAt, b[9], number(4));
    const AwaySettings away = LoadAwaySettings(d.settings);
    Require(away.idleMinutes <= MaxIdleMinutes, "an idle time past its limit");
    // Only a number within the limit may come back; a missing, textual or too large one must read
    // as 0.
    const bool minutesStored = b[8] % 3 == 1 && number(0) <= MaxIdleMinutes;
    Require(away.idleMinutes == (minutesStored ? number(0) : 0u), "an idle time not as stored");
    Require(away.onSessionLock == (b[9] % 3 == 1 && number(4) == 1), "a session lock nobody chose");
}

// What a rule is held against: another program's image path and window title.
void RuleMatch(std::span<const std::uint8_t> data) {
    sim::SimDesktop d;
    const std::u16string units = Units(data);
    // The remainder runs from 0 to the full length, so either part can be empty: 12 units starting
    // with 6 give 6 % 13 = 6, six for the path and six for the title.
    const std::size_t cut = units.empty() ? 0 : units[0] % (units.size() + 1);
    std::u16string path = units.substr(0, cut);
    const std::u16string title = units.substr(cut);
    const std::u16string name = ProgramFileName(d.system, path);
    Require(name.find_first_of(u"\\/") == std::u16string::npos, "a file name with a folder in it");
    // Without a file name the rule names a.exe, which must then not match. The title text is the
    // first half of the real title, so only the program can decide whether the rule applies.
    const LockRule rule{name.empty() ? u"a.exe" : name, LockWhen::Both, title.substr(0, title.size() / 2)};
    const bool named = SameProgram(d.system, rule.program, name);
    Require(!name.empty() ? named : !named, "a program that is not itself");
    Require(RuleApplies(d.system, rule, name, title, WindowChange::Opened) == named,
            "a title without its own part");
}

void HotKeyText(std::span<const std::uint8_t> data) {
    if (const std::optional<HotKey> key = TextToHotKey(Text(data))) {
        // Compares the parsed keys, not the texts, so the written form may be spelled differently
        // from the input.
        Require(TextToHotKey(HotKeyToText(*key)) == key, "a hotkey that does not read back as written");
    }
}

void LockRecordValue(std::span<const std::uint8_t> data) {
    const std::string_view text = Text(data);
    // The first byte sets the key's length and is itself part of the key: '3' is 51, and 51 % 4 =
    // 3. The cast keeps bytes from 0x80 up from giving a negative remainder.
    const std::size_t cut = text.empty() ? 0 : static_cast<std::uint8_t>(text[0]) % 4;
    const std::string_view key = text.substr(0, std::min(cut, text.size()));
    if (const std::optional<LockedWindow> window = LockRecord::Parse(key, text.substr(key.size()), 11)) {
        Require(window->slot >= 0 && window->slot < 11, "a record of no slot");
        Require(LockRecord::Parse(key, LockRecord::Format(*window), 11) == window,
                "a record that does not read back as written");
    }
}

constexpr std::string_view RuleSeeds[] = {"notepad.exe", "calc.exe|both|Tax", "a.exe||\xd0\x9f|x",
                                          "C:\\x.exe", "b.exe|minimize"};
// The explicit lengths keep the NULs inside, where a plain literal would end at the first; they
// must change with the text.
constexpr std::string_view ListSeeds[] = {std::string_view("a.exe\0b.exe|both|T\0\xff.exe", 24),
                                          std::string_view("a.exe\0a.exe\0\0c.exe", 19)};
constexpr std::string_view AwaySeeds[] = {std::string_view("\x05\0\0\0\x01\0\0\0\x01\x01", 10),
                                          std::string_view("\x79\0\0\0\x02\0\0\0\x02\x00", 10)};
constexpr std::string_view MatchSeeds[] = {std::string_view("\x06\0C\0:\0\\\0a\0.\0e\0x\0e\0T\0a\0x\0", 24),
                                           std::string_view("\x02\0\x00\xd8\x90\x04", 6)};
constexpr std::string_view HotKeySeeds[] = {"Ctrl+Space", "Ctrl+Alt+Shift+Win+F24", "alt + 0xE2"};
// Split after the escape, because a hex escape would otherwise swallow the digits that follow it.
constexpr std::string_view RecordSeeds[] = {"\x03"
                                            "38001A2B4 4242 Notepad Class",
                                            "\x01"
                                            "01A 5 C X1:255:0:2"};

// The libFuzzer entry picks by position, first byte modulo the count, so reordering or adding
// entries sends saved inputs to other readers.
constexpr Target AllTargets[] = {
    {"LockRules string", RuleText, RuleSeeds}, {"LockRules value", RuleList, ListSeeds},
    {"away settings", AwayValues, AwaySeeds},  {"image path and title", RuleMatch, MatchSeeds},
    {"Hotkey text", HotKeyText, HotKeySeeds},  {"lock record", LockRecordValue, RecordSeeds},
};

} // namespace

std::span<const Target> Targets() {
    return AllTargets;
}

} // namespace velmora::fuzz
