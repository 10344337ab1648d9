// Host micro-benchmarks of the program's logic: the hash every keystroke and every unlock pays
// for, the PHC reading in front of every check, and a whole lock and unlock on the simulated
// desktop. They show what our own code costs without Wine or a window manager around it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/LockPassword.h"
#include "access/PhcString.h"
#include "core/AccessGate.h"
#include "core/Form1.h"
#include "core/Program.h"
#include "platform/WinConst.h"
#include "sim/SimDesktop.h"

namespace {

using namespace velmora;

constexpr char Sample[] = "correct horse";

// Argon2id cannot be faster than streaming its memory: every pass touches all m KiB. A copy of
// m KiB, t times over, is that floor on this machine; the hash's time over it says how much is
// left to win by a faster implementation rather than a lower cost.
double MemoryFloorSeconds() {
    static const double floor = [] {
        const std::size_t bytes = std::size_t{StoredCost.memoryKiB} * 1024;
        std::vector<unsigned char> from(bytes, 0x5A);
        std::vector<unsigned char> to(bytes, 0);
        std::vector<double> samples;
        for (int round = 0; round < 15; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::uint64_t pass = 0; pass < StoredCost.passes; ++pass) {
                std::memcpy(to.data(), from.data(), bytes);
                benchmark::ClobberMemory();
            }
            samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    }();
    return floor;
}

// Per-iteration time divided by the memory floor, shown as the counter "x_floor".
void ReportFloorRatio(benchmark::State& state) {
    state.counters["x_floor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * MemoryFloorSeconds(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MemoryFloor(benchmark::State& state) {
    const std::size_t bytes = std::size_t{StoredCost.memoryKiB} * 1024;
    std::vector<unsigned char> from(bytes, 0x5A);
    std::vector<unsigned char> to(bytes, 0);
    for (auto _ : state) {
        for (std::uint64_t pass = 0; pass < StoredCost.passes; ++pass) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes * StoredCost.passes));
}
BENCHMARK(MemoryFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void SaveLockPassword(benchmark::State& state) {
    sim::SimDesktop d;
    LockPassword password(d.settings);
    for (auto _ : state) {
        if (!password.SaveLockPassword(Sample)) {
            state.SkipWithError("SaveLockPassword failed");
            break;
        }
    }
    ReportFloorRatio(state);
}
BENCHMARK(SaveLockPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

void CheckLockPassword(benchmark::State& state) {
    sim::SimDesktop d;
    LockPassword password(d.settings);
    if (!password.SaveLockPassword(Sample)) {
        state.SkipWithError("SaveLockPassword failed");
        return;
    }
    for (auto _ : state) {
        if (!password.CheckLockPassword(Sample)) {
            state.SkipWithError("the stored password did not verify");
            break;
        }
    }
    ReportFloorRatio(state);
}
BENCHMARK(CheckLockPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string StoredValue() {
    sim::SimDesktop d;
    LockPassword password(d.settings);
    password.SaveLockPassword(Sample);
    return d.settings.Get(std::string(PasswordApp), std::string(PasswordSection), std::string(PasswordKey))
        .value_or("");
}

// What every check reads before it lets libsodium near a stored value.
void PhcParse(benchmark::State& state) {
    const std::string stored = StoredValue();
    for (auto _ : state) {
        const bool complete = phc::IsComplete(stored);
        const auto params = phc::ParseArgon2id(stored);
        const bool within = params && phc::WithinWorkWindow(*params, CheckWindow);
        benchmark::DoNotOptimize(complete);
        benchmark::DoNotOptimize(within);
        if (!complete || !within) {
            state.SkipWithError("the stored value did not parse");
            break;
        }
    }
}
BENCHMARK(PhcParse);

class OpenGate final : public AccessGate {
public:
    bool VerifyAccess() override { return true; }
};

// Ctrl+Space on a window, then a double-click on its icon: the lock and unlock roads through
// hook, lock table, slot and icons. The sim's own request logs are emptied as we go so that
// they do not grow into the figure.
void LockUnlockCycle(benchmark::State& state, bool realPrompt) {
    sim::SimDesktop d;
    OpenGate gate;
    std::unique_ptr<Program> program =
        realPrompt ? std::make_unique<Program>(d.platform()) : std::make_unique<Program>(d.platform(), gate);
    program->Start();
    if (realPrompt && !program->Password().SaveLockPassword(Sample)) {
        state.SkipWithError("SaveLockPassword failed");
        return;
    }
    const Hwnd main = program->MainForm().form().hWnd();
    const Hwnd target = d.AddWindow("Notes").hwnd;
    for (auto _ : state) {
        if (realPrompt) {
            d.modalScripts.push_back([](sim::SimForm& prompt) {
                prompt.Type("Password", Sample);
                prompt.ClickButton("OKButton");
            });
        }
        d.foreground = target;
        d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE);
        if (d.Get(target).visible) {
            state.SkipWithError("the lock did not hide the window");
            break;
        }
        d.DoubleClickTrayIcon(main, 0);
        if (!d.Get(target).visible) {
            state.SkipWithError(("the unlock did not show the window after " +
                                 std::to_string(state.iterations()) + " icon " +
                                 std::to_string(d.Icon(main, 0) != nullptr))
                                    .c_str());
            break;
        }
        d.trayRequests.clear();
        d.setWindowPosCalls.clear();
        d.sendTimeoutCalls.clear();
        d.setIconCalls.clear();
        d.loadImageCalls.clear();
        d.getWindowCalls.clear();
        d.callLog.clear();
        d.settings.writeLog.clear();
        for (sim::SimForm* form : d.LiveForms()) {
            form->received.clear();
        }
    }
    if (realPrompt) {
        ReportFloorRatio(state);
    }
}
BENCHMARK_CAPTURE(LockUnlockCycle, open_gate, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LockUnlockCycle, password_prompt, true)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
