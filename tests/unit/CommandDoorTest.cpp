#include "LockRoadFixture.h"

#include <string>

#include "core/Command.h"
#include "core/rules/RuleWatch.h"
#include "platform/CopyData.h"

namespace velmora::test {
namespace {

// The running Velmora on the simulated desktop, with commands arriving as WM_COPYDATA from a
// second start's window.
class Commands : public LockRoad {
protected:
    void SetUp() override {
        LockRoad::SetUp();
        d.processImages[NotepadPid] = "C:\\Windows\\notepad.exe";
        d.processImages[CalcPid] = "C:\\Windows\\System32\\calc.exe";
        d.processImages[SenderPid] = "C:\\Program Files\\Velmora\\Velmora.exe";
        sim::SimWindow& s = d.AddWindow("Command Prompt - Velmora.exe /lock Notepad", "ConsoleWindowClass");
        s.processId = SenderPid;
        sender = s.hwnd;
    }

    Hwnd Open(std::uint32_t pid, std::string title) {
        sim::SimWindow& w = d.AddWindow(std::move(title));
        w.processId = pid;
        return w.hwnd;
    }

    Lresult SendBytes(std::uintptr_t tag, const void* data, std::uint32_t bytes, Hwnd from) {
        win::CopyDataStruct copy{tag, bytes, data};
        return d.Dispatch(main(), win::WM_COPYDATA, from, reinterpret_cast<Lparam>(&copy));
    }
    Lresult SendText(const std::u16string& text, Hwnd from) {
        return SendBytes(CommandTag, text.data(), static_cast<std::uint32_t>(text.size() * 2), from);
    }
    // The exit code the second start ends with.
    int Send(Command command) {
        return static_cast<int>(SendText(EncodeCommand(command), sender) - AnswerBase);
    }
    int Lock(std::u16string title) { return Send({CommandVerb::Lock, std::move(title), 0}); }
    int LockProgram(std::u16string name) { return Send({CommandVerb::LockProgram, std::move(name), 0}); }
    int Watch(std::uint32_t pid) { return Send({CommandVerb::StartLocked, u"", pid}); }
    int Status(std::uint32_t pid) { return Send({CommandVerb::Status, u"", pid}); }
    bool Locked(Hwnd hwnd) { return SlotOf(hwnd) >= 0; }

    static constexpr std::uint32_t NotepadPid = 300;
    static constexpr std::uint32_t CalcPid = 301;
    static constexpr std::uint32_t SenderPid = 302;
    static constexpr std::uint32_t StartedPid = 303;
    Hwnd sender = 0;
};

TEST_F(Commands, LockTakesTheMostRecentlyActiveWindowWhoseTitleHoldsTheText) {
    const Hwnd older = Open(NotepadPid, "Budget - Notepad");
    const Hwnd newer = Open(NotepadPid, "Diary - Notepad");
    const Hwnd other = Open(CalcPid, "Calculator");
    d.BringToTop(sender);
    // The console the command was typed in holds the text too, and comes first: never it.
    EXPECT_EQ(Lock(u"NOTEPAD"), 0);
    EXPECT_TRUE(Locked(newer));
    EXPECT_FALSE(Visible(newer));
    EXPECT_TRUE(Visible(older));
    EXPECT_TRUE(Visible(sender));
    // The same road as Ctrl+Space: its icon and its record, and no box.
    EXPECT_NE(d.Icon(main(), static_cast<std::uint32_t>(SlotOf(newer))), nullptr);
    EXPECT_TRUE(d.settings.Get("Velmora", "Locked", std::to_string(SlotOf(newer))));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Lock(u"notepad"), 0);
    EXPECT_TRUE(Locked(older));
    // Both locked now: a title of a locked window is done already; nothing else matches.
    EXPECT_EQ(Lock(u"Diary"), 0);
    EXPECT_EQ(Lock(u"Spreadsheet"), 1);
    EXPECT_TRUE(Visible(other));
    EXPECT_EQ(gate.calls, 0);
}

TEST_F(Commands, LockProgramLocksEveryWindowOfThatProgramAndOnlyThose) {
    const Hwnd first = Open(NotepadPid, "Budget - Notepad");
    const Hwnd second = Open(NotepadPid, "Diary - Notepad");
    const Hwnd other = Open(CalcPid, "Notepad help - Calculator");
    EXPECT_EQ(LockProgram(u"Notepad.EXE"), 0);
    EXPECT_TRUE(Locked(first));
    EXPECT_TRUE(Locked(second));
    EXPECT_FALSE(Locked(other));
    EXPECT_EQ(LockProgram(u"notepad.exe"), 0);
    EXPECT_EQ(LockProgram(u"winword.exe"), 1);
    // Velmora's own window is no program's window to lock by name.
    d.processImages[d.processId] = "C:\\Velmora\\Velmora.exe";
    EXPECT_EQ(LockProgram(u"velmora.exe"), 1);
    EXPECT_TRUE(mainForm().Visible());
}

TEST_F(Commands, WhatCannotBeLockedIsRefusedAndChangesNothing) {
    const Hwnd target = Open(NotepadPid, "Budget - Notepad");
    // No password in force: nothing could unlock it.
    d.settings.machineValues.clear();
    program.reset();
    StartProgram();
    EXPECT_EQ(Lock(u"Budget"), 3);
    EXPECT_EQ(LockProgram(u"notepad.exe"), 3);
    EXPECT_EQ(Watch(NotepadPid), 3);
    EXPECT_TRUE(Visible(target));
    EXPECT_TRUE(Boxes().empty());
    // Eleven Ctrl+Space locks fill the icons, not the table: a command's lock goes beyond them.
    // Only the whole table full refuses it.
    d.settings.machineValues[{"Velmora", "InitialPassword"}] = "123";
    program.reset();
    StartProgram();
    for (int i = 0; i < Form1::SlotCount; ++i) {
        LockByHotKey(NewTarget("Filler " + std::to_string(i)));
    }
    EXPECT_EQ(Lock(u"Budget"), 0);
    EXPECT_FALSE(Visible(target));
    while (form1().Locked().size() < static_cast<std::size_t>(LockTable::TableSize)) {
        const std::string title = "Extra #" + std::to_string(form1().Locked().size()) + "#";
        Open(CalcPid, title);
        ASSERT_EQ(Lock(std::u16string(title.begin(), title.end())), 0) << title;
    }
    const Hwnd more = Open(NotepadPid, "Letter - Notepad");
    EXPECT_EQ(form1().Locked().size(), static_cast<std::size_t>(LockTable::TableSize));
    EXPECT_EQ(Lock(u"Letter"), 3);
    EXPECT_EQ(Watch(NotepadPid), 3);
    EXPECT_TRUE(Visible(more));
}

TEST_F(Commands, AProgramStartedLockedHasEachWindowLockedAsItOpensUntilTheOwnerHasIt) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "scanned");
        d.winEventsDelivered = reported;
        program.reset();
        StartProgram();
        // Its program shows a window after Velmora started; Windows and Wine 10 report it, on
        // Wine 8 the timer's scan finds it.
        const auto show = [&](std::uint32_t pid, std::string title) {
            sim::SimWindow& w = d.AddWindow(std::move(title));
            w.processId = pid;
            w.visible = false;
            d.ApplyVisibility(w, true);
            d.DeliverWinEvents();
            if (!reported) {
                d.FireTimer(main(), RuleWatch::TimerId);
            }
            return w.hwnd;
        };
        d.processImages[StartedPid] = "C:\\Apps\\editor.exe";
        EXPECT_EQ(Watch(StartedPid), 0);
        EXPECT_EQ(Status(StartedPid), static_cast<int>(ExitCode::Pending));
        const Hwnd first = show(StartedPid, "Editor");
        EXPECT_TRUE(Locked(first));
        EXPECT_EQ(Status(StartedPid), 0);
        // A window of another program is no part of it; its next window is.
        const Hwnd other = show(CalcPid, "Other");
        EXPECT_FALSE(Locked(other));
        const Hwnd second = show(StartedPid, "Editor - file");
        EXPECT_TRUE(Locked(second));
        // Once the owner brought one back, the next ones stay in view and nothing is watched.
        ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(SlotOf(first))));
        EXPECT_TRUE(Visible(first));
        const Hwnd later = show(StartedPid, "Editor - settings");
        EXPECT_FALSE(Locked(later));
        EXPECT_TRUE(d.processHandles.empty());
        EXPECT_EQ(d.timers.count({main(), RuleWatch::TimerId}), 0u);
        EXPECT_EQ(Status(StartedPid), 0);
        for (const Hwnd hwnd : {first, other, second, later}) {
            d.DestroyWindow(hwnd);
        }
    }
}

TEST_F(Commands, AStartedProgramThatEndsWithoutAWindowOrIsOfAnotherSessionIsRefused) {
    d.processImages[StartedPid] = "C:\\Apps\\editor.exe";
    EXPECT_EQ(Watch(StartedPid), 0);
    ASSERT_EQ(d.processHandles.size(), 1u);
    d.processImages.erase(StartedPid);
    ASSERT_TRUE(d.FireTimer(main(), RuleWatch::TimerId));
    EXPECT_EQ(Status(StartedPid), 3);
    EXPECT_TRUE(d.processHandles.empty());
    // Nothing watched any more: the timer stops.
    EXPECT_EQ(d.timers.count({main(), RuleWatch::TimerId}), 0u);
    d.processImages[StartedPid + 1] = "C:\\Apps\\editor.exe";
    d.processSessions[StartedPid + 1] = 7;
    EXPECT_EQ(Watch(StartedPid + 1), 3);
    EXPECT_EQ(Watch(999), 3); // no such process
    EXPECT_EQ(Status(StartedPid + 2), 3);
    EXPECT_TRUE(d.processHandles.empty());
}

TEST_F(Commands, AMessageThatIsNotAWholeCommandFromThisSessionChangesNothing) {
    const Hwnd target = Open(NotepadPid, "Budget - Notepad");
    const std::u16string good = EncodeCommand({CommandVerb::Lock, u"Budget", 0});
    sim::SimWindow& far = d.AddWindow("elsewhere");
    far.processId = 777;
    d.processSessions[777] = 2;
    struct Hostile {
        const char* name;
        std::function<Lresult()> send;
    };
    const std::u16string unlock = u"unlock\nBudget";
    const std::u16string odd = u"lock\nBudget\xD800";
    const std::u16string huge = u"lock\n" + std::u16string(MaxCommandBytes, u'B');
    const Hostile hostile[] = {
        {"another tag",
         [&] { return SendBytes(0x1234, good.data(), static_cast<std::uint32_t>(good.size() * 2), sender); }},
        {"no data", [&] { return SendBytes(CommandTag, nullptr, 64, sender); }},
        {"an odd byte count", [&] { return SendBytes(CommandTag, good.data(), 13, sender); }},
        {"a size past the bound",
         [&] {
             return SendBytes(CommandTag, huge.data(), static_cast<std::uint32_t>(huge.size() * 2), sender);
         }},
        {"a size of 4 GiB", [&] { return SendBytes(CommandTag, good.data(), 0xFFFFFFFFu, sender); }},
        {"an unknown verb", [&] { return SendText(unlock, sender); }},
        {"broken UTF-16", [&] { return SendText(odd, sender); }},
        {"no sender", [&] { return SendText(good, 0); }},
        {"a sender that is no window", [&] { return SendText(good, 0x4242); }},
        {"a sender of another session", [&] { return SendText(good, far.hwnd); }},
        {"no COPYDATASTRUCT", [&] { return d.Dispatch(main(), win::WM_COPYDATA, sender, 0); }},
    };
    const auto lockedBefore = d.settings.values;
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(h.send() - AnswerBase, 2);
        EXPECT_TRUE(Visible(target));
        EXPECT_FALSE(Locked(target));
    }
    EXPECT_EQ(d.settings.values, lockedBefore);
    EXPECT_TRUE(d.trayIcons.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(gate.calls, 0);
    // The same command, whole and from this session, is carried out.
    EXPECT_EQ(SendText(good, sender) - AnswerBase, 0);
    EXPECT_TRUE(Locked(target));
}

TEST_F(Commands, NothingSentUnlocksAWindowOrOpensAPrompt) {
    const Hwnd target = Open(NotepadPid, "Budget - Notepad");
    LockByHotKey(target);
    ASSERT_TRUE(Locked(target));
    for (const Command& command :
         {Command{CommandVerb::Lock, u"Budget", 0}, Command{CommandVerb::LockProgram, u"notepad.exe", 0},
          Command{CommandVerb::Status, u"", NotepadPid}, Command{CommandVerb::List, u"", 0}}) {
        Send(command);
    }
    EXPECT_TRUE(Locked(target));
    EXPECT_FALSE(Visible(target));
    EXPECT_EQ(gate.calls, 0);
    // The list opens once the sender has its answer, and asks for nothing by itself.
    EXPECT_EQ(Send({CommandVerb::List, u"", 0}), 0);
    EXPECT_EQ(d.timers.count({main(), Form1::ListTimerId}), 1u);
}

TEST_F(Commands, ACommandThatComesWhileALockWaitsIsAskedForAgain) {
    const Hwnd first = Open(NotepadPid, "Budget - Notepad");
    const Hwnd second = Open(CalcPid, "Calculator");
    int answer = -1;
    // While the first lock waits for its window to hide, a second command comes in.
    d.Get(first).onShowChanged = [&](sim::SimWindow&) {
        if (answer == -1) {
            answer = Lock(u"Calculator");
        }
    };
    EXPECT_EQ(Lock(u"Budget"), 0);
    EXPECT_EQ(answer, static_cast<int>(ExitCode::Busy));
    EXPECT_TRUE(Locked(first));
    EXPECT_FALSE(Locked(second));
    EXPECT_EQ(Lock(u"Calculator"), 0);
}

} // namespace
} // namespace velmora::test
