#pragma once

#include <cstdint>

// Numbers that other programs see of Velmora's windows, for code on either side of the seam,
// the end-to-end tests among them. Unlike platform/WinConst.h this file names no macro of
// <windows.h>, so it can stand beside it; the Win32 layer's tests check the values below
// against the Windows names they are written from.
namespace velmora {

// The icons' callbacks come to the main window under a message number of their own, WM_APP +
// 0x200, so that the main window's own mouse moves are never taken for them.
inline constexpr std::uint32_t TrayCallbackMessage = 0x8000 + 0x200;

// Control n of a layout has the dialog control identifier FirstControlId + n.
inline constexpr int FirstControlId = 1000;

} // namespace velmora
