#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class SettingsStore;
class System;

// Wrong passwords given since the last right one.
struct WrongTries {
    int count = 0;
    std::uint64_t lastFileTime = 0; // when the last one was given (UTC); 0 when not known
};

// Slows a guesser down: after FreeTries wrong passwords in a row every answer is refused
// unchecked for a while, and each further wrong one doubles the wait. The series is kept in
// the per-user store, so that ending Velmora and starting it again saves no one any time.
//
// HKCU\Software\Velmora, value WrongPasswords, text "1 <count> <last> <until>": the format's
// version, the wrong passwords since the last right one, when the last was given and when its
// wait ends (FILETIME values as decimal numbers, UTC, 0 for none). A value that cannot be read
// or is not of this form means the longest wait.
class GuessGuard {
public:
    static constexpr int FreeTries = 5;
    static constexpr std::uint32_t FirstWaitMs = 30'000;
    static constexpr std::uint32_t LongestWaitMs = 15 * 60'000;
    static constexpr std::string_view App = "Velmora";
    static constexpr std::string_view Section = "";
    static constexpr std::string_view Key = "WrongPasswords";

    GuessGuard(SettingsStore& store, System& system) : store_(store), system_(system) {}

    // Reads the series once; later calls keep what this run knows. A start calls it, so that
    // the wait left from the run before goes on from the moment Velmora starts.
    void Load();
    // How long answers are still refused unchecked; 0 when the next one is checked.
    std::uint32_t WaitLeftMs();
    // A checked answer was wrong.
    void Wrong();
    // The right password ends the series; whoever listens hears what was tried before it.
    void Right();
    void OnRightAfterWrong(std::function<void(const WrongTries&)> listener) {
        listener_ = std::move(listener);
    }

    // The wait that the wrongInRow-th wrong password in a row earns.
    static std::uint32_t WaitAfter(int wrongInRow);
    // The stored text of a series, and back; nullopt when text is no series.
    struct Series {
        WrongTries tries;
        std::uint64_t untilFileTime = 0;
    };
    static std::string Format(const Series& series);
    static std::optional<Series> Parse(std::string_view text);

private:
    void Store();
    void StartWait(std::uint32_t ms);

    SettingsStore& store_;
    System& system_;
    std::function<void(const WrongTries&)> listener_;
    bool loaded_ = false;
    WrongTries tries_;
    // Within a run the wait runs on the tick count, which no change of the clock moves.
    std::uint32_t waitStartTick_ = 0;
    std::uint32_t waitMs_ = 0;
};

} // namespace velmora
