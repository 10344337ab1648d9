// One Argon2id store at Velmora's stored cost in x86-64 code on this machine's libsodium: the
// floor that the 32-bit hash under Wine is judged against. VelmoraBench.exe starts it between
// its own hashes, so that both see the machine as it is at that moment.
//
//   velmora_native_hash FILE      writes the milliseconds of one store to FILE
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "access/LockPassword.h"

int main(int argc, char** argv) {
    if (argc != 2 || sodium_init() < 0) {
        std::fputs("usage: velmora_native_hash FILE\n", stderr);
        return 2;
    }
    const char sample[] = "correct horse";
    char out[crypto_pwhash_STRBYTES];
    const auto start = std::chrono::steady_clock::now();
    if (crypto_pwhash_str_alg(out, sample, sizeof sample - 1, velmora::StoredCost.passes,
                              std::size_t{velmora::StoredCost.memoryKiB} * 1024,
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
