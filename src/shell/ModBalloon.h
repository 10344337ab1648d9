#pragma once

#include <cstdint>

#include "platform/Handles.h"
#include "platform/NotifyIconData.h"
#include "platform/WinConst.h"

namespace velmora {

class Shell;
class VersionInfo;
class WindowManager;

// What a locked window shows in the notification area.
struct TrayEntry {
    char Title[50];
    std::int32_t Id;
    Hicon hIcon;
};

// The icons' callbacks come to the main window under a message number of their own, so that
// the main window's own mouse moves are never taken for them.
inline constexpr std::uint32_t TrayCallbackMessage = win::WM_APP + 0x200;

// Notification-area icons, one per locked window, and the topmost band.
class ModBalloon {
public:
    ModBalloon(Shell& shell, VersionInfo& version, WindowManager& wm)
        : shell_(shell), version_(version), wm_(wm) {}

    // The window that receives the icons' callbacks; set once the main window exists.
    void SetMainWindow(Hwnd mainWindow) { mainWindow_ = mainWindow; }

    // True when the shell took the icon. A shell that is not there yet (at sign-in, or while it
    // restarts) refuses it, and a window must never be left hidden without one.
    bool AddTrayIcon(const TrayEntry& entry);
    // Puts the icon back after the shell lost it; an icon the shell still has is updated instead.
    bool ReAddTrayIcon(const TrayEntry& entry);
    void RemoveTrayIcon(std::int32_t id);
    void SetTopMost(Hwnd window, bool topMost);

    std::int32_t NotifyIconDataSize = 0;

private:
    void DetectNotifyIconDataSize();
    NotifyIconDataA AddRequest(const TrayEntry& entry);

    Shell& shell_;
    VersionInfo& version_;
    WindowManager& wm_;
    Hwnd mainWindow_ = 0;
};

} // namespace velmora
