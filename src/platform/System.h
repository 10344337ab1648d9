#pragma once

#include <cstdint>
#include <string_view>

namespace velmora {

// The few kernel32 services the program needs beyond the window manager.
class System {
public:
    virtual ~System() = default;
    virtual std::uint32_t GetTickCount() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    virtual std::uint32_t GetCurrentThreadId() = 0;
    virtual std::uint32_t GetCurrentProcessId() = 0;
    // A failure the user is not told of, for whoever watches the program's diagnostics. Never
    // a secret or a typed text: the program's own words only.
    virtual void Diagnose(std::string_view what) = 0;
};

} // namespace velmora
