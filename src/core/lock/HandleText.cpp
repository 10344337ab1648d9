#include "core/lock/HandleText.h"

#include "platform/Digits.h"

namespace velmora {

std::string HandleToText(Hwnd hwnd) {
    // The 32 bits that every build of Velmora reads back as the same window.
    std::uint32_t value = HwndToSignificant(hwnd);
    std::string text;
    do {
        text.insert(text.begin(), UpperHexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::optional<std::int32_t> TextToHandle(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    int significant = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        if (significant > 0 || digit != 0) {
            // A ninth digit overflows a Long.
            if (++significant > 8) {
                return std::nullopt;
            }
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

} // namespace velmora
