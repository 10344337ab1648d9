/*
 * Gives Windows numbers as typed constants, used to build the arguments of window, shell and
 * system calls and to recognise the messages and events that come back. Many of these names are
 * macros in <windows.h>: with that header included first, a declaration such as SW_HIDE would have
 * its name replaced by a number and fail to compile.
 */
#pragma once

#include <cstdint>

// The Windows constants the program uses, with the values of <windows.h>, for code that must
// not include it.
namespace velmora::win {

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
inline constexpr std::uint32_t WM_GETICON = 0x007F;
inline constexpr std::uint32_t WM_SETICON = 0x0080;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_HOTKEY = 0x0312;
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr std::uint32_t WM_APP = 0x8000;

inline constexpr std::uint32_t ICON_SMALL = 0;
inline constexpr std::uint32_t ICON_BIG = 1;
inline constexpr int GCLP_HICONSM = -34;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr std::uint32_t GW_OWNER = 4;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr std::uint32_t WS_EX_LAYERED = 0x00080000;
// The LWA flags say which of the colour key and the alpha counts.
inline constexpr std::uint32_t LWA_COLORKEY = 0x1;
inline constexpr std::uint32_t LWA_ALPHA = 0x2;
inline constexpr std::uint32_t GA_ROOTOWNER = 3;
// Does nothing in the window that receives it, so an answer shows only that its thread is handling
// messages.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t GW_HWNDNEXT = 2;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

inline constexpr unsigned IMAGE_ICON = 1;
// A shared icon belongs to the system and must not be destroyed by whoever loaded it.
inline constexpr unsigned LR_SHARED = 0x8000;

inline constexpr unsigned MOD_CONTROL = 0x0002;
// Combined with the modifiers, as in 0x4002 with Control, it keeps a held key from repeating
// WM_HOTKEY.
inline constexpr unsigned MOD_NOREPEAT = 0x4000;
inline constexpr unsigned VK_SPACE = 0x20;

inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
// Signed, so that -1 widens to a 64-bit handle with every bit set; an unsigned 32-bit value would
// widen to 0x00000000FFFFFFFF, another handle.
inline constexpr std::int32_t HWND_TOPMOST = -1;
inline constexpr std::int32_t HWND_NOTOPMOST = -2;

inline constexpr std::uint32_t SMTO_ABORTIFHUNG = 0x0002;

inline constexpr std::uint32_t EVENT_OBJECT_SHOW = 0x8002;
inline constexpr std::uint32_t WINEVENT_OUTOFCONTEXT = 0x0000;
inline constexpr std::uint32_t WINEVENT_SKIPOWNPROCESS = 0x0002;
// An event with this object and CHILDID_SELF concerns the window itself, not a part such as its
// caret or a list item.
inline constexpr std::int32_t OBJID_WINDOW = 0;
inline constexpr std::int32_t CHILDID_SELF = 0;

inline constexpr std::uint32_t NIM_ADD = 0;
inline constexpr std::uint32_t NIM_MODIFY = 1;
inline constexpr std::uint32_t NIM_DELETE = 2;
inline constexpr std::uint32_t NIM_SETVERSION = 4;
// Each NIF flag marks a field as filled in: uCallbackMessage, hIcon and szTip. All three together
// are 7.
inline constexpr std::uint32_t NIF_MESSAGE = 1;
inline constexpr std::uint32_t NIF_ICON = 2;
inline constexpr std::uint32_t NIF_TIP = 4;
inline constexpr std::uint32_t NOTIFYICON_VERSION = 3;

inline constexpr int GWL_STYLE = -16;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000;

inline constexpr std::uint32_t EVENT_SYSTEM_MINIMIZESTART = 0x0016;
// Follows EVENT_OBJECT_SHOW (0x8002) directly, so a hook on 0x8002 to 0x8003 gets just these two,
// while one reaching to 0x8018 also gets every event between.
inline constexpr std::uint32_t EVENT_OBJECT_HIDE = 0x8003;
inline constexpr std::uint32_t EVENT_OBJECT_NAMECHANGE = 0x800C;
inline constexpr std::uint32_t EVENT_OBJECT_UNCLOAKED = 0x8018;

inline constexpr std::uint32_t WM_WTSSESSION_CHANGE = 0x02B1;
// The WTS codes arrive as the wParam of WM_WTSSESSION_CHANGE.
inline constexpr std::uint32_t WTS_CONSOLE_DISCONNECT = 0x2;
inline constexpr std::uint32_t WTS_REMOTE_DISCONNECT = 0x4;
inline constexpr std::uint32_t WTS_SESSION_LOCK = 0x7;
inline constexpr std::uint32_t NOTIFY_FOR_THIS_SESSION = 0;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;

// Marks the balloon fields, which lie beyond the first layout's size, so cbSize must be at least
// that of version 2.
inline constexpr std::uint32_t NIF_INFO = 0x10;
inline constexpr std::uint32_t NIIF_INFO = 0x1;
inline constexpr std::uint32_t NIIF_WARNING = 0x2;

inline constexpr std::uint32_t MB_OK = 0x00;
// The icon kinds are values of one field, not separate bits: 0x30 contains 0x10, so compare them
// under the mask 0xF0.
inline constexpr std::uint32_t MB_ICONERROR = 0x10;
inline constexpr std::uint32_t MB_ICONWARNING = 0x30;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;

} // namespace velmora::win
