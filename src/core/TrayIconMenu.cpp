#include "core/TrayIconMenu.h"

#include <string_view>

#include "core/Form1.h"
#include "core/LockTable.h"
#include "core/UnderWay.h"
#include "platform/Forms.h"

namespace velmora {

namespace {

// The first three are about the icon's window; after the line, what any icon leads to.
constexpr std::string_view MenuItems[] = {
    "Unlock...",     "Unlock all...", "Show Velmora...", "", "Locked windows...", "Hotkey...",
    "Lock rules...", "About Velmora", "Exit Velmora",
};
enum MenuItem {
    UnlockItem,
    UnlockAllItem,
    ShowVelmoraItem,
    Separator,
    LockedWindowsItem,
    HotKeyItem,
    RulesItem,
    AboutItem,
    ExitItem,
};

} // namespace

void TrayIconMenu::Show(std::int16_t slot) {
    if (!underWay_.Allows(UnderWay::Command::IconMenu) || slot < 0 || slot >= LockTable::SlotCount) {
        return;
    }
    const Window* window = table_.slots[static_cast<std::size_t>(slot)].get();
    if (window == nullptr || !window->Hiding) {
        return;
    }
    int chosen = -1;
    {
        const UnderWay::Scope open(underWay_, UnderWay::Activity::IconMenu);
        chosen = forms_.PopupMenu(form1_.form().hWnd(), MenuItems, UnlockItem);
    }
    switch (chosen) {
    case UnlockItem:
        // The window may have been unlocked another way while the menu was up: then there is
        // nothing to ask for.
        form1_.Unlock(UnlockScope::Slot, slot);
        break;
    case UnlockAllItem:
        form1_.UnlockAll();
        break;
    case ShowVelmoraItem:
        form1_.ShowVelmora();
        break;
    case LockedWindowsItem:
        form1_.ShowLockedWindows();
        break;
    case HotKeyItem:
        form1_.mnuHotKey_Click(true);
        break;
    case RulesItem:
        form1_.mnuRules_Click(true);
        break;
    case AboutItem:
        form1_.About();
        break;
    case ExitItem:
        form1_.ExitVelmora();
        break;
    default:
        break;
    }
}

} // namespace velmora
