#pragma once

#include "platform/System.h"

namespace velmora::win32 {

// kernel32, one call per method.
class Win32System final : public System {
public:
    std::uint32_t GetTickCount() override;
    void Sleep(std::uint32_t milliseconds) override;
    std::uint32_t GetCurrentThreadId() override;
    std::uint32_t GetCurrentProcessId() override;
    void Diagnose(std::string_view what) override;
};

} // namespace velmora::win32
