#include "access/SecretText.h"

#include <sodium.h>

namespace velmora {

void WipeSecret(std::string& s) {
    // A text that shrank keeps its old characters beyond size(); growing it to its capacity
    // makes them ours to overwrite.
    s.resize(s.capacity());
    sodium_memzero(s.data(), s.size());
    s.clear();
}

} // namespace velmora
