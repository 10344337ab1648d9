// The uncloak report is declared for Windows 8 and later; the program asks for it by value and
// runs on Windows 7, where the hook simply never reports it.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#include <windows.h>

#include <shellapi.h>
#include <wtsapi32.h>

#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "WinConstList.h"
#include "WinConstValues.h"
#include "platform/SharedNumbers.h"

namespace {

// HWND_TOPMOST and its kind are handles in <windows.h>; the program keeps their 32-bit values.
template <class T>
long long Value(T v) {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<long long>(reinterpret_cast<std::intptr_t>(v));
    } else {
        return static_cast<long long>(v);
    }
}

static_assert(velmora::TrayCallbackMessage == WM_APP + 0x200);

TEST(WinConst, EveryValueIsTheOneOfWindowsHeaders) {
#define VELMORA_WINDOWS_VALUE(name) velmora::test::NamedValue{#name, Value(name)},
    const std::vector<velmora::test::NamedValue> windows{VELMORA_WIN_CONSTANTS(VELMORA_WINDOWS_VALUE)};
#undef VELMORA_WINDOWS_VALUE
    const std::vector<velmora::test::NamedValue> program = velmora::test::ProgramWinConstants();
    ASSERT_EQ(program.size(), windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(program[i].value, windows[i].value) << windows[i].name;
    }
}

} // namespace
