#include "LockRoadFixture.h"

#include <cstring>

namespace velmora::test {
namespace {

using WindowTest = LockRoad;

const sim::TrayRequest& LastAdd(const sim::SimDesktop& d) {
    for (auto it = d.trayRequests.rbegin(); it != d.trayRequests.rend(); ++it) {
        if (it->message == win::NIM_ADD) {
            return *it;
        }
    }
    throw std::logic_error("no add request");
}

TEST_F(WindowTest, AnOldShellsTipIsTheAnsiTitleCutTo49Characters) {
    d.shell32Major = 4;
    const std::string sixty(60, 'x');
    struct Case {
        std::string title;
        std::string tip;
    };
    const Case cases[] = {
        {sixty, sixty.substr(0, 49)},
        {sixty.substr(0, 50), sixty.substr(0, 49)},
        {sixty.substr(0, 49), sixty.substr(0, 49)},
        {"Notepad", "Notepad"},
        {"Блокнот", "???????"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const Hwnd target = NewTarget(c.title);
        LockByHotKey(target);
        const int slot = SlotOf(target);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(slot))->tip, c.tip);
        // What follows the title in its 50 places is NUL, as GetWindowTextA leaves it.
        const char* tip = LastAdd(d).data.szTip;
        for (std::size_t i = c.tip.size(); i < 50; ++i) {
            EXPECT_EQ(tip[i], '\0') << c.title.size() << " at " << i;
        }
    }
}

TEST_F(WindowTest, TheTipIsTheWholeTitleInItsOwnScriptUpTo127Characters) {
    const std::string x126(126, 'x');
    struct Case {
        std::string title;
        std::string tip;
    };
    const Case cases[] = {
        {"Документ — Блокнот", "Документ — Блокнот"},
        {"文档 - 记事本", "文档 - 记事本"},
        {"Notes 📝", "Notes 📝"},
        {std::string(200, 'y'), std::string(127, 'y')},
        {x126 + "z", x126 + "z"},
        // A pair of UTF-16 halves cut by the limit goes whole: half a character is no text.
        {x126 + "📝", x126},
        {"", ""},
    };
    for (const Case& c : cases) {
        const Hwnd target = NewTarget(c.title);
        LockByHotKey(target);
        const int slot = SlotOf(target);
        ASSERT_GE(slot, 0);
        EXPECT_TRUE(LastAdd(d).wide);
        EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(slot))->tip, c.tip);
        d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot));
    }
}

TEST_F(WindowTest, TheTipAndThePromptFollowATitleThatChangesWhileLocked) {
    const Hwnd target = NewTarget("Inbox - Mail");
    LockByHotKey(target);
    const int slot = SlotOf(target);
    ASSERT_GE(slot, 0);
    d.Get(target).title = "Входящие (1) - Mail";
    ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
    EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(slot))->tip, "Входящие (1) - Mail");
    // A title that stays the same asks the shell for nothing.
    const std::size_t requests = d.trayRequests.size();
    d.FireTimer(main(), ModMain::WatchTimerId);
    EXPECT_EQ(d.trayRequests.size(), requests);

    // The prompt asks for the title as it is when the unlock is asked for.
    d.Get(target).title = "Входящие (2) - Mail";
    gate.answers = {[] { return false; }};
    d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot));
    ASSERT_EQ(gate.subjects.size(), 1u);
    EXPECT_EQ(gate.subjects[0], u"Входящие (2) - Mail");

    // A window that died keeps the last title it had; a reused handle is not read.
    d.DestroyWindow(target);
    d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot));
    ASSERT_EQ(gate.subjects.size(), 2u);
    EXPECT_EQ(gate.subjects[1], u"Входящие (2) - Mail");
}

TEST_F(WindowTest, TheShutDownWalkNamesEachWindowItAsksFor) {
    LockByHotKey(NewTarget("Отчёт.docx - Word"));
    LockByHotKey(NewTarget("Отчёт.docx - Word (2)"));
    gate.answers = {[] { return false; }, [] { return false; }};
    mainForm().CloseByUser();
    EXPECT_EQ(gate.subjects, (std::vector<std::u16string>{u"Отчёт.docx - Word", u"Отчёт.docx - Word (2)"}));
}

// Each prompt of the walk says where it is among the windows left, counted again as it comes:
// one unlocked from its icon while the first prompt was up is no longer among them.
TEST_F(WindowTest, TheShutDownWalkSaysWhichWindowOfHowManyAndWhatCancelDoes) {
    for (const char* title : {"One", "Two", "Three"}) {
        LockByHotKey(NewTarget(title));
    }
    mainForm().ClickButton("HideMe");
    gate.answers = {[&] {
                        // "Three" from its icon, answered from the prompt that is up.
                        d.DoubleClickTrayIcon(main(), 2);
                        return false;
                    },
                    [] { return true; }, [] { return false; }, [] { return false; }};
    mainForm().CloseByUser();
    ASSERT_EQ(gate.notes.size(), 4u);
    const std::u16string cancel =
        u"Cancel keeps this window hidden and locked, and Velmora guards it again when it next starts.";
    EXPECT_EQ(gate.notes[0], u"Velmora is closing: window 1 of 4.\r\n" + cancel);
    EXPECT_EQ(gate.notes[2], u"Velmora is closing: window 2 of 3.\r\n" + cancel);
    EXPECT_EQ(gate.notes[3],
              u"Velmora is closing: window 3 of 3.\r\nVelmora's own window closes with it either way.");
    EXPECT_EQ(gate.note, u"");
}

TEST_F(WindowTest, TheIconIsTheFirstOfBigSmallClassAndFormIcon) {
    struct Case {
        const char* name;
        Hicon big, small, classSmall;
        bool hung;
        Hicon expected;
    };
    const Case cases[] = {
        {"big", 0xB16, 0x5A11, 0xC1A5, false, 0xB16},
        {"small only", 0, 0x5A11, 0xC1A5, false, 0x5A11},
        {"class only", 0, 0, 0xC1A5, false, 0xC1A5},
        {"none", 0, 0, 0, false, d.formIcon},
        {"hung: its class", 0xB16, 0x5A11, 0xC1A5, true, 0xC1A5},
        {"hung without class icon", 0xB16, 0x5A11, 0, true, d.formIcon},
    };
    for (const Case& c : cases) {
        sim::SimWindow& w = d.AddWindow(c.name);
        w.bigIcon = c.big;
        w.smallIcon = c.small;
        w.classSmallIcon = c.classSmall;
        w.hung = c.hung;
        d.sendTimeoutCalls.clear();
        LockByHotKey(w.hwnd);
        EXPECT_EQ(LastAdd(d).data.hIcon, c.expected) << c.name;
        // Never a plain send: the window's thread may not answer at all.
        EXPECT_EQ(d.messagesSentToHungWindows, 0) << c.name;
        int iconQuestions = 0;
        for (const sim::SendTimeoutCall& call : d.sendTimeoutCalls) {
            EXPECT_NE(call.flags & win::SMTO_ABORTIFHUNG, 0u) << c.name;
            EXPECT_LE(call.timeoutMs, 1000u) << c.name;
            iconQuestions += call.msg == win::WM_GETICON ? 1 : 0;
        }
        // A thread that let one question time out is not waited on for the second.
        EXPECT_EQ(iconQuestions, c.hung ? 1 : c.big != 0 ? 1 : 2) << c.name;
    }
}

// The icon is there before the window goes, so no window is ever hidden without one; the window
// is back before its icon goes.
TEST_F(WindowTest, ALockAddsTheIconBeforeTheHideAndAnUnlockShowsBeforeRemovingIt) {
    sim::SimWindow& w = d.AddWindow("Ordered");
    std::vector<std::size_t> requestsAtChange;
    w.onShowChanged = [&](sim::SimWindow&) { requestsAtChange.push_back(d.trayRequests.size()); };
    const std::size_t before = d.trayRequests.size();
    LockByHotKey(w.hwnd);
    d.DoubleClickTrayIcon(main(), 0);
    ASSERT_EQ(requestsAtChange.size(), 2u);
    ASSERT_EQ(requestsAtChange[0], before + 2);
    EXPECT_EQ(d.trayRequests.at(before).message, win::NIM_ADD);
    EXPECT_EQ(d.trayRequests.at(before + 1).message, win::NIM_SETVERSION);
    EXPECT_EQ(requestsAtChange[1], before + 2);
    EXPECT_EQ(d.trayRequests.back().message, win::NIM_DELETE);
}

TEST_F(WindowTest, AWindowThatDiedWhileLockedStillUnlocksItsSlot) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    d.DestroyWindow(target);
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_EQ(gate.calls, 1);
    EXPECT_FALSE(form1().Slots[0]->Hiding);
    EXPECT_EQ(d.Icon(main(), 0), nullptr);
}

TEST_F(WindowTest, UnlockingAHungWindowDoesNotWaitForIt) {
    sim::SimWindow& w = d.AddWindow("Hangs later");
    LockByHotKey(w.hwnd);
    w.hung = true;
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_EQ(d.messagesSentToHungWindows, 0);
    EXPECT_FALSE(form1().Slots[0]->Hiding);
    EXPECT_EQ(d.Icon(main(), 0), nullptr);
    d.Unhang(w.hwnd);
    EXPECT_TRUE(w.visible);
}

TEST_F(WindowTest, RestoringAFreeSlotThatWasUsedAsksAndLeavesItFree) {
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    d.DoubleClickTrayIcon(main(), 0);
    d.trayRequests.clear();
    form1().Form1_Mouse(1, 0, 0, 0);
    EXPECT_EQ(gate.calls, 2);
    EXPECT_FALSE(form1().Slots[0]->Hiding);
    EXPECT_TRUE(Visible(target));
    ASSERT_EQ(d.trayRequests.size(), 1u);
    EXPECT_EQ(d.trayRequests[0].message, win::NIM_DELETE);
}

} // namespace
} // namespace velmora::test
