#pragma once

#include <string>
#include <string_view>

#include "core/Command.h"

namespace velmora::app {

// What Velmora was started to do, read from its whole command line (GetCommandLineW's text, the
// program's own name first).
struct Invocation {
    enum class Kind {
        Start,           // no arguments: Velmora itself
        Tray,            // /tray
        InitialPassword, // /initial-password
        Send,            // /lock, /lock-program, /list: a command for the running copy
        StartLocked,     // /start-locked
        Usage,           // /?
        BadUsage,        // anything else
    };
    Kind kind = Kind::Start;
    // Send: the command.
    Command command;
    // StartLocked: the program as the shell reads it, and the command line CreateProcess gets,
    // the program and its arguments as they were written, quotes kept.
    std::u16string program;
    std::u16string programCommandLine;
    // BadUsage: what was wrong, for the line above the usage.
    std::u16string problem;
};

Invocation ParseCommandLine(std::u16string_view commandLine);

// The usage, with the exit codes, as the console or a message box shows it.
std::u16string UsageText();

} // namespace velmora::app
