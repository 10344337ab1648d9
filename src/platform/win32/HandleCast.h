#pragma once

#include <cstdint>

#include <windows.h>

#include "platform/Handles.h"

// The program's handles are numbers as wide as the build's pointers, so the conversion to and
// from Windows' own handle types loses nothing in either build.
namespace velmora::win32 {

static_assert(sizeof(HWND) == sizeof(velmora::Hwnd), "a handle is as wide as a pointer");
static_assert(sizeof(WPARAM) == sizeof(velmora::Wparam) && sizeof(LPARAM) == sizeof(velmora::Lparam) &&
              sizeof(LRESULT) == sizeof(velmora::Lresult) &&
              sizeof(LONG_PTR) == sizeof(velmora::WndProcValue));

template <class H>
H ToNative(std::uintptr_t value) {
    return reinterpret_cast<H>(value);
}

template <class H>
std::uintptr_t FromNative(H handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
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
