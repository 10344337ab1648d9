#include "platform/win32/Win32System.h"

#include <windows.h>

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

} // namespace velmora::win32
