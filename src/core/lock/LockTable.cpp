#include "core/lock/LockTable.h"

#include <algorithm>

namespace velmora {

bool LockTable::HeldHidden(Hwnd hwnd) const {
    return std::any_of(slots.begin(), slots.end(), [&](const std::unique_ptr<Window>& slot) {
        return slot && slot->Hiding && slot->hwnd == hwnd;
    });
}

int LockTable::LowestFree() const {
    for (int i = 0; i < SlotCount; ++i) {
        const auto& slot = slots[static_cast<std::size_t>(i)];
        if (slot && !slot->Hiding) {
            return i;
        }
    }
    return -1;
}

bool LockTable::AnyHiding() const {
    bool any = false;
    ForEachHiding([&](const Window&) { any = true; });
    return any;
}

} // namespace velmora
