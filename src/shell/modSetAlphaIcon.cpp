#include "shell/modSetAlphaIcon.h"

#include "platform/Forms.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"

namespace velmora {

void modSetAlphaIcon::SetWindowIcons(Hwnd window, const std::string& iconGroupName, bool ownerFlag) {
    // The task bar and Alt+Tab show the icon of a window's top-level owner, so an owned window
    // that wants its own picture there has to give it to the owner as well.
    Hwnd topOwner = window;
    if (ownerFlag) {
        for (Hwnd next = wm_.GetWindow(topOwner, win::GW_OWNER); next != 0;
             next = wm_.GetWindow(next, win::GW_OWNER)) {
            topOwner = next;
        }
    }

    // Asked on every call: the icon metrics follow the display's current DPI.
    const int bigCx = wm_.GetSystemMetrics(win::SM_CXICON);
    const int bigCy = wm_.GetSystemMetrics(win::SM_CYICON);
    const Hicon big = wm_.LoadImageA(forms_.AppInstance(), iconGroupName.c_str(), win::IMAGE_ICON, bigCx,
                                     bigCy, win::LR_SHARED);
    if (ownerFlag) {
        wm_.SendMessageA(topOwner, win::WM_SETICON, win::ICON_BIG, static_cast<Lparam>(big));
    }
    wm_.SendMessageA(window, win::WM_SETICON, win::ICON_BIG, static_cast<Lparam>(big));

    const int smallCx = wm_.GetSystemMetrics(win::SM_CXSMICON);
    const int smallCy = wm_.GetSystemMetrics(win::SM_CYSMICON);
    const Hicon small = wm_.LoadImageA(forms_.AppInstance(), iconGroupName.c_str(), win::IMAGE_ICON, smallCx,
                                       smallCy, win::LR_SHARED);
    if (ownerFlag) {
        wm_.SendMessageA(topOwner, win::WM_SETICON, win::ICON_SMALL, static_cast<Lparam>(small));
    }
    wm_.SendMessageA(window, win::WM_SETICON, win::ICON_SMALL, static_cast<Lparam>(small));
}

} // namespace velmora
