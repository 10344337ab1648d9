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

// NOTIFYICONDATAA exactly as a program whose handles are Handle wide hands it to the shell.
// The shell reads as many bytes as cbSize says, so the published sizes are offsets into this
// one layout; the handles sit at their natural alignment, as the SDK's do, so the 64-bit form
// has padding after cbSize and uCallbackMessage and every later field moves.
template <class Handle>
struct BasicNotifyIconDataA {
    std::uint32_t cbSize;
    alignas(sizeof(Handle)) Handle hWnd;
    std::uint32_t uID;
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    alignas(sizeof(Handle)) Handle hIcon;
    char szTip[128];
    std::uint32_t dwState;
    std::uint32_t dwStateMask;
    char szInfo[256];
    std::uint32_t uVersion; // shares its place with uTimeout
    char szInfoTitle[64];
    std::uint32_t dwInfoFlags;
    Guid guidItem;
};

// NOTIFYICONDATAW, the same layout with UTF-16 text: what a shell of version 5 or later takes,
// so that a title in any script reaches the tip whole.
template <class Handle>
struct BasicNotifyIconDataW {
    std::uint32_t cbSize;
    alignas(sizeof(Handle)) Handle hWnd;
    std::uint32_t uID;
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    alignas(sizeof(Handle)) Handle hIcon;
    char16_t szTip[128];
    std::uint32_t dwState;
    std::uint32_t dwStateMask;
    char16_t szInfo[256];
    std::uint32_t uVersion; // shares its place with uTimeout
    char16_t szInfoTitle[64];
    std::uint32_t dwInfoFlags;
    Guid guidItem;
};

// The sizes a shell tells its versions by, for each width of program. A 64-bit shell reads
// 952 bytes as the wide request of version 2, not 3: the sizes go with the build.
struct NotifyIconDataSizes {
    std::uint32_t a1, a2, a3; // ANSI: the first layout (64-character tip), version 5, version 6
    std::uint32_t w1, w2, w3; // wide: the same
};

template <class Handle>
constexpr NotifyIconDataSizes NotifyIconDataSizesOf() {
    using A = BasicNotifyIconDataA<Handle>;
    using W = BasicNotifyIconDataW<Handle>;
    return {offsetof(A, szTip) + 64,
            offsetof(A, dwInfoFlags) + sizeof(std::uint32_t),
            offsetof(A, guidItem) + sizeof(Guid),
            offsetof(W, szTip) + 64 * sizeof(char16_t),
            offsetof(W, dwInfoFlags) + sizeof(std::uint32_t),
            offsetof(W, guidItem) + sizeof(Guid)};
}

// The published numbers, for both builds whichever one is compiled.
inline constexpr NotifyIconDataSizes NotifyIconDataSizes32 = NotifyIconDataSizesOf<std::uint32_t>();
inline constexpr NotifyIconDataSizes NotifyIconDataSizes64 = NotifyIconDataSizesOf<std::uint64_t>();
static_assert(NotifyIconDataSizes32.a1 == 88 && NotifyIconDataSizes32.a2 == 488 &&
              NotifyIconDataSizes32.a3 == 504);
static_assert(NotifyIconDataSizes32.w1 == 152 && NotifyIconDataSizes32.w2 == 936 &&
              NotifyIconDataSizes32.w3 == 952);
static_assert(NotifyIconDataSizes64.a1 == 104 && NotifyIconDataSizes64.a2 == 504 &&
              NotifyIconDataSizes64.a3 == 520);
static_assert(NotifyIconDataSizes64.w1 == 168 && NotifyIconDataSizes64.w2 == 952 &&
              NotifyIconDataSizes64.w3 == 968);
static_assert(sizeof(BasicNotifyIconDataA<std::uint32_t>) == 504 &&
              sizeof(BasicNotifyIconDataW<std::uint32_t>) == 952);
static_assert(sizeof(BasicNotifyIconDataA<std::uint64_t>) == 520 &&
              sizeof(BasicNotifyIconDataW<std::uint64_t>) == 968);
static_assert(offsetof(BasicNotifyIconDataA<std::uint32_t>, uVersion) == 416);
static_assert(offsetof(BasicNotifyIconDataW<std::uint32_t>, uVersion) == 800);

// The layouts and sizes of this build.
using NotifyIconDataA = BasicNotifyIconDataA<Hwnd>;
using NotifyIconDataW = BasicNotifyIconDataW<Hwnd>;
inline constexpr NotifyIconDataSizes NotifyIconDataSizesHere = NotifyIconDataSizesOf<Hwnd>();

inline constexpr std::uint32_t NOTIFYICONDATAA_V1_SIZE = NotifyIconDataSizesHere.a1;
inline constexpr std::uint32_t NOTIFYICONDATAA_V2_SIZE = NotifyIconDataSizesHere.a2;
inline constexpr std::uint32_t NOTIFYICONDATAA_V3_SIZE = NotifyIconDataSizesHere.a3;
inline constexpr std::uint32_t NOTIFYICONDATAW_V1_SIZE = NotifyIconDataSizesHere.w1;
inline constexpr std::uint32_t NOTIFYICONDATAW_V2_SIZE = NotifyIconDataSizesHere.w2;
inline constexpr std::uint32_t NOTIFYICONDATAW_V3_SIZE = NotifyIconDataSizesHere.w3;
static_assert(sizeof(NotifyIconDataA) == NOTIFYICONDATAA_V3_SIZE &&
              sizeof(NotifyIconDataW) == NOTIFYICONDATAW_V3_SIZE);

} // namespace velmora
