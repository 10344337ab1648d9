// The list of locked windows through the real Velmora.exe: opened by its hotkey with the keyboard
// in it, by the icons' menu, and what else that menu leads to (About, the way out); and the
// pictures of Wine's own programs, which give Velmora no icon it can read. One scenario per run
// (CTest passes --gtest_filter), so that each has the notification area to itself.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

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
constexpr int MessageBoxTextId = 0xFFFF;
constexpr wchar_t Notepad[] = L"C:\\windows\\notepad.exe";

const velmora::ui::FormLayout& List() {
    return velmora::ui::LockedWindowsLayout();
}

class LockedList : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the lock target";
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", Password));
        ASSERT_TRUE(velmora.Start(AppPath())) << Narrow(velmora.Error());
        mainWindow = velmora.WaitForWindow(L"Velmora", 30s);
        ASSERT_NE(mainWindow, nullptr) << "Velmora's main window did not show";
        ASSERT_TRUE(Responds(mainWindow));
        // The shell draws its task bar a moment after the first window of the prefix, later under load.
        ASSERT_NE(WaitFor([] { return FindTaskbar(); }), nullptr) << "no virtual desktop with a task bar";
    }

    // A window of a program started for the test, once it shows.
    HWND Start(const std::wstring& exe, const std::wstring& arguments, const std::wstring& caption) {
        AppProcess& process = programs.emplace_back();
        if (!process.Start(exe, arguments)) {
            ADD_FAILURE() << Narrow(process.Error());
            return nullptr;
        }
        return process.WaitForWindow(caption, 30s);
    }
    HWND StartTarget(const std::wstring& caption) {
        return Start(TargetPath(), L"\"--caption=" + caption + L"\"", caption);
    }

    // Ctrl+Space on the window, pressed again only where Velmora never saw the first press.
    bool Lock(HWND window) {
        return PressUntil([&] { return BringToForeground(window) && SendCtrlSpace(); },
                          [&] { return !IsWindowVisible(window); }, mainWindow,
                          "Ctrl+Space on " + Narrow(WindowText(window)));
    }

    // Three targets started and locked in turn with Ctrl+Space; fewer when one failed.
    std::vector<HWND> LockThree() {
        std::vector<HWND> windows;
        for (const wchar_t* caption :
             {L"Budget - Lock Target", L"Letter - Lock Target", L"Photos - Lock Target"}) {
            const HWND window = StartTarget(caption);
            if (window == nullptr || !Lock(window)) {
                ADD_FAILURE() << "could not start and lock " << Narrow(caption);
                break;
            }
            windows.push_back(window);
        }
        return windows;
    }

    HWND ListUp() {
        return WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Locked windows", .processId = velmora.Pid(), .visibleOnly = true});
        });
    }
    HWND PromptUp() {
        return WaitFor([&] { return PromptShown(velmora.Pid()); });
    }
    static bool MenuOpen() { return FindTopLevel({.className = L"#32768", .visibleOnly = true}) != nullptr; }

    // The list is in front and its entries have the keyboard: the arrows and Enter go there.
    static bool HasKeyboard(HWND list) {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return IsWindowVisible(list) && GetForegroundWindow() == list &&
               GetGUIThreadInfo(GetWindowThreadProcessId(list, nullptr), &gui) &&
               gui.hwndFocus == FindControl(list, List(), "WindowList");
    }

    HWND OpenListByHotKey() {
        // Pressed over the main window with its password box clicked first: a dropped Ctrl there types
        // a space into the box, which is taken out before the press is made again, where the same
        // space on a focused button would have pressed it.
        const HWND box = FindControl(mainWindow, velmora::ui::MainWindowLayout(), "Password");
        RECT place{};
        if (!BringToForeground(mainWindow) || !GetWindowRect(box, &place) ||
            !ClickAt({(place.left + place.right) / 2, (place.top + place.bottom) / 2}) || !WaitUntil([&] {
                GUITHREADINFO gui{};
                gui.cbSize = sizeof gui;
                return GetGUIThreadInfo(GetWindowThreadProcessId(mainWindow, nullptr), &gui) &&
                       gui.hwndFocus == box;
            })) {
            ADD_FAILURE() << "the main window's password box did not take the keyboard";
            return nullptr;
        }
        if (!PressChordOn(
                mainWindow, {VK_CONTROL, VK_SHIFT, VK_SPACE},
                [] { return FindTopLevel({.caption = L"Locked windows", .visibleOnly = true}) != nullptr; },
                "Ctrl+Shift+Space")) {
            return nullptr;
        }
        return ListUp();
    }

    // The icon's menu from a right-click on the icon in the given place, and its item chosen
    // with the keyboard: the first Down marks the first item, and Down passes over the line.
    void ChooseInIconMenu(int place, int downs) {
        ASSERT_TRUE(PressUntil([&] { return RightClickAt(*TrayIconPoint(place)); }, MenuOpen, mainWindow,
                               "right-click on the icon"))
            << "the icon's menu did not open";
        for (int i = 0; i < downs; ++i) {
            ASSERT_TRUE(PressKey(VK_DOWN));
        }
        SaveScreen(L"icon-menu-" + std::to_wstring(downs));
        ASSERT_TRUE(PressEnter());
        ASSERT_TRUE(WaitUntil([] { return !MenuOpen(); }));
    }

    void Answer(HWND prompt) {
        ASSERT_TRUE(BringToForeground(prompt));
        ASSERT_TRUE(TypeText(Password));
        ASSERT_TRUE(PressEnter());
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); })) << "the prompt stayed up";
    }

    static void SaveScreen(std::wstring_view name) {
        SaveScreenshot({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, name);
    }

    // What the notification area shows in the place of an icon.
    static std::vector<std::uint8_t> IconPixels(int place) {
        const POINT at = *TrayIconPoint(place);
        const std::optional<Image> image = CaptureScreen({at.x - 8, at.y - 8, at.x + 8, at.y + 8});
        return image ? image->rgb : std::vector<std::uint8_t>{};
    }

    AppProcess velmora;
    HWND mainWindow = nullptr;
    std::deque<AppProcess> programs; // not movable: each owns its process
};

TEST_F(LockedList, CtrlShiftSpaceOpensTheListWithTheKeyboardAndDownEnterUnlocksTheSecondOnly) {
    const std::vector<HWND> windows = LockThree();
    ASSERT_EQ(windows.size(), 3u);
    const HWND list = OpenListByHotKey();
    ASSERT_NE(list, nullptr) << "Ctrl+Shift+Space opened no list";
    ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(list); })) << "the list did not get the keyboard";
    const HWND entries = FindControl(list, List(), "WindowList");
    EXPECT_EQ(SendMessageW(entries, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(entries, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0)
        << "the first is not chosen";
    SaveWindowScreenshot(list, L"locked-windows");

    // No click: the keys go where the list put them.
    ASSERT_TRUE(PressKey(VK_DOWN));
    ASSERT_TRUE(WaitUntil(
        [&] { return SendMessageW(entries, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 1; }));
    ASSERT_TRUE(PressEnter());
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "Enter asked for nothing";
    EXPECT_EQ(WindowText(FindControl(prompt, velmora::ui::PasswordFormLayout(), "WindowLabel")),
              L"Letter - Lock Target");
    EXPECT_FALSE(IsWindowVisible(list)) << "the list stays behind the prompt";
    Answer(prompt);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[1]) != FALSE; }));
    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_FALSE(IsWindowVisible(windows[0]));
    EXPECT_FALSE(IsWindowVisible(windows[2]));
    SaveScreen(L"second-unlocked");

    // Esc closes it, and nothing is asked.
    const HWND again = OpenListByHotKey();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(again); }));
    EXPECT_EQ(SendMessageW(FindControl(again, List(), "WindowList"), LVM_GETITEMCOUNT, 0, 0), 2);
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(again) || !IsWindowVisible(again); }));
    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_EQ(PromptShown(velmora.Pid()), nullptr);
}

TEST_F(LockedList, TheIconMenuLeadsToTheListAboutAndTheWayOut) {
    const HWND target = StartTarget(L"Report - Lock Target");
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Lock(target));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));

    ChooseInIconMenu(0, 5); // Locked windows...
    const HWND list = ListUp();
    ASSERT_NE(list, nullptr) << "Locked windows... opened no list";
    EXPECT_TRUE(WaitUntil([&] { return HasKeyboard(list); }));
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(list) || !IsWindowVisible(list); }));

    ChooseInIconMenu(0, 8); // About Velmora
    const HWND about = velmora.WaitForMessageBox(L"Velmora");
    ASSERT_NE(about, nullptr) << "About Velmora showed nothing";
    const std::wstring text = WindowText(FindChildById(about, MessageBoxTextId));
    // The version from the exe's own version resource, and the build this test was made for.
    const std::wstring build = sizeof(void*) == 8 ? L"(x86-64)" : L"(32-bit)";
    EXPECT_NE(text.find(L"Velmora 1.0.0.0 " + build), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"HKEY_CURRENT_USER\\Software\\Velmora"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"MIT License"), std::wstring::npos) << Narrow(text);
    SaveWindowScreenshot(about, L"about");
    ASSERT_TRUE(DismissWithEnter(about));

    // Exit Velmora: the walk at close asks for the window, and Velmora ends.
    ChooseInIconMenu(0, 9);
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "Exit Velmora did not offer the locked window";
    EXPECT_NE(WindowText(FindControl(prompt, velmora::ui::PasswordFormLayout(), "Note"))
                  .find(L"Velmora is closing"),
              std::wstring::npos);
    Answer(prompt);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(target) != FALSE; }));
    EXPECT_TRUE(velmora.WaitForExit(30s).has_value()) << "Velmora did not end";
}

// Wine's programs answer WM_GETICON and the class icon with icons only their own process can
// read: each icon then shows its program file's picture, the same for two windows of one
// program and another than the generic one, and two of one title are told apart.
TEST_F(LockedList, AWineProgramsWindowShowsItsProgramFilesPicture) {
    const HWND first = Start(Notepad, L"", L"Untitled - Notepad");
    ASSERT_NE(first, nullptr) << "no Notepad";
    ASSERT_TRUE(Lock(first));
    const HWND generic = StartTarget(L"Generic - Lock Target");
    ASSERT_NE(generic, nullptr);
    ASSERT_TRUE(Lock(generic));
    const HWND second = Start(Notepad, L"", L"Untitled - Notepad");
    ASSERT_NE(second, nullptr) << "no second Notepad";
    ASSERT_TRUE(Lock(second));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(2); }));
    SaveWindowScreenshot(FindTaskbar(), L"tray-notepad-pictures");
    EXPECT_EQ(IconPixels(0), IconPixels(2)) << "two Notepads, two pictures";
    EXPECT_NE(IconPixels(0), IconPixels(1)) << "Notepad shows the generic picture";

    const HWND list = OpenListByHotKey();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(list); }));
    SaveWindowScreenshot(list, L"locked-windows-notepad");
    ASSERT_TRUE(PressKey(VK_DOWN));
    ASSERT_TRUE(PressKey(VK_DOWN));
    ASSERT_TRUE(PressEnter());
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(WindowText(FindControl(prompt, velmora::ui::PasswordFormLayout(), "WindowLabel")),
              L"Untitled - Notepad (2)");
    SaveWindowScreenshot(prompt, L"prompt-notepad-2");
    Answer(prompt);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(second) != FALSE; }));
    EXPECT_FALSE(IsWindowVisible(first));
}

// Locked windows as one padlock, as the owner chose for a shell that hides new icons: one icon
// for three windows, its tip the count, and a click on it the list.
class OneIconList : public LockedList {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, L"Software\\Velmora", L"OneTrayIcon", 1));
        LockedList::SetUp();
    }
};

TEST_F(OneIconList, ThreeLockedWindowsShowOnePadlockWhoseClickOpensTheList) {
    const std::vector<HWND> windows = LockThree();
    ASSERT_EQ(windows.size(), 3u);
    std::vector<std::wstring> tips;
    const bool counted = WaitUntil([&] {
        tips = TrayTipTexts();
        return std::find(tips.begin(), tips.end(), L"Velmora: 3 windows locked") != tips.end();
    });
    std::string seen;
    for (const std::wstring& tip : tips) {
        seen += " [" + Narrow(tip) + "]";
    }
    EXPECT_TRUE(counted) << "the shell's tips:" << seen;
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); })) << "no padlock";
    EXPECT_FALSE(IconDrawnAt(1)) << "an icon beside the padlock";
    SaveWindowScreenshot(FindTaskbar(), L"one-padlock-tray");

    ASSERT_TRUE(PressUntil(
        [] { return ClickAt(*TrayIconPoint(0)); },
        [] { return FindTopLevel({.caption = L"Locked windows", .visibleOnly = true}) != nullptr; },
        mainWindow, "a click on the padlock"))
        << "a click on the padlock opened no list";
    const HWND list = ListUp();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(list); })) << "the list did not get the keyboard";
    EXPECT_EQ(SendMessageW(FindControl(list, List(), "WindowList"), LVM_GETITEMCOUNT, 0, 0), 3);
    SaveWindowScreenshot(list, L"one-padlock-list");
    // Enter asks for the first; the padlock stays for the other two.
    ASSERT_TRUE(PressEnter());
    const HWND prompt = PromptUp();
    ASSERT_NE(prompt, nullptr) << "Enter asked for nothing";
    Answer(prompt);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(windows[0]) != FALSE; }));
    EXPECT_TRUE(WaitUntil([] {
        const std::vector<std::wstring> now = TrayTipTexts();
        return std::find(now.begin(), now.end(), L"Velmora: 2 windows locked") != now.end();
    })) << "the count did not follow the unlock";
    EXPECT_TRUE(IconDrawnAt(0));
    EXPECT_FALSE(IsWindowVisible(windows[1]));
}

} // namespace
