/*
 * Judges the text form of stored password hashes without computing any hash. IsComplete checks the
 * general shape, cutting the text at its dollar signs and testing each field's alphabet.
 * ParseArgon2id is stricter: it eats one fixed layout from the front of a view, then measures salt
 * and hash through DecodedBase64Length. The numbers it returns are only well formed, so a caller
 * bounds them with WithinWorkWindow before spending work on them. Nothing is kept between calls.
 */
#include "access/PhcString.h"

#include <limits>
#include <vector>

#include "platform/Digits.h"

namespace velmora::phc {

namespace {

bool IsLowerAlnumOrDash(char c) {
    return (c >= 'a' && c <= 'z') || IsDecimalDigit(c) || c == '-';
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDecimalDigit(c) || c == '+' || c == '/';
}

// Parameter values and salts may use B64 and also '.' and '-'.
bool IsValueChar(char c) {
    return IsBase64Char(c) || c == '.' || c == '-';
}

// True for an empty text, so callers that need at least one character test for that themselves.
template <class Pred>
bool AllOf(std::string_view s, Pred pred) {
    for (char c : s) {
        if (!pred(c)) {
            return false;
        }
    }
    return true;
}

bool IsName(std::string_view s) {
    return !s.empty() && s.size() <= 32 && AllOf(s, IsLowerAlnumOrDash);
}

bool IsParameterList(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    while (true) {
        const std::size_t comma = s.find(',');
        // Without a comma, substr takes the whole rest, which makes this the last pair. After a
        // trailing comma the rest is empty, holds no '=' and is refused on the next round.
        const std::string_view pair = s.substr(0, comma);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || !IsName(pair.substr(0, eq))) {
            return false;
        }
        const std::string_view value = pair.substr(eq + 1);
        if (value.empty() || !AllOf(value, IsValueChar)) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        s.remove_prefix(comma + 1);
    }
}

// Gives at least one field, even for an empty text, and keeps empty fields: "a$$b" becomes "a", ""
// and "b". The views point into the caller's text.
std::vector<std::string_view> SplitAtDollar(std::string_view s) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t at = s.find('$');
        fields.push_back(s.substr(0, at));
        if (at == std::string_view::npos) {
            return fields;
        }
        s.remove_prefix(at + 1);
    }
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (IsDecimalDigit(c)) {
        return c - '0' + 52;
    }
    // Only '+' and '/' should get this far. Any other character would also read as 63, so the
    // caller checks the alphabet first.
    return c == '+' ? 62 : 63;
}

// Takes a canonical decimal off the front of s: no sign, no leading zero, fits 32 bits.
std::optional<std::uint32_t> TakeDecimal(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && IsDecimalDigit(s[n])) {
        ++n;
    }
    // Ten digits are enough for 4294967295, and stopping there keeps the 64-bit sum below from
    // overflowing. On refusal s is left as it was.
    if (n == 0 || n > 10 || (n > 1 && s[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    s.remove_prefix(n);
    return static_cast<std::uint32_t>(value);
}

bool TakeLiteral(std::string_view& s, std::string_view literal) {
    if (s.substr(0, literal.size()) != literal) {
        return false;
    }
    s.remove_prefix(literal.size());
    return true;
}

} // namespace

bool IsComplete(std::string_view text) {
    if (text.empty() || text.front() != '$') {
        return false;
    }
    const std::vector<std::string_view> fields = SplitAtDollar(text.substr(1));
    std::size_t i = 0;
    if (!IsName(fields[i++])) {
        return false;
    }
    // The version field is optional; i steps over it, so the three fields after it are found at
    // the same offsets either way.
    if (i < fields.size() && fields[i].substr(0, 2) == "v=") {
        if (!IsDecimal(fields[i].substr(2))) {
            return false;
        }
        ++i;
    }
    // An exact count: a missing part or one more '$' at the end is refused, and the indexing below
    // stays in range.
    if (fields.size() != i + 3) {
        return false;
    }
    const std::string_view params = fields[i];
    const std::string_view salt = fields[i + 1];
    const std::string_view hash = fields[i + 2];
    return IsParameterList(params) && !salt.empty() && AllOf(salt, IsValueChar) && !hash.empty() &&
           AllOf(hash, IsBase64Char);
}

std::optional<std::size_t> DecodedBase64Length(std::string_view encoded) {
    // One character left over carries 6 bits, less than a byte, so no encoding has that length. An
    // empty text passes and counts as 0 bytes.
    if (!AllOf(encoded, IsBase64Char) || encoded.size() % 4 == 1) {
        return std::nullopt;
    }
    // The last character of a short group carries bits beyond the data; a decoder that
    // ignores them would let many strings stand for one value.
    const std::size_t tail = encoded.size() % 4;
    if (tail != 0) {
        // Two characters hold 12 bits for one byte, leaving 4 unused; three hold 18 bits for two
        // bytes, leaving 2.
        const int unused = tail == 2 ? 0x0F : 0x03;
        if ((Base64Value(encoded.back()) & unused) != 0) {
            return std::nullopt;
        }
    }
    // For example, 22 characters are 5 groups and a tail of 2: 15 + 1 = 16 bytes. 43 characters
    // give 30 + 2 = 32.
    return encoded.size() / 4 * 3 + (tail == 0 ? 0 : tail - 1);
}

std::optional<Argon2id> ParseArgon2id(std::string_view text) {
    Argon2id out;
    if (!TakeLiteral(text, "$argon2id$v=19$m=")) {
        return std::nullopt;
    }
    const auto m = TakeDecimal(text);
    if (!m || !TakeLiteral(text, ",t=")) {
        return std::nullopt;
    }
    const auto t = TakeDecimal(text);
    if (!t || !TakeLiteral(text, ",p=")) {
        return std::nullopt;
    }
    const auto p = TakeDecimal(text);
    if (!p || !TakeLiteral(text, "$")) {
        return std::nullopt;
    }
    const std::size_t dollar = text.find('$');
    if (dollar == std::string_view::npos) {
        return std::nullopt;
    }
    const auto salt = DecodedBase64Length(text.substr(0, dollar));
    // A further '$' would land in this part and fail the Base64 alphabet.
    const auto hash = DecodedBase64Length(text.substr(dollar + 1));
    if (!salt || !hash) {
        return std::nullopt;
    }
    out.memoryKiB = *m;
    out.passes = *t;
    out.lanes = *p;
    out.saltBytes = *salt;
    out.hashBytes = *hash;
    return out;
}

bool WithinWorkWindow(const Argon2id& params, const WorkWindow& window) {
    // Argon2 itself needs a pass, a lane and eight blocks of 1 KiB per lane.
    if (params.passes < 1 || params.lanes < 1 || params.lanes > window.maxLanes) {
        return false;
    }
    // Four lanes need at least 32 KiB. The 64-bit factor keeps the product from wrapping.
    if (params.memoryKiB < 8ull * params.lanes || params.memoryKiB > window.maxMemoryKiB) {
        return false;
    }
    // Widened before multiplying: 65536 KiB times 65536 passes is 2^32, which 32 bits would turn
    // into 0 and let through.
    if (static_cast<std::uint64_t>(params.memoryKiB) * params.passes > window.maxMemoryTimesPasses) {
        return false;
    }
    return params.saltBytes >= window.minSaltBytes && params.saltBytes <= window.maxSaltBytes &&
           params.hashBytes >= window.minHashBytes && params.hashBytes <= window.maxHashBytes;
}

} // namespace velmora::phc
