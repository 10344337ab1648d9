// The command line of the real Velmora.exe: a second Velmora.exe started with /lock,
// /lock-program or /start-locked has the running one lock, and ends with an exit code a script
// can test; a program that sends the running one a message of its own changes nothing.
//
// Each scenario runs in a prefix and on a display of its own, so the notification area holds
// Velmora's icons only: the first lock's icon is rightmost.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/App.h"
#include "support/Input.h"
#include "support/Prompt.h"
#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"

namespace {

using namespace velmora::e2e;
using namespace std::chrono_literals;

constexpr wchar_t Password[] = L"123";
constexpr wchar_t UserKey[] = L"Software\\Velmora";
constexpr wchar_t RecordKey[] = L"Software\\Velmora\\Locked";

// What Velmora's end of the command line takes, as a second start sends it.
constexpr ULONG_PTR CommandTag = 0x564C4B31;
constexpr LRESULT AnswerBase = 0x56E0;

std::wstring TargetImage() {
    const std::wstring path = WindowsPath(TargetPath());
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Ends a process this test did not start itself (the target a command started), by its id.
void EndProcessOf(HWND window) {
    const DWORD pid = window != nullptr ? WindowProcessId(window) : 0;
    if (pid == 0) {
        return;
    }
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
}

class Commands : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the lock target";
        ASSERT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, UserKey));
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, UserKey, L"InitialPassword", Password));
    }

    void TearDown() override {
        EndProcessOf(started);
        EndProcessOf(spawned);
        velmora.End();
        target.End();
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

    // The target's windows, all of them shown.
    std::vector<HWND> StartTarget(const std::wstring& caption, int count = 1) {
        std::wstring arguments = L"\"--caption=" + caption + L"\"";
        if (count > 1) {
            arguments += L" --count=" + std::to_wstring(count);
        }
        if (!target.Start(TargetPath(), arguments)) {
            ADD_FAILURE() << Narrow(target.Error());
            return {};
        }
        std::vector<HWND> windows;
        for (int i = 1; i <= count; ++i) {
            const std::wstring title = count == 1 ? caption : caption + L" " + std::to_wstring(i);
            const HWND window = WaitFor([&] {
                return FindTopLevel({.caption = title, .processId = target.Pid(), .visibleOnly = true});
            });
            EXPECT_NE(window, nullptr) << Narrow(title) << " did not show";
            windows.push_back(window);
        }
        return windows;
    }

    // A second Velmora.exe with these arguments, and the exit code it ended with.
    static std::optional<DWORD> Command(const std::wstring& arguments) {
        AppProcess command;
        if (!command.Start(AppPath(), arguments)) {
            ADD_FAILURE() << Narrow(command.Error());
            return std::nullopt;
        }
        // The bound of /start-locked's wait and then some, on a loaded machine.
        const std::optional<DWORD> code = command.WaitForExit(60s);
        EXPECT_TRUE(code.has_value()) << "the command did not end";
        return code;
    }

    static bool LockedWithIcon(HWND window, int place) {
        return WaitUntil([&] { return !IsWindowVisible(window) && IconDrawnAt(place); }, 30s);
    }

    void UnlockWithPassword(int place, HWND window) {
        ASSERT_TRUE(UnlockByIcon(place, velmora.Pid(), mainWindow, Password)) << "the icon opened no prompt";
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }))
            << "the window did not come back";
    }

    // Nothing locked: no icon, no record.
    static void NothingLocked() {
        EXPECT_FALSE(IconDrawnAt(0));
        EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, RecordKey, L"0").has_value());
    }

    static void Shoot(HWND window, const wchar_t* name) {
        const std::wstring shot = SaveWindowScreenshot(window, name);
        EXPECT_FALSE(shot.empty());
        std::printf("screenshot: %s\n", Narrow(shot).c_str());
    }

    AppProcess velmora;
    AppProcess target;
    HWND mainWindow = nullptr;
    HWND started = nullptr;
    HWND spawned = nullptr; // the main window of a Velmora a command started
};

TEST_F(Commands, LockByTitleLocksThatWindowAndItsIconUnlocksItForThePassword) {
    StartVelmora();
    const std::vector<HWND> windows = StartTarget(L"Budget 2026 - Lock Target");
    ASSERT_EQ(windows.size(), 1u);
    const HWND window = windows[0];
    EXPECT_EQ(Command(L"/lock \"budget 2026\""), 0u);
    // Locked by the time the command ended: hidden, its icon in place, its record kept.
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_TRUE(LockedWithIcon(window, 0)) << "the window was not locked";
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, RecordKey, L"0").has_value());
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    Shoot(FindTaskbar(), L"command-lock-tray");
    UnlockWithPassword(0, window);
    Shoot(window, L"command-lock-unlocked");
}

TEST_F(Commands, WithoutAVelmoraRunningTheCommandStartsOneBehindItsPadlockAndLocks) {
    const std::vector<HWND> windows = StartTarget(L"Alone - Lock Target");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(Command(L"/lock alone"), 0u);
    spawned = FindTopLevel({.caption = L"Velmora", .className = L"Velmora.Form"});
    ASSERT_NE(spawned, nullptr) << "no Velmora was started";
    // As /tray starts it: its own window behind the padlock first, then the window asked for.
    EXPECT_FALSE(IsWindowVisible(spawned));
    ASSERT_TRUE(LockedWithIcon(windows[0], 1)) << "the window was not locked";
    EXPECT_TRUE(IconDrawnAt(0));
    Shoot(FindTaskbar(), L"command-started-velmora-tray");
}

TEST_F(Commands, LockOfATitleThatMatchesNothingEndsNonZeroAndChangesNothing) {
    StartVelmora();
    const std::vector<HWND> windows = StartTarget(L"Diary - Lock Target");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(Command(L"/lock \"Budget 1999\""), 1u);
    EXPECT_EQ(Command(L"/lock-program nothing-runs-by-this-name.exe"), 1u);
    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_TRUE(IsWindowVisible(windows[0]));
    NothingLocked();
}

TEST_F(Commands, StartLockedStartsAProgramWhoseFirstWindowIsNeverLeftInView) {
    StartVelmora();
    // The argument with blanks and quotes reaches the program as it was written: the caption
    // it gives its window is the proof.
    const std::wstring caption = L"Started Locked - Lock Target";
    EXPECT_EQ(Command(L"/start-locked \"" + WindowsPath(TargetPath()) + L"\" \"--caption=" + caption + L"\""),
              0u);
    started = FindTopLevel({.caption = caption});
    ASSERT_NE(started, nullptr) << "the program did not start with its argument";
    // The command ends once its first window is locked: it is out of view from then on.
    EXPECT_FALSE(IsWindowVisible(started));
    ASSERT_TRUE(LockedWithIcon(started, 0)) << "the started program's window was not locked";
    Shoot(FindTaskbar(), L"command-start-locked-tray");
    UnlockWithPassword(0, started);
    Shoot(started, L"command-start-locked-unlocked");
}

TEST_F(Commands, LockProgramLocksBothWindowsOfOneProgram) {
    StartVelmora();
    const std::vector<HWND> windows = StartTarget(L"Pair - Lock Target", 2);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(Command(L"/lock-program " + TargetImage()), 0u);
    ASSERT_TRUE(LockedWithIcon(windows[0], 0) || LockedWithIcon(windows[1], 0));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(windows[0]) && !IsWindowVisible(windows[1]); }))
        << "not every window of the program was locked";
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1); })) << "a window without its icon";
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    Shoot(FindTaskbar(), L"command-lock-program-tray");
}

TEST_F(Commands, AHostileMessageFromAnotherProgramChangesNothing) {
    StartVelmora();
    const std::vector<HWND> windows = StartTarget(L"Secret - Lock Target", 2);
    ASSERT_EQ(windows.size(), 2u);
    // One locked the usual way: nothing sent may bring it back.
    EXPECT_EQ(Command(L"/lock \"Secret - Lock Target 1\""), 0u);
    ASSERT_TRUE(LockedWithIcon(windows[0], 0));
    const std::optional<std::wstring> record = ReadRegistryString(HKEY_CURRENT_USER, RecordKey, L"0");
    // This test program is the other program: a window of its own names it as the sender.
    const HWND sender =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(sender, nullptr);
    const auto send = [&](ULONG_PTR tag, const void* data, DWORD bytes) {
        COPYDATASTRUCT copy{tag, bytes, const_cast<void*>(data)};
        DWORD_PTR result = 0;
        EXPECT_NE(SendMessageTimeoutW(mainWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                      reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 10000, &result),
                  0)
            << "Velmora did not answer";
        return static_cast<LRESULT>(result);
    };
    const auto text = [&](const std::wstring& t) {
        return send(CommandTag, t.data(), static_cast<DWORD>(t.size() * sizeof(wchar_t)));
    };
    const std::wstring unlock = L"unlock\nSecret";
    const std::wstring showAll = L"list\nshow all";
    const std::wstring broken = L"lock\nSecret\xD800";
    const std::wstring control = L"lock-program\n" + TargetImage() + L"\r\nunlock";
    const std::vector<char> huge(64 * 1024, 'A');
    EXPECT_EQ(text(unlock), AnswerBase + 2);
    EXPECT_EQ(text(showAll), AnswerBase + 2);
    EXPECT_EQ(text(broken), AnswerBase + 2);
    EXPECT_EQ(text(control), AnswerBase + 2);
    EXPECT_EQ(send(CommandTag, huge.data(), static_cast<DWORD>(huge.size())), AnswerBase + 2);
    EXPECT_EQ(send(CommandTag, huge.data(), 7), AnswerBase + 2);
    EXPECT_EQ(send(0x1234, L"lock\nSecret", 22), AnswerBase + 2);
    EXPECT_EQ(send(CommandTag, nullptr, 0), AnswerBase + 2);
    DestroyWindow(sender);

    ASSERT_TRUE(Responds(mainWindow));
    EXPECT_FALSE(IsWindowVisible(windows[0])) << "a message brought a locked window back";
    EXPECT_TRUE(IsWindowVisible(windows[1])) << "a refused message locked a window";
    EXPECT_TRUE(IconDrawnAt(0));
    EXPECT_FALSE(IconDrawnAt(1));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, RecordKey, L"0"), record);
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, RecordKey, L"1").has_value());
    EXPECT_EQ(PromptShown(velmora.Pid()), nullptr);
    Shoot(FindTaskbar(), L"command-hostile-tray");
}

} // namespace
