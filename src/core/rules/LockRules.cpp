/*
 * Converts lock rules between their stored text and LockRule, decides whether a rule applies to a
 * window, and loads and saves the settings kept beside the rules. ParseLockRule splits the text
 * and hands the pieces to CheckProgramName and ReadChoice; FormatLockRule writes the form that
 * parsing reads back, and the list functions run the two over a whole stored value. Matching
 * leaves case-blind comparison to System and works on a bare file name, so a full path must first
 * go through ImageFileName or ProgramFileName. No state is kept between calls.
 */
#include "core/rules/LockRules.h"

#include <algorithm>
#include <array>

#include "platform/SettingsStore.h"
#include "platform/System.h"
#include "platform/Utf.h"

namespace velmora {

namespace {

constexpr char Separator = '|';
// MAX_PATH less a drive and a folder: a longer file name is no program anyone runs.
constexpr std::size_t MaxProgramLength = 255;

struct Choice {
    LockWhen when;
    std::string_view text;
};
// Texts must stay lower case, as ReadChoice lowers only its input. The first entry is also what
// ChoiceText falls back to for a value not in the table.
constexpr std::array<Choice, 3> Choices{{
    {LockWhen::Open, "open"},
    {LockWhen::Minimize, "minimize"},
    {LockWhen::Both, "both"},
}};

std::string_view ChoiceText(LockWhen when) {
    for (const Choice& c : Choices) {
        if (c.when == when) {
            return c.text;
        }
    }
    return Choices[0].text;
}

std::optional<LockWhen> ReadChoice(std::string_view text) {
    if (text.empty()) {
        return LockWhen::Open;
    }
    for (const Choice& c : Choices) {
        // The sizes are compared first because std::equal takes its length from text alone and
        // would read past a shorter c.text. Only A to Z are lowered: 'M' (0x4D) becomes 'm'
        // (0x6D), so "Minimize" matches, while " open" with its space does not.
        const bool same = c.text.size() == text.size() &&
                          std::equal(text.begin(), text.end(), c.text.begin(), [](char a, char b) {
                              return (a >= 'A' && a <= 'Z' ? a + 0x20 : a) == b;
                          });
        if (same) {
            return c.when;
        }
    }
    return std::nullopt;
}

} // namespace

// The views point at string literals, so they stay valid for as long as the program runs.
std::string_view RefusalText(RuleRefusal refusal) {
    switch (refusal) {
    case RuleRefusal::None:
        return {};
    case RuleRefusal::Empty:
        return "Give the program's file name, for example notepad.exe.";
    case RuleRefusal::HasPath:
        return "Give the program's file name only, without a folder: notepad.exe, not "
               "C:\\Windows\\notepad.exe.";
    case RuleRefusal::HasWildcard:
        return "A rule names one program: * and ? are not allowed.";
    case RuleRefusal::BadCharacter:
        return "That is not a file name: it holds a character no file name can.";
    case RuleRefusal::TooLong:
        return "That file name is too long.";
    case RuleRefusal::BadChoice:
        return "A rule locks on open, on minimize, or both.";
    case RuleRefusal::BadText:
        return "The rule is not readable text.";
    }
    return {};
}

RuleRefusal CheckProgramName(std::u16string_view name) {
    if (name.empty()) {
        return RuleRefusal::Empty;
    }
    if (name.size() > MaxProgramLength) {
        return RuleRefusal::TooLong;
    }
    // The first offending character decides the answer: "a*\b" is HasWildcard, not HasPath.
    for (const char16_t c : name) {
        if (c == u'\\' || c == u'/' || c == u':') {
            return RuleRefusal::HasPath;
        }
        if (c == u'*' || c == u'?') {
            return RuleRefusal::HasWildcard;
        }
        if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|') {
            return RuleRefusal::BadCharacter;
        }
    }
    // Windows drops trailing dots and spaces from a file name: no image is ever called that.
    if (name == u"." || name == u".." || name.back() == u'.' || name.back() == u' ' || name.front() == u' ') {
        return RuleRefusal::BadCharacter;
    }
    return RuleRefusal::None;
}

// A non-null refusal is written on success too, with None, so the caller need not clear it first.
std::optional<LockRule> ParseLockRule(std::string_view text, RuleRefusal* refusal) {
    RuleRefusal why = RuleRefusal::None;
    LockRule rule;
    const std::size_t first = text.find(Separator);
    const std::string_view program = text.substr(0, first);
    std::string_view choice;
    std::string_view title;
    if (first != std::string_view::npos) {
        // For "a.exe|both|x|y", first is 5 and rest is "both|x|y"; second is then 4, which leaves
        // "x|y" as the title.
        const std::string_view rest = text.substr(first + 1);
        const std::size_t second = rest.find(Separator);
        choice = rest.substr(0, second);
        if (second != std::string_view::npos) {
            title = rest.substr(second + 1);
        }
    }
    // Both fields are decoded before the name is checked, so a title that is not UTF-8 gives
    // BadText even when the name is bad too. The length limits therefore count UTF-16 units, not
    // stored bytes.
    if (!Utf8ToUtf16(program, rule.program) || !Utf8ToUtf16(title, rule.title)) {
        why = RuleRefusal::BadText;
    } else if (why = CheckProgramName(rule.program); why == RuleRefusal::None) {
        const std::optional<LockWhen> when = ReadChoice(choice);
        if (!when) {
            why = RuleRefusal::BadChoice;
        } else if (rule.title.size() > MaxTitleText) {
            why = RuleRefusal::TooLong;
        } else {
            rule.when = *when;
        }
    }
    if (refusal != nullptr) {
        *refusal = why;
    }
    if (why != RuleRefusal::None) {
        return std::nullopt;
    }
    return rule;
}

// The program name must already have passed CheckProgramName: a '|' inside it would be read back
// as the end of the field.
std::string FormatLockRule(const LockRule& rule) {
    std::string text = Utf16ToUtf8(rule.program);
    if (rule.when == LockWhen::Open && rule.title.empty()) {
        return text;
    }
    text += Separator;
    // With a title the choice is always spelled out: a rule read from "notepad.exe||Budget" is
    // written as "notepad.exe|open|Budget", which parses to an equal rule.
    text += ChoiceText(rule.when);
    if (!rule.title.empty()) {
        text += Separator;
        text += Utf16ToUtf8(rule.title);
    }
    return text;
}

std::u16string_view ImageFileName(std::u16string_view path) {
    // The result is a view into path and lives no longer than it does. A path that ends in a slash
    // gives an empty name.
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string ProgramFileName(System& system, std::u16string path) {
    // A path the file system cannot write out (the file gone, a folder we may not list) is
    // held against the rules as it came.
    system.GetLongPathNameW(path);
    // Copied into a string because the view points into the local path, which is gone after the
    // return.
    return std::u16string(ImageFileName(path));
}

bool SameProgram(System& system, std::u16string_view a, std::u16string_view b) {
    return system.SameIgnoringCase(a, b);
}

bool TitleContains(System& system, std::u16string_view title, std::u16string_view text) {
    // An empty text matches every title. Position 0 is a match at the very start, hence >= 0.
    return text.empty() || system.FindIgnoringCase(title, text) >= 0;
}

bool RuleApplies(System& system, const LockRule& rule, std::u16string_view imageName,
                 std::u16string_view title, WindowChange change) {
    // The moment is settled first, so a rule for the other change costs no call to System.
    const bool moment =
        rule.when == LockWhen::Both ||
        (change == WindowChange::Opened ? rule.when == LockWhen::Open : rule.when == LockWhen::Minimize);
    return moment && SameProgram(system, rule.program, imageName) && TitleContains(system, title, rule.title);
}

bool AnyRuleNames(System& system, const std::vector<LockRule>& rules, std::u16string_view imageName) {
    return std::any_of(rules.begin(), rules.end(),
                       [&](const LockRule& rule) { return SameProgram(system, rule.program, imageName); });
}

StoredRules LoadLockRules(SettingsStore& store) {
    StoredRules stored;
    const ListSettingRead read = store.GetListSetting(RulesApp, RulesSection, LockRulesValue);
    if (read.state == SettingRead::State::Unreadable) {
        stored.unreadable = true;
        return stored;
    }
    stored.refused = read.undecodable;
    for (const std::string& text : read.strings) {
        std::optional<LockRule> rule = ParseLockRule(text);
        // Once MaxRules are held, each further string counts as refused, even one that repeats a
        // held rule. Below that limit a repeat is dropped without being counted.
        if (!rule || stored.rules.size() >= MaxRules) {
            ++stored.refused;
            continue;
        }
        // The same rule twice is one rule.
        if (std::find(stored.rules.begin(), stored.rules.end(), *rule) == stored.rules.end()) {
            stored.rules.push_back(std::move(*rule));
        }
    }
    return stored;
}

// The list replaces the stored value whole, so strings refused at load are gone once the loaded
// rules are saved.
bool SaveLockRules(SettingsStore& store, const std::vector<LockRule>& rules) {
    std::vector<std::string> strings;
    strings.reserve(rules.size());
    for (const LockRule& rule : rules) {
        strings.push_back(FormatLockRule(rule));
    }
    return store.SaveListSetting(RulesApp, RulesSection, LockRulesValue, strings);
}

AwaySettings LoadAwaySettings(SettingsStore& store) {
    AwaySettings settings;
    const NumberSettingRead minutes = store.GetNumberSetting(RulesApp, RulesSection, IdleMinutesValue);
    // Too large a number leaves the default of 0: a stored 121 reads as off, not as 120.
    if (minutes.state == SettingRead::State::Value && minutes.value <= MaxIdleMinutes) {
        settings.idleMinutes = minutes.value;
    }
    const NumberSettingRead session = store.GetNumberSetting(RulesApp, RulesSection, SessionLockValue);
    settings.onSessionLock = session.state == SettingRead::State::Value && session.value == 1;
    return settings;
}

bool SaveAwaySettings(SettingsStore& store, const AwaySettings& settings) {
    // Saving clamps instead, so 121 is stored as 120 and loads again. Both writes are tried before
    // the results are joined; false can mean that one of them was stored.
    const bool minutes = store.SaveNumberSetting(RulesApp, RulesSection, IdleMinutesValue,
                                                 std::min(settings.idleMinutes, MaxIdleMinutes));
    const bool session =
        store.SaveNumberSetting(RulesApp, RulesSection, SessionLockValue, settings.onSessionLock ? 1 : 0);
    return minutes && session;
}

bool LoadOneIcon(SettingsStore& store) {
    const NumberSettingRead one = store.GetNumberSetting(RulesApp, RulesSection, OneIconValue);
    // A value that is absent or cannot be read gives false as well.
    return one.state == SettingRead::State::Value && one.value == 1;
}

bool SaveOneIcon(SettingsStore& store, bool one) {
    return store.SaveNumberSetting(RulesApp, RulesSection, OneIconValue, one ? 1 : 0);
}

} // namespace velmora
