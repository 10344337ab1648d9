#pragma once

#include <cstdint>

#include "platform/Handles.h"

namespace velmora {

class FormsRuntime;
class LockRoads;
class UnderWay;

// The shortcut menu of a locked window's icon: "Unlock...", "Unlock all...", "Show Velmora...",
// each a door onto the one unlock road; after a line, what every icon leads to: "Lock
// now" (onto the lock road), "Locked windows...", "Hotkey...", "Lock rules...", "About
// Velmora", "Exit Velmora".
class TrayIconMenu {
public:
    TrayIconMenu(FormsRuntime& forms, LockRoads& roads, UnderWay& underWay)
        : forms_(forms), roads_(roads), underWay_(underWay) {}

    // owner: the main window, which the shell's rules want in front while the menu is up.
    void Show(Hwnd owner, std::int16_t slot);

private:
    FormsRuntime& forms_;
    LockRoads& roads_;
    UnderWay& underWay_;
};

} // namespace velmora
