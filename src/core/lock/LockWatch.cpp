#include "core/lock/LockWatch.h"

#include "core/lock/Cloak.h"
#include "core/lock/LockTable.h"
#include "hook/ModMain.h"
#include "platform/WindowManager.h"

namespace velmora {

void LockWatch::WindowShown(Hwnd hwnd) {
    if (hwnd == 0) {
        return;
    }
    table_.ForEachHiding([&](Window& slot) {
        if (slot.Covers(hwnd) && slot.StillTheSame()) {
            slot.HideAgain();
        }
    });
    RetryLooks();
}

void LockWatch::HideShownWindows() {
    table_.ForEachHiding([&](Window& slot) {
        if (slot.AnyShown() && slot.StillTheSame()) {
            slot.HideAgain();
        }
    });
    RetryLooks();
}

void LockWatch::RetryLooks() {
    if (cloak_.Waiting()) {
        cloak_.Retry();
        UpdateWatch();
    }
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
    UpdateIconRetry();
}

void LockWatch::ReAddTrayIcons() {
    table_.ForEachHiding([](Window& slot) { slot.ReAddToTray(); });
    UpdateIconRetry();
}

void LockWatch::UpdateWatch() {
    // A window unlocked while it did not answer still waits for its look.
    modMain_.WatchLockedWindows(table_.AnyHiding() || cloak_.Waiting());
}

void LockWatch::UpdateIconRetry() {
    bool missing = false;
    table_.ForEachHiding([&](const Window& slot) { missing = missing || !slot.IconShown; });
    modMain_.RetryTrayIcons(missing);
}

} // namespace velmora
