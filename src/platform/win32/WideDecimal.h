#pragma once

#include <cstdint>
#include <string>

namespace velmora::win32 {

// n in decimal digits at the end of text. By hand: std::to_wstring is swprintf, and one call of
// it brings the whole printf family (some 25 KiB) into Velmora.exe.
inline void AppendDecimal(std::wstring& text, std::uint64_t n) {
    wchar_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) {
        text.push_back(digits[--count]);
    }
}

} // namespace velmora::win32
