// Lock rules and the away lock in the real Velmora.exe: a rule for the lock target's program is
// written to the store as a person's choice would be, and the target's windows are locked
// without a key being pressed, shown again only for the password.
//
// Each scenario runs in a prefix and on a display of its own, so the notification area holds
// Velmora's icons only: the first lock's icon is rightmost.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
constexpr wchar_t UserKey[] = L"Software\\Velmora";

// The lock target's image name, as a rule names it.
std::wstring TargetImage() {
    const std::wstring path = WindowsPath(TargetPath());
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

class Rules : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the lock target";
        ASSERT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, UserKey));
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, UserKey, L"InitialPassword", Password));
    }

    void TearDown() override {
        velmora.End();
        target.End();
    }

    void Rule(const std::wstring& rule) {
        ASSERT_TRUE(WriteRegistryStrings(HKEY_CURRENT_USER, UserKey, L"LockRules", {rule}));
    }

    void StartVelmora() {
        ASSERT_TRUE(velmora.Start(AppPath())) << Narrow(velmora.Error());
        mainWindow = WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Velmora", .className = L"Velmora.Form", .processId = velmora.Pid()});
        });
        ASSERT_NE(mainWindow, nullptr) << "Velmora's main window was not built";
        ASSERT_TRUE(Responds(mainWindow));
        // The shell draws its task bar a moment after the first window of the prefix, later under load.
        ASSERT_NE(WaitFor([] { return FindTaskbar(); }), nullptr) << "no virtual desktop with a task bar";
    }

    // The target's window, shown or already hidden again.
    HWND StartTarget(const std::wstring& caption, const std::wstring& more = L"") {
        if (!target.Start(TargetPath(), L"\"--caption=" + caption + L"\" " + more)) {
            ADD_FAILURE() << Narrow(target.Error());
            return nullptr;
        }
        return WaitFor([&] { return FindTopLevel({.caption = caption, .processId = target.Pid()}); });
    }

    // Hidden, with its icon drawn in the given place of the notification area.
    static bool LockedWithIcon(HWND window, int place) {
        return WaitUntil([&] { return !IsWindowVisible(window) && IconDrawnAt(place); }, 30s);
    }

    void UnlockWithPassword(int place, HWND window) {
        ASSERT_TRUE(UnlockByIcon(place, velmora.Pid(), mainWindow, Password)) << "the icon opened no prompt";
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }))
            << "the window did not come back";
    }

    HWND VelmoraWindow(const wchar_t* caption) {
        return WaitFor([&] {
            return FindTopLevel({.caption = caption, .processId = velmora.Pid(), .visibleOnly = true});
        });
    }

    // The rule list's entries, as the list box holds them.
    static std::vector<std::wstring> Entries(HWND list) {
        std::vector<std::wstring> entries;
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
            std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
            const LRESULT got =
                SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
            entries.push_back(text);
        }
        return entries;
    }

    // Alt+F on the rules dialog: the open-file dialog, or nullptr.
    static HWND OpenFileDialog(HWND dialog) {
        const auto files = [] { return FindTopLevel({.caption = L"Add Program File", .visibleOnly = true}); };
        return PressMnemonic(
                   dialog, 'F', [&] { return files() != nullptr; }, "Alt+F on the rules dialog")
                   ? files()
                   : nullptr;
    }

    static bool EntryCount(HWND list, LRESULT count) {
        return WaitUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == count; });
    }

    // Alt+Space, L ("Lock rules..."), and the password in force: the rules dialog, or nullptr.
    HWND OpenRulesDialog() {
        const auto menuOpen = [] {
            return FindTopLevel({.className = L"#32768", .visibleOnly = true}) != nullptr;
        };
        // Where a loaded machine drops the Alt, the Space lands in the password box, whose change
        // asks for the password in force: that question is cancelled, as a person would, and the
        // menu asked for again.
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
                menuOpen, mainWindow, "Alt+Space")) {
            ADD_FAILURE() << "the system menu did not open";
            return nullptr;
        }
        PressKey('L');
        // The password in force comes first.
        const HWND prompt = VelmoraWindow(L"Enter Password");
        if (prompt == nullptr) {
            ADD_FAILURE() << "Lock rules... asked for no password";
            return nullptr;
        }
        if (!BringToForeground(prompt) || !TypeText(Password) || !PressEnter()) {
            ADD_FAILURE() << "could not answer the prompt";
            return nullptr;
        }
        const HWND dialog = VelmoraWindow(L"Velmora Lock Rules");
        EXPECT_NE(dialog, nullptr) << "the password opened no dialog";
        return dialog;
    }

    static void Shoot(HWND window, const wchar_t* name) {
        const std::wstring shot = SaveWindowScreenshot(window, name);
        EXPECT_FALSE(shot.empty());
        std::printf("screenshot: %s\n", Narrow(shot).c_str());
    }

    AppProcess velmora;
    AppProcess target;
    HWND mainWindow = nullptr;
};

TEST_F(Rules, AProgramStartedAfterVelmoraIsLockedAndComesBackForThePassword) {
    Rule(TargetImage());
    StartVelmora();
    const HWND window = StartTarget(L"Ruled - Lock Target");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the ruled window was not locked";
    Shoot(FindTaskbar(), L"rule-locked-tray");
    EXPECT_TRUE(IsWindowVisible(mainWindow));

    UnlockWithPassword(0, window);
    // Unlocked by the password, it stays in view: the rule does not take it again.
    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_FALSE(WaitUntil([&] { return !IsWindowVisible(window); }, 2s))
        << "locked again after the password";
    Shoot(window, L"rule-unlocked-target");
}

// Windows a plain look at their opening passes over: each is locked once it is one a rule locks.
TEST_F(Rules, ARuledWindowThatDropsItsToolWindowStyleIsLocked) {
    Rule(TargetImage());
    StartVelmora();
    const HWND window = StartTarget(L"Palette - Lock Target", L"--tool=1 --drop-tool-after=1500");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the window that dropped its tool-window style was not locked";
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    Shoot(FindTaskbar(), L"rule-tool-dropped-tray");
}

// Its box is owned by it, and so, at the root, by the hidden window too: it goes with it.
TEST_F(Rules, AMainWindowOwnedByAHiddenWindowOfItsProgramIsLockedWithItsBox) {
    Rule(TargetImage());
    StartVelmora();
    const HWND window = StartTarget(L"Owned - Lock Target", L"--owned --box");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(GetWindow(window, GW_OWNER), nullptr);
    const HWND box = WaitFor(
        [&] { return FindTopLevel({.caption = L"Owned - Lock Target box", .processId = target.Pid()}); });
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(GetWindow(box, GW_OWNER), window);
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the window owned by a hidden one was not locked";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(box); })) << "its box stayed in view";
    Shoot(FindTaskbar(), L"rule-owned-locked-tray");
    UnlockWithPassword(0, window);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(box) != FALSE; })) << "its box did not come back";
    Shoot(GetDesktopWindow(), L"rule-owned-unlocked-screen");
}

// Longer than the five seconds after which the window manager calls a window hung.
TEST_F(Rules, ARuledWindowThatHangsAsItOpensIsLockedOnceItAnswers) {
    Rule(TargetImage());
    StartVelmora();
    const HWND window = StartTarget(L"Hung - Lock Target", L"--hang-at-open=7000");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the window that hung as it opened was not locked";
    ASSERT_TRUE(Responds(mainWindow));
    UnlockWithPassword(0, window);
}

// One string in the store that is no text at all (half of a surrogate pair) drops only itself:
// the rule after it still locks, and the main window's frame says one rule was left out.
TEST_F(Rules, OneBadStringAmongTheRulesLeavesTheOthersInForce) {
    const std::wstring bad = std::wstring(L"bad") + static_cast<wchar_t>(0xD800) + L".exe";
    ASSERT_TRUE(WriteRegistryStrings(HKEY_CURRENT_USER, UserKey, L"LockRules", {bad, TargetImage()}));
    StartVelmora();
    const HWND frame = FindControl(mainWindow, velmora::ui::MainWindowLayout(), "Frame1");
    EXPECT_TRUE(WaitUntil([&] { return WindowText(frame) == L"One lock rule unreadable: the rest apply"; }))
        << "the frame says \"" << Narrow(WindowText(frame)) << "\"";
    const HWND window = StartTarget(L"Ruled - Lock Target");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the good rule was not in force";
    Shoot(mainWindow, L"rule-bad-string-main-window");
    Shoot(FindTaskbar(), L"rule-bad-string-tray");
}

// The image name as the program was started, not as the rule spells it: with a capital the rule
// has in lower case (outside ASCII too), or by the 8.3 name of a long one.
TEST_F(Rules, ACapitalisedOrShortNamedCopyOfARuledProgramIsLocked) {
    struct Case {
        const wchar_t* file;
        const wchar_t* rule;
        bool byShortName;
    };
    const Case cases[] = {
        {L"\u0490rog.exe", L"\u0491rog.exe", false},
        {L"Capital.exe", L"capital.exe", false},
        {L"mylongprogramname.exe", L"mylongprogramname.exe", true},
    };
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"velmora names";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::vector<std::wstring> rules;
    for (const Case& c : cases) {
        rules.emplace_back(c.rule);
    }
    ASSERT_TRUE(WriteRegistryStrings(HKEY_CURRENT_USER, UserKey, L"LockRules", rules));
    StartVelmora();

    AppProcess copies[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(Narrow(c.file));
        std::wstring path = folder + L"\\" + c.file;
        ASSERT_TRUE(CopyFileW(WindowsPath(TargetPath()).c_str(), path.c_str(), FALSE));
        if (c.byShortName) {
            wchar_t shortPath[MAX_PATH] = {};
            const DWORD got = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
            ASSERT_TRUE(got > 0 && got < MAX_PATH);
            path = shortPath;
        }
        const std::wstring caption = L"Name " + std::to_wstring(i + 1) + L" - Lock Target";
        ASSERT_TRUE(copies[i].Start(path, L"\"--caption=" + caption + L"\"")) << Narrow(copies[i].Error());
        const HWND window =
            WaitFor([&] { return FindTopLevel({.caption = caption, .processId = copies[i].Pid()}); });
        ASSERT_NE(window, nullptr);
        // What this Wine reports as the program's image, for the log: the start's own name or
        // the long one.
        if (const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, copies[i].Pid())) {
            wchar_t image[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            if (QueryFullProcessImageNameW(process, 0, image, &size)) {
                std::printf("started as %s, image reported as %s\n", Narrow(path).c_str(),
                            Narrow(image).c_str());
            }
            CloseHandle(process);
        }
        ASSERT_TRUE(LockedWithIcon(window, static_cast<int>(i))) << "the copy was not locked";
    }
    Shoot(FindTaskbar(), L"rule-names-tray");
}

TEST_F(Rules, AProgramOpenAtStartIsLockedAtStart) {
    Rule(TargetImage());
    const HWND window = StartTarget(L"Open Before - Lock Target");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    StartVelmora();
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the window open at start was not locked";
    Shoot(FindTaskbar(), L"rule-locked-at-start-tray");
    UnlockWithPassword(0, window);
}

// Anyone at the keyboard can fill the eleven icons with Ctrl+Space; a ruled program is locked all
// the same, beyond them, under Velmora's padlock, and comes back through the list. The away lock
// then still locks it, with Velmora's own window.
TEST_F(Rules, ElevenCtrlSpaceLocksLeaveTheRulesAndTheAwayLockInForceUnderThePadlock) {
    Rule(TargetImage() + L"||Ruled");
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, UserKey, L"LockWhenIdleMinutes", 1));
    // The prefix may have had no input for longer than the minute: the owner was here just now.
    ASSERT_TRUE(MoveMouseTo({300, 300}));
    ASSERT_TRUE(MoveMouseTo({310, 310}));
    StartVelmora();
    AppProcess fillers;
    ASSERT_TRUE(fillers.Start(TargetPath(), L"\"--caption=Quota\" --count=11")) << Narrow(fillers.Error());
    for (int i = 1; i <= 11; ++i) {
        const HWND window = fillers.WaitForWindow(L"Quota " + std::to_wstring(i));
        ASSERT_NE(window, nullptr) << "Quota " << i;
        ASSERT_TRUE(PressUntil([&] { return BringToForeground(window) && SendCtrlSpace(); },
                               [&] { return !IsWindowVisible(window); }, mainWindow,
                               "Ctrl+Space on Quota " + std::to_string(i)))
            << "lock " << i;
    }
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(10); }));

    const HWND ruled = StartTarget(L"Ruled - Lock Target");
    ASSERT_NE(ruled, nullptr);
    ASSERT_TRUE(LockedWithIcon(ruled, 11)) << "the ruled window was left in view, or no padlock came";
    const std::vector<std::wstring> tips = TrayTipTexts();
    EXPECT_NE(std::find(tips.begin(), tips.end(), L"Velmora: 1 more window locked"), tips.end());
    Shoot(FindTaskbar(), L"rule-beyond-the-icons-tray");

    // A click on the padlock: the list, the ruled window last; End and Enter ask for it alone.
    const auto listUp = [&] { return VelmoraWindow(L"Locked windows"); };
    ASSERT_TRUE(PressUntil([] { return ClickAt(*TrayIconPoint(11)); }, [&] { return listUp() != nullptr; },
                           mainWindow, "a click on the padlock"));
    const HWND list = listUp();
    ASSERT_NE(list, nullptr);
    const HWND entries = FindControl(list, velmora::ui::LockedWindowsLayout(), "WindowList");
    EXPECT_EQ(SendMessageW(entries, LVM_GETITEMCOUNT, 0, 0), 12);
    Shoot(list, L"rule-beyond-the-icons-list");
    ASSERT_TRUE(BringToForeground(list));
    ASSERT_TRUE(PressKey(VK_END));
    ASSERT_TRUE(WaitUntil([&] {
        return SendMessageW(entries, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 11;
    }));
    ASSERT_TRUE(PressEnter());
    const HWND prompt = VelmoraWindow(L"Enter Password");
    ASSERT_NE(prompt, nullptr) << "Enter asked for nothing";
    ASSERT_TRUE(BringToForeground(prompt));
    ASSERT_TRUE(TypeText(Password));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(ruled) != FALSE; }))
        << "the ruled window did not come back";
    EXPECT_TRUE(WaitUntil([] { return !IconDrawnAt(11); })) << "the padlock stayed";

    // Nothing is pressed or moved from here on: a minute later the away lock takes the ruled
    // window and Velmora's own, both beyond the icons.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(ruled) && !IsWindowVisible(mainWindow); }, 150s))
        << "with every icon taken the away lock locked nothing";
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(11); })) << "no padlock came";
    EXPECT_TRUE(WaitUntil([] {
        const std::vector<std::wstring> now = TrayTipTexts();
        return std::find(now.begin(), now.end(), L"Velmora: 2 more windows locked") != now.end();
    })) << "the padlock does not count both";
    Shoot(FindTaskbar(), L"away-beyond-the-icons-tray");
    fillers.End();
}

TEST_F(Rules, IdleMinutesLockARuledWindowAndVelmorasOwn) {
    // Locked at a minimize only: it stays open until the owner has been away for the minute.
    Rule(TargetImage() + L"|minimize");
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, UserKey, L"LockWhenIdleMinutes", 1));
    // The prefix may have had no input for longer than the minute: the owner was here just now.
    ASSERT_TRUE(MoveMouseTo({300, 300}));
    ASSERT_TRUE(MoveMouseTo({310, 310}));
    StartVelmora();
    const HWND window = StartTarget(L"Idle - Lock Target");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    // Nothing is pressed or moved from here on: the minute counts from the last input.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window) && !IsWindowVisible(mainWindow); }, 150s))
        << "the idle minute locked nothing";
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1); }))
        << "the idle lock left a window without its icon";
    Shoot(FindTaskbar(), L"idle-locked-tray");
}

TEST_F(Rules, LockNowsHotkeyLocksTheRuledProgramAndVelmorasOwnAtOnce) {
    // Locked at a minimize only: nothing but Lock now locks it while it stays open.
    Rule(TargetImage() + L"|minimize");
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, UserKey, L"LockNowHotkey", L"Ctrl+Alt+K"));
    StartVelmora();
    const HWND window = StartTarget(L"Now - Lock Target");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    ASSERT_TRUE(PressUntil(
        [] {
            return PressChord({VK_CONTROL, VK_MENU, 'K'});
        },
        [&] { return !IsWindowVisible(window) && !IsWindowVisible(mainWindow); }, mainWindow, "Ctrl+Alt+K"))
        << "Lock now's hotkey did not lock the ruled window and Velmora's own";
    // The ruled window first, then Velmora's own, each behind its icon.
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1); }))
        << "Lock now left a window without its icon";
    Shoot(FindTaskbar(), L"lock-now-tray");
    UnlockWithPassword(0, window);
    EXPECT_FALSE(IsWindowVisible(mainWindow)) << "the target's password brought back Velmora's window too";
}

TEST_F(Rules, TheDialogAddsARunningProgramAndAFileAndRemovesOne) {
    const HWND window = StartTarget(L"Running - Lock Target");
    ASSERT_NE(window, nullptr);
    StartVelmora();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));

    const HWND dialog = OpenRulesDialog();
    ASSERT_NE(dialog, nullptr);
    const HWND list = FindControl(dialog, velmora::ui::RulesFormLayout(), "RuleList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(EntryCount(list, 0));

    // Alt+R: the programs with a window open, the target among them.
    const auto pickerShown = [] {
        return FindTopLevel({.caption = L"Add Running Program", .visibleOnly = true}) != nullptr;
    };
    ASSERT_TRUE(PressMnemonic(dialog, 'R', pickerShown, "Alt+R on the rules dialog"))
        << "Add running program... opened no list";
    const HWND picker = VelmoraWindow(L"Add Running Program");
    ASSERT_NE(picker, nullptr);
    const HWND programs = FindControl(picker, velmora::ui::RunningProgramsLayout(), "ProgramList");
    ASSERT_NE(programs, nullptr);
    ASSERT_EQ(SendMessageW(programs, LVM_GETITEMCOUNT, 0, 0), 1) << "only the target has a window open";
    Shoot(picker, L"rules-running-programs");
    ASSERT_TRUE(BringToForeground(picker));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(EntryCount(list, 1)) << "the running program was not added";
    EXPECT_EQ(Entries(list), std::vector<std::wstring>{TargetImage()});

    // Alt+F: the open-file dialog; a path typed into its name box.
    const HWND files = OpenFileDialog(dialog);
    ASSERT_NE(files, nullptr) << "Add program file... opened no dialog";
    ASSERT_TRUE(BringToForeground(files));
    ASSERT_TRUE(TypeText(L"C:\\windows\\notepad.exe"));
    Shoot(files, L"rules-open-file");
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(EntryCount(list, 2)) << "the file was not added";
    EXPECT_EQ(Entries(list), (std::vector<std::wstring>{TargetImage(), L"notepad.exe"}));
    Shoot(dialog, L"rules-dialog-two");

    // Alt+P puts the keyboard in the list; End chooses its last entry, Alt+M removes it.
    ASSERT_TRUE(PressMnemonic(
        dialog, 'P',
        [&] {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus == list;
        },
        "Alt+P on the rules dialog"))
        << "Alt+P did not put the keyboard in the list";
    ASSERT_TRUE(PressKey(VK_HOME));
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 0; }));
    ASSERT_TRUE(PressKey(VK_END));
    const HWND remove = FindControl(dialog, velmora::ui::RulesFormLayout(), "Remove");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(remove) != FALSE; }))
        << "choosing an entry left Remove off";
    ASSERT_TRUE(PressMnemonic(
        dialog, 'M', [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }, "Alt+M on the rules dialog"))
        << "Remove removed nothing";
    EXPECT_EQ(Entries(list), std::vector<std::wstring>{TargetImage()});
    Shoot(dialog, L"rules-dialog-removed");

    // OK: stored, and in force at once for the window already open.
    // The file dialog's owner takes the activation back on its own thread: Enter waits for it.
    ASSERT_TRUE(BringToForeground(dialog));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }));
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the rule added was not in force";
    Shoot(FindTaskbar(), L"rules-dialog-locked-tray");
}

// Nobody at it: two minutes after the last key the dialog closes, and what was changed in it
// is not stored. Nothing shortens the two minutes, so this waits them out.
TEST_F(Rules, TheDialogLeftAloneForTwoMinutesClosesUnchanged) {
    StartVelmora();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
    const HWND dialog = OpenRulesDialog();
    ASSERT_NE(dialog, nullptr);
    const HWND mute = FindControl(dialog, velmora::ui::RulesFormLayout(), "MuteCheck");
    ASSERT_NE(mute, nullptr);
    const LRESULT before = SendMessageW(mute, BM_GETCHECK, 0, 0);
    ASSERT_TRUE(PressMnemonic(
        dialog, 'U', [&] { return SendMessageW(mute, BM_GETCHECK, 0, 0) != before; },
        "Alt+U on the rules dialog"))
        << "Alt+U did not change the check box";
    Shoot(dialog, L"rules-dialog-left-alone");
    // Nothing is pressed or moved from here on.
    const auto closed = [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); };
    EXPECT_FALSE(WaitUntil(closed, 90s)) << "the dialog closed long before two minutes";
    ASSERT_TRUE(WaitUntil(closed, 75s)) << "the dialog stayed up for more than two minutes alone";
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, UserKey, L"MuteLockedPrograms").has_value())
        << "the dialog closed alone stored its change";
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    ASSERT_TRUE(Responds(mainWindow));
    Shoot(mainWindow, L"rules-dialog-closed-alone-main-window");
    Shoot(GetDesktopWindow(), L"rules-dialog-closed-alone-screen");
}

TEST_F(Rules, AwayWhileTheOpenFileDialogIsUpClosesItAndTheDialogUnchanged) {
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, UserKey, L"LockWhenIdleMinutes", 1));
    ASSERT_TRUE(MoveMouseTo({300, 300}));
    StartVelmora();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
    const HWND dialog = OpenRulesDialog();
    ASSERT_NE(dialog, nullptr);
    const HWND files = OpenFileDialog(dialog);
    ASSERT_NE(files, nullptr) << "Add program file... opened no dialog";
    // Nothing is pressed from here on: a minute later every dialog is gone and Velmora locked.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(files) || !IsWindowVisible(files); }, 150s))
        << "the open-file dialog stayed up";
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog) && !IsWindowVisible(mainWindow); }))
        << "the away lock left a dialog or the main window in view";
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, UserKey, L"LockOnSessionLock").has_value())
        << "the cancelled dialog stored its settings";
    Shoot(FindTaskbar(), L"away-dialog-cancelled-tray");
    SaveWindowScreenshot(GetDesktopWindow(), L"away-dialog-cancelled-screen");
}

} // namespace
