#pragma once
// Readers of values that anyone who can write the user's registry controls, each as a fuzz
// target: any bytes in, no crash, no undefined behaviour, and what is read back holds the
// reader's promises. Driven by libFuzzer (the fuzz preset) and by the unit tests' own mutator.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace velmora::fuzz {

// A promise a reader broke, with what it was.
struct Broken : std::logic_error {
    using std::logic_error::logic_error;
};

struct Target {
    std::string_view name;
    void (*run)(std::span<const std::uint8_t> data);
    // A value such a reader takes, to start the mutations from.
    std::span<const std::string_view> seeds;
};

std::span<const Target> Targets();

} // namespace velmora::fuzz
