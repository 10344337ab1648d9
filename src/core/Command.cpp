/*
 * Turns a Command into the text of a message and back, with one table of verb names serving both
 * directions. Encoding checks nothing; decoding tests size, separator, argument and verb in turn
 * and gives up at the first failure. A Command comes back only when its argument has the form its
 * verb needs.
 */
#include "core/Command.h"

#include <array>
#include <cstring>
#include <utility>

#include "core/rules/LockRules.h"

namespace velmora {

namespace {

// A verb without a row here would be encoded with an empty name, which decoding refuses.
constexpr std::array<std::pair<CommandVerb, std::u16string_view>, 5> Verbs{{
    {CommandVerb::Lock, u"lock"},
    {CommandVerb::LockProgram, u"lock-program"},
    {CommandVerb::StartLocked, u"start-locked"},
    {CommandVerb::Status, u"status"},
    {CommandVerb::List, u"list"},
}};

// Chooses which field EncodeCommand writes, so it must agree with the cases of DecodeCommand that
// read a number.
bool TakesProcess(CommandVerb verb) {
    return verb == CommandVerb::StartLocked || verb == CommandVerb::Status;
}

// Digits come out lowest first and go in front: 407 grows as "7", "07", "407". Zero still gives
// "0", which ReadDecimal refuses.
std::u16string Decimal(std::uint32_t n) {
    std::u16string out;
    do {
        out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return out;
}

std::optional<std::uint32_t> ReadDecimal(std::u16string_view text) {
    // No sign, no leading zero, no more than the ten digits a process id can have.
    if (text.empty() || text.size() > 10 || text[0] == u'0') {
        return std::nullopt;
    }
    // Ten digits can exceed 32 bits but not 64, so 4294967296 is caught after the loop instead of
    // wrapping to 0.
    std::uint64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    if (value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Whole UTF-16 with no control character: a title or a file name never has one, and a lone
// surrogate would be no text at all.
bool PlainText(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            return false;
        }
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) {
                return false;
            }
            // Steps over the low half of a valid pair, which the branch below would otherwise take
            // for a lone surrogate.
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
    }
    return true;
}

// Empty text counts too, so a Lock without a title is refused.
bool OnlySpaces(std::u16string_view text) {
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

} // namespace

std::u16string EncodeCommand(const Command& command) {
    std::u16string text;
    for (const auto& [verb, name] : Verbs) {
        if (verb == command.verb) {
            text = name;
        }
    }
    text += u'\n';
    text += TakesProcess(command.verb) ? Decimal(command.processId) : command.text;
    return text;
}

std::optional<Command> DecodeCommand(const void* data, std::size_t bytes) {
    if (data == nullptr || bytes == 0 || bytes > MaxCommandBytes || bytes % 2 != 0) {
        return std::nullopt;
    }
    // Copied out first: the sender's buffer need not be aligned for UTF-16.
    std::u16string text(bytes / 2, u'\0');
    std::memcpy(text.data(), data, bytes);
    // Only the first line feed separates; a second one stays in the argument, where PlainText
    // refuses it.
    const std::size_t split = text.find(u'\n');
    if (split == std::u16string::npos) {
        return std::nullopt;
    }
    const std::u16string_view name = std::u16string_view(text).substr(0, split);
    const std::u16string_view argument = std::u16string_view(text).substr(split + 1);
    // The byte limit alone would let through nearly 1024 characters, so the argument's length has
    // its own check.
    if (argument.size() > MaxCommandTextLength || !PlainText(argument)) {
        return std::nullopt;
    }
    for (const auto& [verb, verbName] : Verbs) {
        if (name != verbName) {
            continue;
        }
        Command command;
        command.verb = verb;
        switch (verb) {
        case CommandVerb::Lock:
            if (OnlySpaces(argument)) {
                return std::nullopt;
            }
            // The argument is a view into the local text, so the command takes its own copy before
            // that goes.
            command.text = argument;
            return command;
        case CommandVerb::LockProgram:
            if (CheckProgramName(argument) != RuleRefusal::None) {
                return std::nullopt;
            }
            command.text = argument;
            return command;
        case CommandVerb::StartLocked:
        case CommandVerb::Status:
            if (const std::optional<std::uint32_t> pid = ReadDecimal(argument)) {
                command.processId = *pid;
                return command;
            }
            return std::nullopt;
        case CommandVerb::List:
            // A List is encoded with its text field, empty by default, so "list\n" is the one form
            // accepted.
            if (!argument.empty()) {
                return std::nullopt;
            }
            return command;
        }
    }
    return std::nullopt;
}

} // namespace velmora
