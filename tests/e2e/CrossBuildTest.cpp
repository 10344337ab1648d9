// The two builds share what they store: a window that one build locked and recorded, the other
// takes back after the first was killed, and unlocks for the same password. Both directions, in
// a 64-bit prefix, where the 32-bit Velmora.exe runs beside the x86-64 one as on 64-bit Windows.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "core/lock/HandleText.h"
#include "support/App.h"
#include "support/Input.h"
#include "support/Prompt.h"
#include "support/Registry.h"
#include "support/Text.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"

namespace {

using namespace velmora::e2e;
using namespace std::chrono_literals;

constexpr wchar_t Password[] = L"123";
constexpr wchar_t LockedKey[] = L"Software\\Velmora\\Locked";

std::wstring Hex(HWND window) {
    return Wide(velmora::HandleToText(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))));
}

HWND MainWindowOf(const AppProcess& process) {
    return WaitFor([&] {
        return FindTopLevel(
            {.caption = L"Velmora", .className = L"Velmora.Form", .processId = process.Pid()});
    });
}

class CrossBuild : public testing::Test {
protected:
    void SetUp() override {
        if (Environment(L"VELMORA_RUNS_32BIT") == L"0") {
            GTEST_SKIP() << "this machine runs no 32-bit programs, so the 32-bit Velmora.exe cannot run";
        }
        exe32 = WindowsPath(Environment(L"VELMORA_EXE32"));
        ASSERT_FALSE(exe32.empty()) << "VELMORA_EXE32 names no 32-bit Velmora.exe";
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of the x86-64 Velmora.exe";
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", Password));
    }

    // The first build locks a window of another program and is killed; the second takes it back
    // at its start, still hidden, and shows it for the password.
    void LockKillAndTakeBack(const std::wstring& first, const std::wstring& second) {
        AppProcess locker;
        ASSERT_TRUE(locker.Start(first)) << Narrow(locker.Error());
        const HWND lockerWindow = locker.WaitForWindow(L"Velmora", 30s);
        ASSERT_NE(lockerWindow, nullptr);
        ASSERT_TRUE(Responds(lockerWindow));
        AppProcess target;
        ASSERT_TRUE(target.Start(TargetPath(), L"\"--caption=Cross Build Target\""))
            << Narrow(target.Error());
        const HWND window = target.WaitForWindow(L"Cross Build Target");
        ASSERT_NE(window, nullptr);
        const auto recorded = [&] {
            const auto value = ReadRegistryString(HKEY_CURRENT_USER, LockedKey, L"0");
            return value && value->starts_with(Hex(window) + L" ");
        };
        ASSERT_TRUE(PressUntil([&] { return BringToForeground(window) && SendCtrlSpace(); },
                               [&] { return !IsWindowVisible(window); }, lockerWindow, "Ctrl+Space",
                               recorded));
        ASSERT_TRUE(WaitUntil(recorded)) << "the lock was not recorded";
        locker.End();

        AppProcess taker;
        ASSERT_TRUE(taker.Start(second)) << Narrow(taker.Error());
        const HWND main = MainWindowOf(taker);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(Responds(main));
        // Taken back: the start after a kill locks its own window as well, and the record stays.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); })) << "the start took nothing back";
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_TRUE(recorded());

        // The slot's icon callback, as the shell sends it for a double-click, asks for the password.
        const HWND prompt = OpenPromptBySlot(0, taker.Pid(), main);
        ASSERT_NE(prompt, nullptr) << "the window taken back opened no prompt";
        ASSERT_TRUE(AnswerPrompt(prompt, Password));
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }))
            << "the password showed nothing";
        EXPECT_TRUE(WaitUntil([&] { return !recorded(); })) << "the unlock left its record";
        taker.End();
    }

    std::wstring exe32;
};

TEST_F(CrossBuild, TheX8664BuildTakesBackWhatThe32BitOneLocked) {
    LockKillAndTakeBack(exe32, AppPath());
}

TEST_F(CrossBuild, The32BitBuildTakesBackWhatTheX8664OneLocked) {
    LockKillAndTakeBack(AppPath(), exe32);
}

} // namespace
