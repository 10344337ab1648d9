/*
 * Counts wrong answers in a row and turns them into a wait that doubles up to a limit. Count and
 * wait are kept in the settings store, so a restart clears neither; they are read back once, by
 * the first call that needs them. While running, the wait is measured in ticks, but the store
 * holds its end as a system time. Nothing here sleeps or refuses: the wait is only reported.
 */
#include "access/GuessGuard.h"

#include <algorithm>
#include <charconv>

#include "platform/SettingsStore.h"
#include "platform/System.h"

namespace velmora {

namespace {

constexpr std::uint64_t FileTimePerMs = 10'000;
// Parse compares with its own literal 1, so change both together; a mismatch makes stored values
// unreadable, which costs the longest wait.
constexpr std::string_view FormatVersion = "1";
// Far more than anyone types, and small enough that no sum of ours overflows.
constexpr int MostTries = 1'000'000;

// Takes one number off the front of text, with the space after it. An empty word, a sign, a stray
// character or an overflow fails and leaves text as it was.
bool ReadNumber(std::string_view& text, std::uint64_t& out) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) {
        return false;
    }
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    return true;
}

} // namespace

std::uint32_t GuessGuard::WaitAfter(int wrongInRow) {
    if (wrongInRow < FreeTries) {
        return 0;
    }
    // The try that reaches FreeTries gets FirstWaitMs, two tries later it is four times that. The
    // cap keeps the shift within 64 bits.
    const int doublings = std::min(wrongInRow - FreeTries, 16);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{FirstWaitMs} << doublings, LongestWaitMs));
}

std::string GuessGuard::Format(const Series& series) {
    return std::string(FormatVersion) + " " + std::to_string(series.tries.count) + " " +
           std::to_string(series.tries.lastFileTime) + " " + std::to_string(series.untilFileTime);
}

std::optional<GuessGuard::Series> GuessGuard::Parse(std::string_view text) {
    std::uint64_t version = 0;
    std::uint64_t count = 0;
    Series series;
    if (!ReadNumber(text, version) || version != 1 || !ReadNumber(text, count) ||
        !ReadNumber(text, series.tries.lastFileTime) || !ReadNumber(text, series.untilFileTime) ||
        !text.empty() || count > static_cast<std::uint64_t>(MostTries)) {
        return std::nullopt;
    }
    series.tries.count = static_cast<int>(count);
    return series;
}

void GuessGuard::Load() {
    if (loaded_) {
        return;
    }
    // Set before anything else, because Store below comes back here through WaitLeftMs and would
    // recurse without end.
    loaded_ = true;
    const SettingRead stored = store_.GetSetting(App, Section, Key);
    if (stored.state == SettingRead::State::Missing) {
        return;
    }
    const std::optional<Series> series = stored.HasValue() ? Parse(stored.text) : std::optional<Series>{};
    if (!series) {
        // Whoever could make the value unreadable would otherwise have erased the wait.
        tries_.count = FreeTries + 5;
        StartWait(LongestWaitMs);
        Store();
        return;
    }
    tries_ = series->tries;
    const std::uint64_t now = system_.GetSystemTimeAsFileTime();
    // Rounds up, so 15,000 units left become 2 ms, not 1.
    if (series->untilFileTime > now) {
        // A clock put back since cannot make the wait longer than the one that was earned.
        const std::uint64_t left = (series->untilFileTime - now + FileTimePerMs - 1) / FileTimePerMs;
        StartWait(static_cast<std::uint32_t>(std::min<std::uint64_t>(left, WaitAfter(tries_.count))));
    }
}

void GuessGuard::StartWait(std::uint32_t ms) {
    waitStartTick_ = system_.GetTickCount();
    waitMs_ = ms;
}

std::uint32_t GuessGuard::WaitLeftMs() {
    Load();
    if (waitMs_ == 0) {
        return 0;
    }
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 gives 512
    // ms.
    const std::uint32_t elapsed = system_.GetTickCount() - waitStartTick_;
    if (elapsed >= waitMs_) {
        // Forgotten once over, or the wait would reappear when the counter comes round again.
        waitMs_ = 0;
        return 0;
    }
    return waitMs_ - elapsed;
}

void GuessGuard::Wrong() {
    Load();
    tries_.count = std::min(tries_.count + 1, MostTries);
    tries_.lastFileTime = system_.GetSystemTimeAsFileTime();
    if (const std::uint32_t wait = WaitAfter(tries_.count); wait > 0) {
        StartWait(wait);
    }
    // Comes after StartWait, since Store derives the saved end from the running wait.
    Store();
}

void GuessGuard::Right() {
    Load();
    const WrongTries before = tries_;
    tries_ = {};
    waitMs_ = 0;
    if (before.count == 0) {
        return;
    }
    // The cleared series is saved before the listener hears of the earlier tries.
    Store();
    if (listener_) {
        listener_(before);
    }
}

void GuessGuard::Store() {
    // An end of 0 means no wait.
    Series series{tries_, 0};
    if (const std::uint32_t left = WaitLeftMs(); left > 0) {
        series.untilFileTime = system_.GetSystemTimeAsFileTime() + std::uint64_t{left} * FileTimePerMs;
    }
    // Should the store refuse, this run still counts; only a restart would forget.
    store_.SaveSetting(App, Section, Key, Format(series));
}

} // namespace velmora
