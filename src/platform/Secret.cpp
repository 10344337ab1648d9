/*
 * Hands wiping to libsodium's sodium_memzero, whose writes survive optimisation.
 */
#include "platform/Secret.h"

#include <sodium.h>

namespace velmora {

void WipeBytes(void* data, std::size_t size) {
    sodium_memzero(data, size);
}

} // namespace velmora
