#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Handles.h"

namespace velmora {

// A window handle as Text1 and the lock record carry it: its 32-bit significant value in
// upper-case hexadecimal digits, no prefix, no leading zeros, "0" for 0.
std::string HandleToText(Hwnd hwnd);
// Reads Text1 back as "&H" & text evaluates it: the same 32 bits, a top-bit value as a negative
// Long, which HwndFromSignificant widens. Nothing for text that is no hexadecimal number of at
// most eight digits.
std::optional<std::int32_t> TextToHandle(std::string_view text);

} // namespace velmora
