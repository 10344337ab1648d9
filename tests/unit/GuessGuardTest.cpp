// Wrong passwords in a row earn a wait that every prompt keeps and a restart does not end; the
// right one ends the series and tells the owner how many were tried. The real prompt, on the
// simulated desktop and its clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "access/GuessGuard.h"
#include "access/OwnerCheck.h"
#include "access/PasswordForm.h"
#include "app/Program.h"
#include "core/Form1.h"
#include "platform/WinConst.h"
#include "sim/SimDesktop.h"

namespace velmora {
namespace {

using sim::SimForm;

TEST(GuessGuardSeries, WaitsDoubleFromTheFifthWrongPasswordUpToFifteenMinutes) {
    const std::pair<int, std::uint32_t> waits[] = {
        {0, 0},       {4, 0},       {5, 30'000},   {6, 60'000},
        {7, 120'000}, {9, 480'000}, {10, 900'000}, {1'000'000, 900'000}};
    for (const auto& [count, ms] : waits) {
        EXPECT_EQ(GuessGuard::WaitAfter(count), ms) << count;
    }
}

TEST(GuessGuardSeries, OnlyItsOwnFormReadsAsASeries) {
    const GuessGuard::Series series{{7, 134100000000000000ull}, 134100000300000000ull};
    const std::optional<GuessGuard::Series> back = GuessGuard::Parse(GuessGuard::Format(series));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tries.count, 7);
    EXPECT_EQ(back->tries.lastFileTime, series.tries.lastFileTime);
    EXPECT_EQ(back->untilFileTime, series.untilFileTime);
    for (const char* nonsense : {"", "1", "1 2 3", "2 0 0 0", "1 -1 0 0", "1 x 0 0", "1 0 0 0 0", "1  0 0 0",
                                 "1 99999999999 0 0", " 1 0 0 0"}) {
        EXPECT_FALSE(GuessGuard::Parse(nonsense)) << '"' << nonsense << '"';
    }
}

class Guesses : public ::testing::Test {
protected:
    void SetUp() override {
        d.settings.machineValues[{"Velmora", "InitialPassword"}] = "123";
        Start();
        target = d.AddWindow("Target").hwnd;
        d.foreground = target;
        ASSERT_TRUE(d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE));
        ASSERT_FALSE(d.Get(target).visible);
    }
    void Start() {
        program.reset();
        program = std::make_unique<Program>(d.platform());
        program->Start();
    }
    SimForm& Main() { return static_cast<SimForm&>(program->MainForm().form()); }
    Hwnd MainHwnd() { return program->MainForm().form().hWnd(); }

    // Double-clicks the lock's icon and, while the prompt is up, types text and presses Enter.
    // Answers whether the window came back; waitLine gets the prompt's first line, and what it
    // did with its box.
    bool Answer(const std::string& text) {
        d.modalScripts.push_back([&, text](SimForm& prompt) {
            heading = prompt.GetText("Label1");
            boxEnabled = prompt.Enabled("Password");
            okEnabled = prompt.Enabled("OKButton");
            if (boxEnabled) {
                prompt.Type("Password", text);
                prompt.PressEnter();
            } else {
                // A guesser presses on; Enter does nothing without OK, and Esc ends it.
                prompt.PressEnter();
                prompt.PressEscape();
            }
        });
        d.DoubleClickTrayIcon(MainHwnd(), TargetSlot());
        return d.Get(target).visible;
    }
    std::uint32_t TargetSlot() {
        for (const auto& slot : program->MainForm().Slots) {
            if (slot->Hiding && slot->hwnd == target) {
                return static_cast<std::uint32_t>(slot->Id);
            }
        }
        return 0;
    }
    std::optional<std::string> Stored() const { return d.settings.Get("Velmora", "", "WrongPasswords"); }

    sim::SimDesktop d;
    std::unique_ptr<Program> program;
    Hwnd target = 0;
    std::string heading;
    bool boxEnabled = false;
    bool okEnabled = false;
};

TEST_F(Guesses, FiveWrongPasswordsThenTheRightOneIsRefusedUncheckedUntilTheWaitEnds) {
    for (int i = 0; i < GuessGuard::FreeTries; ++i) {
        EXPECT_FALSE(Answer("999"));
        EXPECT_TRUE(boxEnabled) << "wrong password " << i + 1 << " was checked";
    }
    EXPECT_FALSE(Answer("123"));
    EXPECT_FALSE(boxEnabled);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(heading, "Wait 30 s: too many wrong passwords");

    // The countdown runs on the prompt while it is up, and the answers refused meanwhile count
    // for nothing: at the end of the wait the next wrong one is the sixth.
    d.modalScripts.push_back([&](SimForm& prompt) {
        d.Advance(5'000);
        d.FireTimer(prompt.hWnd(), PasswordForm::CountdownTimerId);
        heading = prompt.GetText("Label1");
        prompt.PressEscape();
    });
    d.DoubleClickTrayIcon(MainHwnd(), TargetSlot());
    EXPECT_EQ(heading, "Wait 25 s: too many wrong passwords");

    d.modalScripts.push_back([&](SimForm& prompt) {
        d.Advance(25'000);
        d.FireTimer(prompt.hWnd(), PasswordForm::CountdownTimerId);
        boxEnabled = prompt.Enabled("Password");
        heading = prompt.GetText("Label1");
        prompt.Type("Password", "998");
        prompt.PressEnter();
    });
    d.DoubleClickTrayIcon(MainHwnd(), TargetSlot());
    EXPECT_TRUE(boxEnabled) << "the prompt takes answers again once the wait is over";
    EXPECT_EQ(heading, "Enter password to unlock window");
    EXPECT_FALSE(Answer("123"));
    EXPECT_EQ(heading, "Wait 60 s: too many wrong passwords") << "the sixth doubles the wait";

    d.Advance(60'000);
    EXPECT_TRUE(Answer("123"));
    EXPECT_EQ(GuessGuard::Parse(Stored().value_or(""))->tries.count, 0) << "the right one ends the series";
}

TEST_F(Guesses, EveryPromptCountsAndTheBoxQuestionToo) {
    // The icon's prompt, the box's question in the main window, and a typed answer with Esc
    // there; an empty Esc between them counts nothing.
    EXPECT_FALSE(Answer("999"));
    EXPECT_FALSE(Answer("998"));
    d.Activate(MainHwnd());
    for (const char* answer : {"997", "996"}) {
        d.modalScripts.push_back([answer](SimForm& prompt) {
            prompt.Type("Password", answer);
            prompt.PressEnter();
        });
        Main().UserSetText("Password", "x");
    }
    d.modalScripts.push_back([](SimForm& prompt) { prompt.PressEscape(); });
    Main().UserSetText("Password", "x");
    d.modalScripts.push_back([](SimForm& prompt) {
        prompt.Type("Password", "995");
        prompt.PressEscape();
    });
    Main().UserSetText("Password", "x");
    EXPECT_FALSE(Answer("123"));
    EXPECT_FALSE(boxEnabled) << "five wrong answers, whichever prompt took them";
}

TEST_F(Guesses, EmptyAnswersCountNothingAndAreNeverTold) {
    // Every way of leaving the prompt without typing, more often than the free tries.
    const std::function<void(SimForm&)> leaves[] = {
        [](SimForm& p) { p.ClickButton("CancelButton"); },
        [](SimForm& p) { p.PressEscape(); },
        [](SimForm& p) { p.PressEnter(); },
        [](SimForm& p) { p.CloseByUser(); },
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& leave : leaves) {
            d.modalScripts.push_back(leave);
            d.DoubleClickTrayIcon(MainHwnd(), TargetSlot());
            EXPECT_FALSE(d.Get(target).visible);
        }
    }
    EXPECT_TRUE(Answer("123"));
    EXPECT_TRUE(boxEnabled) << "no wait";
    EXPECT_EQ(Main().GetText("Frame1"), "Welcome to Velmora") << "nothing to tell";
    const auto series = GuessGuard::Parse(Stored().value_or("1 0 0 0"));
    ASSERT_TRUE(series);
    EXPECT_EQ(series->tries.count, 0);
}

TEST_F(Guesses, AKillAndARestartKeepTheWaitThatWasLeft) {
    for (int i = 0; i < GuessGuard::FreeTries; ++i) {
        Answer("999");
    }
    d.Advance(10'000);
    // Ended without a word, as Task Manager ends it; the lock is taken back at the start.
    Start();
    EXPECT_FALSE(Answer("123"));
    EXPECT_EQ(heading, "Wait 20 s: too many wrong passwords");
    d.Advance(20'000);
    EXPECT_TRUE(Answer("123"));
}

TEST_F(Guesses, AValueThatIsNoSeriesMeansTheLongestWait) {
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "unreadable" : "nonsense");
        d.settings.values[{"Velmora", "", "WrongPasswords"}] = "0 0 0 0";
        if (unreadable) {
            d.settings.wrongType.insert({"Velmora", "", "WrongPasswords"});
        }
        Start();
        EXPECT_FALSE(Answer("123"));
        EXPECT_EQ(heading, "Wait 900 s: too many wrong passwords");
        d.settings.wrongType.clear();
        d.Advance(GuessGuard::LongestWaitMs);
        EXPECT_TRUE(Answer("123"));
        d.foreground = target;
        ASSERT_TRUE(d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE));
    }
}

TEST_F(Guesses, TheRightPasswordAfterWrongOnesIsToldInTheFrameUntilTheOwnerHasSeenIt) {
    EXPECT_FALSE(Answer("999"));
    d.Advance(60'000);
    EXPECT_FALSE(Answer("998"));
    const std::uint64_t last = d.fileTime;
    d.Advance(60'000);
    EXPECT_TRUE(Answer("123"));
    EXPECT_EQ(Main().GetText("Frame1"), OwnerCheck::WrongTriesText({2, last}, last, d.fileTime));
    EXPECT_EQ(Main().GetText("Frame1").rfind("2 wrong passwords tried, the last at ", 0), 0u);
    // Once the owner has had the main window in front, it goes.
    d.Activate(MainHwnd());
    d.Activate(target);
    EXPECT_EQ(Main().GetText("Frame1"), "Welcome to Velmora");
    d.foreground = target;
    ASSERT_TRUE(d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE));
    EXPECT_TRUE(Answer("123"));
    EXPECT_EQ(Main().GetText("Frame1"), "Welcome to Velmora") << "nothing to tell after a right one alone";
}

TEST(GuessGuardText, NamesTheTimeOnTheLocalClockAndTheDateWhenNotToday) {
    // 2026-12-19 14:05:30 UTC as a FILETIME.
    const std::uint64_t at = (std::uint64_t{1797689130} + 11644473600ull) * 10'000'000ull;
    const std::uint64_t day = 86400ull * 10'000'000ull;
    EXPECT_EQ(OwnerCheck::WrongTriesText({4, at}, at, at + 600'000'000ull),
              "4 wrong passwords tried, the last at 14:05");
    EXPECT_EQ(OwnerCheck::WrongTriesText({1, at}, at, at + day),
              "1 wrong password tried, the last at 2026-12-19 14:05");
    EXPECT_EQ(OwnerCheck::WrongTriesText({3, 0}, 0, at), "3 wrong passwords tried");
}

} // namespace
} // namespace velmora
