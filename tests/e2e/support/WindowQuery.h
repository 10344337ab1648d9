#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SharedNumbers.h"

namespace velmora::e2e {

// Which top-level windows to look at; an empty or zero field matches every window.
struct TopLevelFilter {
    std::wstring_view caption{};   // the whole caption, exactly
    std::wstring_view className{}; // compared without regard to case, as Windows compares class names
    DWORD processId = 0;
    bool visibleOnly = false;
};

std::vector<HWND> TopLevelWindows(const TopLevelFilter& filter = {});
// The first match in z-order, or nullptr.
HWND FindTopLevel(const TopLevelFilter& filter);

// Every descendant of the window, children of children included, in the order Windows lists them.
std::vector<HWND> Descendants(HWND parent);
// The descendant with this control identifier, or nullptr.
HWND FindChildById(HWND parent, int controlId);

// The forms runtime numbers each control FirstControlId plus its index in its window's layout
// table.
inline int ControlId(std::size_t layoutIndex) {
    return velmora::FirstControlId + static_cast<int>(layoutIndex);
}

// The text of a window or control. It asks with WM_GETTEXT, which Windows carries across
// processes; GetWindowText alone would not ask another process's edit box for its text.
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
bool SameClass(HWND window, std::wstring_view className);
DWORD WindowProcessId(HWND window);
DWORD WindowStyle(HWND window);
DWORD WindowExStyle(HWND window);

// The window's outer rectangle on the screen.
RECT ScreenRect(HWND window);
// The client area on the screen.
RECT ClientScreenRect(HWND window);
SIZE ClientSize(HWND window);
// The window's outer rectangle in the client coordinates of another window, usually an ancestor.
RECT RectInClientOf(HWND window, HWND reference);

inline int Width(const RECT& r) {
    return r.right - r.left;
}
inline int Height(const RECT& r) {
    return r.bottom - r.top;
}
inline POINT Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Answers the window's thread when it takes part in message dispatch within the bound; a
// window that answers has handled everything sent to it before.
bool Responds(HWND window, UINT boundMs = 5000);

} // namespace velmora::e2e
