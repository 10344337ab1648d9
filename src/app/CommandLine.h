#pragma once

namespace velmora::app {

// "/tray" (or "-tray", in any case) among the arguments: start with the main window locked
// behind its padlock, as the start at sign-in does.
bool StartInTray();

} // namespace velmora::app
