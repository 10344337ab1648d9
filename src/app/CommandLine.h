#pragma once

namespace velmora::app {

// "/tray" (or "-tray", in any case) among the arguments: start with the main window locked
// behind its padlock, as the start at sign-in does.
bool StartInTray();

// "/initial-password": the installer asks for the hashed form of its initial password, whose
// digits come on standard input, never on the command line, which any program can read.
bool StoreInitialPasswordRequested();

} // namespace velmora::app
