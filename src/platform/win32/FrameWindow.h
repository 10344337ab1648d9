#pragma once

#include <windows.h>

namespace velmora::win32 {

// A frame: a group box that is also its controls' parent, so that they are placed relative to
// it and clipped by it. The BUTTON class's group box cannot be a parent (it would swallow its
// children's notifications), so the frame is a small window class of its own that draws the
// box and hands WM_COMMAND and WM_NOTIFY on to the form.
inline constexpr char FrameClassName[] = "Velmora.Frame";

bool RegisterFrameClass(HINSTANCE instance);
void UnregisterFrameClass(HINSTANCE instance);

} // namespace velmora::win32
