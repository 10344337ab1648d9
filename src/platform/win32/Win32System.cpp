#include "platform/win32/Win32System.h"

#include <windows.h>

#include "platform/win32/Diagnostics.h"

namespace velmora::win32 {

std::uint32_t Win32System::GetTickCount() {
    return ::GetTickCount();
}

void Win32System::Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

std::uint32_t Win32System::GetCurrentThreadId() {
    return ::GetCurrentThreadId();
}

std::uint32_t Win32System::GetCurrentProcessId() {
    return ::GetCurrentProcessId();
}

void Win32System::Diagnose(std::string_view what) {
    win32::Diagnose(what, ERROR_SUCCESS);
}

} // namespace velmora::win32
