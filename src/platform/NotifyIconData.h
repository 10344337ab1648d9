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

// NOTIFYICONDATAW, the same layout with UTF-16 text: what a shell of version 5 or later takes,
// so that a title in any script reaches the tip whole.
struct NotifyIconDataW {
    std::uint32_t cbSize;
    std::uint32_t hWnd;
    std::uint32_t uID;
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    std::uint32_t hIcon;
    char16_t szTip[128];
    std::uint32_t dwState;
    std::uint32_t dwStateMask;
    char16_t szInfo[256];
    std::uint32_t uVersion; // shares its place with uTimeout
    char16_t szInfoTitle[64];
    std::uint32_t dwInfoFlags;
    Guid guidItem;
};

inline constexpr std::uint32_t NOTIFYICONDATAW_V1_SIZE = 152;
inline constexpr std::uint32_t NOTIFYICONDATAW_V2_SIZE = 936;
inline constexpr std::uint32_t NOTIFYICONDATAW_V3_SIZE = 952;

static_assert(offsetof(NotifyIconDataW, szTip) + 64 * sizeof(char16_t) == NOTIFYICONDATAW_V1_SIZE);
static_assert(offsetof(NotifyIconDataW, dwInfoFlags) + sizeof(std::uint32_t) == NOTIFYICONDATAW_V2_SIZE);
static_assert(sizeof(NotifyIconDataW) == NOTIFYICONDATAW_V3_SIZE);
static_assert(offsetof(NotifyIconDataW, uVersion) == 800);

} // namespace velmora
