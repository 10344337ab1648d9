#pragma once

#include <chrono>
#include <functional>

namespace velmora::e2e {

// Long enough for a loaded CI machine under Wine; a wait never passes or fails a test by its
// length, only by whether the condition came true within it.
inline constexpr std::chrono::milliseconds DefaultBound{15000};

// Dispatches what is queued for this thread's windows, so that a test's own windows keep
// answering the messages other programs send them while the test waits.
void PumpMessages();

// Polls the condition until it holds or the bound has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = DefaultBound);

// Polls the producer until its value tests true and returns that value, or the last value
// produced once the bound has passed.
template <class Producer>
auto WaitFor(Producer&& produce, std::chrono::milliseconds bound = DefaultBound) -> decltype(produce()) {
    decltype(produce()) value{};
    WaitUntil(
        [&] {
            value = produce();
            return static_cast<bool>(value);
        },
        bound);
    return value;
}

} // namespace velmora::e2e
