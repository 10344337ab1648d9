#include <gtest/gtest.h>

#include <optional>

#include "core/lock/HandleText.h"

namespace velmora::test {
namespace {

TEST(HandleText, WritesUpperCaseHexWithoutPrefixOrLeadingZeros) {
    struct Case {
        Hwnd hwnd;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {0xA, "A"},
        {0x10014, "10014"},
        {0x00ABCDEF, "ABCDEF"},
        {0x80000000, "80000000"},
        {0xFFFFFFFF, "FFFFFFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HandleToText(c.hwnd), c.text);
        // The lock command must get back exactly the 32 bits that were written.
        EXPECT_EQ(TextToHandle(c.text), static_cast<std::int32_t>(c.hwnd)) << c.text;
    }
}

TEST(HandleText, ReadsWhatHexReadsAndNothingElse) {
    EXPECT_EQ(TextToHandle("abcdef"), 0xABCDEF);
    EXPECT_EQ(TextToHandle("000000001F"), 0x1F); // leading zeros do not count towards eight digits
    EXPECT_EQ(TextToHandle("FFFFFFFF"), -1);
    for (const char* bad : {"", "G", "1G", "-1", " 1", "1 ", "&H1", "0x1F", "123456789", "\xFF"}) {
        EXPECT_EQ(TextToHandle(bad), std::nullopt) << bad;
    }
}

} // namespace
} // namespace velmora::test
