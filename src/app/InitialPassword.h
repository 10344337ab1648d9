#pragma once

namespace velmora::app {

// Reads the installation's initial password (three digits, an end of line allowed) from
// standard input and stores its hashed form as the machine-wide InitialPassword. The exit code
// for the installer: 0 stored, 2 the input is no three digits, 1 it could not be stored.
int StoreInitialPasswordFromInput();

} // namespace velmora::app
