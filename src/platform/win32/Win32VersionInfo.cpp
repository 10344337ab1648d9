#include "platform/win32/Win32VersionInfo.h"

#include <windows.h>

#include <winver.h>

namespace velmora::win32 {

std::uint32_t Win32VersionInfo::GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) {
    DWORD zero = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(fileName, &zero);
    if (handle != nullptr) {
        *handle = zero;
    }
    return size;
}

bool Win32VersionInfo::GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t length,
                                           void* data) {
    return ::GetFileVersionInfoA(fileName, handle, length, data) != FALSE;
}

bool Win32VersionInfo::VerQueryValueA(const void* block, const char* subBlock, const void** buffer,
                                      std::uint32_t* length) {
    void* found = nullptr;
    UINT size = 0;
    if (::VerQueryValueA(block, subBlock, &found, &size) == FALSE) {
        return false;
    }
    if (buffer != nullptr) {
        *buffer = found;
    }
    if (length != nullptr) {
        *length = size;
    }
    return true;
}

} // namespace velmora::win32
