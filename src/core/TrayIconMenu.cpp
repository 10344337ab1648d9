#include "core/TrayIconMenu.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/UnderWay.h"
#include "core/lock/LockRoads.h"
#include "platform/Forms.h"
#include "shell/ModBalloon.h"

namespace velmora {

namespace {

// The first three are about the icon's window; after the line, what any icon leads to.
constexpr std::string_view MenuItems[] = {
    "Unlock...",     "Unlock all...", "Show Velmora...", "", "Lock now", "Locked windows...", "Hotkey...",
    "Lock rules...", "About Velmora", "Exit Velmora",
};
enum MenuItem {
    UnlockItem,
    UnlockAllItem,
    ShowVelmoraItem,
    Separator,
    LockNowItem,
    LockedWindowsItem,
    HotKeyItem,
    RulesItem,
    AboutItem,
    ExitItem,
};

} // namespace

void TrayIconMenu::Show(Hwnd owner, std::int16_t slot) {
    if (!underWay_.Allows(UnderWay::Command::IconMenu)) {
        return;
    }
    // An icon left of a slot that is free now (or an identifier that was never one of ours)
    // has nothing to offer.
    const std::vector<LockedSlot> locked = roads_.Locked();
    // The one padlock stands for every locked window: its Unlock... is the list, where the
    // owner chooses which.
    const bool gathered = slot == GatheredIconId;
    if (gathered ? locked.empty() : std::none_of(locked.begin(), locked.end(), [&](const LockedSlot& each) {
            return each.slot == slot;
        })) {
        return;
    }
    int chosen = -1;
    {
        const UnderWay::Scope open(underWay_, UnderWay::Activity::IconMenu);
        chosen = forms_.PopupMenu(owner, MenuItems, UnlockItem);
    }
    switch (chosen) {
    case UnlockItem:
        if (gathered) {
            roads_.ShowLockedWindows();
            break;
        }
        // The window may have been unlocked another way while the menu was up: then there is
        // nothing to ask for.
        roads_.Unlock(UnlockScope::Slot, slot);
        break;
    case UnlockAllItem:
        roads_.Unlock(UnlockScope::All, -1);
        break;
    case ShowVelmoraItem:
        roads_.ShowVelmora();
        break;
    case LockNowItem:
        roads_.LockNow();
        break;
    case LockedWindowsItem:
        roads_.ShowLockedWindows();
        break;
    case HotKeyItem:
        roads_.ChooseHotKeys();
        break;
    case RulesItem:
        roads_.EditLockRules();
        break;
    case AboutItem:
        roads_.About();
        break;
    case ExitItem:
        roads_.ExitVelmora();
        break;
    default:
        break;
    }
}

} // namespace velmora
