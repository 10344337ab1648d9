/*
 * Sends messages to Velmora's main window, as the system and the shell would, and checks what its
 * replaced window procedure does with them. Hotkey messages lock the window in front, a
 * double-click on an icon asks the gate and frees that slot, and a restarted shell gets its icons
 * back; whatever the message, the previous procedure must see it too. Other tests cover the hook's
 * life: installed once, removed, refused, or given back when the program object is destroyed. The
 * fixture has a program running when each test begins, so tests that need other conditions at the
 * start reset it and start another.
 */
#include "LockRoadFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

using ModMainTest = LockRoad;

TEST_F(ModMainTest, EveryMessageReachesThePreviousProcedureAndItsAnswerIsReturned) {
    // Registering the same name again gives the same number, so the test learns the value that a
    // shell's broadcast carries.
    const std::uint32_t taskbarCreated = d.wm.RegisterWindowMessageA("TaskbarCreated");
    struct Case {
        const char* name;
        std::uint32_t msg;
        std::uint32_t wParam;
        std::int32_t lParam;
    };
    // An icon's callback carries its identifier in wParam and the mouse message in lParam. In the
    // hotkey row, lParam holds the modifiers in its low word (2, Ctrl) and the key in its high
    // word (0x20, Space). The last row's large and negative values would show a parameter changed
    // on its way.
    const Case cases[] = {
        {"hotkey", win::WM_HOTKEY, 1, 0x00200002},
        {"icon double click", TrayCallbackMessage, 0, win::WM_LBUTTONDBLCLK},
        {"other icon mouse message", TrayCallbackMessage, 0, win::WM_RBUTTONUP},
        {"icon double click for no slot", TrayCallbackMessage, 11, win::WM_LBUTTONDBLCLK},
        {"mouse move at (515, 0)", win::WM_MOUSEMOVE, 0, 0x203},
        {"shell restarted", taskbarCreated, 0, 0},
        {"anything else", win::WM_APP + 7, 0xDEADBEEF, -5},
    };
    // A value no handler would return by chance, so getting it back shows that the answer is the
    // previous procedure's.
    mainForm().procResult = 0x0BADF00D;
    for (const Case& c : cases) {
        mainForm().received.clear();
        EXPECT_EQ(d.Dispatch(main(), c.msg, c.wParam, c.lParam), 0x0BADF00D) << c.name;
        // Exactly one: a handled message must be neither swallowed nor passed on twice.
        ASSERT_EQ(mainForm().received.size(), 1u) << c.name;
        const sim::ReceivedMessage& got = mainForm().received[0];
        EXPECT_TRUE(got.msg == c.msg && got.wParam == c.wParam && got.lParam == c.lParam) << c.name;
    }
}

TEST_F(ModMainTest, TheHotKeyIsRegisteredBeforeTheProcedureIsReplacedAndOnlyOnce) {
    using Combination = std::pair<unsigned, unsigned>;
    // Registrations are kept by window and identifier; the lock's has identifier 1.
    EXPECT_EQ(d.hotkeys.at({main(), 1}), (Combination{win::MOD_CONTROL, win::VK_SPACE}));
    const std::size_t calls = d.callLog.size();
    const WndProcValue installed = d.Get(main()).proc;
    // The hook is in place already, so this must make no call at all. Replacing the procedure
    // again could store the hook's own as the previous one, and messages would then go round in a
    // circle.
    program->Hook().InstallHook(main());
    EXPECT_EQ(d.callLog.size(), calls);
    EXPECT_EQ(d.Get(main()).proc, installed);
}

TEST_F(ModMainTest, RemovingTheHookRestoresTheProcedureAndFreesTheHotKey) {
    // Read before the removal, for comparison with what the window has afterwards.
    const WndProcValue original = program->Hook().OldWindowProc;
    program->Hook().RemoveHook(main());
    EXPECT_EQ(d.Get(main()).proc, original);
    EXPECT_FALSE(d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE));
}

TEST_F(ModMainTest, WithoutTheProcedureNothingReachesTheProgramAndRemovingDoesNothing) {
    program.reset();
    // Cleared once the fixture's program has gone, so that what it gave back does not count below.
    d.callLog.clear();
    d.refuseSetWindowProc = true;
    StartProgram();
    // 0 marks a procedure that was not replaced, and removal has to respect it: there is nothing
    // to put back.
    EXPECT_EQ(program->Hook().OldWindowProc, 0u);
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    EXPECT_TRUE(Visible(target));
    // Closing leads to the removal, which must leave both the procedure and the hotkeys alone
    // here. The hotkeys are given back when the program object goes, as the first case of the next
    // test shows.
    mainForm().CloseByUser();
    EXPECT_EQ(std::count(d.callLog.begin(), d.callLog.end(), "SetWindowLongPtrA"), 0);
    EXPECT_EQ(std::count(d.callLog.begin(), d.callLog.end(), "UnregisterHotKey"), 0);
}

// Velmora gone without its shut-down (an error out of the message loop): the hook gives back
// what it holds while the main window is still there, its procedure before anything else.
TEST_F(ModMainTest, WhatTheHookHoldsIsGivenBackWhenTheProgramGoes) {
    struct Case {
        const char* name;
        std::function<void()> arrange; // before the start
        std::vector<std::string> givenBack;
    };
    // The cases share one desktop and run in this order, so each arrange also undoes what the one
    // before it set up.
    const Case cases[] = {
        {"the procedure refused, the hotkeys (the lock's, the list's) taken",
         [&] { d.refuseSetWindowProc = true; },
         {"UnregisterHotKey", "UnregisterHotKey"}},
        {"the lock's hotkey held elsewhere and retried",
         [&] {
             d.refuseSetWindowProc = false;
             // With the lock's key held elsewhere only the list's is registered: one
             // UnregisterHotKey is expected, and a KillTimer for the retry.
             d.hotkeysHeldElsewhere.insert({win::MOD_CONTROL, win::VK_SPACE});
         },
         {"SetWindowLongPtrA", "WatchKeys(stop)", "UnregisterHotKey", "KillTimer", "UnhookWinEvent"}},
        {"a lock taken back without its icon, watched and its icon retried",
         [&] {
             // A first program locks a window and is destroyed without unlocking it. The next
             // start finds that lock, but the shell refuses its icon, so there is a second timer
             // to stop, for the icon, besides the one for watching.
             d.hotkeysHeldElsewhere.clear();
             StartProgram();
             LockByHotKey(NewTarget());
             program.reset();
             d.trayIcons.clear();
             d.shellRefusesAdds = true;
         },
         // Then the two programs' listeners (the target's and Velmora's own, whose main window
         // the start locks): their hides and their titles.
         {"SetWindowLongPtrA", "WatchKeys(stop)", "UnregisterHotKey", "UnregisterHotKey", "KillTimer",
          "KillTimer", "UnhookWinEvent", "UnhookWinEvent", "UnhookWinEvent", "UnhookWinEvent",
          "UnhookWinEvent"}},
    };
    for (const Case& c : cases) {
        // The previous program goes before arrange changes the desktop, so the new conditions hold
        // from the start of the next one.
        program.reset();
        c.arrange();
        StartProgram();
        // Cleared after the start, so the log holds only what the destruction does, in its order.
        d.callLog.clear();
        program.reset();
        EXPECT_EQ(d.callLog, c.givenBack) << c.name;
        // A timer or listener left behind would call into a program that no longer exists.
        EXPECT_TRUE(d.timers.empty()) << c.name;
        EXPECT_TRUE(d.winEventHooks.empty()) << c.name;
    }
}

TEST_F(ModMainTest, TheHotKeyLocksWhateverIsInFront) {
    // Whatever identifier the hotkey message carries.
    const Hwnd target = NewTarget();
    d.foreground = target;
    d.Dispatch(main(), win::WM_HOTKEY, 7, 0);
    EXPECT_EQ(mainForm().GetText("Text1"), HandleToText(target));
    EXPECT_EQ(SlotOf(target), 0);

    // Velmora's own window can be locked like another; it takes slot 1, as slot 0 is still in use.
    LockByHotKey(main());
    EXPECT_EQ(SlotOf(main()), 1);
    EXPECT_EQ(d.Icon(main(), 1)->tip, "Velmora");

    // No window in front: the handle 0 is still written to the text box, then refused with a
    // message, and no slot is taken.
    LockByHotKey(0);
    EXPECT_EQ(mainForm().GetText("Text1"), "0");
    EXPECT_EQ(Boxes(), std::vector<std::string>{NotValid});
}

TEST_F(ModMainTest, OnlyALeftDoubleClickOnAnIconRestoresItsSlot) {
    // Fills slots 0 to 3, so that icon 3 has a locked neighbour which must stay hidden.
    for (int i = 0; i < 4; ++i) {
        LockByHotKey(NewTarget());
    }
    for (const std::uint32_t other :
         {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_RBUTTONUP, win::WM_MOUSEMOVE}) {
        d.SendTrayMouse(main(), 3, other);
    }
    EXPECT_EQ(gate.calls, 0);
    d.DoubleClickTrayIcon(main(), 3);
    EXPECT_EQ(gate.calls, 1);
    EXPECT_FALSE(form1().Table().Slot(3)->Hiding());
    EXPECT_TRUE(form1().Table().Slot(2)->Hiding());
}

// The icons' callbacks have their own number, so the main window's mouse moves stay its own.
TEST_F(ModMainTest, TheMainWindowsMouseMovesNeverOpenAPrompt) {
    LockByHotKey(NewTarget());
    const sim::TrayIcon* icon = d.Icon(main(), 0);
    ASSERT_NE(icon, nullptr);
    // WM_APP up to 0xBFFF is the range for an application's private messages; from 0xC000 on come
    // the numbers given to registered names such as TaskbarCreated.
    EXPECT_GE(icon->uCallbackMessage, win::WM_APP);
    EXPECT_LT(icon->uCallbackMessage, 0xC000u);
    // 0x203 is also the number of WM_LBUTTONDBLCLK, and wParam 0 would name the locked slot 0. If
    // the icons' callback shared its number with WM_MOUSEMOVE, this move would open the prompt.
    d.Dispatch(main(), win::WM_MOUSEMOVE, 0, 0x203); // client point (515, 0), no key
    EXPECT_EQ(gate.calls, 0);
}

TEST_F(ModMainTest, AnIconMessageNamingNoSlotIsDropped) {
    // Slot 0 has to be locked, or an identifier wrongly cut down to 0 would go unnoticed.
    LockByHotKey(NewTarget());
    // 0x10000 would become slot 0 if it were cut to 16 bits.
    for (const std::uint32_t id : {11u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
        d.Dispatch(main(), TrayCallbackMessage, id, win::WM_LBUTTONDBLCLK);
    }
    EXPECT_EQ(gate.calls, 0);
    EXPECT_FALSE(d.ended);
}

TEST_F(ModMainTest, ARestartedShellGetsBackTheIconsOfTheSlotsInUse) {
    std::vector<Hwnd> targets;
    for (int i = 0; i < 3; ++i) {
        targets.push_back(NewTarget("Window " + std::to_string(i)));
        LockByHotKey(targets.back());
    }
    // Frees slot 1 and leaves a gap, so the icons to bring back are 0 and 2, not simply the first
    // two.
    d.DoubleClickTrayIcon(main(), 1);
    d.RestartShell();
    // Cleared before the broadcast, so only the requests it causes are compared.
    d.trayRequests.clear();
    d.BroadcastTaskbarCreated();

    std::vector<std::pair<std::uint32_t, std::uint32_t>> requests;
    for (const sim::TrayRequest& r : d.trayRequests) {
        requests.emplace_back(r.message, r.data.uID);
    }
    EXPECT_EQ(requests,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                  {win::NIM_ADD, 0}, {win::NIM_SETVERSION, 0}, {win::NIM_ADD, 2}, {win::NIM_SETVERSION, 2}}));
    ASSERT_NE(d.Icon(main(), 2), nullptr);
    EXPECT_EQ(d.Icon(main(), 2)->tip, "Window 2");
    // The icon put back keeps its slot as identifier, so a double-click on it still reaches the
    // right window.
    d.DoubleClickTrayIcon(main(), 2);
    EXPECT_TRUE(Visible(targets[2]));
}

} // namespace
} // namespace velmora::test
