#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Handles.h"

namespace velmora {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// NOTIFYICONDATAA exactly as a 32-bit ANSI program hands it to the shell. The shell reads as
// many bytes as cbSize says, so the three published sizes are offsets into this one layout.
struct NotifyIconDataA {
    std::uint32_t cbSize;
    std::uint32_t hWnd;
    std::uint32_t uID;
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    std::uint32_t hIcon;
    char szTip[128];
    std::uint32_t dwState;
    std::uint32_t dwStateMask;
    char szInfo[256];
    std::uint32_t uVersion; // shares its place with uTimeout
    char szInfoTitle[64];
    std::uint32_t dwInfoFlags;
    Guid guidItem;
};

inline constexpr std::uint32_t NOTIFYICONDATAA_V1_SIZE = 88;
inline constexpr std::uint32_t NOTIFYICONDATAA_V2_SIZE = 488;
inline constexpr std::uint32_t NOTIFYICONDATAA_V3_SIZE = 504;

// The first layout ended after a 64-character tip.
static_assert(offsetof(NotifyIconDataA, szTip) + 64 == NOTIFYICONDATAA_V1_SIZE);
static_assert(offsetof(NotifyIconDataA, dwInfoFlags) + sizeof(std::uint32_t) == NOTIFYICONDATAA_V2_SIZE);
static_assert(sizeof(NotifyIconDataA) == NOTIFYICONDATAA_V3_SIZE);
static_assert(offsetof(NotifyIconDataA, uVersion) == 416);

} // namespace velmora
