/*
 * Builds the main window over its own copy of the platform references, then forwards loading,
 * showing and access to it.
 */
#include "core/Program.h"

#include "core/Form1.h"

namespace velmora {

struct Program::Parts {
    explicit Parts(const Platform& p) : platform(p), form1(platform) {}
    // Declared before form1, whose constructor receives this copy.
    Platform platform;
    Form1 form1;
};

Program::Program(const Platform& platform) : parts_(std::make_unique<Parts>(platform)) {}
Program::~Program() = default;

void Program::Start() {
    parts_->form1.Load();
    parts_->form1.form().Show();
}

Form1& Program::MainForm() {
    return parts_->form1;
}

} // namespace velmora
