#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/Handles.h"
#include "platform/NotifyIconData.h"
#include "platform/SharedNumbers.h"
#include "platform/WinConst.h"

namespace velmora {

class Shell;
class VersionInfo;
class WindowManager;

// What a locked window shows in the notification area.
struct TrayEntry {
    char Title[50];           // the ANSI title, for a shell that takes nothing else
    std::u16string WideTitle; // the whole title in UTF-16, for every other shell
    std::int32_t Id;
    Hicon hIcon;
};

// The longest tip the shell shows: its 128-character field less the NUL.
inline constexpr std::size_t MaxTipLength = 127;

// What the shell sends for the keyboard under version 3: Enter or Space on a focused icon
// (NIN_SELECT | NINF_KEY), and the select that follows a click or comes from some shells' keys.
inline constexpr std::uint32_t NIN_SELECT = 0x0400;
inline constexpr std::uint32_t NIN_KEYSELECT = 0x0401;

// The identifier of the one padlock that stands for every locked window when the owner chose
// one icon: above the slots' identifiers, which run from 0.
inline constexpr std::int32_t GatheredIconId = 11;

// The padlock's tip: how many windows it stands for (more: beside an icon each).
std::u16string GatheredTip(std::size_t locked, bool more);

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
    // A new tip for an icon already there, when its window's title changed.
    void ModifyTip(const TrayEntry& entry);

    // Whether tips go to the shell in UTF-16; the ANSI road is kept only for a shell older
    // than 5, which has no Unicode request.
    bool UnicodeTips();
    // Whether the shell turned down version 3 for the icon: it then reports a right click by
    // WM_RBUTTONUP alone, and never with WM_CONTEXTMENU.
    bool OldCallbacks(std::int32_t id) const { return versionRefused_.count(id) != 0; }
    void SetTopMost(Hwnd window, bool topMost);
    // A balloon from an icon already there (NIF_INFO), with a warning's picture unless told
    // otherwise (NIIF_INFO); false when the shell has no balloons (older than 5) or refused it.
    bool ShowBalloon(std::int32_t id, std::string_view title, std::string_view text,
                     std::uint32_t picture = win::NIIF_WARNING);

    // One padlock in the notification area for every locked window, or an icon each. Under the
    // padlock a slot's icon is only counted: the padlock is there while any is, its tip says how
    // many, and a balloon of a slot's comes from it. Icons already in the notification area move
    // to the padlock at once; the way back needs the slots' own entries again (ReAddTrayIcon).
    // The slots numbered above the padlock's are always under it.
    void GatherIcons(bool gather, Hicon padlock);
    bool Gathered() const { return gathered_; }

    // The picture of a program file (its full path), 0 when it has none: what stands for a
    // window that gives no icon of its own.
    Hicon ProgramFileIcon(std::u16string_view path);

    std::int32_t NotifyIconDataSize = 0;

private:
    void DetectNotifyIconDataSize();
    template <class Data>
    Data Addressed(std::int32_t id) const;
    NotifyIconDataA AddRequestA(const TrayEntry& entry);
    NotifyIconDataW AddRequestW(const TrayEntry& entry);
    bool Request(std::uint32_t message, const TrayEntry& entry);
    bool AddIcon(const TrayEntry& entry);
    void DeleteIcon(std::int32_t id);
    TrayEntry Padlock() const;
    bool UnderPadlock(std::int32_t id) const;
    // The padlock's tip follows its count; it goes with the last slot it stands for.
    void UpdatePadlock();
    // The padlock in the notification area with the count in its tip; false when the shell
    // would not take it. Again: the shell may have lost it (it restarted).
    bool ShowPadlock(bool again);

    Shell& shell_;
    VersionInfo& version_;
    WindowManager& wm_;
    Hwnd mainWindow_ = 0;
    std::set<std::int32_t> versionRefused_;
    // The slots whose own icon the shell has, and those the padlock stands for.
    std::set<std::int32_t> own_;
    std::set<std::int32_t> underPadlock_;
    bool gathered_ = false;
    bool padlockShown_ = false;
    Hicon padlockIcon_ = 0;
};

} // namespace velmora
