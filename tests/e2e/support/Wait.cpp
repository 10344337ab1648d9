/*
 * Waits by taking turns between handling this thread's queued messages and testing the condition,
 * sleeping about 20 ms at most between rounds.
 */
#include "support/Wait.h"

#include <windows.h>

#include <algorithm>

namespace velmora::e2e {

namespace {
constexpr long long PollIntervalMs = 20;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + bound;
    for (;;) {
        PumpMessages();
        // Tested before the clock is read, so even a bound of zero gives the condition one try.
        if (condition()) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        // The cast drops fractions: 0.4 ms left becomes 0, and the 1 added below keeps that last
        // wait from spinning.
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Wakes at once for a message to one of our windows, else after the poll interval.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min(left, PollIntervalMs) + 1),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

} // namespace velmora::e2e
