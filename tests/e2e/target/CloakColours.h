#pragma once

#include <windows.h>

// What the cloak target paints, shared with the tests that look for it on the screen: colours
// that no frame, task bar or other window of Wine's desktop uses.
namespace velmora::e2e::cloak {

inline constexpr wchar_t MainClass[] = L"VelmoraCloakTarget";
inline constexpr wchar_t PaletteClass[] = L"VelmoraCloakPalette";
inline constexpr wchar_t BoxClass[] = L"VelmoraCloakBox";

inline constexpr COLORREF MainColour = RGB(0x2B, 0xD9, 0x1C);
inline constexpr COLORREF PaletteColour = RGB(0xD9, 0x1C, 0xA5);
inline constexpr COLORREF BoxColour = RGB(0x1C, 0x7F, 0xD9);
// The main window of a target started layered.
inline constexpr COLORREF LayeredColour = RGB(0xD9, 0x9A, 0x1C);
// The colour key of a target started layered: a colour it never paints, so the key keeps
// nothing from showing and only proves that the key comes back.
inline constexpr COLORREF LayeredKey = RGB(0x01, 0x02, 0x03);

inline constexpr UINT OpenBoxMessage = WM_APP + 2;
inline constexpr UINT CloseBoxMessage = WM_APP + 3;

} // namespace velmora::e2e::cloak
