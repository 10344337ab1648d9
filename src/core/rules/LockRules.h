#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class SettingsStore;
class System;

// When a ruled program's window is locked: as it opens (becomes visible), as it is minimized,
// or both.
enum class LockWhen { Open, Minimize, Both };

// One lock rule: a program named by its executable file name, and optionally a text its
// window's title must contain.
//
// Stored as one string of the REG_MULTI_SZ value LockRules, fields separated by '|' (a
// character no file name can hold):
//
//   notepad.exe                 when it opens, whatever the title
//   notepad.exe|minimize        when it is minimized ("open", "minimize" or "both")
//   notepad.exe|both|Budget     both, and only windows whose title contains "Budget"
//   notepad.exe||Budget         an empty choice is "open"
//
// Everything after the second '|' is the title text as it is, '|' included. Names and texts
// compare as the file system compares names: each character with its case ignored, the same
// for every user's language.
struct LockRule {
    std::u16string program;
    LockWhen when = LockWhen::Open;
    std::u16string title;

    bool operator==(const LockRule&) const = default;
};

// Why a program name cannot make a rule.
enum class RuleRefusal {
    None,
    Empty,
    HasPath,      // a folder or drive: the rule names the file only
    HasWildcard,  // * or ?
    BadCharacter, // a character no file name holds
    TooLong,
    BadChoice, // the second field is none of open, minimize, both
    BadText,   // not UTF-8
};

// What the user reads when a name is refused; empty for None.
std::string_view RefusalText(RuleRefusal refusal);

RuleRefusal CheckProgramName(std::u16string_view name);
std::optional<LockRule> ParseLockRule(std::string_view text, RuleRefusal* refusal = nullptr);
std::string FormatLockRule(const LockRule& rule);

// The last component of a full image path, as QueryFullProcessImageNameW gives it.
std::u16string_view ImageFileName(std::u16string_view path);
// The file name a rule is held against: the image path's 8.3 short names written out first, as
// a program started by its short name (C:\MYLONG~1.EXE) reports its image that way.
std::u16string ProgramFileName(System& system, std::u16string path);
bool SameProgram(System& system, std::u16string_view a, std::u16string_view b);
bool TitleContains(System& system, std::u16string_view title, std::u16string_view text);

// What happened to the window a rule is asked about.
enum class WindowChange { Opened, Minimized };

bool RuleApplies(System& system, const LockRule& rule, std::u16string_view imageName,
                 std::u16string_view title, WindowChange change);
// Whether any rule names the program at all, whatever the title or the moment.
bool AnyRuleNames(System& system, const std::vector<LockRule>& rules, std::u16string_view imageName);

// Where the rules and the away lock are kept: HKEY_CURRENT_USER\Software\Velmora.
inline constexpr std::string_view RulesApp = "Velmora";
inline constexpr std::string_view RulesSection = "";
inline constexpr std::string_view LockRulesValue = "LockRules";
inline constexpr std::string_view IdleMinutesValue = "LockWhenIdleMinutes";
inline constexpr std::string_view SessionLockValue = "LockOnSessionLock";
inline constexpr std::uint32_t MaxIdleMinutes = 120;
// 1: locked windows show as one padlock in the notification area, not an icon each.
inline constexpr std::string_view OneIconValue = "OneTrayIcon";
// The longest title text a rule holds.
inline constexpr std::size_t MaxTitleText = 255;
// Far more than anyone keeps; a planted value is read no further.
inline constexpr std::size_t MaxRules = 256;

struct StoredRules {
    std::vector<LockRule> rules;
    // The value is there but could not be read as strings (the wrong type, a store that fails):
    // no rules at all, and the owner is told.
    bool unreadable = false;
    // Strings that are no rule (no text, a path, a wildcard, a bad choice); the others still
    // apply.
    std::size_t refused = 0;
};

// What the owner chose for being away.
struct AwaySettings {
    std::uint32_t idleMinutes = 0; // 0: off; otherwise 1 to 120
    bool onSessionLock = false;
    bool operator==(const AwaySettings&) const = default;
};
// Whether the owner chose one padlock for every locked window; anything but 1 is an icon each.
bool LoadOneIcon(SettingsStore& store);
bool SaveOneIcon(SettingsStore& store, bool one);

StoredRules LoadLockRules(SettingsStore& store);
bool SaveLockRules(SettingsStore& store, const std::vector<LockRule>& rules);
// A value out of range or of the wrong type reads as off.
AwaySettings LoadAwaySettings(SettingsStore& store);
bool SaveAwaySettings(SettingsStore& store, const AwaySettings& settings);

} // namespace velmora
