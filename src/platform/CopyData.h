#pragma once

#include <cstdint>

namespace velmora::win {

// COPYDATASTRUCT, as WM_COPYDATA's lParam points at it; its layout is checked against the SDK's
// where <windows.h> is at hand (app/CommandLine.cpp).
struct CopyDataStruct {
    std::uintptr_t dwData;
    std::uint32_t cbData;
    const void* lpData;
};

} // namespace velmora::win
