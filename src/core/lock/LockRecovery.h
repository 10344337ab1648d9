#pragma once

#include <functional>

#include "platform/Handles.h"

namespace velmora {

class Cloak;
class LockRecord;
class LockTable;
class System;
class WindowManager;

// Brings back into their slots the windows a Velmora that was ended left locked (a kill, a
// crash, the end of a session, a refused prompt at closing). Only windows that are still hidden
// and still the same window come back, and only into a slot, behind the password: the record
// can bring no window into view, whatever it holds. Entries it cannot take are dropped.
// lockable says whether a window may be locked at all. True when it took back at least one.
bool TakeBackRecordedLocks(LockTable& table, LockRecord& record, WindowManager& wm, System& system,
                           Cloak& cloak, const std::function<bool(Hwnd)>& lockable);

} // namespace velmora
