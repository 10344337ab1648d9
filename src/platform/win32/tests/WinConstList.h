#pragma once

// Every value of platform/WinConst.h, by the name it shares with <windows.h>. A value added there
// belongs here too, so that the platform tests hold it against the real one.
// clang-format off
#define VELMORA_WIN_CONSTANTS(X) \
    X(SW_HIDE) \
    X(SW_SHOW) \
    X(WM_QUERYENDSESSION) \
    X(WM_ENDSESSION) \
    X(WM_GETICON) \
    X(WM_SETICON) \
    X(WM_SYSCOMMAND) \
    X(WM_TIMER) \
    X(WM_HOTKEY) \
    X(WM_MOUSEMOVE) \
    X(WM_LBUTTONDOWN) \
    X(WM_LBUTTONUP) \
    X(WM_LBUTTONDBLCLK) \
    X(WM_RBUTTONDOWN) \
    X(WM_RBUTTONUP) \
    X(WM_CONTEXTMENU) \
    X(WM_APP) \
    X(ICON_SMALL) \
    X(ICON_BIG) \
    X(GCLP_HICONSM) \
    X(GWLP_WNDPROC) \
    X(GW_OWNER) \
    X(GW_HWNDNEXT) \
    X(GWL_EXSTYLE) \
    X(WS_EX_TOOLWINDOW) \
    X(WS_EX_APPWINDOW) \
    X(SM_CXICON) \
    X(SM_CYICON) \
    X(SM_CXSMICON) \
    X(SM_CYSMICON) \
    X(IMAGE_ICON) \
    X(LR_SHARED) \
    X(MOD_CONTROL) \
    X(MOD_NOREPEAT) \
    X(VK_SPACE) \
    X(SWP_NOSIZE) \
    X(SWP_NOMOVE) \
    X(SWP_NOACTIVATE) \
    X(HWND_TOPMOST) \
    X(HWND_NOTOPMOST) \
    X(SMTO_ABORTIFHUNG) \
    X(EVENT_OBJECT_SHOW) \
    X(WINEVENT_OUTOFCONTEXT) \
    X(WINEVENT_SKIPOWNPROCESS) \
    X(OBJID_WINDOW) \
    X(CHILDID_SELF) \
    X(NIM_ADD) \
    X(NIM_MODIFY) \
    X(NIM_DELETE) \
    X(NIM_SETVERSION) \
    X(NIF_MESSAGE) \
    X(NIF_ICON) \
    X(NIF_TIP) \
    X(NOTIFYICON_VERSION) \
    X(MB_OK) \
    X(MB_ICONERROR) \
    X(MB_ICONWARNING) \
    X(MB_ICONINFORMATION) \
    /* end */
// clang-format on
