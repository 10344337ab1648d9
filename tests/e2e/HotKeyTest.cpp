// The hotkey through the real Velmora.exe: a key another program holds is told and taken once
// it is free, a hotkey the user chooses locks while Ctrl+Space no longer does, and /tray starts
// Velmora behind its padlock. One scenario per run (CTest passes --gtest_filter), so that each
// has the notification area and the hotkeys of its prefix to itself.
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include <gtest/gtest.h>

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
constexpr UINT ReleaseMessage = WM_APP + 2; // the holder's "let go of Ctrl+Space"
constexpr int MessageBoxTextId = 0xFFFF;
// Velmora asks for a held key again every three seconds; a few rounds on a loaded machine.
constexpr auto RetryBound = 30s;

const velmora::ui::FormLayout& Main() {
    return velmora::ui::MainWindowLayout();
}

class HotKey : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the hotkey target";
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", Password));
    }

    void StartVelmora(std::wstring_view arguments = {}) {
        ASSERT_TRUE(velmora.Start(AppPath(), arguments)) << Narrow(velmora.Error());
        mainWindow = WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Velmora", .className = L"Velmora.Form", .processId = velmora.Pid()});
        });
        ASSERT_NE(mainWindow, nullptr) << "Velmora's main window was not built";
        // The shell draws its task bar a moment after the first window of the prefix, later under load.
        ASSERT_NE(WaitFor([] { return FindTaskbar(); }), nullptr) << "no virtual desktop with a task bar";
    }

    HWND StartTarget(const std::wstring& caption) {
        AppProcess& process = targets.emplace_back();
        if (!process.Start(TargetPath(), L"\"--caption=" + caption + L"\"")) {
            ADD_FAILURE() << Narrow(process.Error());
            return nullptr;
        }
        return process.WaitForWindow(caption);
    }

    std::wstring ControlText(std::string_view name) {
        return WindowText(FindControl(mainWindow, Main(), name));
    }

    HWND MessageBoxUp() { return velmora.WaitForMessageBox(L"Velmora"); }

    void Dismiss(HWND box) { ASSERT_TRUE(DismissWithEnter(box)); }

    HWND DialogUp() {
        return WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Velmora Hotkey", .processId = velmora.Pid(), .visibleOnly = true});
        });
    }

    bool PressUntil(const std::function<bool()>& press, const std::function<bool()>& done, const char* what) {
        return velmora::e2e::PressUntil(press, done, mainWindow, what);
    }

    // Alt+Space opens the title bar's menu; H is the mnemonic of "Hotkey...". Only the password's
    // owner changes the hotkey: the question comes first. The dialog, or nullptr.
    HWND OpenDialog() {
        const auto menuOpen = [] {
            return FindTopLevel({.className = L"#32768", .visibleOnly = true}) != nullptr;
        };
        // Where a loaded machine drops the Alt, the Space lands in the password box, whose change
        // asks for the password in force: that question is cancelled, and the menu asked again.
        const auto cancelQuestion = [&] {
            const HWND question = PromptShown(velmora.Pid());
            return question == nullptr || (BringToForeground(question) && PressKey(VK_ESCAPE) &&
                                           WaitUntil([&] { return IsWindowVisible(question) == FALSE; }));
        };
        if (!PressUntil(
                [&] {
                    return cancelQuestion() && BringToForeground(mainWindow) &&
                           PressChord({VK_MENU, VK_SPACE});
                },
                menuOpen, "Alt+Space")) {
            ADD_FAILURE() << "the system menu did not open";
            return nullptr;
        }
        SaveScreen(L"hotkey-system-menu");
        PressUntil([] { return PressKey('H'); },
                   [&] { return PromptShown(velmora.Pid()) != nullptr || !menuOpen(); }, "H");
        const HWND question = velmora.WaitForWindow(L"Enter Password");
        if (question == nullptr) {
            ADD_FAILURE() << "Hotkey... did not ask for the password first";
            return nullptr;
        }
        EXPECT_EQ(WindowText(FindControl(question, velmora::ui::PasswordFormLayout(), "WindowLabel")),
                  L"to change the hotkey");
        if (!BringToForeground(question) || !TypeText(Password) || !PressEnter()) {
            ADD_FAILURE() << "could not answer the question";
            return nullptr;
        }
        const HWND dialog = DialogUp();
        EXPECT_NE(dialog, nullptr) << "Hotkey... opened no dialog";
        return dialog;
    }

    // Whether the control has the keyboard in its thread.
    static bool HasFocus(HWND control) {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return GetGUIThreadInfo(GetWindowThreadProcessId(control, nullptr), &gui) && gui.hwndFocus == control;
    }

    // Tab, until the control has the keyboard.
    bool ReachWithTab(HWND dialog, HWND control) {
        return BringToForeground(dialog) &&
               PressUntil([] { return PressKey(VK_TAB); }, [&] { return HasFocus(control); }, "Tab");
    }

    // Presses a combination into the dialog's hotkey control and waits until it shows it.
    void PressIntoControl(HWND dialog, std::initializer_list<WORD> keys, WORD expected,
                          std::string_view box = "HotKey") {
        HWND control = FindControl(dialog, velmora::ui::HotKeyFormLayout(), box);
        ASSERT_NE(control, nullptr);
        const auto holds = [&] { return LOWORD(SendMessageW(control, HKM_GETHOTKEY, 0, 0)) == expected; };
        ASSERT_TRUE(
            PressUntil([&] { return BringToForeground(dialog) && PressChord(keys); }, holds, "the keys"))
            << "the control holds " << std::hex << LOWORD(SendMessageW(control, HKM_GETHOTKEY, 0, 0));
    }

    // A hotkey pressed on the window until it hides (see PressUntil).
    bool LockWith(HWND window, std::initializer_list<WORD> keys) {
        return PressUntil([&] { return BringToForeground(window) && PressChord(keys); },
                          [&] { return !IsWindowVisible(window); }, "the hotkey");
    }

    void Unlock(int place) {
        ASSERT_TRUE(UnlockByIcon(place, velmora.Pid(), mainWindow, Password)) << "the icon opened no prompt";
    }

    static void SaveScreen(std::wstring_view name) {
        SaveScreenshot({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, name);
    }

    AppProcess velmora;
    HWND mainWindow = nullptr;
    std::deque<AppProcess> targets;
};

TEST_F(HotKey, HeldByAnotherProgramIsToldAndTakenOnceFreed) {
    AppProcess holder;
    ASSERT_TRUE(holder.Start(TargetPath(), L"--caption=\"Hotkey Holder\" --hold")) << Narrow(holder.Error());
    const HWND holderWindow = holder.WaitForWindow(L"Hotkey Holder");
    ASSERT_NE(holderWindow, nullptr) << "the holder did not take Ctrl+Space (exit code "
                                     << holder.WaitForExit(1ms).value_or(0) << ")";
    StartVelmora();

    const HWND box = MessageBoxUp();
    ASSERT_NE(box, nullptr) << "the clash was not told";
    const std::wstring told = WindowText(FindChildById(box, MessageBoxTextId));
    EXPECT_EQ(told.rfind(L"Ctrl+Space is in use by another program", 0), 0u) << Narrow(told);
    SaveWindowScreenshot(box, L"hotkey-held-box");
    Dismiss(box);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
    EXPECT_EQ(ControlText("Frame1"), L"Hotkey Ctrl+Space in use elsewhere");
    SaveWindowScreenshot(mainWindow, L"hotkey-held-main-window");

    ASSERT_TRUE(PostMessageW(holderWindow, ReleaseMessage, 0, 0));
    ASSERT_NE(holder.WaitForWindow(L"Hotkey Holder (released)"), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ControlText("Frame1") == L"Welcome to Velmora"; }, RetryBound))
        << "Velmora did not take the freed key";
    SaveWindowScreenshot(mainWindow, L"hotkey-taken-main-window");

    const HWND target = StartTarget(L"Freed - Lock Target");
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(LockWith(target, {VK_CONTROL, VK_SPACE})) << "Ctrl+Space did not lock";
}

TEST_F(HotKey, AChosenHotKeyLocksAndCtrlSpaceNoLonger) {
    StartVelmora();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
    EXPECT_EQ(ControlText("Label2"), L"Press CTRL +  SPACE on the window that you want to lock");

    // Another program's window behind Velmora's, for Windows to hand the keyboard to.
    const HWND behind = StartTarget(L"Behind - Lock Target");
    ASSERT_NE(behind, nullptr);

    const HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND control = FindControl(dialog, velmora::ui::HotKeyFormLayout(), "HotKey");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(LOWORD(SendMessageW(control, HKM_GETHOTKEY, 0, 0)), MAKEWORD(VK_SPACE, HOTKEYF_CONTROL))
        << "the dialog does not show the key in force";

    PressIntoControl(dialog, {VK_CONTROL, VK_F12}, MAKEWORD(VK_F12, HOTKEYF_CONTROL));
    ASSERT_TRUE(PressEnter());
    HWND reason = FindControl(dialog, velmora::ui::HotKeyFormLayout(), "Reason");
    ASSERT_TRUE(WaitUntil([&] { return WindowText(reason).find(L"F12") != std::wstring::npos; }))
        << "Ctrl+F12 was not refused";
    EXPECT_TRUE(IsWindowVisible(dialog));
    SaveWindowScreenshot(dialog, L"hotkey-dialog-refused");

    PressIntoControl(dialog, {VK_CONTROL, VK_MENU, 'L'}, MAKEWORD('L', HOTKEYF_CONTROL | HOTKEYF_ALT));
    SaveWindowScreenshot(dialog, L"hotkey-dialog-chosen");
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    // After OK the keyboard is in Velmora's window again, not in the program behind it, which
    // the new hotkey would lock at the next press.
    const HWND box = FindControl(mainWindow, Main(), "Password");
    EXPECT_TRUE(WaitUntil([&] {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return GetForegroundWindow() == mainWindow &&
               GetGUIThreadInfo(GetWindowThreadProcessId(mainWindow, nullptr), &gui) && gui.hwndFocus == box;
    })) << "the keyboard went elsewhere after OK";
    EXPECT_TRUE(IsWindowVisible(behind));
    EXPECT_TRUE(WaitUntil([&] {
        return ControlText("Label2") == L"Press CTRL + ALT + L on the window that you want to lock";
    }));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"Hotkey"), L"Ctrl+Alt+L");
    SaveWindowScreenshot(mainWindow, L"hotkey-chosen-main-window");

    // Velmora handles its hotkeys in the order they come: once the second window has gone, a
    // Ctrl+Space that still locked would have taken the first.
    const HWND first = StartTarget(L"Old Key - Lock Target");
    const HWND second = StartTarget(L"New Key - Lock Target");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_TRUE(BringToForeground(first));
    ASSERT_TRUE(SendCtrlSpace());
    ASSERT_TRUE(LockWith(second, {VK_CONTROL, VK_MENU, 'L'})) << "Ctrl+Alt+L did not lock";
    EXPECT_TRUE(IsWindowVisible(first)) << "Ctrl+Space still locks";
    SaveScreen(L"hotkey-chosen-locked");
    Unlock(0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(second) != FALSE; }));
}

// Lock now's hotkey: none at first, chosen in the third box (Tab reaches it: a hotkey box takes
// Alt with a letter as a combination), held by Velmora once OK stores it, and Backspace empties the box back
// to none, which lets the key go.
TEST_F(HotKey, LockNowsHotKeyIsChosenInItsBoxAndBackspaceEmptiesItToNone) {
    const auto heldByVelmora = [] {
        if (RegisterHotKey(nullptr, 0x7A, MOD_CONTROL | MOD_ALT, 'K')) {
            UnregisterHotKey(nullptr, 0x7A);
            return false;
        }
        return true;
    };
    StartVelmora();
    EXPECT_FALSE(heldByVelmora()) << "Ctrl+Alt+K is taken before it was chosen";
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND box = FindControl(dialog, velmora::ui::HotKeyFormLayout(), "LockNowHotKey");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(LOWORD(SendMessageW(box, HKM_GETHOTKEY, 0, 0)), 0) << "Lock now has a hotkey by default";
    ASSERT_TRUE(ReachWithTab(dialog, box));
    PressIntoControl(dialog, {VK_CONTROL, VK_MENU, 'K'}, MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT),
                     "LockNowHotKey");
    SaveWindowScreenshot(dialog, L"hotkey-dialog-lock-now");
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"LockNowHotkey"), L"Ctrl+Alt+K");
    EXPECT_TRUE(heldByVelmora());

    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    box = FindControl(dialog, velmora::ui::HotKeyFormLayout(), "LockNowHotKey");
    ASSERT_TRUE(ReachWithTab(dialog, box));
    ASSERT_TRUE(PressUntil([] { return PressKey(VK_BACK); },
                           [&] { return LOWORD(SendMessageW(box, HKM_GETHOTKEY, 0, 0)) == 0; }, "Backspace"))
        << "Backspace left " << std::hex << LOWORD(SendMessageW(box, HKM_GETHOTKEY, 0, 0));
    SaveWindowScreenshot(dialog, L"hotkey-dialog-lock-now-none");
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"LockNowHotkey"), L"");
    EXPECT_TRUE(WaitUntil([&] { return !heldByVelmora(); })) << "none still holds Ctrl+Alt+K";
}

// Nobody at it: two minutes after the last key the dialog closes, and the key chosen in it is not
// taken. Nothing shortens the two minutes, so this waits them out.
TEST_F(HotKey, TheDialogLeftAloneForTwoMinutesClosesUnchanged) {
    StartVelmora();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
    const auto stored = ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"Hotkey");
    const HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    PressIntoControl(dialog, {VK_CONTROL, VK_MENU, 'L'}, MAKEWORD('L', HOTKEYF_CONTROL | HOTKEYF_ALT));
    SaveWindowScreenshot(dialog, L"hotkey-dialog-left-alone");
    // Nothing is pressed or moved from here on.
    const auto closed = [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); };
    EXPECT_FALSE(WaitUntil(closed, 90s)) << "the dialog closed long before two minutes";
    ASSERT_TRUE(WaitUntil(closed, 75s)) << "the dialog stayed up for more than two minutes alone";
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"Hotkey"), stored)
        << "the dialog closed alone stored its key";
    EXPECT_EQ(ControlText("Label2"), L"Press CTRL +  SPACE on the window that you want to lock");
    ASSERT_TRUE(Responds(mainWindow));
    SaveWindowScreenshot(mainWindow, L"hotkey-dialog-closed-alone-main-window");
}

TEST_F(HotKey, TrayStartsWithTheMainWindowBehindItsPadlock) {
    StartVelmora(L"/tray");
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); })) << "no padlock in the notification area";
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    SaveWindowScreenshot(FindTaskbar(), L"tray-start");
    Unlock(0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
    SaveWindowScreenshot(mainWindow, L"tray-start-unlocked");
}

} // namespace
