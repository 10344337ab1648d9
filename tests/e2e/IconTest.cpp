// The padlock where a person meets it: in the title bars of the main window and the prompt,
// and in the notification area once the main window has hidden itself there.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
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

// A picture to look for on the screen: only its opaque pixels count, since the rest shows
// whatever lies beneath.
struct Picture {
    int size = 0;
    std::vector<std::uint32_t> rgb; // 0xRRGGBB
    std::vector<bool> opaque;
};

// Draws the icon at size x size the way the shell and the window manager draw icons, once on
// black and once on white: pixels that come out the same on both are the icon's own.
Picture Draw(HICON icon, int size) {
    Picture picture;
    picture.size = size;
    const std::size_t count = static_cast<std::size_t>(size * size);
    std::vector<std::uint32_t> onBlack, onWhite;
    for (COLORREF background : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, size, size};
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        (background == 0 ? onBlack : onWhite).assign(pixels, pixels + count);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    for (std::size_t i = 0; i < count; ++i) {
        picture.rgb.push_back(onBlack[i] & 0xFFFFFF);
        picture.opaque.push_back((onBlack[i] & 0xFFFFFF) == (onWhite[i] & 0xFFFFFF));
    }
    return picture;
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) {
            return false;
        }
    }
    return true;
}

// The share of the picture's opaque pixels found on the screen at the best place in the
// rectangle, 0 to 1.
double BestMatch(const Picture& picture, const RECT& area) {
    const std::optional<Image> shot = CaptureScreen(area);
    if (!shot) {
        return 0;
    }
    const auto at = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>((y * shot->width + x) * 3);
        return (std::uint32_t{shot->rgb[i]} << 16) | (std::uint32_t{shot->rgb[i + 1]} << 8) |
               shot->rgb[i + 2];
    };
    double best = 0;
    for (int top = 0; top + picture.size <= shot->height; ++top) {
        for (int left = 0; left + picture.size <= shot->width; ++left) {
            int considered = 0, matched = 0;
            for (int y = 0; y < picture.size; ++y) {
                for (int x = 0; x < picture.size; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * picture.size + x);
                    if (picture.opaque[i]) {
                        ++considered;
                        matched += Near(picture.rgb[i], at(left + x, top + y)) ? 1 : 0;
                    }
                }
            }
            if (considered > 0 && static_cast<double>(matched) / considered > best) {
                best = static_cast<double>(matched) / considered;
            }
        }
    }
    return best;
}

// The strip at the top of a window where its title bar draws the small icon.
RECT TitleBarIconArea(HWND window) {
    const RECT outer = ScreenRect(window);
    const int bar = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFIXEDFRAME) * 2 + 4;
    return {outer.left, outer.top, outer.left + 3 * bar, outer.top + bar};
}

void Shoot(HWND window, const wchar_t* name) {
    const std::wstring shot = SaveWindowScreenshot(window, name);
    EXPECT_FALSE(shot.empty()) << "could not save " << Narrow(name);
    std::printf("screenshot: %s\n", Narrow(shot).c_str());
}

// The share of opaque pixels that must agree: the title bar may draw a pixel or two of its own
// over the icon's edge.
constexpr double Recognised = 0.95;

class Icons : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        const std::wstring path = WindowsPath(AppPath());
        resources_ =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(resources_, nullptr);
        // Icons of another process cannot be read here under Wine, so the pictures to look for
        // come from the file: the small image as the title bar draws it, the big one squeezed
        // to the notification area's size as the tray draws it.
        const int small = GetSystemMetrics(SM_CXSMICON);
        const int big = GetSystemMetrics(SM_CXICON);
        HICON smallIcon = static_cast<HICON>(LoadImageW(resources_, L"ABC", IMAGE_ICON, small, small, 0));
        HICON bigIcon = static_cast<HICON>(LoadImageW(resources_, L"ABC", IMAGE_ICON, big, big, 0));
        ASSERT_NE(smallIcon, nullptr);
        ASSERT_NE(bigIcon, nullptr);
        titleBarPadlock_ = Draw(smallIcon, small);
        trayPadlock_ = Draw(bigIcon, small);
        DestroyIcon(smallIcon);
        DestroyIcon(bigIcon);

        // A fresh install: no password of the user's, the installation's initial one in force.
        ASSERT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora"));
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123"));
        ASSERT_TRUE(app_.Start(AppPath())) << Narrow(app_.Error());
        main_ = app_.WaitForWindow(L"Velmora", 30s);
        ASSERT_NE(main_, nullptr) << "the main window did not show";
        ASSERT_TRUE(Responds(main_));
    }

    void TearDown() override {
        app_.End();
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Velmora");
        if (resources_ != nullptr) {
            FreeLibrary(resources_);
        }
    }

    HMODULE resources_ = nullptr;
    Picture titleBarPadlock_;
    Picture trayPadlock_;
    AppProcess app_;
    HWND main_ = nullptr;
};

// Wine answers no WM_GETICON from another process, so the icons are read where they are drawn:
// the title bar draws the window's small icon, and the tray draws the big one, which Velmora
// asks its own window for when it locks it. The big one squeezed and the small one differ in
// half their pixels, so each check tells which of the two it sees.
TEST_F(Icons, TheMainWindowsTitleBarShowsTheSmallPadlock) {
    ASSERT_TRUE(BringToForeground(main_));
    // The title bar is drawn again as the window becomes active, and Wine 10 may show its old
    // picture for a moment first.
    EXPECT_TRUE(WaitUntil([&] { return BestMatch(titleBarPadlock_, TitleBarIconArea(main_)) >= Recognised; }))
        << "no small padlock in the title bar";
    Shoot(main_, L"main-window");
}

TEST_F(Icons, TheLockedMainWindowShowsItsBigPadlockInTheTrayAndThePromptTheSmallOne) {
    // The shell draws its task bar a moment after the first window of the prefix, later under load.
    ASSERT_NE(WaitFor([] { return FindTaskbar(); }), nullptr) << "no virtual desktop with a task bar";
    HWND hideMe = FindChildById(main_, ControlIdOf(velmora::ui::MainWindowLayout(), "HideMe"));
    ASSERT_NE(hideMe, nullptr);
    ASSERT_TRUE(BringToForeground(main_));
    ASSERT_TRUE(ClickUntil(
        hideMe, [&] { return !IsWindowVisible(main_); }, main_, "the click on Hide me"))
        << "HideMe did not lock the main window";

    const std::optional<POINT> icon = WaitFor([] { return TrayIconPoint(0); });
    ASSERT_TRUE(icon) << "no icon in the notification area";
    const RECT around{icon->x - 12, icon->y - 12, icon->x + 12, icon->y + 12};
    EXPECT_TRUE(WaitUntil([&] { return BestMatch(trayPadlock_, around) >= Recognised; }))
        << "the tray does not show the main window's big padlock; best match "
        << BestMatch(trayPadlock_, around);
    const std::wstring trayShot = SaveScreenshot(ScreenRect(FindTaskbar()), L"tray-with-main-window");
    std::printf("screenshot: %s\n", Narrow(trayShot).c_str());

    HWND prompt = OpenPromptByIcon(0, app_.Pid(), main_);
    ASSERT_NE(prompt, nullptr) << "the double-click brought no prompt";
    ASSERT_TRUE(Responds(prompt));
    Shoot(prompt, L"prompt");
    EXPECT_GE(BestMatch(titleBarPadlock_, TitleBarIconArea(prompt)), Recognised)
        << "no padlock in the title bar";
}

} // namespace
