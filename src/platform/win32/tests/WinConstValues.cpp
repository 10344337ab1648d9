/*
 * Expands the shared list into name and value pairs, in list order, so tests can compare by index.
 */
#include "WinConstValues.h"

#include "WinConstList.h"
#include "platform/WinConst.h"

namespace velmora::test {

std::vector<NamedValue> ProgramWinConstants() {
#define VELMORA_PROGRAM_VALUE(name) NamedValue{#name, static_cast<long long>(velmora::win::name)},
    return {VELMORA_WIN_CONSTANTS(VELMORA_PROGRAM_VALUE)};
#undef VELMORA_PROGRAM_VALUE
}

} // namespace velmora::test
