/* Argon2id through whichever block code libsodium's runtime choice takes on the processor this
 * runs on. Prints the code chosen and the hash at Velmora's own cost, so that runs on different
 * processors can be compared byte for byte, and fails if a reference vector does not come out.
 *
 *   ArgonPaths      prints "path=<avx512f|avx2|ssse3|ref> stored=<hex>", exit 0 when all vectors hold
 */
#include <sodium.h>

#include <stdio.h>
#include <string.h>

/* The reference implementation's test vectors for Argon2id v1.3, password "password", salt
 * "somesalt" unless named. */
static const struct {
    const char* password;
    const char* encoded;
} Vectors[] = {
    {"password", "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4"},
    {"password", "$argon2id$v=19$m=256,t=2,p=2$c29tZXNhbHQ$bQk8UB/VmZZF4Oo79iDXuL5/0ttZwg2f/5U52iv1cDc"},
    {"password", "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc"},
    {"password", "$argon2id$v=19$m=65536,t=1,p=1$c29tZXNhbHQ$9qWtwbpyPd3vm1rB1GThgPzZ3/ydHL92zKL+15XZypg"},
    {"password", "$argon2id$v=19$m=65536,t=4,p=1$c29tZXNhbHQ$kCXUjmjvc5XMqQedpMTsOv+zyJEf5PhtGiUghW9jFyw"},
    {"differentpassword",
     "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$C4TWUs9rDEvq7w3+J4umqA32aWKB1+DSiRuBfYxFj94"},
    {"password", "$argon2id$v=19$m=65536,t=2,p=1$ZGlmZnNhbHQ$vfMrBczELrFdWP0ZsfhWsRPaHppYdP3MVEMIVlqoFBw"},
};

static const char* Path(void) {
    /* The same order of preference as the library's own choice of its block code. */
    if (sodium_runtime_has_avx512f()) {
        return "avx512f";
    }
    if (sodium_runtime_has_avx2()) {
        return "avx2";
    }
    return sodium_runtime_has_ssse3() ? "ssse3" : "ref";
}

int main(void) {
    if (sodium_init() < 0) {
        fputs("sodium_init failed\n", stderr);
        return 1;
    }
    int failed = 0;
    for (size_t i = 0; i < sizeof Vectors / sizeof Vectors[0]; ++i) {
        if (crypto_pwhash_str_verify(Vectors[i].encoded, Vectors[i].password, strlen(Vectors[i].password)) !=
            0) {
            fprintf(stderr, "vector %u does not hold: %s\n", (unsigned)i, Vectors[i].encoded);
            failed = 1;
        }
    }
    /* Velmora's stored cost, m=19456 KiB t=2, with a fixed salt: no published vector, so the
     * runs on each processor are compared with each other. */
    static const unsigned char salt[crypto_pwhash_SALTBYTES] = "velmora-salt-16b";
    unsigned char out[32];
    if (crypto_pwhash(out, sizeof out, "correct horse", 13, salt, 2, 19456u * 1024u,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        fputs("the hash at the stored cost failed\n", stderr);
        return 1;
    }
    char hex[2 * sizeof out + 1];
    printf("path=%s stored=%s\n", Path(), sodium_bin2hex(hex, sizeof hex, out, sizeof out));
    return failed;
}
