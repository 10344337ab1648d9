#pragma once

#include <string>
#include <string_view>

namespace velmora::e2e {

// The layout tables and the test sources are UTF-8; Windows answers in UTF-16.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

} // namespace velmora::e2e
