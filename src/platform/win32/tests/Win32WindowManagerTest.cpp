#include <algorithm>
#include <cstring>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/NotifyIconData.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32FormsRuntime.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32VersionInfo.h"
#include "platform/win32/Win32WindowManager.h"
#include "ui/Layout.h"

namespace {

using velmora::Hwnd;

constexpr UINT Probe = WM_APP + 5;

struct HookState {
    velmora::win32::Win32WindowManager* wm = nullptr;
    velmora::WndProcValue previous = 0;
    std::vector<UINT> seen;
} g_hook;

std::int32_t RecordingProc(Hwnd hwnd, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam) {
    if (msg == Probe) {
        g_hook.seen.push_back(msg);
        return 42;
    }
    return g_hook.wm->CallWindowProcA(g_hook.previous, hwnd, msg, wParam, lParam);
}

struct Clicks : velmora::FormEvents {
    int clicks = 0;
    void Click(std::string_view) override { ++clicks; }
};

TEST(Win32WindowManagerTest, ReplacedProcedureSeesMessagesAndForwardsTheRest) {
    velmora::win32::RegistrySettingsStore settings;
    velmora::win32::Win32FormsRuntime runtime(::GetModuleHandleA(nullptr), settings);
    velmora::win32::Win32WindowManager wm;
    Clicks events;
    auto form = runtime.BuildForm(velmora::ui::MainWindowLayout(), events);
    const Hwnd hwnd = form->hWnd();
    HWND native = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd));
    HWND hideMe = ::GetDlgItem(native, velmora::win32::FirstControlId + 7);
    ASSERT_NE(hideMe, nullptr);

    g_hook = {&wm, 0, {}};
    g_hook.previous = wm.SetWindowProc(hwnd, &RecordingProc);
    ASSERT_NE(g_hook.previous, 0u);
    EXPECT_EQ(wm.SendMessageA(hwnd, Probe, 0, 0), 42);
    ::SendMessageA(hideMe, BM_CLICK, 0, 0);
    EXPECT_EQ(g_hook.seen, std::vector<UINT>{Probe});
    EXPECT_EQ(events.clicks, 1);

    EXPECT_NE(wm.SetWindowLongA(hwnd, GWL_WNDPROC, g_hook.previous), 0u);
    EXPECT_EQ(wm.SendMessageA(hwnd, Probe, 0, 0), 0);
    EXPECT_EQ(g_hook.seen.size(), 1u);
    EXPECT_EQ(wm.SetWindowProc(0, &RecordingProc), 0u);
}

TEST(Win32WindowManagerTest, HandlesCrossTheSeamUnchanged) {
    velmora::win32::Win32WindowManager wm;
    HWND desktop = ::GetDesktopWindow();
    const Hwnd h = static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(desktop));
    EXPECT_TRUE(wm.IsWindow(h));
    EXPECT_FALSE(wm.IsWindow(0));
    char name[64] = {};
    EXPECT_GT(wm.GetClassNameA(h, name, sizeof(name)), 0);
    std::uint32_t pid = 0;
    EXPECT_EQ(wm.GetWindowThreadProcessId(0, &pid), 0u);
    EXPECT_EQ(wm.GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CXICON));
}

// What the lock rules ask of user32, kernel32 and wtsapi32, on a window and a process of ours.
TEST(Win32WindowManagerTest, TheRulesSeeWindowsTheirStylesAndTheirProgram) {
    velmora::win32::Win32WindowManager wm;
    velmora::win32::Win32System system;
    HWND tool = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"rules probe", WS_POPUP | WS_VISIBLE, 0, 0,
                                  50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tool, nullptr);
    const Hwnd hwnd = static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(tool));
    const std::vector<Hwnd> all = wm.EnumWindows();
    EXPECT_NE(std::find(all.begin(), all.end(), hwnd), all.end());
    EXPECT_NE(wm.GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0u);
    EXPECT_NE(wm.GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP, 0u);
    EXPECT_FALSE(wm.IsIconic(hwnd));
    EXPECT_FALSE(wm.IsCloaked(hwnd));
    ::DestroyWindow(tool);

    std::u16string path;
    ASSERT_EQ(system.QueryProcessImageName(::GetCurrentProcessId(), path), 0u);
    wchar_t own[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring expected(own);
    EXPECT_EQ(std::wstring(path.begin(), path.end()).substr(path.size() - 4),
              expected.substr(expected.size() - 4));
    EXPECT_NE(path.find(u"velmora_win32_tests"), std::u16string::npos);
    // A process that is not there: an error, and no name.
    EXPECT_NE(system.QueryProcessImageName(0xFFFFFFF0u, path), 0u);
    EXPECT_TRUE(path.empty());

    std::uint32_t lastInput = 0;
    EXPECT_TRUE(wm.GetLastInputInfo(&lastInput));
    std::uint32_t session = 0xFFFFFFFF;
    EXPECT_TRUE(system.ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    EXPECT_NE(session, 0xFFFFFFFFu);
}

TEST(Win32ShellTest, RefusesARequestLargerThanTheProgramsStruct) {
    velmora::win32::Win32Shell shell;
    velmora::NotifyIconDataA data{};
    data.cbSize = sizeof(data) + 4;
    EXPECT_FALSE(shell.Shell_NotifyIconA(2 /* NIM_DELETE */, data));
}

TEST(Win32VersionInfoTest, ReadsTheShellsFixedVersion) {
    velmora::win32::Win32VersionInfo version;
    std::uint32_t handle = 99;
    const std::uint32_t size = version.GetFileVersionInfoSizeA("shell32.dll", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(version.GetFileVersionInfoA("shell32.dll", handle, size, block.data()));
    const void* info = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(version.VerQueryValueA(block.data(), "\\", &info, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, info, sizeof(fixed));
    EXPECT_GE(HIWORD(fixed.dwFileVersionMS), 5u);
    EXPECT_FALSE(version.VerQueryValueA(block.data(), "\\NoSuchBlock", &info, &length));
}

} // namespace
