#pragma once

#include <windows.h>

// The 32-bit SDK makes GetClassLongPtrA and SetWindowLongPtrA macros for the Long functions,
// which would rename the window manager's methods of the same names wherever <windows.h> came
// first. In their place: functions of those names, which are the Long ones there (as wide as
// a pointer in that build). The x86-64 SDK declares the real functions.
#ifndef _WIN64
#undef GetClassLongPtrA
#undef SetWindowLongPtrA
inline ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    return ::GetClassLongA(hwnd, index);
}
inline LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return ::SetWindowLongA(hwnd, index, value);
}
#endif
