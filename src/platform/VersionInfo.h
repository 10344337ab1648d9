#pragma once

#include <cstdint>

namespace velmora {

// What the program asks of version.dll.
class VersionInfo {
public:
    virtual ~VersionInfo() = default;
    virtual std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) = 0;
    virtual bool GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t length,
                                     void* data) = 0;
    // On success *buffer points into block and *length is the size of what it points at.
    virtual bool VerQueryValueA(const void* block, const char* subBlock, const void** buffer,
                                std::uint32_t* length) = 0;
};

} // namespace velmora
