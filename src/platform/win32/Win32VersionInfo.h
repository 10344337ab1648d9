/*
 * Puts the Windows version calls behind the VersionInfo interface, with plain integers and bool in
 * place of the Windows types, and adds a lookup of the running executable's own version.
 */
#pragma once

#include "platform/VersionInfo.h"

namespace velmora::win32 {

// version.dll, one call per method.
class Win32VersionInfo final : public VersionInfo {
public:
    std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) override;
    bool GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t length,
                             void* data) override;
    bool VerQueryValueA(const void* block, const char* subBlock, const void** buffer,
                        std::uint32_t* length) override;
    // Gives four numbers joined by dots, or an empty string if the version resource cannot be
    // read.
    std::string OwnFileVersion() override;
};

} // namespace velmora::win32
