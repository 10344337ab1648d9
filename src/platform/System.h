#pragma once

#include <cstdint>

namespace velmora {

// The few kernel32 services the program needs beyond the window manager.
class System {
public:
    virtual ~System() = default;
    virtual std::uint32_t GetTickCount() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    virtual std::uint32_t GetCurrentThreadId() = 0;
    virtual std::uint32_t GetCurrentProcessId() = 0;
};

} // namespace velmora
