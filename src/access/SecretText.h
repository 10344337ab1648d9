#pragma once

#include <string>

namespace velmora {

// Overwrites every byte the string owns, its spare capacity included, and leaves it empty.
void WipeSecret(std::string& s);

// A password held for as long as one operation needs it, wiped however the scope is left.
struct SecretText {
    SecretText() = default;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { WipeSecret(value); }

    std::string value;
};

} // namespace velmora
