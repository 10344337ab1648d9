/*
 * Checks the lock rules from their stored text to the decision about a window, and the numbers
 * that govern locking while the user is away. A string goes through ParseLockRule and comes back
 * through FormatLockRule; RuleApplies then weighs the parsed rule against an image name, a title
 * and a change of the window. Those tests need no desktop. The stored-settings tests fill the
 * simulated store's separate maps for lists, texts and numbers under one address, so that a value
 * can be missing, of the wrong type or unreadable, and then load, save and compare.
 */
#include <gtest/gtest.h>

#include "core/rules/LockRules.h"
#include "sim/SimDesktop.h"

namespace velmora::test {
namespace {

using sim::Utf16;

TEST(LockRuleText, ReadsEachStoredFormAndWritesItBackTheShortestWay) {
    struct Case {
        const char* stored;
        const char* program;
        LockWhen when;
        const char* title;
        const char* written; // what FormatLockRule gives back
    };
    // A missing or empty choice reads as Open. The writer leaves Open out only while no title
    // follows: "notepad.exe||Budget" must come back as "notepad.exe|open|Budget", since the title
    // is found by its place after the second bar. The literals with \x89 are split because the c
    // of "crit" is a hex digit and would be taken into the escape.
    const Case cases[] = {
        {"notepad.exe", "notepad.exe", LockWhen::Open, "", "notepad.exe"},
        {"notepad.exe|open", "notepad.exe", LockWhen::Open, "", "notepad.exe"},
        {"notepad.exe|", "notepad.exe", LockWhen::Open, "", "notepad.exe"},
        {"Notepad.EXE|Minimize", "Notepad.EXE", LockWhen::Minimize, "", "Notepad.EXE|minimize"},
        {"calc.exe|both", "calc.exe", LockWhen::Both, "", "calc.exe|both"},
        {"notepad.exe||Budget", "notepad.exe", LockWhen::Open, "Budget", "notepad.exe|open|Budget"},
        // The title text is everything after the second bar, bars and spaces included.
        {"a.exe|both| x|y ", "a.exe", LockWhen::Both, " x|y ", "a.exe|both| x|y "},
        {"\xc3\x89"
         "crit.exe|open|\xd0\x9f",
         "\xc3\x89"
         "crit.exe",
         LockWhen::Open, "\xd0\x9f",
         "\xc3\x89"
         "crit.exe|open|\xd0\x9f"},
    };
    for (const Case& c : cases) {
        const std::optional<LockRule> rule = ParseLockRule(c.stored);
        ASSERT_TRUE(rule) << c.stored;
        EXPECT_EQ(rule->program, Utf16(c.program)) << c.stored;
        EXPECT_EQ(rule->when, c.when) << c.stored;
        EXPECT_EQ(rule->title, Utf16(c.title)) << c.stored;
        EXPECT_EQ(FormatLockRule(*rule), c.written) << c.stored;
        // Compares whole rules, so the shortened text must lose nothing, the letter case of the
        // program name included.
        EXPECT_EQ(ParseLockRule(FormatLockRule(*rule)), rule) << c.stored;
    }
}

TEST(LockRuleText, RefusesWhatNamesNoSingleProgram) {
    struct Case {
        const char* stored;
        RuleRefusal why;
    };
    // A drive colon counts as a path even without a slash. The choice is matched exactly, so the
    // trailing space in "open " refuses it, and bad UTF-8 in the title refuses the rule although
    // its program name is good.
    const Case cases[] = {
        {"", RuleRefusal::Empty},
        {"|open", RuleRefusal::Empty},
        {"C:\\Windows\\notepad.exe", RuleRefusal::HasPath},
        {"tools/notepad.exe", RuleRefusal::HasPath},
        {"C:notepad.exe", RuleRefusal::HasPath},
        {"*.exe", RuleRefusal::HasWildcard},
        {"note?ad.exe", RuleRefusal::HasWildcard},
        {"a<b.exe", RuleRefusal::BadCharacter},
        {"tab\t.exe", RuleRefusal::BadCharacter},
        {"notepad.", RuleRefusal::BadCharacter},
        {"notepad.exe ", RuleRefusal::BadCharacter},
        {"..", RuleRefusal::BadCharacter},
        {"notepad.exe|hourly", RuleRefusal::BadChoice},
        {"notepad.exe|open ", RuleRefusal::BadChoice},
        {"bad\xff.exe", RuleRefusal::BadText},
        {"a.exe|open|\xc0\xaf", RuleRefusal::BadText},     // an overlong '/'
        {"a.exe|open|\xed\xa0\x80", RuleRefusal::BadText}, // a lone surrogate
    };
    for (const Case& c : cases) {
        // Starts as None, which no case expects, so a refusal that fails to set its reason is
        // caught below.
        RuleRefusal why = RuleRefusal::None;
        EXPECT_EQ(ParseLockRule(c.stored, &why), std::nullopt) << c.stored;
        EXPECT_EQ(why, c.why) << c.stored;
        EXPECT_FALSE(RefusalText(why).empty());
    }
    // The longest program name accepted is 255 characters. The reason pointer may be left out.
    EXPECT_EQ(ParseLockRule(std::string(256, 'a')), std::nullopt);
    EXPECT_TRUE(ParseLockRule(std::string(255, 'a')));
}

TEST(LockRuleMatch, ImageNameWithoutCaseTitleTextInsideAndTheMoment) {
    const LockRule openAny{u"notepad.exe", LockWhen::Open, u""};
    const LockRule minimizeBudget{u"NOTEPAD.EXE", LockWhen::Minimize, u"budget"};
    const LockRule both{Utf16("\xc3\x89"
                              "crit.exe"),
                        LockWhen::Both, u""};
    struct Case {
        const LockRule* rule;
        const char* image;
        const char* title;
        WindowChange change;
        bool applies;
    };
    // The image name must be equal as a whole, which "notepad.exe.exe" and "otepad.exe" show,
    // while the title text may stand anywhere in the title. Case is ignored on both sides, but an
    // accent still counts: "ecrit.exe" is another program.
    const Case cases[] = {
        {&openAny, "notepad.exe", "Untitled - Notepad", WindowChange::Opened, true},
        {&openAny, "NotePad.Exe", "", WindowChange::Opened, true},
        {&openAny, "notepad.exe", "x", WindowChange::Minimized, false},
        {&openAny, "notepad.exe.exe", "x", WindowChange::Opened, false},
        {&openAny, "otepad.exe", "x", WindowChange::Opened, false},
        {&minimizeBudget, "notepad.exe", "My BUDGET 2027", WindowChange::Minimized, true},
        {&minimizeBudget, "notepad.exe", "My BUDGET 2027", WindowChange::Opened, false},
        {&minimizeBudget, "notepad.exe", "Budge", WindowChange::Minimized, false},
        {&both,
         "\xc3\xa9"
         "CRIT.exe",
         "", WindowChange::Opened, true}, // É and é are one letter
        {&both, "ecrit.exe", "", WindowChange::Minimized, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleApplies(*c.rule, Utf16(c.image), Utf16(c.title), c.change), c.applies)
            << c.image << " / " << c.title;
    }
    // The name starts after the last separator of either kind; without one the text is returned
    // whole.
    EXPECT_EQ(ImageFileName(u"C:\\Program Files\\App\\App.exe"), u"App.exe");
    EXPECT_EQ(ImageFileName(u"\\\\?\\D:\\a/b.exe"), u"b.exe");
    EXPECT_EQ(ImageFileName(u"plain.exe"), u"plain.exe");
    // An empty title text is found in any title, so a rule without one does not narrow by title.
    EXPECT_TRUE(TitleContains(u"anything", u""));
}

class StoredRulesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no stored value carries over to the next.
    sim::SimDesktop d;
    const sim::SimSettingsStore::Address at{"Velmora", "", "LockRules"};
};

TEST_F(StoredRulesTest, GoodStringsApplyBadOnesAreCountedAndTwinsAreOne) {
    // Of five strings the path and the wildcard are refused, which makes 2. The second
    // "notepad.exe" merges with the first without being counted as refused, leaving 2 rules in
    // stored order with calc.exe at index 1.
    d.settings.lists[at] = {"notepad.exe", "C:\\x\\calc.exe", "notepad.exe", "calc.exe|both|Sum", "*.exe"};
    const StoredRules stored = LoadLockRules(d.settings);
    EXPECT_FALSE(stored.unreadable);
    EXPECT_EQ(stored.refused, 2u);
    ASSERT_EQ(stored.rules.size(), 2u);
    EXPECT_EQ(stored.rules[1], (LockRule{u"calc.exe", LockWhen::Both, u"Sum"}));

    // Saving replaces the whole list, so the refused strings and the twin are gone from the store
    // afterwards.
    ASSERT_TRUE(SaveLockRules(d.settings, stored.rules));
    EXPECT_EQ(d.settings.lists[at], (std::vector<std::string>{"notepad.exe", "calc.exe|both|Sum"}));
    EXPECT_EQ(LoadLockRules(d.settings).rules, stored.rules);
}

TEST_F(StoredRulesTest, MissingIsNoRulesAndAValueThatCannotBeReadIsSaid) {
    EXPECT_FALSE(LoadLockRules(d.settings).unreadable);
    EXPECT_TRUE(LoadLockRules(d.settings).rules.empty());
    d.settings.values[at] = "notepad.exe"; // a REG_SZ where a REG_MULTI_SZ belongs
    EXPECT_TRUE(LoadLockRules(d.settings).unreadable);
    EXPECT_TRUE(LoadLockRules(d.settings).rules.empty());
    // With the text value gone, the failing read alone must give unreadable; otherwise it would
    // pass for a missing list.
    d.settings.values.clear();
    d.settings.failReads = true;
    EXPECT_TRUE(LoadLockRules(d.settings).unreadable);
}

TEST_F(StoredRulesTest, AwaySettingsOutOfRangeOrOfTheWrongTypeAreOff) {
    const sim::SimSettingsStore::Address minutes{"Velmora", "", "LockWhenIdleMinutes"};
    const sim::SimSettingsStore::Address session{"Velmora", "", "LockOnSessionLock"};
    struct Case {
        std::optional<std::uint32_t> minutes;
        std::optional<std::uint32_t> session;
        AwaySettings read;
    };
    // 120 minutes is the highest value taken; 121 turns the idle lock off and is not cut down to
    // 120. For the session flag only 1 means on, so 2 reads as off.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {0, false}},
        {5, 1, {5, true}},
        {120, 0, {120, false}},
        {121, 2, {0, false}},
        {0xFFFFFFFF, 0xFFFFFFFF, {0, false}},
    };
    for (const Case& c : cases) {
        // Without this a number from the case before would stand in for one meant to be missing.
        d.settings.numbers.clear();
        if (c.minutes) {
            d.settings.numbers[minutes] = *c.minutes;
        }
        if (c.session) {
            d.settings.numbers[session] = *c.session;
        }
        EXPECT_EQ(LoadAwaySettings(d.settings), c.read);
    }
    d.settings.numbers.clear();
    // Text is not converted to a number: "5" reads as 0, which is off.
    d.settings.values[minutes] = "5";
    EXPECT_EQ(LoadAwaySettings(d.settings).idleMinutes, 0u);
    ASSERT_TRUE(SaveAwaySettings(d.settings, {30, true}));
    EXPECT_EQ(d.settings.numbers[minutes], 30u);
    EXPECT_EQ(d.settings.numbers[session], 1u);
}

} // namespace
} // namespace velmora::test
