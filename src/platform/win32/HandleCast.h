#pragma once

#include <cstdint>

#include <windows.h>

#include "platform/Handles.h"

// The program's handles are 32-bit numbers; on this 32-bit build every Windows handle is a
// pointer of the same width, so the conversion loses nothing.
namespace velmora::win32 {

static_assert(sizeof(HWND) == sizeof(velmora::Hwnd), "Velmora is a 32-bit program");

template <class H>
H ToNative(std::uint32_t value) {
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(value));
}

template <class H>
std::uint32_t FromNative(H handle) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

inline HWND ToHwnd(velmora::Hwnd h) {
    return ToNative<HWND>(h);
}
inline velmora::Hwnd FromHwnd(HWND h) {
    return FromNative(h);
}
inline HICON ToHicon(velmora::Hicon h) {
    return ToNative<HICON>(h);
}
inline velmora::Hicon FromHicon(HICON h) {
    return FromNative(h);
}
inline HINSTANCE ToHinstance(velmora::Hinstance h) {
    return ToNative<HINSTANCE>(h);
}
inline velmora::Hinstance FromHinstance(HINSTANCE h) {
    return FromNative(h);
}

} // namespace velmora::win32
