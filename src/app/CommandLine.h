#pragma once

#include "app/CommandLineParse.h"

namespace velmora::app {

// This process's own command line, read.
Invocation ReadCommandLine();

// The usage on the console Velmora was started from, or in a message box when there is none;
// problem (if any) first. Answers the exit code: 0 for /?, 2 for a command line in error.
int ShowUsage(const Invocation& invocation);

// A command for the Velmora that runs in this session, which is started first (as /tray
// starts it) when there is none. Answers the command's exit code.
int SendToRunningCopy(const Command& command);

// Starts the program suspended, has the running Velmora watch it, lets it run and waits (at
// most StartLockedWaitMs) until its first window is locked.
inline constexpr unsigned StartLockedWaitMs = 10000;
int StartLocked(const Invocation& invocation);

} // namespace velmora::app
