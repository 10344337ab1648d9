/*
 * Converts text one code point at a time, gathering each into a 32-bit number before writing it in
 * the other encoding. The directions differ on bad input: Utf8ToUtf16 gives up the whole text,
 * while Utf16ToUtf8 replaces the one bad unit and goes on. Empty input is valid in both and gives
 * empty output.
 */
#include "platform/Utf.h"

#include <cstddef>
#include <cstdint>

namespace velmora {

bool Utf8ToUtf16(std::string_view in, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        std::uint32_t cp = 0;
        std::size_t n = 0;
        // The lead byte fixes the length n. 0xC0 and 0xC1 could only begin overlong two-byte
        // forms, so those leads start at 0xC2 and the overlong test below needs only lengths 3 and
        // 4.
        if (b < 0x80) {
            cp = b;
            n = 1;
        } else if (b >= 0xC2 && b < 0xE0) {
            cp = b & 0x1Fu;
            n = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            cp = b & 0x0Fu;
            n = 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            cp = b & 0x07u;
            n = 4;
        } else {
            out.clear();
            return false;
        }
        // Must come before the loop, which reads up to in[i + n - 1].
        if (i + n > in.size()) {
            out.clear();
            return false;
        }
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0u) != 0x80u) {
                out.clear();
                return false;
            }
            // Six bits from each continuation byte: E2 82 AC gives 0x2, 0x82, then 0x20AC.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Overlong forms, surrogates and values past Unicode are no text.
        const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
            out.clear();
            return false;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper and lower ten bits give D83D DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FFu)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return true;
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint32_t cp = in[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
            // Steps over the low half, which would otherwise be read again and written as U+FFFD.
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace velmora
