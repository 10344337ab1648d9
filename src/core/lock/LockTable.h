#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/lock/Window.h"
#include "hook/MainWindowCommands.h"
#include "platform/Handles.h"

namespace velmora {

// The eleven slots and the slots the shut-down walk has already released: a restore further up
// the stack may still be running inside one of those, and the windows whose prompt was refused
// there stay hidden in it until Velmora ends.
class LockTable {
public:
    static constexpr int SlotCount = MainWindowCommands::SlotCount;

    std::array<std::unique_ptr<Window>, SlotCount> slots;
    std::vector<std::unique_ptr<Window>> released;

    // Whether a slot holds this window hidden.
    bool HeldHidden(Hwnd hwnd) const;
    // The lowest slot that is free, or -1.
    int LowestFree() const;
    // Whether some slot, released or not, holds a window hidden.
    bool AnyHiding() const;

    // Every slot that holds a window hidden, the ones the shut-down walk has released included.
    template <typename Visit>
    void ForEachHiding(Visit visit) const {
        for (const auto& slot : slots) {
            if (slot && slot->Hiding) {
                visit(*slot);
            }
        }
        for (const auto& slot : released) {
            if (slot && slot->Hiding) {
                visit(*slot);
            }
        }
    }
};

} // namespace velmora
