#pragma once

#include <string_view>
#include <vector>

namespace velmora::test {

struct NamedValue {
    std::string_view name;
    long long value;
};

// The values as platform/WinConst.h writes them, read in a file that does not include
// <windows.h>: there the same names are macros.
std::vector<NamedValue> ProgramWinConstants();

} // namespace velmora::test
