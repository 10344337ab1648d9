#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::phc {

// Whether text is a whole PHC string, $id[$v=version]$params$salt$hash, with every part
// present and in the format's own alphabets. Anything else in the store is the password
// itself, unhashed.
bool IsComplete(std::string_view text);

// The parts of an Argon2id (version 19) PHC string that decide how much work its check costs.
struct Argon2id {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 0;
    std::size_t saltBytes = 0;
    std::size_t hashBytes = 0;
};

// Reads "$argon2id$v=19$m=<m>,t=<t>,p=<p>$<salt>$<hash>" and nothing else: the parameters in
// that order, decimals without sign or leading zeros, salt and hash in unpadded Base64 whose
// unused trailing bits are zero. Says nothing yet about whether the work is acceptable.
std::optional<Argon2id> ParseArgon2id(std::string_view text);

// The most work a stored value may ask of one check. The store is outside input: without a
// bound, a planted "m=4194304,t=4000000" would freeze the GUI thread or exhaust the 32-bit
// address space on the next unlock.
struct WorkWindow {
    std::uint32_t maxMemoryKiB;
    std::uint64_t maxMemoryTimesPasses;
    std::uint32_t maxLanes;
    std::size_t minSaltBytes;
    std::size_t maxSaltBytes;
    std::size_t minHashBytes;
    std::size_t maxHashBytes;
};

bool WithinWorkWindow(const Argon2id& params, const WorkWindow& window);

// Base64 of the PHC format: standard alphabet, no padding, zero trailing bits. Returns the
// number of bytes it stands for, or nothing when it is not such an encoding.
std::optional<std::size_t> DecodedBase64Length(std::string_view encoded);

} // namespace velmora::phc
