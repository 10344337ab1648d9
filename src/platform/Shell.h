#pragma once

#include <cstdint>

#include "platform/NotifyIconData.h"

namespace velmora {

// What the program asks of shell32.
class Shell {
public:
    virtual ~Shell() = default;
    // The shell reads data.cbSize bytes of the request.
    virtual bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA& data) = 0;
    virtual bool Shell_NotifyIconW(std::uint32_t message, const NotifyIconDataW& data) = 0;
};

} // namespace velmora
