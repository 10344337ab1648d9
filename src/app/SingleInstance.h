#pragma once

#include <windows.h>

#include "platform/win32/UniqueHandle.h"

namespace velmora::app {

// One Velmora per user and session. A second one would read the same lock record and adopt the
// first one's windows, and its password box would write the password that shows them.
class SingleInstance {
public:
    // Takes the session's Velmora mutex for this user; false when another Velmora holds it, or
    // when that cannot be told (the safe answer: this start then changes nothing).
    bool Acquire();

private:
    win32::UniqueKernelHandle mutex_;
};

// The main window of the Velmora of another process in this session, if one runs.
HWND FindRunningCopy();

// Tells the Velmora that runs that it was started again; it comes forward if its window is in
// view, and otherwise says where its padlock is. Nothing else is touched.
void HandOverToRunningCopy();

} // namespace velmora::app
