// Velmora.exe only: sodium_init picks the fastest code for every primitive libsodium has, and
// each pick links that primitive's implementations for every processor: about 70 KiB of code for
// curve25519, Salsa20 and Poly1305 that Velmora never calls (it hashes with Argon2id, reads
// random bytes from the system, and compares). These definitions take the place of the library's
// own picks for those three, so the linker leaves their code out (ChaCha20's pick shares its
// object with code the random source refers to, so it stays); Argon2's and
// BLAKE2b's picks, the ones the hash uses, are still the library's. Should one of the three ever be
// called, it runs its portable code, which is also what a processor without the extensions gets.
// The tests keep the library's own picks.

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

} // extern "C"
