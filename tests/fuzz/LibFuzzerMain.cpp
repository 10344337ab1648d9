// libFuzzer's entry: the first byte chooses the reader, the rest is its value.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto targets = velmora::fuzz::Targets();
    if (size == 0) {
        return 0;
    }
    // A broken promise escapes as an exception, which libFuzzer reports with the input.
    targets[data[0] % targets.size()].run({data + 1, size - 1});
    return 0;
}
