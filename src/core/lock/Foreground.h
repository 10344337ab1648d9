#pragma once

#include "platform/Handles.h"

namespace velmora {

class WindowManager;

// The window a user expects in front once `gone` has left the screen: the first one under it
// in the z-order that has a button in the task bar (shown, enabled, unowned or asking for a
// button, no tool window), the desktop itself not counted. 0 when there is none.
Hwnd NextApplicationWindow(WindowManager& wm, Hwnd gone);

// The first shown window under `gone` in the z-order, whatever it is: the one Windows activates
// on its own once `gone` is hidden. 0 when there is none.
Hwnd FirstShownBelow(WindowManager& wm, Hwnd gone);

// `gone` was in front and has just been hidden: the foreground goes to the window under it
// instead of wherever Windows would send it (often Velmora's own window, caret in its password
// box). With nothing under it, Windows decides.
void PassForegroundOn(WindowManager& wm, Hwnd gone);

} // namespace velmora
