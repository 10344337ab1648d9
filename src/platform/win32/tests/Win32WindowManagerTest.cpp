/*
 * Runs the Win32 platform classes against the live system: real windows, a temporary file, the
 * test's own process and shell32's version block. Results are mostly compared with what the API
 * itself reports or with values known beforehand. Two tests put RecordingProc in a window's place;
 * it reports through the shared g_hook, which must hold the manager before the swap and the
 * previous procedure before other messages are dispatched. Both restore the old procedure before
 * their window goes.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/LongPtr.h"
// The window manager's methods, not the 32-bit SDK's macros of their names.
#undef GetWindowLongPtrW
#undef SetWindowLongPtrW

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

// In the range left to applications, so the system sends no message of its own by this number, and
// it differs from the tray callback, WM_APP + 0x200.
constexpr UINT Probe = WM_APP + 5;

// A window procedure carries no context argument, so its state has to be global. The seen list
// grows with each probe, while wParam and lParam keep only the latest one's values.
struct HookState {
    velmora::win32::Win32WindowManager* wm = nullptr;
    velmora::WndProcValue previous = 0;
    std::vector<UINT> seen;
    velmora::Wparam wParam = 0;
    velmora::Lparam lParam = 0;
} g_hook;

// Answers the probe itself and hands everything else to the replaced procedure. The 42 for a zero
// lParam tells its answer from the 0 of a window that ignores the probe.
velmora::Lresult RecordingProc(Hwnd hwnd, std::uint32_t msg, velmora::Wparam wParam, velmora::Lparam lParam) {
    if (msg == Probe) {
        g_hook.seen.push_back(msg);
        g_hook.wParam = wParam;
        g_hook.lParam = lParam;
        // Every bit of an LRESULT, to show that the answer comes back whole.
        return lParam == 0 ? 42 : static_cast<velmora::Lresult>(~static_cast<std::uintptr_t>(lParam));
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
    // Declared before the form, so it is destroyed after it and the form's reference stays valid.
    Clicks events;
    auto form = runtime.BuildForm(velmora::ui::MainWindowLayout(), events);
    const Hwnd hwnd = form->hWnd();
    HWND native = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd));
    HWND hideMe = ::GetDlgItem(native, velmora::win32::FirstControlId + 7);
    ASSERT_NE(hideMe, nullptr);

    // Clears what an earlier test recorded and sets the manager first, because RecordingProc
    // dereferences it for any message but the probe.
    g_hook = {&wm, 0, {}, 0, 0};
    g_hook.previous = wm.SetWindowProc(hwnd, &RecordingProc);
    ASSERT_NE(g_hook.previous, 0u);
    EXPECT_EQ(wm.SendMessageA(hwnd, Probe, 0, 0), 42);
    ::SendMessageA(hideMe, BM_CLICK, 0, 0);
    // The click reaches the form as a message other than the probe: it is not recorded, yet the
    // event still fires, so the forwarding worked.
    EXPECT_EQ(g_hook.seen, std::vector<UINT>{Probe});
    EXPECT_EQ(events.clicks, 1);

    // With the old procedure back, the probe is answered with 0 and the recorded count stays at 1.
    EXPECT_NE(wm.SetWindowLongPtrA(hwnd, GWLP_WNDPROC, g_hook.previous), 0u);
    EXPECT_EQ(wm.SendMessageA(hwnd, Probe, 0, 0), 0);
    EXPECT_EQ(g_hook.seen.size(), 1u);
    EXPECT_EQ(wm.SetWindowProc(0, &RecordingProc), 0u);
}

// WPARAM, LPARAM, LRESULT, the replaced procedure and the class icon are as wide as a pointer:
// in the x86-64 build, a seam of 32-bit values would lose their upper halves.
TEST(Win32WindowManagerTest, MessageValuesAndTheClassIconCrossTheSeamWhole) {
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    const HICON icon = ::LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(icon, nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.hIconSm = icon;
    wc.lpszClassName = "VelmoraWideValues";
    ASSERT_NE(::RegisterClassExA(&wc), 0);
    HWND native = ::CreateWindowExA(0, wc.lpszClassName, "wide", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    nullptr, instance, nullptr);
    ASSERT_NE(native, nullptr);
    velmora::win32::Win32WindowManager wm;
    const auto hwnd = static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(native));
    // The small icon was set on the class, not on the window, so it can only be read back through
    // the class.
    EXPECT_EQ(wm.GetClassLongPtrA(hwnd, GCLP_HICONSM), reinterpret_cast<std::uintptr_t>(icon));

    const LONG_PTR own = ::GetWindowLongPtrA(native, GWLP_WNDPROC);
    g_hook = {&wm, 0, {}, 0, 0};
    g_hook.previous = wm.SetWindowProc(hwnd, &RecordingProc);
    ASSERT_EQ(g_hook.previous, static_cast<std::uintptr_t>(own));
    // On x86-64 the XOR turns the low 1EE1 into 1111, so lParam is A5C3F00FB44B1111 and its answer
    // 5A3C0FF04BB4EEEE. The two parameters differ, so a swap would show, and the top bit is set in
    // either pointer width.
    const auto wide = static_cast<std::uintptr_t>(0xA5C3F00FB44B1EE1ull);
    const auto lParam = static_cast<velmora::Lparam>(wide ^ 0x0FF0);
    EXPECT_EQ(wm.SendMessageA(hwnd, Probe, wide, lParam),
              static_cast<velmora::Lresult>(~static_cast<std::uintptr_t>(lParam)));
    EXPECT_EQ(g_hook.wParam, wide);
    EXPECT_EQ(g_hook.lParam, lParam);
    // Here the return value says only whether the call succeeded; the procedure's answer comes
    // back through the pointer.
    std::uintptr_t answer = 0;
    ASSERT_TRUE(wm.SendMessageTimeoutA(hwnd, Probe, 0, lParam, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(answer, ~static_cast<std::uintptr_t>(lParam));
    // The procedure put back is the whole value that was replaced.
    EXPECT_NE(wm.SetWindowLongPtrA(hwnd, GWLP_WNDPROC, g_hook.previous), 0u);
    EXPECT_EQ(::GetWindowLongPtrA(native, GWLP_WNDPROC), own);
    ::DestroyWindow(native);
    ::UnregisterClassA(wc.lpszClassName, instance);
}

TEST(Win32WindowManagerTest, HandlesCrossTheSeamUnchanged) {
    velmora::win32::Win32WindowManager wm;
    // A window that exists without being created here, so nothing needs destroying.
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
// A program started by its 8.3 name reports its image that way: the rules write it out long
// and compare it as the file system does, in any script.
TEST(Win32WindowManagerTest, TheRulesNameAProgramAsTheFileSystemDoes) {
    velmora::win32::Win32System system;
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring longPath = std::wstring(folder) + L"velmora long.program.name.exe";
    const HANDLE file = ::CreateFileW(longPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameW(longPath.c_str(), shortPath, MAX_PATH), 0u);
    // wchar_t is 16 bits wide on Windows, so the units copy over one for one.
    std::u16string path(shortPath, shortPath + std::wcslen(shortPath));
    EXPECT_NE(path.find(u'~'), std::u16string::npos);
    ASSERT_TRUE(system.GetLongPathNameW(path));
    // Only the last component is compared, since the temporary folder may itself be spelled
    // differently.
    EXPECT_EQ(path.substr(path.find_last_of(u'\\') + 1), u"velmora long.program.name.exe");
    ::DeleteFileW(longPath.c_str());
    std::u16string gone = u"C:\\no such folder\\X~1.EXE";
    EXPECT_FALSE(system.GetLongPathNameW(gone));
    // A failed lookup leaves the caller's path as it was.
    EXPECT_EQ(gone, u"C:\\no such folder\\X~1.EXE");

    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool same;
    };
    // Letters match one to one: U+0490 equals U+0491, but a sharp s does not expand to SS, and a
    // plain i does not match the dotted capital of Turkish.
    const Case cases[] = {
        {u"NotePad.EXE", u"notepad.exe", true},
        {u"\u0490rog.exe", u"\u0491ROG.EXE", true},
        {u"\u00c9crit.exe", u"\u00e9crit.exe", true},
        {u"\u0100b.exe", u"\u0101B.exe", true},
        {u"\u00df.exe", u"SS.exe", false},
        {u"i.exe", u"\u0130.exe", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(system.SameIgnoringCase(c.a, c.b), c.same) << static_cast<int>(c.a[0]);
    }
    // "My " fills positions 0 to 2, so the match starts at 3.
    EXPECT_EQ(system.FindIgnoringCase(u"My BUDGET \u0491", u"budget \u0490"), 3);
    EXPECT_EQ(system.FindIgnoringCase(u"My budget", u"Tax"), -1);
    EXPECT_EQ(system.FindIgnoringCase(u"", u""), 0);
}

TEST(Win32WindowManagerTest, TheRulesSeeWindowsTheirStylesAndTheirProgram) {
    velmora::win32::Win32WindowManager wm;
    velmora::win32::Win32System system;
    HWND tool = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"rules probe", WS_POPUP | WS_VISIBLE, 0, 0,
                                  50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tool, nullptr);
    const Hwnd hwnd = static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(tool));
    bool listed = false;
    // Returning true keeps the enumeration going; the flag stays set once the window has been met.
    wm.EnumWindows([&](Hwnd each) {
        listed = listed || each == hwnd;
        return true;
    });
    EXPECT_TRUE(listed);
    EXPECT_NE(wm.GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(wm.GetWindowLongPtrW(hwnd, GWL_STYLE) & static_cast<std::intptr_t>(WS_POPUP), 0);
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
    // Depends on the test program's file name, so renaming the executable means changing this
    // text.
    EXPECT_NE(path.find(u"velmora_win32_tests"), std::u16string::npos);
    // A process that is not there: an error, and no name.
    EXPECT_NE(system.QueryProcessImageName(0xFFFFFFF0u, path), 0u);
    // The path still held the name from the successful call, so this shows that a failure clears
    // it.
    EXPECT_TRUE(path.empty());

    std::uint32_t lastInput = 0;
    EXPECT_TRUE(wm.GetLastInputInfo(&lastInput));
    // Starts at a value the call must overwrite, since session 0 is a valid answer.
    std::uint32_t session = 0xFFFFFFFF;
    EXPECT_TRUE(system.ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    EXPECT_NE(session, 0xFFFFFFFFu);
}

TEST(Win32ShellTest, RefusesARequestLargerThanTheProgramsStruct) {
    velmora::win32::Win32Shell shell;
    velmora::NotifyIconDataA data{};
    // Claims four bytes more than the struct holds.
    data.cbSize = sizeof(data) + 4;
    EXPECT_FALSE(shell.Shell_NotifyIconA(2 /* NIM_DELETE */, data));
}

TEST(Win32VersionInfoTest, ReadsTheShellsFixedVersion) {
    velmora::win32::Win32VersionInfo version;
    // Starts at a nonzero value, so the 0 expected below must have been written by the call.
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
    // The pointer leads into the block, so the block must outlive it; the length was checked
    // before copying.
    std::memcpy(&fixed, info, sizeof(fixed));
    EXPECT_GE(HIWORD(fixed.dwFileVersionMS), 5u);
    EXPECT_FALSE(version.VerQueryValueA(block.data(), "\\NoSuchBlock", &info, &length));
}

} // namespace
