#pragma once

#include <vector>

#include "platform/Handles.h"

namespace velmora {

class WindowManager;

// The windows of one application as a lock takes them: a modal box, a palette or a tool window
// is owned by the application's main window, and hiding the box alone would leave the main
// window, with all it shows, on the screen.

// Whether a top-level window is visible, from its style alone: its parent is the desktop, which
// is always visible, so this is IsWindowVisible's answer with one question to the window
// manager instead of two (the style, then the parents).
bool StyleVisible(WindowManager& wm, Hwnd window);

// The window's root owner (GetAncestor, GA_ROOTOWNER) when that is a window of the same
// program; otherwise the window itself (a box owned by another program's window is its own).
Hwnd RootOwner(WindowManager& wm, Hwnd window);

// Every visible top-level window of root's thread that root owns, directly or through another
// owned window, in z-order from the top; root itself is not among them.
std::vector<Hwnd> VisibleOwnedWindows(WindowManager& wm, Hwnd root);

// The same for the windows that are not visible.
std::vector<Hwnd> HiddenOwnedWindows(WindowManager& wm, Hwnd root);

} // namespace velmora
