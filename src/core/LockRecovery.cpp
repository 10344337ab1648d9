#include "core/LockRecovery.h"

#include "core/LockRecord.h"
#include "core/LockTable.h"
#include "platform/System.h"
#include "platform/WindowManager.h"

namespace velmora {

bool TakeBackRecordedLocks(LockTable& table, LockRecord& record, WindowManager& wm, System& system,
                           const std::function<bool(Hwnd)>& lockable) {
    bool recovered = false;
    const std::uint32_t self = system.GetCurrentProcessId();
    for (const LockedWindow& entry : record.Load(LockTable::SlotCount)) {
        Window& slot = *table.slots[static_cast<std::size_t>(entry.slot)];
        const bool taken = table.HeldHidden(entry.hwnd);
        const bool same = wm.IsWindow(entry.hwnd) && IdentifyWindow(wm, entry.slot, entry.hwnd) == entry;
        if (taken || !same || entry.processId == self || wm.IsWindowVisible(entry.hwnd) ||
            !lockable(entry.hwnd)) {
            record.Erase(entry.slot);
            continue;
        }
        slot.hwnd = entry.hwnd;
        slot.Identity = entry;
        // At sign-in the shell may not be there yet: the window stays hidden all the same, and
        // its icon is asked for again until the shell takes it.
        slot.HoldHidden();
        recovered = true;
    }
    return recovered;
}

} // namespace velmora
