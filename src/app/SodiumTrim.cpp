// Velmora.exe only: sodium_init picks the fastest code for every primitive libsodium has, and
// each pick links that primitive's implementations for every processor: about 85 KiB of code for
// curve25519, Salsa20, Poly1305 and ChaCha20 that Velmora never calls (it hashes with Argon2id,
// reads random bytes from the system, and compares). These definitions take the place of the
// library's own picks for those four, so the linker leaves their code out; Argon2's and BLAKE2b's
// picks, the ones the hash uses, are still the library's. Should one of the first three ever be
// called, it runs its portable code, which is also what a processor without the extensions gets.
// The tests keep the library's own picks.

#include <sodium/core.h>

extern "C" {

int _crypto_scalarmult_curve25519_pick_best_implementation(void) {
    return 0;
}

int _crypto_stream_salsa20_pick_best_implementation(void) {
    return 0;
}

int _crypto_onetimeauth_poly1305_pick_best_implementation(void) {
    return 0;
}

int _crypto_stream_chacha20_pick_best_implementation(void) {
    return 0;
}

// BLAKE2b's pick chooses among four compression functions of 3.5 to 7 KiB each. A hash of the
// lock password compresses about a hundred 128-byte blocks with it (its first blocks and its
// tag), against 38,912 Argon2 blocks filled by the code whose pick stays: the vector versions
// save nothing one could measure. These take their names, so that the portable one runs
// whatever the processor and the other three are left out.
struct blake2b_state;
int blake2b_compress_ref(blake2b_state* state, const unsigned char* block);

int blake2b_compress_ssse3(blake2b_state* state, const unsigned char* block) {
    return blake2b_compress_ref(state, block);
}

int blake2b_compress_sse41(blake2b_state* state, const unsigned char* block) {
    return blake2b_compress_ref(state, block);
}

int blake2b_compress_avx2(blake2b_state* state, const unsigned char* block) {
    return blake2b_compress_ref(state, block);
}

// ChaCha20's one other caller is randombytes_buf_deterministic, beside the random source that
// Velmora does use: a stream that is never wanted, so asking for it ends the program the way
// libsodium ends it for any misuse, and never hands out bytes that only look random.
int crypto_stream_chacha20_ietf(unsigned char*, unsigned long long, const unsigned char*,
                                const unsigned char*) {
    sodium_misuse();
}

} // extern "C"
