#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// Overwrites size bytes at data in a way the compiler may not leave out.
void WipeBytes(void* data, std::size_t size);

// Overwrites every byte the string owns, its spare capacity included, and leaves it empty.
template <class Char>
void WipeSecret(std::basic_string<Char>& s) {
    // A text that shrank keeps its old characters beyond size(); growing it to its capacity
    // makes them ours to overwrite.
    s.resize(s.capacity());
    WipeBytes(s.data(), s.size() * sizeof(Char));
    s.clear();
}

// A string that holds a secret for as long as one operation needs it, wiped however the
// scope is left.
template <class S>
struct Wiped {
    Wiped() = default;
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    ~Wiped() { WipeSecret(value); }

    S value;
};

// A password as typed or read, in UTF-8.
using SecretText = Wiped<std::string>;

} // namespace velmora
