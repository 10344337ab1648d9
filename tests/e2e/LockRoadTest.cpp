// The lock and unlock roads through the real Velmora.exe, driven from outside as a person
// drives it: a window of another program in front, Ctrl+Space through SendInput, the icon in
// the task bar's notification area double-clicked, the password typed into the prompt.
//
// Each scenario runs in a prefix and on a display of its own (CTest passes --gtest_filter), so
// that the notification area holds Velmora's icons only and their places are known: the icon
// of the first lock is rightmost.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Form1.h"
#include "core/lock/HandleText.h"
#include "support/App.h"
#include "support/Controls.h"
#include "support/Input.h"
#include "support/Prompt.h"
#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"
#include "ui/Layout.h"

namespace {

using namespace velmora::e2e;
using namespace std::chrono_literals;

constexpr wchar_t Password[] = L"123";
constexpr UINT HangMessage = WM_APP + 1; // the lock target's "stop answering for wParam ms"
// The static control that holds a message box's text.
constexpr int MessageBoxTextId = 0xFFFF;

std::wstring Hex(HWND window) {
    return Wide(velmora::HandleToText(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))));
}

class LockRoad : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the lock target";
        // The installation's initial password, in force while the user has set none.
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", Password));
        ASSERT_TRUE(velmora.Start(AppPath())) << Narrow(velmora.Error());
        mainWindow = velmora.WaitForWindow(L"Velmora", 30s);
        ASSERT_NE(mainWindow, nullptr) << "Velmora's main window did not show";
        ASSERT_TRUE(Responds(mainWindow));
        // The shell draws its task bar a moment after the first window of the prefix, later under load.
        ASSERT_NE(WaitFor([] { return FindTaskbar(); }), nullptr) << "no virtual desktop with a task bar";
    }

    // Windows "<caption> 1" to "<caption> <count>" of one other process, the last in front.
    std::vector<HWND> StartTargets(const std::wstring& caption, int count, const std::wstring& more = {}) {
        std::vector<HWND> windows;
        AppProcess& process = targets.emplace_back();
        if (!process.Start(TargetPath(), L"\"--caption=" + caption + L"\" --count=" + std::to_wstring(count) +
                                             (more.empty() ? L"" : L" " + more))) {
            ADD_FAILURE() << Narrow(process.Error());
            return windows;
        }
        for (int i = 1; i <= count; ++i) {
            const std::wstring title = count == 1 ? caption : caption + L" " + std::to_wstring(i);
            windows.push_back(process.WaitForWindow(title));
            EXPECT_NE(windows.back(), nullptr) << Narrow(title);
        }
        return windows;
    }

    // Ctrl+Space with the window in front, as a person presses it.
    bool PressCtrlSpaceOn(HWND window) { return BringToForeground(window) && SendCtrlSpace(); }

    // The hide waits on the target's own thread, which a loaded machine may leave unscheduled for
    // a long while: the bounds are generous, and a failure leaves the screen and Velmora's state.
    // Under a CPU hog, Wine 8 was seen to drop a press now and then: the target in front with
    // the keyboard, Velmora idle, nothing locked or recorded. Such a press is made again, but
    // only once nothing of the first can still be on its way: Velmora has answered a message
    // sent behind it, and the window is neither hidden nor in the record.
    // A press whose Ctrl Wine dropped types its Space into the window: that key is the test's own
    // and is counted as such (droppedKeys), not as one that went astray from Velmora.
    bool LockWithCtrlSpace(HWND window) {
        const std::uintptr_t before = KeysTypedInto(window);
        const bool locked = PressUntil(
            [&] { return PressCtrlSpaceOn(window); }, [&] { return !IsWindowVisible(window); }, mainWindow,
            "Ctrl+Space on " + Narrow(WindowText(window)), [&] { return InRecord(window); });
        droppedKeys[window] += KeysTypedInto(window) - before;
        return locked;
    }
    std::map<HWND, std::uintptr_t> droppedKeys;

    static bool InRecord(HWND window) {
        for (int slot = 0; slot < velmora::Form1::SlotCount; ++slot) {
            const auto value =
                ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", std::to_wstring(slot));
            if (value && value->starts_with(Hex(window) + L" ")) {
                return true;
            }
        }
        return false;
    }

    HWND MessageBoxUp() { return velmora.WaitForMessageBox(L"Velmora"); }

    static std::wstring MessageText(HWND box) { return WindowText(FindChildById(box, MessageBoxTextId)); }

    void Dismiss(HWND box) { ASSERT_TRUE(DismissWithEnter(box)); }

    HWND PromptUp() {
        return WaitFor([&] { return PromptShown(velmora.Pid()); });
    }

    // Types into the prompt and presses Enter. The prompt is one dialog shown again for every
    // request, so when another prompt follows at once the caller waits for what the answer does.
    void Answer(HWND prompt, std::wstring_view typed, bool anotherFollows = false) {
        ASSERT_TRUE(BringToForeground(prompt));
        ASSERT_TRUE(TypeText(typed));
        ASSERT_TRUE(PressEnter());
        if (!anotherFollows && !WaitUntil([&] { return !IsWindowVisible(prompt); })) {
            SaveScreen(L"prompt-stayed");
            FAIL() << "the prompt stayed up; focus was on " << Narrow(ClassName(GetFocus()));
        }
    }

    static void SaveScreen(std::wstring_view name) {
        SaveScreenshot({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, name);
    }

    // Velmora's main window, shown or not: a start that took locks back keeps it hidden.
    HWND MainWindowOf(const AppProcess& process) {
        return WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Velmora", .className = L"Velmora.Form", .processId = process.Pid()});
        });
    }

    // Starts Velmora again, after the previous one was ended; its main window may stay hidden.
    void Restart() {
        ASSERT_TRUE(velmora.Start(AppPath())) << Narrow(velmora.Error());
        mainWindow = MainWindowOf(velmora);
        ASSERT_NE(mainWindow, nullptr) << "Velmora's main window was not built";
        ASSERT_TRUE(Responds(mainWindow));
    }

    // The prompt is in front and the caret is in its box: what is typed now goes into it.
    static bool HasKeyboard(HWND prompt) {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return IsWindowVisible(prompt) && GetForegroundWindow() == prompt &&
               GetGUIThreadInfo(GetWindowThreadProcessId(prompt, nullptr), &gui) &&
               gui.hwndFocus == FindControl(prompt, velmora::ui::PasswordFormLayout(), "Password");
    }

    // Types the password the moment the prompt has the keyboard, with no click to help it.
    void AnswerWithoutClicking(HWND prompt, std::wstring_view typed) {
        ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(prompt); })) << "the prompt did not get the keyboard";
        ASSERT_TRUE(TypeText(typed));
        ASSERT_TRUE(PressEnter());
    }

    static std::uintptr_t KeysTypedInto(HWND window) {
        return reinterpret_cast<std::uintptr_t>(GetPropW(window, L"KeysTyped"));
    }

    static bool Recorded(int slot) {
        return ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", std::to_wstring(slot))
            .has_value();
    }

    // The icon's callbacks exactly as Wine's shell sends them for a double click.
    void PostDoubleClick(std::uint32_t slot) {
        for (const UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
            ASSERT_TRUE(PostMessageW(mainWindow, IconCallbackMessage, slot, mouse));
        }
    }

    AppProcess velmora;
    HWND mainWindow = nullptr;
    std::deque<AppProcess> targets; // not movable: each owns its process
};

TEST_F(LockRoad, HotKeyHidesTheWindowInFrontBehindAnIconThatUnlocksIt) {
    const std::vector<HWND> target = StartTargets(L"Notes - Lock Target", 1);
    ASSERT_EQ(target.size(), 1u);
    ASSERT_TRUE(LockWithCtrlSpace(target[0]));
    EXPECT_EQ(WindowText(FindChildById(mainWindow, ControlIdOf(velmora::ui::MainWindowLayout(), "Text1"))),
              Hex(target[0]));
    EXPECT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));
    SaveWindowScreenshot(FindTaskbar(), L"tray-one-icon");

    const HWND prompt = OpenPromptByIcon(0, velmora.Pid(), mainWindow);
    ASSERT_NE(prompt, nullptr) << "the double click opened no prompt";
    SaveWindowScreenshot(prompt, L"prompt");
    EXPECT_FALSE(IsWindowVisible(target[0]));
    Answer(prompt, Password);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(target[0]) != FALSE; }));
    EXPECT_TRUE(WaitUntil([] { return !IconDrawnAt(0); })) << "the icon stayed after the unlock";
}

// Held, the key repeats for as long as it is down: each repeat could lock the window that came
// forward after the last, and a space that got through would be typed into whatever has the
// keyboard then, Velmora's password box among them.
TEST_F(LockRoad, AHeldCtrlSpaceLocksOneWindowAndTypesNothing) {
    const std::vector<HWND> windows = StartTargets(L"Held", 2);
    ASSERT_EQ(windows.size(), 2u);
    const HWND front = windows[1];
    const HWND behind = windows[0];
    ASSERT_TRUE(BringToForeground(front));
    ASSERT_TRUE(HoldChord({VK_CONTROL, VK_SPACE}, 30, 33));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(front); })) << "the press locked nothing";
    // Everything the held key sent has been handled once Velmora answers behind it.
    ASSERT_TRUE(Responds(mainWindow));
    ASSERT_TRUE(Responds(behind));
    SaveScreen(L"after-held-ctrl-space");
    EXPECT_TRUE(IsWindowVisible(behind)) << "the repeat locked the window behind";
    EXPECT_FALSE(IconDrawnAt(1));
    EXPECT_FALSE(Recorded(1));
    EXPECT_EQ(KeysTypedInto(behind), 0u) << "a key of the hotkey reached the window behind";
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Password", L"Password"))
        << "a space reached the password box";
    EXPECT_EQ(PromptShown(velmora.Pid()), nullptr) << "a key reached the password box and asked";
}

TEST_F(LockRoad, ElevenLocksFillTheTableAndTheTwelfthIsRefused) {
    const std::vector<HWND> windows = StartTargets(L"Quota", 12);
    ASSERT_EQ(windows.size(), 12u);
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(LockWithCtrlSpace(windows[static_cast<std::size_t>(i)])) << "lock " << i + 1;
    }
    EXPECT_TRUE(WaitUntil([] { return IconDrawnAt(10); }));
    SaveWindowScreenshot(FindTaskbar(), L"tray-eleven-icons");

    ASSERT_TRUE(PressCtrlSpaceOn(windows[11]));
    const HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(MessageText(box), L"Sorry, quota full!!");
    SaveWindowScreenshot(box, L"quota-full");
    Dismiss(box);
    EXPECT_TRUE(IsWindowVisible(windows[11]));
}

TEST_F(LockRoad, TheTaskBarIsNoWindowToLock) {
    const HWND taskbar = FindTaskbar();
    // Wine's task bar carries WS_VISIBLE only on a desktop named "shell" (Wine 8 drew it
    // without on any other); what counts is that it stays as it was.
    const bool visibleBefore = IsWindowVisible(taskbar) != FALSE;
    ASSERT_TRUE(PressCtrlSpaceOn(taskbar));
    const HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(MessageText(box), L"Not Valid window");
    SaveWindowScreenshot(box, L"not-valid-window");
    Dismiss(box);
    EXPECT_EQ(IsWindowVisible(taskbar) != FALSE, visibleBefore);
    EXPECT_EQ(WindowText(FindChildById(mainWindow, ControlIdOf(velmora::ui::MainWindowLayout(), "Text1"))),
              Hex(taskbar))
        << "the hotkey went elsewhere";
    EXPECT_FALSE(IconDrawnAt(0));
}

TEST_F(LockRoad, AWindowThatDoesNotAnswerIsNotLockedAndVelmoraKeepsAnswering) {
    const std::vector<HWND> target = StartTargets(L"Busy - Lock Target", 1);
    ASSERT_EQ(target.size(), 1u);
    ASSERT_TRUE(BringToForeground(target[0]));
    ASSERT_TRUE(PostMessageW(target[0], HangMessage, 4000, 0));
    ASSERT_TRUE(WaitUntil([&] { return !Responds(target[0], 100); }));
    ASSERT_TRUE(SendCtrlSpace());
    const HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(MessageText(box), L"Not Valid window");
    EXPECT_TRUE(Responds(mainWindow));
    Dismiss(box);
    // Once it answers again, whatever it was asked has run, and it is still there to see.
    ASSERT_TRUE(WaitUntil([&] { return Responds(target[0], 100); }));
    EXPECT_TRUE(IsWindowVisible(target[0]));
    EXPECT_FALSE(IconDrawnAt(0));
}

TEST_F(LockRoad, HideMeHidesTheMainWindowBehindAnIconTippedVelmora) {
    const HWND hideMe = FindChildById(mainWindow, ControlIdOf(velmora::ui::MainWindowLayout(), "HideMe"));
    ASSERT_NE(hideMe, nullptr);
    ASSERT_TRUE(ClickUntil(
        hideMe, [&] { return !IsWindowVisible(mainWindow); }, mainWindow, "the click on Hide me"));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));

    // The tip shows while the mouse rests on the icon.
    ASSERT_TRUE(MoveMouseTo(*TrayIconPoint(0)));
    const HWND tip =
        WaitFor([] { return FindTopLevel({.className = L"tooltips_class32", .visibleOnly = true}); });
    ASSERT_NE(tip, nullptr) << "no tip showed";
    RECT shot = ScreenRect(FindTaskbar());
    const RECT tipRect = ScreenRect(tip);
    shot.top = std::min(shot.top, tipRect.top);
    shot.left = std::min(shot.left, tipRect.left);
    SaveScreenshot(shot, L"tray-tip-velmora");
    const std::wstring tipText = WindowText(tip);
    if (!tipText.empty()) {
        EXPECT_EQ(tipText, L"Velmora");
    }

    const HWND prompt = OpenPromptByIcon(0, velmora.Pid(), mainWindow);
    ASSERT_NE(prompt, nullptr) << "the double click opened no prompt";
    Answer(prompt, Password);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
}

TEST_F(LockRoad, TheShellsDoubleClickMessageRestoresItsOwnSlot) {
    const std::vector<HWND> windows = StartTargets(L"Slot", 2);
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(LockWithCtrlSpace(windows[0]));
    ASSERT_TRUE(LockWithCtrlSpace(windows[1]));

    PostDoubleClick(1);
    HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "the callback opened no prompt";
    Answer(prompt, Password);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[1]) != FALSE; }));
    EXPECT_FALSE(IsWindowVisible(windows[0]));

    // A wrong password leaves the window where it is.
    PostDoubleClick(0);
    prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"321");
    EXPECT_TRUE(Responds(mainWindow));
    EXPECT_FALSE(IsWindowVisible(windows[0]));
}

// Velmora's icons vanish as when Explorer restarts, and the restarted shell's broadcast brings
// them back.
// Wine's notification area lives in the process of its virtual desktop, which cannot be ended
// and started again without the desktop; so the shell's restart is played here as the shell
// plays it for its clients: every icon forgotten, then "TaskbarCreated" to every top-level window.
TEST_F(LockRoad, IconsComeBackWhenTheShellAnnouncesItself) {
    const std::vector<HWND> windows = StartTargets(L"Restart", 2);
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(LockWithCtrlSpace(windows[0]));
    ASSERT_TRUE(LockWithCtrlSpace(windows[1]));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1); }));
    for (const UINT slot : {0u, 1u}) {
        NOTIFYICONDATAW gone{};
        gone.cbSize = NOTIFYICONDATAW_V1_SIZE;
        gone.hWnd = mainWindow;
        gone.uID = slot;
        ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
    }
    ASSERT_TRUE(WaitUntil([] { return !IconDrawnAt(0) && !IconDrawnAt(1); }));

    DWORD recipients = BSM_APPLICATIONS;
    ASSERT_GT(BroadcastSystemMessageW(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK, &recipients,
                                      RegisterWindowMessageW(L"TaskbarCreated"), 0, 0),
              0);
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1); })) << "the icons did not come back";
    SaveWindowScreenshot(FindTaskbar(), L"tray-after-shell-restart");
    for (const std::size_t slot : {1u, 0u}) {
        const HWND prompt = OpenPromptByIcon(static_cast<int>(slot), velmora.Pid(), mainWindow);
        ASSERT_NE(prompt, nullptr) << "no prompt for slot " << slot;
        Answer(prompt, Password);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[slot]) != FALSE; })) << slot;
    }
}

TEST_F(LockRoad, ClosingOffersTheLockedWindowsInSlotOrder) {
    const std::vector<HWND> windows = StartTargets(L"Closing", 3);
    ASSERT_EQ(windows.size(), 3u);
    for (const HWND w : windows) {
        ASSERT_TRUE(LockWithCtrlSpace(w));
    }
    ASSERT_TRUE(PostMessageW(mainWindow, WM_CLOSE, 0, 0));

    // One prompt per window, in slot order. The first is answered, and its window comes back;
    // the second is closed with Alt+F4, which takes the dialog and the typed text with it, so
    // the third comes in a window of its own.
    HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "no prompt for slot 0";
    // Each says where the walk is, and what Cancel does there, on lines the prompt grew to hold.
    const auto expectNote = [&](HWND shown, const std::wstring& where) {
        const HWND note = FindControl(shown, velmora::ui::PasswordFormLayout(), "Note");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(
            WindowText(note).starts_with(L"Velmora is closing: window " + where + L".\r\nCancel keeps "))
            << Narrow(WindowText(note));
        EXPECT_TRUE(IsWindowVisible(note));
        RECT inside{};
        const RECT client = ClientScreenRect(shown);
        const RECT noteRect = ScreenRect(note);
        EXPECT_TRUE(IntersectRect(&inside, &client, &noteRect) && EqualRect(&inside, &noteRect))
            << "the note lies outside the prompt";
    };
    expectNote(prompt, L"1 of 3");
    SaveWindowScreenshot(prompt, L"shut-down-prompt");
    Answer(prompt, Password, true);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[0]) != FALSE; }));
    EXPECT_FALSE(IsWindowVisible(windows[1]));
    EXPECT_FALSE(IsWindowVisible(windows[2]));

    prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "no prompt for slot 1";
    ASSERT_TRUE(BringToForeground(prompt));
    ASSERT_TRUE(TypeText(Password));
    // Wine 8 under load drops a chord now and then, as it does Ctrl+Space (see PressUntil).
    ASSERT_TRUE(PressUntil(
        [&] {
            return !IsWindow(prompt) || (BringToForeground(prompt) && PressChord({VK_MENU, VK_F4}));
        },
        [&] { return !IsWindow(prompt); }, mainWindow, "Alt+F4 on the prompt"))
        << "Alt+F4 did not close the prompt";

    const HWND third = PromptUp();
    ASSERT_NE(third, nullptr) << "no prompt for slot 2";
    expectNote(third, L"3 of 3");
    EXPECT_FALSE(IsWindowVisible(windows[1]));
    EXPECT_FALSE(IsWindowVisible(windows[2]));
    Answer(third, Password, true);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[2]) != FALSE; }));
    EXPECT_TRUE(velmora.WaitForExit().has_value()) << "Velmora did not end";
    EXPECT_FALSE(IsWindowVisible(windows[1])) << "a refused window stays hidden after the end";
}

// Velmora ended by Task Manager or a crash: no prompt, no chance to show anything. The next
// start finds the window it held still hidden and takes it back behind the password.
TEST_F(LockRoad, AKilledVelmoraTakesBackItsLocksAtTheNextStart) {
    const std::vector<HWND> target = StartTargets(L"Unsaved work - Lock Target", 1);
    ASSERT_EQ(target.size(), 1u);
    ASSERT_TRUE(LockWithCtrlSpace(target[0]));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));
    const std::optional<std::wstring> record =
        ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", L"0");
    ASSERT_TRUE(record) << "the lock was not recorded";
    EXPECT_TRUE(record->starts_with(Hex(target[0]) + L" ")) << Narrow(*record);

    const std::optional<std::wstring> passwordBefore =
        ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Password", L"Password");
    velmora.End();
    EXPECT_FALSE(IsWindowVisible(target[0]));
    Restart();
    EXPECT_FALSE(IsWindowVisible(target[0])) << "the start showed the window";
    // Its own window is locked as well: an empty password box in front of the windows it took
    // back would set the password that shows them.
    EXPECT_FALSE(IsWindowVisible(mainWindow)) << "the password box came up after a kill";
    // Wine's tray drops the icons of a window that died; the two there are the new Velmora's:
    // the window taken back, then its own padlock.
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1) && !IconDrawnAt(2); }));
    SaveWindowScreenshot(FindTaskbar(), L"tray-after-restart");

    // The icon in the tray is the new Velmora's: a double-click on it asks for the password.
    HWND prompt = OpenPromptByIcon(0, velmora.Pid(), mainWindow);
    ASSERT_NE(prompt, nullptr) << "the recovered slot's icon opened no prompt";
    Answer(prompt, L"999");
    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_FALSE(IsWindowVisible(target[0])) << "a wrong password showed the window";

    PostDoubleClick(0);
    prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, Password);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(target[0]) != FALSE; }));
    EXPECT_TRUE(WaitUntil([] { return !Recorded(0); })) << "the unlock left its record";

    // The padlock brings the main window back for the password, with its box empty and the
    // password as it was.
    PostDoubleClick(1);
    prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    AnswerWithoutClicking(prompt, Password);
    // The prompt goes once its window is back: the picture is of the main window alone.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) && !IsWindowVisible(prompt); }));
    // Where the prompt stood is painted over once Velmora is back in its loop.
    ASSERT_TRUE(Responds(mainWindow));
    RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(Responds(mainWindow));
    SaveWindowScreenshot(mainWindow, L"main-window-after-unlock");
    EXPECT_EQ(WindowText(FindControl(mainWindow, velmora::ui::MainWindowLayout(), "Password")), L"");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Password", L"Password"),
              passwordBefore);
}

// A program that shows its own window again (a reminder, its own tray icon clicked) finds it
// hidden again at once; the lock, its icon and the password stay.
TEST_F(LockRoad, AWindowThatShowsItselfWhileLockedIsHiddenAgain) {
    const std::vector<HWND> target = StartTargets(L"Reminder - Lock Target", 1, L"--show-again-after=300");
    ASSERT_EQ(target.size(), 1u);
    ASSERT_TRUE(LockWithCtrlSpace(target[0]));
    ASSERT_TRUE(WaitUntil([&] { return WindowText(target[0]).ends_with(L"(shown again)"); }))
        << "the target did not show itself";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(target[0]); })) << "the window stayed on the screen";
    SaveScreen(L"shown-again-hidden");
    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_FALSE(IsWindowVisible(target[0]));
    EXPECT_TRUE(IconDrawnAt(0));

    PostDoubleClick(0);
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, Password);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(target[0]) != FALSE; }));
    // The unlock's own show is told to Velmora as well where WinEvents reach it (Wine 10, as
    // Windows; Wine 8 sends none). Once Velmora has handled what was queued for it, the window
    // it has just given back is still on the screen.
    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_TRUE(IsWindowVisible(target[0])) << "the unlocked window was hidden again";
}

// Windows ends the session: Velmora agrees at once, asks nothing, ends with the window still
// hidden, and takes it back at the next start (as after an installer ended it alone).
TEST_F(LockRoad, TheEndOfTheSessionAsksNothingAndLeavesTheLockToTheNextStart) {
    const std::vector<HWND> target = StartTargets(L"Session - Lock Target", 1);
    ASSERT_EQ(target.size(), 1u);
    ASSERT_TRUE(LockWithCtrlSpace(target[0]));

    DWORD_PTR agreed = 0;
    ASSERT_TRUE(SendMessageTimeoutW(mainWindow, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                                    5000, &agreed));
    EXPECT_EQ(agreed, static_cast<DWORD_PTR>(TRUE));
    SendMessageTimeoutW(mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    EXPECT_TRUE(velmora.WaitForExit(15s).has_value()) << "Velmora did not end with the session";
    EXPECT_FALSE(IsWindowVisible(target[0]));

    Restart();
    EXPECT_FALSE(IsWindowVisible(mainWindow)) << "the password box came up in front of a lock taken back";
    if (!WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1); })) {
        SaveScreen(L"restart-without-icon");
        const auto record = ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", L"0");
        FAIL() << "no icon after the restart; record " << (record ? Narrow(*record) : "none") << " icon1 "
               << IconDrawnAt(1) << " visible " << IsWindowVisible(target[0]);
    }
    PostDoubleClick(0);
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, Password);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(target[0]) != FALSE; }));
}

// The Start-menu shortcut again, or the sign-in entry beside a manual start: the second Velmora
// takes over no lock, writes nothing, adds no icon, and ends; the running one comes forward when
// its window is in view, and otherwise says where its padlock is without showing the window.
TEST_F(LockRoad, ASecondStartChangesNothingAndHandsOverToTheRunningOne) {
    const std::vector<HWND> target = StartTargets(L"Second start - Lock Target", 1);
    ASSERT_EQ(target.size(), 1u);
    ASSERT_TRUE(LockWithCtrlSpace(target[0]));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));
    const auto record = ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", L"0");
    const auto password = ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Password", L"Password");
    ASSERT_TRUE(record);

    const auto startAgain = [&](const wchar_t* what) {
        AppProcess second;
        ASSERT_TRUE(second.Start(AppPath())) << Narrow(second.Error());
        const std::optional<DWORD> code = second.WaitForExit(15s);
        ASSERT_TRUE(code.has_value()) << what << ": the second Velmora did not end";
        EXPECT_EQ(*code, 0u) << what;
        EXPECT_EQ(FindTopLevel({.className = L"Velmora.Form", .processId = second.Pid()}), nullptr) << what;
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", L"0"), record) << what;
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Password", L"Password"),
                  password)
            << what;
        EXPECT_FALSE(IsWindowVisible(target[0])) << what;
    };

    startAgain(L"main window in view");
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == mainWindow; }))
        << "the running Velmora did not come forward";
    EXPECT_TRUE(IconDrawnAt(0));
    EXPECT_FALSE(IconDrawnAt(1)) << "a second icon for the locked window";

    const HWND hideMe = FindControl(mainWindow, velmora::ui::MainWindowLayout(), "HideMe");
    ASSERT_NE(hideMe, nullptr);
    ASSERT_TRUE(ClickUntil(
        hideMe, [&] { return !IsWindowVisible(mainWindow); }, mainWindow, "the click on Hide me"));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(1); }));

    startAgain(L"main window locked");
    const HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr) << "no word that Velmora is already running";
    SaveWindowScreenshot(box, L"already-running");
    EXPECT_NE(MessageText(box).find(L"already running"), std::wstring::npos) << Narrow(MessageText(box));
    Dismiss(box);
    EXPECT_FALSE(IsWindowVisible(mainWindow)) << "the second start brought the password box into view";
    EXPECT_TRUE(IconDrawnAt(1));
    EXPECT_FALSE(IconDrawnAt(2));
}

// Every prompt is in front with the caret in its box as it shows, and what is typed at once
// goes into it: from the tray with another program in front, and at each prompt of the walk at
// close, right after the window before it came back and took the keyboard.
TEST_F(LockRoad, EveryPromptHasTheKeyboardTheMomentItShows) {
    const std::vector<HWND> windows = StartTargets(L"Keyboard", 4);
    ASSERT_EQ(windows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(LockWithCtrlSpace(windows[static_cast<std::size_t>(i)]));
    }
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(2); }));

    // From the tray, with a window of another program in front.
    ASSERT_TRUE(BringToForeground(windows[3]));
    HWND prompt = OpenPromptByIcon(0, velmora.Pid(), mainWindow);
    ASSERT_NE(prompt, nullptr) << "the icon opened no prompt";
    AnswerWithoutClicking(prompt, Password);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[0]) != FALSE && !Recorded(0); }));
    // Locked again, it lands in the slot after the others.
    ASSERT_TRUE(LockWithCtrlSpace(windows[0]));

    // At close, one prompt after the other; the window each one shows takes the keyboard on
    // its own thread just as the next prompt comes up.
    ASSERT_TRUE(PostMessageW(mainWindow, WM_CLOSE, 0, 0));
    const HWND walk[] = {windows[1], windows[2], windows[0]};
    for (int slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        prompt = PromptUp();
        ASSERT_NE(prompt, nullptr);
        AnswerWithoutClicking(prompt, Password);
        const HWND shown = walk[slot - 1];
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(shown) != FALSE; }));
        // The record goes after the prompt did, so the next visible prompt is the next one's.
        ASSERT_TRUE(WaitUntil([&] { return !Recorded(slot); }));
    }
    EXPECT_TRUE(velmora.WaitForExit().has_value()) << "Velmora did not end";
    for (const HWND w : windows) {
        EXPECT_EQ(KeysTypedInto(w), droppedKeys[w])
            << "keys meant for the prompt went into " << Narrow(WindowText(w));
    }
}

// Velmora's main window is in view, below three windows of another program: the one in front,
// a floating tool window, and a plain window. Locking the one in front leaves the keyboard with
// the plain window, not the palette, and so does a wrong password: what the user types next,
// often the password again, never lands in Velmora's own password box.
TEST_F(LockRoad, AfterALockOrAWrongPasswordTheKeysGoToTheWindowBelow) {
    const std::vector<HWND> windows = StartTargets(L"Below", 3, L"--tool=2");
    ASSERT_EQ(windows.size(), 3u);
    ASSERT_TRUE(BringToForeground(mainWindow));
    for (const HWND window : windows) {
        ASSERT_TRUE(BringToForeground(window));
    }
    const auto storedPassword = [] {
        return ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Password", L"Password");
    };
    const auto passwordBefore = storedPassword();
    const auto typeAndCount = [&](const std::wstring& what, std::uintptr_t expected) {
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == windows[0]; }))
            << Narrow(what) << ": the foreground is " << Narrow(WindowText(GetForegroundWindow()));
        ASSERT_TRUE(TypeText(L"abc"));
        if (!WaitUntil([&] { return KeysTypedInto(windows[0]) >= expected; })) {
            SaveScreen(what + L"-keys-lost");
            FAIL() << Narrow(what) << ": " << KeysTypedInto(windows[0]) << " keys reached the window below";
        }
        ASSERT_TRUE(Responds(mainWindow));
        EXPECT_EQ(storedPassword(), passwordBefore)
            << Narrow(what) << ": the keys went into Velmora's password box";
    };

    ASSERT_TRUE(LockWithCtrlSpace(windows[2]));
    typeAndCount(L"after-lock", 3);

    const HWND prompt = OpenPromptByIcon(0, velmora.Pid(), mainWindow);
    ASSERT_NE(prompt, nullptr) << "the double click opened no prompt";
    AnswerWithoutClicking(prompt, L"999");
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
    EXPECT_FALSE(IsWindowVisible(windows[2]));
    typeAndCount(L"after-wrong-password", 6);
    EXPECT_EQ(KeysTypedInto(windows[1]), 0u) << "keys went into the tool window";
    SaveScreen(L"keys-to-the-window-below");
}

// A message box of Velmora's own is in front (here the word that the task bar is no window to
// lock) and Ctrl+Space is pressed again: the box stays, answers, and leaves the main window usable.
TEST_F(LockRoad, CtrlSpaceOverVelmorasOwnMessageBoxHidesNothing) {
    const auto twoBoxes = [&] {
        return TopLevelWindows({.className = L"#32770", .processId = velmora.Pid(), .visibleOnly = true})
                   .size() >= 2;
    };
    HWND box = nullptr;
    for (int attempt = 1;; ++attempt) {
        ASSERT_TRUE(PressUntil([&] { return PressCtrlSpaceOn(FindTaskbar()); },
                               [&] {
                                   return FindTopLevel({.className = L"#32770",
                                                        .processId = velmora.Pid(),
                                                        .visibleOnly = true}) != nullptr;
                               },
                               mainWindow, "Ctrl+Space on the task bar"));
        box = MessageBoxUp();
        ASSERT_NE(box, nullptr) << "no \"Not Valid window\"";
        ASSERT_TRUE(PressCtrlSpaceOn(box));
        // Refused in turn: a second box on top, and the first one stays.
        if (WaitUntil(twoBoxes)) {
            break;
        }
        // A box that is gone, not hidden, was closed by its OK button: a loaded machine dropped
        // the chord's Ctrl, and the box got a bare Space, which Velmora never saw as its hotkey.
        ASSERT_FALSE(IsWindow(box) != FALSE || attempt == 3) << "no word of the refusal";
        std::printf("note: the Space of Ctrl+Space closed the box (attempt %d); pressing again\n", attempt);
    }
    SaveScreen(L"ctrl-space-over-own-box");
    EXPECT_TRUE(IsWindowVisible(box)) << "Ctrl+Space hid Velmora's own message box";
    EXPECT_FALSE(IconDrawnAt(0)) << "a box was locked";
    for (HWND up;
         (up = FindTopLevel({.className = L"#32770", .processId = velmora.Pid(), .visibleOnly = true}));) {
        Dismiss(up);
    }
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(mainWindow) != FALSE; }))
        << "the main window was left disabled";
    ASSERT_TRUE(Responds(mainWindow));
}

// The shell refuses an icon (at sign-in before the task bar exists, or while it is busy): here
// because another program already holds the place of slot 0's icon, which the shell knows by
// its owner window and number. No lock is claimed: the window stays in view, and the user is told.
TEST_F(LockRoad, AWindowWhoseIconTheShellRefusesIsNotLocked) {
    const std::vector<HWND> target = StartTargets(L"Refused icon - Lock Target", 1);
    ASSERT_EQ(target.size(), 1u);
    NOTIFYICONDATAW squatter{};
    squatter.cbSize = sizeof squatter;
    squatter.hWnd = mainWindow;
    squatter.uID = 0;
    squatter.uFlags = NIF_TIP;
    wcscpy_s(squatter.szTip, L"Not Velmora's");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &squatter));

    ASSERT_TRUE(PressCtrlSpaceOn(target[0]));
    const HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr) << "the refused lock was not told";
    EXPECT_NE(MessageText(box).find(L"notification area did not take its icon"), std::wstring::npos)
        << Narrow(MessageText(box));
    SaveScreen(L"icon-refused");
    Dismiss(box);
    EXPECT_TRUE(IsWindowVisible(target[0])) << "hidden without an icon to bring it back";
    EXPECT_FALSE(Recorded(0));

    // Once the place is free, the same window locks into the same slot.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &squatter));
    ASSERT_TRUE(LockWithCtrlSpace(target[0]));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));
    EXPECT_TRUE(Recorded(0));
    PostDoubleClick(0);
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    AnswerWithoutClicking(prompt, Password);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(target[0]) != FALSE; }));
}

TEST_F(LockRoad, ARightClickOpensTheIconsMenuAndUnlockAllShowsEveryWindow) {
    const std::vector<HWND> windows = StartTargets(L"Menu", 3);
    ASSERT_EQ(windows.size(), 3u);
    for (const HWND window : windows) {
        ASSERT_TRUE(LockWithCtrlSpace(window));
    }
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(2); }));

    ASSERT_TRUE(RightClickAt(*TrayIconPoint(1)));
    const HWND menu = WaitFor([&] {
        return FindTopLevel({.className = L"#32768", .processId = velmora.Pid(), .visibleOnly = true});
    });
    if (menu == nullptr) {
        SaveScreen(L"no-menu");
    }
    ASSERT_NE(menu, nullptr) << "the right click opened no menu";
    RECT shot = ScreenRect(FindTaskbar());
    const RECT menuRect = ScreenRect(menu);
    shot.top = std::min(shot.top, menuRect.top);
    shot.left = std::min(shot.left, menuRect.left);
    SaveScreenshot(shot, L"tray-menu");
    // "Unlock...", "Unlock all...", "Show Velmora...", a line, and the five items after it.
    EXPECT_GE(Height(menuRect), 8 * 12);
    // The second item, by the keyboard as the menu offers it: the first Down marks the first.
    ASSERT_TRUE(PressKey(VK_DOWN));
    ASSERT_TRUE(PressKey(VK_DOWN));
    ASSERT_TRUE(PressEnter());

    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "Unlock all opened no prompt";
    const int windowLabel = ControlIdOf(velmora::ui::PasswordFormLayout(), "WindowLabel");
    EXPECT_EQ(WindowText(FindChildById(prompt, windowLabel)), L"All 3 locked windows");
    SaveWindowScreenshot(prompt, L"prompt-unlock-all");
    Answer(prompt, Password);
    for (const HWND window : windows) {
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    }
    EXPECT_TRUE(WaitUntil([] { return !IconDrawnAt(0); })) << "icons stayed after the unlock";
    EXPECT_EQ(FindTopLevel({.className = L"#32768", .processId = velmora.Pid(), .visibleOnly = true}),
              nullptr);
}

TEST_F(LockRoad, TheKeyboardsSelectOpensAPromptThatNamesItsWindowAndEscCancelsIt) {
    const std::wstring cyrillic =
        L"\x041E\x0442\x0447\x0451\x0442 \x2014 \x0411\x043B\x043E\x043A\x043D\x043E\x0442";
    const std::wstring chinese = L"\x6587\x6863 - \x8BB0\x4E8B\x672C";
    std::vector<HWND> windows = StartTargets(cyrillic, 1);
    const std::vector<HWND> second = StartTargets(chinese, 1);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    windows.push_back(second[0]);
    ASSERT_TRUE(LockWithCtrlSpace(windows[0]));
    ASSERT_TRUE(LockWithCtrlSpace(windows[1]));
    const int windowLabel = ControlIdOf(velmora::ui::PasswordFormLayout(), "WindowLabel");

    // Wine's notification area takes no keyboard, so Enter on the focused icon comes as the shell
    // sends it to an icon of version 3: NIN_KEYSELECT, with the identifier in wParam.
    constexpr UINT KeySelect = WM_USER + 1;
    ASSERT_TRUE(PostMessageW(mainWindow, IconCallbackMessage, 1, KeySelect));
    HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "the keyboard's select opened no prompt";
    EXPECT_EQ(WindowText(FindChildById(prompt, windowLabel)), chinese);
    SaveWindowScreenshot(prompt, L"prompt-names-its-window");

    // Esc is Cancel: the prompt goes, and with nothing typed the window stays hidden.
    ASSERT_TRUE(BringToForeground(prompt));
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); })) << "Esc left the prompt up";
    EXPECT_TRUE(Responds(mainWindow));
    EXPECT_FALSE(IsWindowVisible(windows[1]));

    ASSERT_TRUE(PostMessageW(mainWindow, IconCallbackMessage, 0, KeySelect));
    prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(WindowText(FindChildById(prompt, windowLabel)), cyrillic);
    Answer(prompt, Password);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[0]) != FALSE; }));
    EXPECT_FALSE(IsWindowVisible(windows[1]));
}

TEST_F(LockRoad, TipsShowCyrillicAndChineseTitlesWhole) {
    const std::wstring cyrillic =
        L"\x041E\x0442\x0447\x0451\x0442 \x2014 \x0411\x043B\x043E\x043A\x043D\x043E\x0442";
    const std::wstring chinese = L"\x6587\x6863 - \x8BB0\x4E8B\x672C";
    const std::wstring longTitle =
        L"A long title that the ANSI tip of 49 characters would have cut off - end";
    const std::vector<std::wstring> titles = {cyrillic, chinese, longTitle};
    std::vector<HWND> windows;
    for (const std::wstring& title : titles) {
        const std::vector<HWND> started = StartTargets(title, 1);
        ASSERT_EQ(started.size(), 1u);
        windows.push_back(started[0]);
    }
    for (const HWND window : windows) {
        ASSERT_TRUE(LockWithCtrlSpace(window));
    }
    std::vector<std::wstring> tips;
    const bool allThere = WaitUntil([&] {
        tips = TrayTipTexts();
        return std::all_of(titles.begin(), titles.end(), [&](const std::wstring& title) {
            return std::find(tips.begin(), tips.end(), title) != tips.end();
        });
    });
    std::string seen;
    for (const std::wstring& tip : tips) {
        seen += " [" + Narrow(tip) + "]";
    }
    EXPECT_TRUE(allThere) << "the shell's tips:" << seen;
    // The tip as a person sees it, with the mouse resting on the Chinese title's icon.
    ASSERT_TRUE(MoveMouseTo(*TrayIconPoint(1)));
    const HWND tip =
        WaitFor([] { return FindTopLevel({.className = L"tooltips_class32", .visibleOnly = true}); });
    if (tip != nullptr) {
        RECT shot = ScreenRect(FindTaskbar());
        const RECT tipRect = ScreenRect(tip);
        shot.top = std::min(shot.top, tipRect.top);
        shot.left = std::min(shot.left, tipRect.left);
        SaveScreenshot(shot, L"tray-tip-chinese");
    }

    // The prompt for the long title: one line, cut with "..." where it does not fit.
    ASSERT_TRUE(PostMessageW(mainWindow, IconCallbackMessage, 2, WM_USER + 1)); // NIN_KEYSELECT
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    const HWND line = FindChildById(prompt, ControlIdOf(velmora::ui::PasswordFormLayout(), "WindowLabel"));
    EXPECT_EQ(WindowText(line), longTitle);
    EXPECT_EQ(WindowStyle(line) & SS_ELLIPSISMASK, static_cast<DWORD>(SS_ENDELLIPSIS));
    EXPECT_NE(WindowStyle(line) & SS_NOPREFIX, 0u) << "an & in a title is no mnemonic";
    SaveWindowScreenshot(prompt, L"prompt-long-title");
    ASSERT_TRUE(BringToForeground(prompt));
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
}

} // namespace
