#pragma once

#include <cstdint>
#include <string>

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
    // The file version of Velmora's own version resource (VS_FIXEDFILEINFO, from the running
    // module, not a file looked up by name), as "1.0.0.0"; empty when it has none.
    virtual std::string OwnFileVersion() = 0;
};

} // namespace velmora
