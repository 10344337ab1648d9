#pragma once

#include <string>
#include <string_view>

#include "platform/Secret.h"

namespace velmora::win32 {

// UTF-8 <-> UTF-16 for the W calls. Both refuse ill-formed input instead of replacing it, so
// a password never silently turns into a different one.
bool Utf8ToWide(std::string_view in, std::wstring& out);
bool WideToUtf8(std::wstring_view in, std::string& out);

} // namespace velmora::win32
