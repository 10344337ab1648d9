#pragma once

#include <string_view>

#include <windows.h>

namespace velmora::win32 {

// Says that a Windows call failed that the user is not told of: a refused icon, a refused
// hotkey, a store write that did not take, a hide that timed out. It goes to OutputDebugStringW,
// seen only with a debugger, DebugView or Wine's +debugstr channel; so what is never a secret or
// a text the user typed. error is the call's own code; the thread's last error is as it was
// when this returns, so that a caller can still read it.
void Diagnose(std::string_view what, DWORD error);
// The same with the thread's last error as it stands.
void DiagnoseLastError(std::string_view what);
// That an exception left the named callback (platform/win32/CallbackGuard.h).
void DiagnoseCallbackFailure(const char* callback);

} // namespace velmora::win32
