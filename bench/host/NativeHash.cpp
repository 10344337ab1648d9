// One Argon2id store at Velmora's stored cost in x86-64 code on this machine's libsodium: the
// floor that the 32-bit hash under Wine is judged against. VelmoraBench.exe starts it between
// its own hashes, so that both see the machine as it is at that moment.
//
//   velmora_native_hash FILE [MEMORY_KIB PASSES]
//                                 writes the milliseconds of one store to FILE; the cost is
//                                 Velmora's stored one unless given
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "access/LockPassword.h"

int main(int argc, char** argv) {
    velmora::HashCost cost = velmora::StoredCost;
    if (argc == 4) {
        cost.memoryKiB = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
        cost.passes = std::strtoull(argv[3], nullptr, 10);
    }
    if ((argc != 2 && argc != 4) || cost.memoryKiB == 0 || cost.passes == 0 || sodium_init() < 0) {
        std::fputs("usage: velmora_native_hash FILE [MEMORY_KIB PASSES]\n", stderr);
        return 2;
    }
    const char sample[] = "correct horse";
    char out[crypto_pwhash_STRBYTES];
    const auto start = std::chrono::steady_clock::now();
    if (crypto_pwhash_str_alg(out, sample, sizeof sample - 1, cost.passes, std::size_t{cost.memoryKiB} * 1024,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return 1;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // The reader polls for FILE, so it appears whole or not at all.
    const std::string partial = std::string(argv[1]) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr || std::fprintf(file, "%.3f\n", took.count()) < 0 || std::fclose(file) != 0) {
        return 1;
    }
    return std::rename(partial.c_str(), argv[1]) == 0 ? 0 : 1;
}
