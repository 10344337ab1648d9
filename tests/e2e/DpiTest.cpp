// The real Velmora.exe at the screen's DPI: the prefix's LogPixels is set as the display
// settings set it, Velmora is started, and its windows are measured against their layouts in
// twips at that DPI, and photographed. Each DPI runs in a prefix of its own (CTest passes
// --gtest_filter), as a system's DPI is read once when a program starts.
#include <windows.h>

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

using namespace velmora;
using namespace velmora::e2e;
using namespace std::chrono_literals;

// A window just shown may still be painting its controls; this has it paint them all now, and
// the answer after it comes once they are done.
void Painted(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Responds(window);
}

// This program measures and clicks Velmora's windows in the screen's own pixels. A program that
// is not aware of DPI is given every other window's size and place scaled to 96 DPI, and its
// clicks scaled back: on Wine 10, as on Windows, Velmora's windows at 144 DPI look two thirds
// their size to it. Wine 8 scales nothing. (Called by name: the build's headers stop at
// Windows 7.)
void MeasureInScreenPixels() {
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE), nullptr);
}

void CheckAtDpi(int dpi) {
    MeasureInScreenPixels();
    // Both places Wine reads the system's DPI from; Windows keeps it in the first.
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels",
                                   static_cast<DWORD>(dpi)));
    ASSERT_TRUE(
        WriteRegistryDword(HKEY_CURRENT_CONFIG, L"Software\\Fonts", L"LogPixels", static_cast<DWORD>(dpi)));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123"));
    // Wrong passwords tried yesterday, told in the frame once the right one is given: the longest
    // notice there is, with the day and the time.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long yesterday =
        ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
        864'000'000'000ull;
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"WrongPasswords",
                                    L"1 99 " + std::to_wstring(yesterday) + L" 0"));

    AppProcess velmora;
    ASSERT_TRUE(velmora.Start(AppPath())) << Narrow(velmora.Error());
    const HWND mainWindow = velmora.WaitForWindow(L"Velmora", 30s);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(Responds(mainWindow));
    const std::wstring suffix = std::to_wstring(dpi) + L"dpi";
    Painted(mainWindow);
    SaveWindowScreenshot(mainWindow, L"main-" + suffix);

    const ui::FormLayout& main = ui::MainWindowLayout();
    const SIZE client = ClientSize(mainWindow);
    EXPECT_EQ(client.cx, ui::TwipsToPixels(main.clientWidth, dpi));
    EXPECT_EQ(client.cy, ui::TwipsToPixels(main.clientHeight, dpi));
    const HWND hideMe = FindChildById(mainWindow, ControlIdOf(main, "HideMe"));
    ASSERT_NE(hideMe, nullptr);
    EXPECT_EQ(Width(ScreenRect(hideMe)), ui::TwipsToPixels(main.Find("HideMe")->width, dpi));

    // The prompt, for Velmora's own window locked with its button.
    ASSERT_TRUE(ClickUntil(
        hideMe, [&] { return !IsWindowVisible(mainWindow); }, mainWindow, "the click on Hide me"));
    const HWND prompt = OpenPromptBySlot(0, velmora.Pid(), mainWindow);
    ASSERT_NE(prompt, nullptr);
    const ui::FormLayout& layout = ui::PasswordFormLayout();
    const SIZE promptClient = ClientSize(prompt);
    EXPECT_EQ(promptClient.cx, ui::TwipsToPixels(layout.clientWidth, dpi));
    EXPECT_EQ(promptClient.cy, ui::TwipsToPixels(layout.clientHeight, dpi));
    EXPECT_EQ(WindowText(FindChildById(prompt, ControlIdOf(layout, "WindowLabel"))), L"Velmora");
    Painted(prompt);
    SaveWindowScreenshot(prompt, L"prompt-" + suffix);

    ASSERT_TRUE(BringToForeground(prompt));
    ASSERT_TRUE(TypeText(L"123"));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));

    // The notice fits the frame's caption line, with a margin as wide on the right as on the
    // left, in the font the window draws it with.
    const HWND frame = FindChildById(mainWindow, ControlIdOf(main, "Frame1"));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return WindowText(frame).starts_with(L"99 wrong passwords, last "); }))
        << Narrow(WindowText(frame));
    const std::wstring notice = WindowText(frame);
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const HFONT font =
        CreateFontW(-MulDiv(825, GetDeviceCaps(dc, LOGPIXELSY), 7200), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                    FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE extent{};
    GetTextExtentPoint32W(dc, notice.c_str(), static_cast<int>(notice.size()), &extent);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    const int room = Width(ScreenRect(frame)) - 2 * metrics.tmAveCharWidth - 4;
    EXPECT_LE(extent.cx, room) << Narrow(notice) << " is cut at " << dpi << " DPI";
    Painted(mainWindow);
    SaveWindowScreenshot(mainWindow, L"main-notice-" + suffix);
}

TEST(Dpi, At96TheWindowsHaveTheirLayoutsSizeInPixels) {
    CheckAtDpi(96);
}

TEST(Dpi, At144TheWindowsAreOneAndAHalfTimesAsLargeAndSharp) {
    CheckAtDpi(144);
}

} // namespace
