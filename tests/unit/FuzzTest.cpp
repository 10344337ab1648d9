// The fuzz targets on every test run: each reader's seeds, mutated, many thousand times, under
// the sanitizers. The fuzz preset's libFuzzer searches the same targets far deeper.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"

namespace velmora::test {
namespace {

// Flips, inserts, deletes and copies bytes, and splices in the bytes readers trip on.
std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> v, std::mt19937& random) {
    constexpr std::uint8_t Special[] = {0x00, 0x7C, 0x2E, 0x5C, 0xFF, 0xC0,
                                        0xED, 0xA0, 0xD8, 0xDC, 0x80, 0x20};
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int step = 0; step < steps; ++step) {
        const std::size_t at = v.empty() ? 0 : random() % (v.size() + 1);
        switch (random() % 5) {
        case 0:
            if (at < v.size()) {
                v[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            }
            break;
        case 1:
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), Special[random() % std::size(Special)]);
            break;
        case 2:
            if (at < v.size()) {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 3:
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random()));
            break;
        default:
            if (!v.empty()) {
                const std::size_t from = random() % v.size();
                const std::size_t n = std::min<std::size_t>(v.size() - from, 1 + random() % 8);
                std::vector<std::uint8_t> copy(v.begin() + static_cast<std::ptrdiff_t>(from),
                                               v.begin() + static_cast<std::ptrdiff_t>(from + n));
                v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
            }
            break;
        }
    }
    return v;
}

TEST(Fuzz, EveryReaderOfStoredAndOutsideValuesKeepsItsPromisesOnAnyBytes) {
    constexpr int Runs = 4000;
    for (const fuzz::Target& target : fuzz::Targets()) {
        SCOPED_TRACE(std::string(target.name));
        // The same inputs each run: a failure here is a failure every time.
        std::mt19937 random(20261219);
        std::vector<std::vector<std::uint8_t>> pool;
        for (const std::string_view seed : target.seeds) {
            pool.emplace_back(seed.begin(), seed.end());
        }
        for (int run = 0; run < Runs; ++run) {
            std::vector<std::uint8_t> input = Mutate(pool[random() % pool.size()], random);
            if (input.size() > 600) {
                input.resize(600);
            }
            try {
                target.run(input);
            } catch (const fuzz::Broken& broken) {
                std::string hex;
                for (const std::uint8_t b : input) {
                    hex += "0123456789ABCDEF"[b >> 4];
                    hex += "0123456789ABCDEF"[b & 15];
                }
                FAIL() << broken.what() << " on " << hex;
            }
            // Mutations build on each other, as a fuzzer's corpus does.
            if (pool.size() < 64) {
                pool.push_back(std::move(input));
            } else {
                pool[random() % pool.size()] = std::move(input);
            }
        }
    }
}

} // namespace
} // namespace velmora::test
