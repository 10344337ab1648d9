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

namespace {

std::uint64_t FromFileTime(const FILETIME& ft) {
    return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(std::uint64_t value) {
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

} // namespace

std::uint64_t Win32System::GetSystemTimeAsFileTime() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return FromFileTime(now);
}

std::uint64_t Win32System::FileTimeToLocalFileTime(std::uint64_t fileTime) {
    // Through SYSTEMTIME so that the moment gets the daylight saving rule of its own date.
    const FILETIME utc = ToFileTime(fileTime);
    SYSTEMTIME utcParts{};
    SYSTEMTIME localParts{};
    FILETIME local{};
    if (!::FileTimeToSystemTime(&utc, &utcParts) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &localParts) ||
        !::SystemTimeToFileTime(&localParts, &local)) {
        return fileTime;
    }
    return FromFileTime(local);
}

} // namespace velmora::win32
