#include <gtest/gtest.h>

#include <cpuid.h>
#include <sodium.h>

#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#endif

#include "access/LockPassword.h"

namespace velmora {
namespace {

// What the processor and the operating system together allow, read here without libsodium:
// cpuid for the instructions, XCR0 for the register state the system saves across switches.
struct Allowed {
    bool ssse3 = false;
    bool avx2 = false;
    bool avx512f = false;
};

Allowed ReadProcessor() {
    Allowed allowed;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return allowed;
    }
    allowed.ssse3 = (c & bit_SSSE3) != 0;
    if ((c & (bit_AVX | bit_OSXSAVE)) != (bit_AVX | bit_OSXSAVE)) {
        return allowed;
    }
    std::uint32_t xcr0 = 0;
    std::uint32_t high = 0;
    asm volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(xcr0), "=d"(high) : "c"(0U)); // xgetbv
    const bool ymm = (xcr0 & 0x6) == 0x6;
    const bool zmm = (xcr0 & 0xe0) == 0xe0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return allowed;
    }
    allowed.avx2 = ymm && (b & bit_AVX2) != 0;
    allowed.avx512f = allowed.avx2 && zmm && (b & bit_AVX512F) != 0;
    return allowed;
}

// libsodium picks Argon2's block code from these three answers; a build that cannot read XCR0
// answers no to AVX2 and AVX-512F on any processor, and every hash runs the slower SSSE3 code.
TEST(HashCodeTest, TheLibraryChoosesTheBestBlockCodeThisProcessorAllows) {
    ASSERT_GE(sodium_init(), 0);
    const Allowed allowed = ReadProcessor();
    EXPECT_EQ(sodium_runtime_has_ssse3() != 0, allowed.ssse3);
    EXPECT_EQ(sodium_runtime_has_avx2() != 0, allowed.avx2);
    EXPECT_EQ(sodium_runtime_has_avx512f() != 0, allowed.avx512f);
}

// The stored cost's hash of a fixed text and salt, as the reference block code computes it:
// whichever code the line above chose must give the same bytes.
TEST(HashCodeTest, TheStoredCostGivesTheReferenceCodesBytes) {
    ASSERT_GE(sodium_init(), 0);
    const unsigned char salt[crypto_pwhash_SALTBYTES] = {'v', 'e', 'l', 'm', 'o', 'r', 'a', '-',
                                                         's', 'a', 'l', 't', '-', '1', '6', 'b'};
    unsigned char out[32];
    ASSERT_EQ(crypto_pwhash(out, sizeof out, "correct horse", 13, salt, StoredCost.passes,
                            std::size_t{StoredCost.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    char hex[2 * sizeof out + 1];
    EXPECT_EQ(std::string(sodium_bin2hex(hex, sizeof hex, out, sizeof out)),
              "5ae6d77d525125fedc739e81199935ed1e1c4dc78c9b2ee24c61e266d479d476");
}

#ifdef _WIN32
// On Windows the hash's memory is taken with VirtualAlloc and locked, with the minimum working
// set raised to make room for the lock: each hash must give back the memory, the lock and the
// room it took, or a user who types a long password would leave megabytes behind per key.
TEST(HashCodeTest, EachHashGivesBackTheMemoryAndWorkingSetItTook) {
    ASSERT_GE(sodium_init(), 0);
    const HANDLE self = GetCurrentProcess();
    const auto privateBytes = [&] {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof counters;
        EXPECT_TRUE(K32GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                            sizeof counters));
        // Wine leaves PrivateUsage at zero and counts the commit charge in PagefileUsage only.
        return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    };
    char out[crypto_pwhash_STRBYTES];
    const auto hash = [&] {
        return crypto_pwhash_str_alg(out, "correct horse", 13, StoredCost.passes,
                                     std::size_t{StoredCost.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13);
    };
    ASSERT_EQ(hash(), 0); // the first hash may leave the heap grown for good
    SIZE_T leastBefore = 0, mostBefore = 0;
    ASSERT_TRUE(GetProcessWorkingSetSize(self, &leastBefore, &mostBefore));
    const SIZE_T before = privateBytes();
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(hash(), 0);
    }
    EXPECT_LT(privateBytes(), before + 2 * 1024 * 1024) << "the hashes kept memory";
    SIZE_T least = 0, most = 0;
    ASSERT_TRUE(GetProcessWorkingSetSize(self, &least, &most));
    EXPECT_EQ(least, leastBefore);
    EXPECT_EQ(most, mostBefore);
}
#endif

} // namespace
} // namespace velmora
