#include "core/Form1.h"

#include "core/Program.h"
#include "ui/Layout.h"

namespace velmora {

Form1::Form1(const Platform& platform) : platform_(platform) {}
Form1::~Form1() = default;

void Form1::Load() {
    form_ = platform_.forms.LoadForm(ui::MainWindowLayout(), *this);
}

} // namespace velmora
