/*
 * Checks the two ends of a command's way from a second start to the running copy, with no window
 * or desktop involved. Command lines go through ParseCommandLine, which sorts them by kind and
 * picks out the argument; message texts go through DecodeCommand, which either yields a command or
 * refuses. The last test joins EncodeCommand to DecodeCommand, so both must agree on the form: a
 * verb, a line feed, an argument. The tests change no shared state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/CommandLineParse.h"
#include "core/Command.h"

namespace velmora::test {
namespace {

using Kind = app::Invocation::Kind;

// Makes UTF-16 printable in failure messages. Each unit from 0x80 up becomes one '?', so a
// surrogate pair gives two, and different non-ASCII texts of equal length come out the same.
// Compare only ASCII texts through it.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

struct Parsed {
    const char16_t* line;
    Kind kind;
    // Read only for Kind::Send. The /start-locked rows still have to name a verb, because the
    // fields are filled by position and the text comes after it.
    CommandVerb verb = CommandVerb::Lock;
    const char16_t* text = u""; // the command's text, or for /start-locked the program
    // Read only for Kind::StartLocked: the line from the program on, with its quotes and inner
    // double blanks, but without the blanks at its end.
    const char16_t* programLine = u"";
};

// Every command and every bad form, as a shortcut, a script or the installer writes them.
const Parsed ParsedLines[] = {
    {u"Velmora.exe", Kind::Start},
    {u"\"C:\\Program Files\\Velmora\\Velmora.exe\"   ", Kind::Start},
    {u"\"C:\\Program Files\\Velmora\\Velmora.exe\" /tray", Kind::Tray},
    {u"Velmora.exe -TRAY", Kind::Tray},
    {u"Velmora.exe /initial-password", Kind::InitialPassword},
    {u"Velmora.exe /?", Kind::Usage},
    {u"Velmora.exe -? /lock x", Kind::Usage},
    {u"Velmora.exe /Help", Kind::Usage},
    {u"Velmora.exe /list", Kind::Send, CommandVerb::List},
    {u"Velmora.exe /lock \"Untitled - Notepad\"", Kind::Send, CommandVerb::Lock, u"Untitled - Notepad"},
    // Words without quotes make one title, one blank between them.
    {u"Velmora.exe /LOCK Untitled   -\tNotepad", Kind::Send, CommandVerb::Lock, u"Untitled - Notepad"},
    {u"Velmora.exe /lock \"say \\\"hi\\\"\"", Kind::Send, CommandVerb::Lock, u"say \"hi\""},
    {u"Velmora.exe /lock \"a \"\"b\"\"\"", Kind::Send, CommandVerb::Lock, u"a \"b\""},
    {u"Velmora.exe /lock-program NOTEPAD.EXE", Kind::Send, CommandVerb::LockProgram, u"NOTEPAD.EXE"},
    {u"Velmora.exe /start-locked notepad.exe", Kind::StartLocked, CommandVerb::Lock, u"notepad.exe",
     u"notepad.exe"},
    // The program's arguments go on exactly as they were written, quotes and blanks kept.
    {u"Velmora.exe /start-locked \"C:\\Apps\\My App.exe\"  --open \"C:\\a b\\c.txt\"  /x  ",
     Kind::StartLocked, CommandVerb::Lock, u"C:\\Apps\\My App.exe",
     u"\"C:\\Apps\\My App.exe\"  --open \"C:\\a b\\c.txt\"  /x"},
    {u"Velmora.exe /start-locked calc.exe /tray", Kind::StartLocked, CommandVerb::Lock, u"calc.exe",
     u"calc.exe /tray"},
    // Bad forms.
    {u"Velmora.exe /lock", Kind::BadUsage},
    {u"Velmora.exe /lock \"   \"", Kind::BadUsage},
    {u"Velmora.exe /lock-program", Kind::BadUsage},
    {u"Velmora.exe /lock-program notepad.exe calc.exe", Kind::BadUsage},
    {u"Velmora.exe /lock-program C:\\Windows\\notepad.exe", Kind::BadUsage},
    {u"Velmora.exe /lock-program note*.exe", Kind::BadUsage},
    {u"Velmora.exe /start-locked", Kind::BadUsage},
    {u"Velmora.exe /start-locked \"\"", Kind::BadUsage},
    {u"Velmora.exe /list now", Kind::BadUsage},
    {u"Velmora.exe /tray /lock x", Kind::BadUsage},
    {u"Velmora.exe /initial-password 123", Kind::BadUsage},
    {u"Velmora.exe /unlock x", Kind::BadUsage},
    {u"Velmora.exe /lockprogram x.exe", Kind::BadUsage},
    {u"Velmora.exe notepad.exe", Kind::BadUsage},
    {u"Velmora.exe /", Kind::BadUsage},
};

TEST(CommandLineTest, EveryCommandAndEveryBadFormIsReadAsWritten) {
    for (const Parsed& c : ParsedLines) {
        SCOPED_TRACE(Narrow(c.line));
        const app::Invocation got = app::ParseCommandLine(c.line);
        // The kind decides which other fields mean anything, so a wrong one ends the whole test
        // here; the rows after it do not run.
        ASSERT_EQ(got.kind, c.kind);
        if (c.kind == Kind::Send) {
            EXPECT_EQ(got.command.verb, c.verb);
            EXPECT_EQ(Narrow(got.command.text), Narrow(c.text));
        } else if (c.kind == Kind::StartLocked) {
            EXPECT_EQ(Narrow(got.program), Narrow(c.text));
            EXPECT_EQ(Narrow(got.programCommandLine), Narrow(c.programLine));
        } else if (c.kind == Kind::BadUsage) {
            // Only that there is a message for the user; its wording is free to change.
            EXPECT_FALSE(got.problem.empty());
        }
    }
}

// The bound counts the title's UTF-16 units alone, not the "/lock " before it: exactly
// MaxCommandTextLength passes, one more does not.
TEST(CommandLineTest, ATitleTooLongForTheMessageIsBadUsage) {
    const std::u16string title(MaxCommandTextLength, u'x');
    EXPECT_EQ(app::ParseCommandLine(u"V.exe /lock " + title).kind, Kind::Send);
    EXPECT_EQ(app::ParseCommandLine(u"V.exe /lock " + title + u"x").kind, Kind::BadUsage);
}

TEST(CommandLineTest, TheUsageNamesEveryCommandAndExitCode) {
    const std::string usage = Narrow(app::UsageText());
    // The blanks around each digit keep a digit elsewhere in the text from matching, so they also
    // tie the test to the column layout of the exit codes.
    for (const char* part : {"/lock TITLE", "/lock-program NAME.exe", "/start-locked PROGRAM", "/list",
                             "/tray", "/?", "  0  ", "  1  ", "  2  ", "  3  "}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

// What another process may put into the message: only a known verb with the argument it takes
// gets through.
struct Message {
    const char* name;
    // A string with its own length, not a pointer: the row with a NUL inside needs all 13 units (4
    // + 1 + 4 + 1 + 3) to reach the decoder.
    std::u16string text;
    bool accepted;
};

// Stricter than the command line: /LOCK is fine there, but a verb in capitals is refused here.
// Process ids run from 1 to 4294967295, in plain decimal digits.
TEST(CommandLineTest, TheRunningCopyTakesOnlyWholeKnownCommands) {
    const Message messages[] = {
        {"lock", u"lock\nNotepad", true},
        {"lock, a title with a pair of surrogates", u"lock\nmusic \xD83C\xDFB5", true},
        {"lock-program", u"lock-program\ncalc.exe", true},
        {"start-locked", u"start-locked\n4294967295", true},
        {"status", u"status\n12", true},
        {"list", u"list\n", true},
        {"no line feed", u"lock", false},
        {"an unknown verb", u"unlock\nNotepad", false},
        {"a verb in capitals", u"LOCK\nNotepad", false},
        {"an empty title", u"lock\n", false},
        {"a title of blanks", u"lock\n   ", false},
        {"a second line", u"lock\nNote\npad", false},
        {"a NUL inside", std::u16string(u"lock\nNote\0pad", 13), false},
        {"a control character", u"lock\nNote\x1Bpad", false},
        {"a lone high surrogate", u"lock\nNote\xD83C", false},
        {"a lone low surrogate", u"lock\n\xDFB5Note", false},
        {"a program with a folder", u"lock-program\nC:\\calc.exe", false},
        {"a program with a wildcard", u"lock-program\n*.exe", false},
        {"a process id of zero", u"start-locked\n0", false},
        {"a process id with a leading zero", u"status\n012", false},
        {"a process id past 32 bits", u"start-locked\n4294967296", false},
        {"a negative process id", u"start-locked\n-5", false},
        {"a list with an argument", u"list\nall", false},
        {"a title past the bound", u"lock\n" + std::u16string(MaxCommandTextLength + 1, u'a'), false},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(m.name);
        // The size is in bytes, two for each UTF-16 unit. This checks only whether a text is
        // accepted, not what it decodes to.
        EXPECT_EQ(DecodeCommand(m.text.data(), m.text.size() * 2).has_value(), m.accepted);
    }
    // The bytes themselves: none, an odd count, more than the bound, no buffer.
    const std::u16string lock = u"lock\nNotepad";
    EXPECT_FALSE(DecodeCommand(lock.data(), 0));
    // Twelve units make 24 bytes; 23 would cut the last one in half.
    EXPECT_FALSE(DecodeCommand(lock.data(), lock.size() * 2 - 1));
    // Eight is an even, non-zero count, so it is the missing buffer that has to be noticed.
    EXPECT_FALSE(DecodeCommand(nullptr, 8));
    const std::u16string huge = u"lock\n" + std::u16string(MaxCommandBytes, u'a');
    EXPECT_FALSE(DecodeCommand(huge.data(), huge.size() * 2));
}

TEST(CommandLineTest, WhatIsSentIsReadBackAsItWas) {
    Command commands[5];
    commands[0] = {CommandVerb::Lock, u"Budget (2026) - Calc", 0};
    commands[1] = {CommandVerb::LockProgram, u"WinWord.exe", 0};
    // Above 2147483647, so an id that passed through a signed 32-bit number on the way would not
    // come back the same.
    commands[2] = {CommandVerb::StartLocked, u"", 4000000000u};
    commands[3] = {CommandVerb::Status, u"", 7};
    commands[4] = {CommandVerb::List, u"", 0};
    for (const Command& command : commands) {
        const std::u16string text = EncodeCommand(command);
        // A refused text gives an empty optional, which equals no command, so a failed decode
        // fails here too.
        EXPECT_EQ(DecodeCommand(text.data(), text.size() * 2), command) << Narrow(text);
    }
}

} // namespace
} // namespace velmora::test
