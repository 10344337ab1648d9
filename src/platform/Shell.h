#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Handles.h"

#include "platform/NotifyIconData.h"

namespace velmora {

// What the program asks of shell32.
class Shell {
public:
    virtual ~Shell() = default;
    // The shell reads data.cbSize bytes of the request.
    virtual bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA& data) = 0;
    virtual bool Shell_NotifyIconW(std::uint32_t message, const NotifyIconDataW& data) = 0;
    // ExtractIconExW: the small picture of the program file's first icon group, 0 when it has
    // none. The shell side keeps each file's picture until the program ends, so that an icon
    // shown for a locked window stays valid as long as Velmora shows it.
    virtual Hicon ProgramFileIcon(std::u16string_view path) = 0;
};

} // namespace velmora
