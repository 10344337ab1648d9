#pragma once

#include <string_view>

// The digit checks of every text the program reads back: the record, the hotkey, the stored
// password and the handle in Text1. Plain ASCII, whatever the C locale says.
namespace velmora {

inline constexpr char UpperHexDigits[] = "0123456789ABCDEF";

constexpr bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
constexpr int HexDigitValue(char c) {
    if (IsDecimalDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// At least one digit, and nothing else.
constexpr bool IsDecimal(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (const char c : s) {
        if (!IsDecimalDigit(c)) {
            return false;
        }
    }
    return true;
}

// At least one digit of 0-9 and A-F, and nothing else.
constexpr bool IsUpperHex(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (const char c : s) {
        if (!IsDecimalDigit(c) && !(c >= 'A' && c <= 'F')) {
            return false;
        }
    }
    return true;
}

} // namespace velmora
