/*
 * Turns a raw command line into an Invocation that says what this process should do: show usage,
 * send a command, start a program locked, and so on. Arguments first cuts the line into tokens,
 * then ParseCommandLine lets the first token pick the branch and checks what follows it. Mistakes
 * come back as a BadUsage invocation with a message rather than as an exception or a window.
 * Nothing here acts on the system or keeps state, so the result depends on the text alone.
 */
#include "app/CommandLineParse.h"

#include <vector>

#include "core/rules/LockRules.h"

namespace velmora::app {

namespace {

bool Blank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Both forms are needed: switches and names are compared by value, while /start-locked hands on
// the original text from begin, quotes included.
struct Token {
    std::u16string value; // with the shell's quoting taken away
    std::size_t begin;    // where it stands in the command line
};

// The arguments after the program's own name, read as CommandLineToArgvW and the C runtime read
// them: blanks part them outside quotes, 2n backslashes before a quote are n and the quote
// opens or closes, 2n+1 are n and a quote of the text, "" inside quotes is a quote.
std::vector<Token> Arguments(std::u16string_view line) {
    std::size_t i = 0;
    // The program's name: up to the closing quote, or the first blank; no backslash rule.
    if (i < line.size() && line[i] == u'"') {
        const std::size_t close = line.find(u'"', 1);
        // An opening quote that is never closed takes the whole line, which leaves no arguments.
        // Text glued to the closing quote still belongs to the name and is skipped by the loop
        // below.
        i = close == std::u16string_view::npos ? line.size() : close + 1;
    }
    while (i < line.size() && !Blank(line[i])) {
        ++i;
    }
    std::vector<Token> tokens;
    for (;;) {
        while (i < line.size() && Blank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            return tokens;
        }
        Token token{{}, i};
        bool quoted = false;
        // A blank ends the token only outside quotes; a quote left open runs to the end of the
        // line. Each round consumes at least one character, so the loop ends.
        while (i < line.size() && (quoted || !Blank(line[i]))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                // Traced on a\\"b c": two backslashes before the quote leave one, the quote opens,
                // the blank is kept and the last quote closes, giving a\b c as one token.
                token.value.append(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    token.value += u'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    // The pair adds one quote and the quoting stays open, so "a""b" reads as a"b.
                    // The second quote is skipped here, the first one below.
                    token.value += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // Backslashes not followed by a quote are plain text, so C:\dir\file comes through
                // unchanged. The line may have ended after them, or a blank may end the token,
                // hence the test before taking another character.
                token.value.append(slashes, u'\\');
                if (i < line.size() && (quoted || !Blank(line[i]))) {
                    token.value += line[i];
                    ++i;
                }
            }
        }
        // An argument typed as "" is kept as an empty token, so it still counts as an argument and
        // the checks on an empty value can see it.
        tokens.push_back(std::move(token));
    }
}

char16_t Lower(char16_t c) {
    // ASCII letters only, which is enough for the switch names.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// "/name" or "-name", in any case.
bool IsSwitch(const Token& token, std::u16string_view name) {
    const std::u16string& v = token.value;
    if (v.size() != name.size() + 1 || (v[0] != u'/' && v[0] != u'-')) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only the typed letter is lowered, so name has to be passed in lower case or it would
        // never match.
        if (Lower(v[i + 1]) != name[i]) {
            return false;
        }
    }
    return true;
}

bool LooksLikeSwitch(const Token& token) {
    return !token.value.empty() && (token.value[0] == u'/' || token.value[0] == u'-');
}

Invocation Bad(std::u16string problem) {
    Invocation invocation;
    invocation.kind = Invocation::Kind::BadUsage;
    invocation.problem = std::move(problem);
    return invocation;
}

Invocation Sent(CommandVerb verb, std::u16string text = {}) {
    Invocation invocation;
    invocation.kind = Invocation::Kind::Send;
    invocation.command.verb = verb;
    invocation.command.text = std::move(text);
    return invocation;
}

// The one check the running copy makes too, made here first so that a mistake is told where it
// was typed.
bool Sendable(const Command& command) {
    // Encodes and decodes the very command that would be sent, so limits on the text stay in one
    // place. The length is passed in bytes, as Send does for the window message.
    const std::u16string text = EncodeCommand(command);
    return DecodeCommand(text.data(), text.size() * sizeof(char16_t)).has_value();
}

} // namespace

Invocation ParseCommandLine(std::u16string_view commandLine) {
    const std::vector<Token> args = Arguments(commandLine);
    if (args.empty()) {
        // No arguments at all: the Invocation keeps its default values.
        return {};
    }
    const Token& first = args[0];
    const std::size_t more = args.size() - 1;
    // For switches that stand by themselves: anything after them is an error, not ignored.
    const auto alone = [&](Invocation::Kind kind, std::u16string_view name) {
        if (more != 0) {
            return Bad(u"/" + std::u16string(name) + u" takes no other argument.");
        }
        Invocation invocation;
        invocation.kind = kind;
        return invocation;
    };
    // Unlike the switches below, help is shown whatever else follows it.
    if (IsSwitch(first, u"?") || IsSwitch(first, u"help")) {
        Invocation invocation;
        invocation.kind = Invocation::Kind::Usage;
        return invocation;
    }
    if (IsSwitch(first, u"tray")) {
        return alone(Invocation::Kind::Tray, u"tray");
    }
    if (IsSwitch(first, u"initial-password")) {
        return alone(Invocation::Kind::InitialPassword, u"initial-password");
    }
    if (IsSwitch(first, u"list")) {
        return more != 0 ? Bad(u"/list takes no other argument.") : Sent(CommandVerb::List);
    }
    if (IsSwitch(first, u"lock")) {
        // A title typed without quotes is the words that follow, one blank between each.
        std::u16string title;
        // So /lock My   Notes looks for "My Notes". Runs of blanks survive only inside quotes,
        // where the whole title is one token.
        for (std::size_t i = 1; i < args.size(); ++i) {
            title += (i > 1 ? u" " : u"") + args[i].value;
        }
        Invocation invocation = Sent(CommandVerb::Lock, std::move(title));
        // The count only catches a bare /lock; whether the title itself will do is left to
        // Sendable.
        if (more == 0 || !Sendable(invocation.command)) {
            return Bad(u"/lock needs the text of a window's title (up to 512 characters).");
        }
        return invocation;
    }
    if (IsSwitch(first, u"lock-program")) {
        // A name with blanks has to be quoted, or it arrives as several arguments and is refused
        // here.
        if (more != 1) {
            return Bad(u"/lock-program needs one program's file name, such as notepad.exe.");
        }
        const RuleRefusal why = CheckProgramName(args[1].value);
        if (why != RuleRefusal::None) {
            const std::string_view reason = RefusalText(why);
            // Widens the reason character by character, which holds as long as those texts are
            // plain ASCII.
            return Bad(u"/lock-program: " + std::u16string(reason.begin(), reason.end()));
        }
        return Sent(CommandVerb::LockProgram, args[1].value);
    }
    if (IsSwitch(first, u"start-locked")) {
        if (more == 0 || args[1].value.empty()) {
            return Bad(u"/start-locked needs the program to start.");
        }
        Invocation invocation;
        invocation.kind = Invocation::Kind::StartLocked;
        invocation.program = args[1].value;
        // Cut from the original line, not rejoined from the values, which have lost their quotes.
        // For /start-locked "C:\My App\a.exe" "x y" the program is C:\My App\a.exe without quotes,
        // while this text keeps both quoted parts, and CreateProcessW is given it as it stands.
        // The offset fits because Arguments read this same commandLine.
        std::u16string_view rest = commandLine.substr(args[1].begin);
        while (!rest.empty() && Blank(rest.back())) {
            rest.remove_suffix(1);
        }
        invocation.programCommandLine = rest;
        return invocation;
    }
    // Reached only when no known switch matched, so a new switch has to be tested above this
    // point. The two endings differ in wording only; both are bad usage.
    if (LooksLikeSwitch(first)) {
        return Bad(u"Unknown switch: " + first.value);
    }
    return Bad(u"Unknown argument: " + first.value);
}

// The exit codes and the 10 seconds repeat values kept elsewhere, such as the 2 that ShowUsage
// returns and StartLockedWaitMs, so a change there has to be made in this text too.
std::u16string UsageText() {
    return u"Velmora locks windows behind a password. From a command line or a shortcut:\r\n"
           u"\r\n"
           u"  Velmora.exe /lock TITLE\r\n"
           u"      locks the window whose title contains TITLE (case ignored; the most\r\n"
           u"      recently active first)\r\n"
           u"  Velmora.exe /lock-program NAME.exe\r\n"
           u"      locks every window of the running program NAME.exe\r\n"
           u"  Velmora.exe /start-locked PROGRAM [ARGUMENTS...]\r\n"
           u"      starts PROGRAM and locks its windows as they open\r\n"
           u"  Velmora.exe /list\r\n"
           u"      opens the list of locked windows\r\n"
           u"  Velmora.exe /tray\r\n"
           u"      starts Velmora with its window locked behind its padlock\r\n"
           u"  Velmora.exe /?\r\n"
           u"      shows this text\r\n"
           u"\r\n"
           u"Nothing on a command line unlocks a window or changes the password.\r\n"
           u"\r\n"
           u"Exit codes:\r\n"
           u"  0  done: a window was locked (for /start-locked: its first window)\r\n"
           u"  1  nothing matched\r\n"
           u"  2  bad usage\r\n"
           u"  3  refused: no password in force, the table is full, a window that will not\r\n"
           u"     hide, a program that would not start or showed no window in 10 seconds\r\n";
}

} // namespace velmora::app
