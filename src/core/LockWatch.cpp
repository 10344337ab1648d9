/*
 * Keeps locked windows hidden and their tray icons present while the slots hold them. Calls arrive
 * from outside, for one window or for all, and each walks the table's hiding slots. The two Update
 * methods tell modMain_ whether watching and icon retries are still needed.
 */
#include "core/LockWatch.h"

#include "core/LockTable.h"
#include "hook/ModMain.h"
#include "platform/WindowManager.h"

namespace velmora {

void LockWatch::WindowShown(Hwnd hwnd) {
    if (hwnd == 0) {
        return;
    }
    table_.ForEachHiding([&](Window& slot) {
        // Windows reuses handles, so an equal handle alone does not prove that this is the window
        // that was locked.
        if (slot.hwnd == hwnd && slot.StillTheSame()) {
            slot.HideAgain();
        }
    });
}

void LockWatch::HideShownWindows() {
    table_.ForEachHiding([&](Window& slot) {
        if (wm_.IsWindowVisible(slot.hwnd) && slot.StillTheSame()) {
            slot.HideAgain();
        }
    });
}

void LockWatch::RefreshTips() {
    // Released slots have lost their icons with the walk's end in sight; only the table's own.
    for (const auto& slot : table_.slots) {
        if (slot && slot->Hiding) {
            slot->RefreshTip();
        }
    }
}

void LockWatch::RetryMissingIcons() {
    table_.ForEachHiding([](Window& slot) {
        if (!slot.IconShown) {
            slot.ReAddToTray();
        }
    });
    // Asked after the walk, so retries end once no icon is missing.
    UpdateIconRetry();
}

void LockWatch::ReAddTrayIcons() {
    table_.ForEachHiding([](Window& slot) { slot.ReAddToTray(); });
    UpdateIconRetry();
}

void LockWatch::UpdateWatch() {
    modMain_.WatchLockedWindows(table_.AnyHiding());
}

void LockWatch::UpdateIconRetry() {
    bool missing = false;
    table_.ForEachHiding([&](const Window& slot) { missing = missing || !slot.IconShown; });
    modMain_.RetryTrayIcons(missing);
}

} // namespace velmora
