/*
 * Forwards the three ANSI version calls to Windows, turning BOOL results into bool and making the
 * out parameters optional. The running program's own version takes another path: its version
 * resource is found in the loaded module, copied, and queried for the fixed block. No file is
 * opened by name for that, and a failure at any step gives an empty string.
 */
#include "platform/win32/Win32VersionInfo.h"

#include <windows.h>

#include <winver.h>

#include <string>
#include <vector>

namespace velmora::win32 {

std::uint32_t Win32VersionInfo::GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) {
    DWORD zero = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(fileName, &zero);
    // The handle may be null; when given, it gets whatever Windows wrote into the local, which
    // starts at 0.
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
    // On failure neither out parameter is touched. On success the pointer leads into the caller's
    // block, so it is good only as long as that block is.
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

std::string Win32VersionInfo::OwnFileVersion() {
    // A null name means the executable that started the process, even if this code were linked
    // into a DLL.
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC found =
        ::FindResourceW(self, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16)); // RT_VERSION
    HGLOBAL loaded = found != nullptr ? ::LoadResource(self, found) : nullptr;
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    // Each step tolerates the failure of the one before, so the single check below catches them
    // all.
    const DWORD size = found != nullptr ? ::SizeofResource(self, found) : 0;
    if (bytes == nullptr || size == 0) {
        return {};
    }
    // VerQueryValueW may write into the block it reads: a copy, as GetFileVersionInfoW would give.
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(bytes),
                                    static_cast<const unsigned char*>(bytes) + size);
    void* fixed = nullptr;
    UINT length = 0;
    // The path "\\" asks for the root block. The result points into copy, so it must be formatted
    // before copy goes out of scope.
    if (::VerQueryValueW(copy.data(), L"\\", &fixed, &length) == FALSE || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return {};
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

} // namespace velmora::win32
