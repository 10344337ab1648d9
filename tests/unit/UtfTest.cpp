/*
 * Checks the two conversions between UTF-8 and UTF-16 against tables of literal bytes and code
 * units. Reading is strict: one bad sequence refuses the whole input and leaves the output empty.
 * Writing puts U+FFFD in place of each unpaired surrogate, and the second test reads every result
 * back to show it is well formed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Utf.h"

namespace velmora::test {
namespace {

TEST(Utf, ReadsWellFormedUtf8AndRefusesEveryIllFormedSequence) {
    struct Case {
        const char* what;
        std::string in;
        bool ok;
        std::u16string out;
    };
    // The overlong rows all spell U+002F, which fits in one byte: C0 AF leaves 0x2F once the
    // marker bits are gone. F4 90 80 80 would be 0x110000, one past the last code point.
    const Case cases[] = {
        {"empty", "", true, u""},
        {"ASCII", "notepad.exe", true, u"notepad.exe"},
        {"two bytes", "\xc3\x89", true, u"\u00c9"},
        {"three bytes", "\xe2\x82\xac", true, u"\u20ac"},
        {"the last before the surrogates", "\xed\x9f\xbf", true, u"\ud7ff"},
        {"four bytes, a pair", "\xf0\x9f\x94\x92", true, u"\U0001F512"},
        {"the last code point", "\xf4\x8f\xbf\xbf", true, u"\U0010FFFF"},
        {"overlong two bytes", "\xc0\xaf", false, u""},
        {"overlong three bytes", "\xe0\x80\xaf", false, u""},
        {"overlong four bytes", "\xf0\x80\x80\xaf", false, u""},
        {"an encoded high surrogate", "\xed\xa0\x80", false, u""},
        {"an encoded low surrogate", "\xed\xbf\xbf", false, u""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false, u""},
        {"a lead byte past F4", "\xf5\x80\x80\x80", false, u""},
        {"a stray continuation byte", "a\x80z", false, u""},
        {"a sequence cut short at the end", "ab\xe2\x82", false, u""},
        {"a sequence cut short by ASCII", "\xe2\x82z", false, u""},
        {"0xFF", "\xff", false, u""},
    };
    for (const Case& c : cases) {
        // Holds text beforehand, so a refused input passes only if the call also empties the
        // output.
        std::u16string out = u"left over";
        EXPECT_EQ(Utf8ToUtf16(c.in, out), c.ok) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
        if (c.ok) {
            EXPECT_EQ(Utf16ToUtf8(out), c.in) << c.what;
        }
    }
}

TEST(Utf, WritesHalfASurrogatePairAsTheReplacementCharacter) {
    struct Case {
        const char* what;
        std::u16string in;
        std::string out;
    };
    // In the last row the first D83D has no low half after it and becomes EF BF BD; the second
    // pairs with DD12 into U+1F512, bytes F0 9F 94 92.
    const Case cases[] = {
        {"a pair", u"a\U0001F512b",
         "a\xf0\x9f\x94\x92"
         "b"},
        {"a lone high surrogate at the end", u"ab\xd83d", "ab\xef\xbf\xbd"},
        {"a lone high surrogate before a letter", u"\xd83dz", "\xef\xbf\xbdz"},
        {"a lone low surrogate", u"\xdd12z", "\xef\xbf\xbdz"},
        {"a pair the wrong way round", u"\xdd12\xd83d", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"two high surrogates, then a low", u"\xd83d\xd83d\xdd12", "\xef\xbf\xbd\xf0\x9f\x94\x92"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.in), c.out) << c.what;
        // What comes out is always UTF-8 that reads back.
        std::u16string back;
        EXPECT_TRUE(Utf8ToUtf16(Utf16ToUtf8(c.in), back)) << c.what;
    }
}

} // namespace
} // namespace velmora::test
