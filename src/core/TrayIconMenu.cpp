#include "core/TrayIconMenu.h"

#include <string_view>

#include "core/Form1.h"
#include "core/UnderWay.h"
#include "core/lock/LockTable.h"
#include "platform/Forms.h"

namespace velmora {

namespace {

constexpr std::string_view MenuItems[] = {"Unlock...", "Unlock all...", "Show Velmora..."};
enum MenuItem { UnlockItem, UnlockAllItem, ShowVelmoraItem };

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
    default:
        break;
    }
}

} // namespace velmora
