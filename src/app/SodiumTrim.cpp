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

// ChaCha20's one other caller is randombytes_buf_deterministic, beside the random source that
// Velmora does use: a stream that is never wanted, so asking for it ends the program the way
// libsodium ends it for any misuse, and never hands out bytes that only look random.
int crypto_stream_chacha20_ietf(unsigned char*, unsigned long long, const unsigned char*,
                                const unsigned char*) {
    sodium_misuse();
}

} // extern "C"
