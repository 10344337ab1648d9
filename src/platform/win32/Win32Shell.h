#pragma once

#include "platform/Shell.h"

namespace velmora::win32 {

// shell32: the program's own NOTIFYICONDATAA bytes go to the shell as they are.
class Win32Shell final : public Shell {
public:
    bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA& data) override;
    bool Shell_NotifyIconW(std::uint32_t message, const NotifyIconDataW& data) override;
};

} // namespace velmora::win32
