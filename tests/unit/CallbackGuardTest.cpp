/*
 * Runs callbacks that throw through GuardCallback, first directly and then from inside the
 * simulated desktop. In both cases the error must end at the guard, the caller must get the
 * fallback answer, and the callback's name must be reported.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CallbackGuard.h"
#include "platform/WinConst.h"
#include "sim/SimDesktop.h"

namespace velmora::test {
namespace {

Lresult ThrowingProc(Hwnd, std::uint32_t, Wparam, Lparam) {
    throw std::runtime_error("a handler's error");
}

TEST(CallbackGuard, AnErrorStopsAtTheCallbackWithItsSafeAnswerAndItsName) {
    std::vector<std::string> told;
    const auto tell = [&](const char* callback) { told.emplace_back(callback); };
    EXPECT_EQ(GuardCallback("the answer", 7, tell, [] { return 42; }), 42);
    EXPECT_EQ(GuardCallback("the visit", 7, tell, []() -> int { throw std::bad_alloc(); }), 7);
    // An int is no std::exception, so the guard has to catch whatever is thrown; this form has no
    // answer to give back.
    GuardCallback("the event", tell, [] { throw 1; });
    EXPECT_EQ(told, (std::vector<std::string>{"the visit", "the event"}));
    // A teller that fails in its turn still lets the safe answer go back.
    EXPECT_EQ(GuardCallback(
                  "the hook", 7, [](const char*) { throw std::bad_alloc(); },
                  []() -> int { throw std::runtime_error("x"); }),
              7);
}

TEST(CallbackGuard, TheSimulatedDesktopsDispatchRunsUnderTheSameGuard) {
    sim::SimDesktop d;
    sim::SimWindow& w = d.AddWindow("Throws");
    d.wm.SetWindowProc(w.hwnd, &ThrowingProc);
    EXPECT_EQ(d.Dispatch(w.hwnd, win::WM_APP, 0, 0), 0);
    bool visited = false;
    EXPECT_FALSE(d.wm.EnumWindows([&](Hwnd) -> bool {
        visited = true;
        throw std::runtime_error("a visitor's error");
    }));
    // Shows that the false came from the visit that threw, not from an enumeration without
    // windows.
    EXPECT_TRUE(visited);
    EXPECT_EQ(d.callbackFailures,
              (std::vector<std::string>{"the main window's procedure", "an EnumWindows visit"}));
}

} // namespace
} // namespace velmora::test
