#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/SharedNumbers.h"

namespace velmora::e2e {

// The notification area as Wine's virtual desktop draws it: inside the task bar window
// Shell_TrayWnd, the icons packed from its right edge, one every TrayIconPitch pixels, the
// icon added first rightmost. Wine does not implement Shell_NotifyIconGetRect, so an icon is
// found by the place it takes in that row.
inline constexpr int TrayIconPitch = 20;

// Velmora's icons call back with this message, a number of the program's own, not
// WM_MOUSEMOVE; wParam is the slot.
inline constexpr UINT IconCallbackMessage = velmora::TrayCallbackMessage;

// The task bar window, or nullptr when the prefix runs without a virtual desktop.
HWND FindTaskbar();

// The screen point at the middle of the icon in the given place: 0 is the icon that has been
// in the notification area longest, 1 the next, and so on. Nothing while there is no task bar.
std::optional<POINT> TrayIconPoint(int place);

// Whether the icon's place in the notification area shows a picture, not the bare task bar.
bool IconDrawnAt(int place);

// The text of every tip the shell holds for the notification area's icons, read from its
// tooltip controls as they store it (in UTF-16, whatever the font can draw). The controls live
// in the shell's process, so the request and its answer go through memory lent in there.
std::vector<std::wstring> TrayTipTexts();

} // namespace velmora::e2e
