#pragma once

#include <map>
#include <string>

#include "platform/Shell.h"

namespace velmora::win32 {

// shell32: the program's own NOTIFYICONDATAA bytes go to the shell as they are.
class Win32Shell final : public Shell {
public:
    Win32Shell() = default;
    ~Win32Shell() override;
    Win32Shell(const Win32Shell&) = delete;
    Win32Shell& operator=(const Win32Shell&) = delete;

    bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA& data) override;
    bool Shell_NotifyIconW(std::uint32_t message, const NotifyIconDataW& data) override;
    Hicon ProgramFileIcon(std::u16string_view path) override;

private:
    // ExtractIconExW's icons are ours to destroy; one per program file (0 for a file without
    // any), destroyed when Velmora ends.
    std::map<std::u16string, Hicon, std::less<>> fileIcons_;
};

} // namespace velmora::win32
