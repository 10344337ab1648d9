#pragma once

#include <memory>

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
};

class Form1;

// The one program object: the main window and everything it owns. WinMain builds one and
// runs the message loop; a unit test builds a fresh one on a simulated desktop.
class Program {
public:
    explicit Program(const Platform& platform);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Loads the main window (its Form_Load runs) and shows it.
    void Start();

    Form1& MainForm();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace velmora
