#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// What a script may ask of the Velmora that runs: each one locks, or shows what is locked, and
// none unlocks or changes a setting.
enum class CommandVerb {
    Lock,        // the top-level window whose title contains the text
    LockProgram, // every window of the program of that file name
    StartLocked, // the process just started (by its id) is watched, its windows locked
    Status,      // how the watch of that process has gone so far
    List,        // the list of locked windows
};

struct Command {
    CommandVerb verb = CommandVerb::Lock;
    // Lock: the title text; LockProgram: the file name.
    std::u16string text;
    // StartLocked and Status.
    std::uint32_t processId = 0;
    bool operator==(const Command&) const = default;
};

// What a command ends with, for a script to test.
enum class ExitCode : int {
    Done = 0,       // something was locked (or shown)
    NoMatch = 1,    // nothing matched
    BadUsage = 2,   // the command line, or the message, was not one Velmora knows
    Refused = 3,    // no password, the table full, a window that will not hide, no program
    Pending = 0x10, // Status only: no window of the process has shown yet
    Busy = 0x11,    // another command or a lock is under way: asked again in a moment
};

// The running copy answers a command with this plus its exit code: a window that is not
// Velmora's yet (or no longer) answers 0, which must not read as done.
inline constexpr std::intptr_t AnswerBase = 0x56E0;
// The COPYDATASTRUCT's dwData of a command: anything else was never sent by Velmora.
inline constexpr std::uintptr_t CommandTag = 0x564C4B31; // "VLK1"
// A title a person types, or a file name: far below this. The bound is checked before a byte
// of the data is read.
inline constexpr std::size_t MaxCommandBytes = 2048;
inline constexpr std::size_t MaxCommandTextLength = 512;

// The message's text: the verb, a line feed, and the argument, in UTF-16.
std::u16string EncodeCommand(const Command& command);
// The running copy's checks on what came from another process: a bounded size, whole UTF-16
// text without control characters, a known verb and an argument of the form that verb takes.
// Nothing for anything else.
std::optional<Command> DecodeCommand(const void* data, std::size_t bytes);

} // namespace velmora
