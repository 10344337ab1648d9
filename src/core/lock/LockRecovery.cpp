#include "core/lock/LockRecovery.h"

#include "core/lock/Cloak.h"
#include "core/lock/LockRecord.h"
#include "core/lock/LockTable.h"
#include "platform/System.h"
#include "platform/WindowManager.h"

namespace velmora {

bool TakeBackRecordedLocks(LockTable& table, LockRecord& record, WindowManager& wm, System& system,
                           Cloak& cloak, const std::function<bool(Hwnd)>& lockable) {
    bool recovered = false;
    const std::uint32_t self = system.GetCurrentProcessId();
    for (const LockedWindow& entry : record.Load(LockTable::LastSlotId + 1)) {
        const bool taken = table.HeldHidden(entry.hwnd);
        const LockedWindow now = IdentifyWindow(wm, entry.slot, entry.hwnd);
        const bool same =
            wm.IsWindow(entry.hwnd) && now.processId == entry.processId && now.className == entry.className;
        // Shown again while no Velmora watched (its program did it), a window that is still
        // transparent has shown nothing, and is taken back all the same.
        const bool unseen = !wm.IsWindowVisible(entry.hwnd) || cloak.Transparent(entry.hwnd);
        if (taken || !same || entry.processId == self || !unseen || !lockable(entry.hwnd) ||
            table.Lock(entry.hwnd, LockReason::Start, entry) != LockTable::Outcome::Locked) {
            record.Erase(entry.slot);
            continue;
        }
        recovered = true;
    }
    return recovered;
}

} // namespace velmora
