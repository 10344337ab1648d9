#pragma once

#include "platform/AudioSessions.h"
#include "platform/Forms.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/VersionInfo.h"
#include "platform/WindowManager.h"

namespace velmora {

// Everything the program asks of the platform, handed to each part by reference.
struct Platform {
    WindowManager& wm;
    Shell& shell;
    VersionInfo& version;
    System& system;
    FormsRuntime& forms;
    AudioSessions& audio;
};

} // namespace velmora
