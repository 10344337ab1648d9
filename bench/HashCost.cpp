// How long one store of the lock password takes at a few Argon2id costs. Every keystroke in
// the main window's Password box computes one such hash on the GUI thread, so this figure is
// what a user feels while typing. Cross-built and run under Wine:
//   P=~/.cache/velmora/libsodium-i686-w64-mingw32
//   i686-w64-mingw32-g++-posix -std=c++20 -O2 -static -DSODIUM_STATIC -I$P/include
//       bench/HashCost.cpp $P/lib/libsodium.a -o HashCost.exe
//   WINEARCH=win32 WINEPREFIX=/tmp/cost wine HashCost.exe
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Cost {
    unsigned long long memKiB;
    unsigned long long passes;
};

double MedianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main() {
    if (sodium_init() < 0) {
        std::puts("sodium_init failed");
        return 1;
    }
    const Cost costs[] = {{19456, 2}, {24576, 2}, {32768, 2}, {19456, 3}, {19456, 4}, {46080, 2}, {65536, 2}};
    const char sample[] = "sample-typing";
    constexpr int Rounds = 9;
    std::printf("%10s %6s %12s %12s\n", "m (KiB)", "t", "store (ms)", "verify (ms)");
    for (const Cost& c : costs) {
        std::vector<double> stores;
        std::vector<double> verifies;
        char out[crypto_pwhash_STRBYTES];
        for (int i = 0; i < Rounds; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (crypto_pwhash_str_alg(out, sample, sizeof sample - 1, c.passes, c.memKiB * 1024,
                                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
                std::puts("out of memory");
                return 1;
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (crypto_pwhash_str_verify(out, sample, sizeof sample - 1) != 0) {
                std::puts("verify failed");
                return 1;
            }
            const auto t2 = std::chrono::steady_clock::now();
            stores.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            verifies.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        std::printf("%10llu %6llu %12.1f %12.1f\n", c.memKiB, c.passes, MedianMs(stores), MedianMs(verifies));
    }
    return 0;
}
