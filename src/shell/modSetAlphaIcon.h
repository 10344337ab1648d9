#pragma once

#include <string>

#include "platform/Handles.h"

namespace velmora {

class WindowManager;
class FormsRuntime;

// Gives a window (and on request its top-level owner) the big and the small icon of one of
// the program's icon groups.
class modSetAlphaIcon {
public:
    modSetAlphaIcon(WindowManager& wm, FormsRuntime& forms) : wm_(wm), forms_(forms) {}

    void SetWindowIcons(Hwnd window, const std::string& iconGroupName, bool ownerFlag);

private:
    WindowManager& wm_;
    FormsRuntime& forms_;
};

} // namespace velmora
