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

#include "access/AccessGate.h"
#include "access/LockPassword.h"
#include "access/PhcString.h"
#include "app/Program.h"
#include "core/Form1.h"
#include "core/lock/AudioMute.h"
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

using Clock = std::chrono::steady_clock;

// The wall time of one iteration since start, divided by the memory floor, as the plain ratio
// "x_floor". (A rate counter would print it with a unit of seconds.)
void ReportFloorRatio(benchmark::State& state, Clock::time_point start) {
    if (state.iterations() == 0 || state.error_occurred()) {
        return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["x_floor"] = seconds / static_cast<double>(state.iterations()) / MemoryFloorSeconds();
}

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// With --benchmark_repetitions, the spread of the repetitions beside Google Benchmark's own
// mean, median and standard deviation.
void WithSpread(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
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
BENCHMARK(MemoryFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithSpread);

void SaveLockPassword(benchmark::State& state) {
    sim::SimDesktop d;
    LockPassword password(d.settings);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!password.SaveLockPassword(Sample)) {
            state.SkipWithError("SaveLockPassword failed");
            break;
        }
    }
    ReportFloorRatio(state, start);
}
BENCHMARK(SaveLockPassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithSpread);

void CheckLockPassword(benchmark::State& state) {
    sim::SimDesktop d;
    LockPassword password(d.settings);
    if (!password.SaveLockPassword(Sample)) {
        state.SkipWithError("SaveLockPassword failed");
        return;
    }
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!password.CheckLockPassword(Sample)) {
            state.SkipWithError("the stored password did not verify");
            break;
        }
    }
    ReportFloorRatio(state, start);
}
BENCHMARK(CheckLockPassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithSpread);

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
BENCHMARK(PhcParse)->Apply(WithSpread);

class OpenGate final : public AccessGate {
public:
    using AccessGate::VerifyAccess;
    bool VerifyAccess(std::u16string_view) override { return true; }
};

// Ctrl+Space on a window, then a double-click on its icon: the lock and unlock roads through
// hook, lock table, slot and icons. An unlock below FreeSlot leaves it where it is, so the
// lock walks the table slot by slot and wraps round; the icon to double-click is the one of
// the slot the lock landed in. The sim's own request logs are emptied as we go so that they do
// not grow into the figure.
// sessions: the audio sessions the locked window's program plays, each muted by the lock when mute
// is on and given back by the unlock.
void LockUnlockCycle(benchmark::State& state, bool realPrompt, int sessions = 0, bool mute = true) {
    sim::SimDesktop d;
    OpenGate gate;
    std::unique_ptr<Program> program =
        realPrompt ? std::make_unique<Program>(d.platform()) : std::make_unique<Program>(d.platform(), gate);
    program->Start();
    // Nothing locks without a password in force, also behind the open gate.
    if (!program->Password().SaveLockPassword(Sample)) {
        state.SkipWithError("SaveLockPassword failed");
        return;
    }
    Form1& form1 = program->MainForm();
    form1.Mute().SetEnabled(mute);
    const Hwnd main = form1.form().hWnd();
    const Hwnd target = d.AddWindow("Notes").hwnd;
    for (int i = 0; i < sessions; ++i) {
        d.StartAudioSession(d.Get(target).processId);
    }
    const auto allMuted = [&](bool muted) {
        return std::all_of(d.audioSessions.begin(), d.audioSessions.end(),
                           [&](const sim::SimAudioSession& each) { return each.muted == muted; });
    };
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (realPrompt) {
            d.modalScripts.push_back([](sim::SimForm& prompt) {
                prompt.Type("Password", Sample);
                prompt.ClickButton("OKButton");
            });
        }
        const std::int32_t slot = form1.Table().FreeSlot();
        d.foreground = target;
        d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE);
        if (slot < 0 || d.Get(target).visible || d.Icon(main, static_cast<std::uint32_t>(slot)) == nullptr) {
            state.SkipWithError("the lock did not hide the window behind its icon");
            break;
        }
        if (!allMuted(mute)) {
            state.SkipWithError("the lock did not mute as the setting says");
            break;
        }
        d.DoubleClickTrayIcon(main, static_cast<std::uint32_t>(slot));
        if (!d.Get(target).visible || d.Icon(main, static_cast<std::uint32_t>(slot)) != nullptr) {
            state.SkipWithError("the unlock did not show the window and remove its icon");
            break;
        }
        if (!allMuted(false)) {
            state.SkipWithError("the unlock did not give the sound back");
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
        ReportFloorRatio(state, start);
    }
}
BENCHMARK_CAPTURE(LockUnlockCycle, open_gate, false)->Unit(benchmark::kMicrosecond)->Apply(WithSpread);
// What muting adds to a lock and its unlock: the same cycle with the setting off and on, the
// locked program playing one session and ten.
BENCHMARK_CAPTURE(LockUnlockCycle, no_mute_1_session, false, 1, false)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(WithSpread);
BENCHMARK_CAPTURE(LockUnlockCycle, mute_1_session, false, 1, true)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(WithSpread);
BENCHMARK_CAPTURE(LockUnlockCycle, no_mute_10_sessions, false, 10, false)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(WithSpread);
BENCHMARK_CAPTURE(LockUnlockCycle, mute_10_sessions, false, 10, true)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(WithSpread);
BENCHMARK_CAPTURE(LockUnlockCycle, password_prompt, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(WithSpread);

} // namespace

BENCHMARK_MAIN();
