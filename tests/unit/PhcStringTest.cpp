/*
 * Checks how stored password strings are recognised, read and limited, from the loosest test to
 * the strictest. IsComplete looks only at the shape of a PHC string, whichever function it names.
 * ParseArgon2id accepts one exact spelling of an Argon2id string and gives back its numbers, with
 * DecodedBase64Length covering the sizes of salt and hash. WithinWorkWindow then decides whether
 * those numbers ask for an acceptable amount of work, so a string can be complete and still be
 * refused by a later step.
 */
#include <gtest/gtest.h>

#include "access/LockPassword.h"
#include "access/PhcString.h"

namespace velmora::phc {
namespace {

// The valid string that the parsing test varies. Its salt of 11 characters holds 8 bytes and its
// hash of 43 characters holds 32, with two spare zero bits in each.
constexpr const char* Reference =
    "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4";

// A complete string has an identifier, an optional version, parameters, a salt and a hash, each
// led by '$', and nothing after them. Whatever fails this counts as clear text, so a string cut
// short does too.
TEST(PhcString, TellsACompleteStringFromTheClearText) {
    struct Case {
        const char* text;
        bool complete;
    };
    const Case cases[] = {
        {Reference, true},
        {"$scrypt$ln=15,r=8,p=1$c2FsdA$aGFzaA", true},         // another function is still a PHC string
        {"$argon2id$m=256,t=2,p=1$c29tZXNhbHQ$aGFzaA", true},  // the version is optional
        {"$pbkdf2-sha256$i=1000$salt.with-dots$aGFzaA", true}, // salts may use '.' and '-'
        {"", false},
        {"password", false},
        {"$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ", false}, // no hash
        {"$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$", false},
        {"$argon2id$v=19$c29tZXNhbHQ$aGFzaA", false}, // no parameters
        {"$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$aGFzaA$extra", false},
        {"argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$aGFzaA", false},
        {"$Argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$aGFzaA", false},       // identifiers are lower case
        {"$argon2id$v=19$m=256,t=,p=1$c29tZXNhbHQ$aGFzaA", false},        // empty value
        {"$argon2id$v=19$m=256,,p=1$c29tZXNhbHQ$aGFzaA", false},          // empty pair
        {"$argon2id$v=x$m=256,t=2,p=1$c29tZXNhbHQ$aGFzaA", false},        // version not a number
        {"$argon2id$v=19$m=256,t=2,p=1$c29tZXNh bHQ$aGFzaA", false},      // space in the salt
        {"$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$aGFz-A", false},       // '-' is not Base64
        {"$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQ==", false}, // padding
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsComplete(c.text), c.complete) << c.text;
    }
}

TEST(PhcString, ReadsOnlyCanonicalArgon2idStrings) {
    const auto ref = ParseArgon2id(Reference);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->memoryKiB, 256u);
    EXPECT_EQ(ref->passes, 2u);
    EXPECT_EQ(ref->lanes, 1u);
    EXPECT_EQ(ref->saltBytes, 8u);
    EXPECT_EQ(ref->hashBytes, 32u);

    // The largest value 32 bits can hold is still read without loss. Judging whether that much
    // memory is acceptable is left to WithinWorkWindow; one more, 4294967296, is refused in the
    // list below.
    const auto large =
        ParseArgon2id("$argon2id$v=19$m=4294967295,t=1,p=1$c29tZXNhbHQ$aGFzaGhhc2hoYXNoaGFzaA");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->memoryKiB, 4294967295u);

    // Each of these is the reference with a single departure. Some, such as the one without a
    // version, are still complete PHC strings, but only one spelling may be read for a given set
    // of values: fixed order, no leading zero or sign, no extra parameter, no padding and no stray
    // bits.
    for (const char* text : {
             "$argon2i$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$v=16$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$v=19$t=2,m=256,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$v=19$m=0256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$v=19$m=+256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$v=19$m=4294967296,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$v=19$m=256,t=2,p=1,keyid=a$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
             "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHR$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4", // stray
                                                                                                     // bits
             "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/5",
             "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4=",
             "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ",
         }) {
        EXPECT_FALSE(ParseArgon2id(text)) << text;
    }
}

// Each character carries six bits. "QQ" has 12, which is one byte and four spare bits that must be
// zero; in "QR" the last of them is set, so it is refused. An empty text is valid and gives 0,
// which is not the same as a failure.
TEST(PhcString, DecodesBase64LengthsWithoutPadding) {
    EXPECT_EQ(DecodedBase64Length(""), 0u);
    EXPECT_EQ(DecodedBase64Length("QQ"), 1u);
    EXPECT_EQ(DecodedBase64Length("QUE"), 2u);
    EXPECT_EQ(DecodedBase64Length("QUFB"), 3u);
    EXPECT_FALSE(DecodedBase64Length("Q"));   // no byte fits six bits
    EXPECT_FALSE(DecodedBase64Length("QR"));  // trailing bits set
    EXPECT_FALSE(DecodedBase64Length("QUF")); // trailing bits set
    EXPECT_FALSE(DecodedBase64Length("QQ=="));
    EXPECT_FALSE(DecodedBase64Length("Q.Q"));
}

TEST(PhcString, WorkWindowBoundsEveryParameter) {
    // The cost used for new passwords, with one lane, must lie inside the window, or the program
    // would refuse the strings it stores itself.
    const Argon2id ours{StoredCost.memoryKiB, static_cast<std::uint32_t>(StoredCost.passes), 1, 16, 32};
    EXPECT_TRUE(WithinWorkWindow(ours, CheckWindow));
    EXPECT_TRUE(WithinWorkWindow(Argon2id{8, 1, 1, 8, 16}, CheckWindow)); // the smallest Argon2 allows

    struct Case {
        const char* what;
        Argon2id params;
        bool within;
    };
    // Kept in 64 bits because memory times passes can exceed 32, as 8 times 0xFFFFFFFF does.
    const std::uint64_t budget = CheckWindow.maxMemoryTimesPasses;
    // Most limits are tried on both sides. With two passes, four times our memory is the last size
    // accepted and one KiB more is refused. Four lanes need 4 times 8 = 32 KiB, so 31 falls one
    // short.
    const Case cases[] = {
        {"four times our work", {StoredCost.memoryKiB * 4, 2, 1, 16, 32}, true},
        {"just over four times", {StoredCost.memoryKiB * 4 + 1, 2, 1, 16, 32}, false},
        {"memory times passes at the limit", {8, static_cast<std::uint32_t>(budget / 8), 1, 16, 32}, true},
        {"memory over 256 MiB", {256 * 1024 + 1, 1, 1, 16, 32}, false},
        {"memory the most 32 bits hold", {0xFFFFFFFFu, 1, 1, 16, 32}, false},
        {"passes the most 32 bits hold", {8, 0xFFFFFFFFu, 1, 16, 32}, false},
        {"no pass", {256, 0, 1, 16, 32}, false},
        {"no lane", {256, 2, 0, 16, 32}, false},
        {"four lanes", {256, 2, 4, 16, 32}, true},
        {"five lanes", {256, 2, 5, 16, 32}, false},
        {"under eight blocks a lane", {31, 2, 4, 16, 32}, false},
        {"salt of 7 bytes", {256, 2, 1, 7, 32}, false},
        {"salt of 65 bytes", {256, 2, 1, 65, 32}, false},
        {"hash of 15 bytes", {256, 2, 1, 16, 15}, false},
        {"hash of 64 bytes", {256, 2, 1, 16, 64}, true},
        {"hash of 65 bytes", {256, 2, 1, 16, 65}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithinWorkWindow(c.params, CheckWindow), c.within) << c.what;
    }
}

} // namespace
} // namespace velmora::phc
