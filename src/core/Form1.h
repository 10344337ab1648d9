#pragma once

#include <memory>

#include "platform/Forms.h"

namespace velmora {

struct Platform;

// The main window. (Placeholder until the lock table lands.)
class Form1 : public FormEvents {
public:
    explicit Form1(const Platform& platform);
    ~Form1() override;

    void Load();
    Form& form() { return *form_; }

private:
    const Platform& platform_;
    std::unique_ptr<Form> form_;
};

} // namespace velmora
