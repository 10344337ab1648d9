// A locked window shows nothing, however it comes back on the screen, with the real Velmora.exe:
// its program shows it again (a second start of a program that allows one copy), Velmora is
// ended as Task Manager's End Process ends it, and a box of the application is in front at the
// lock or opened while it is locked. The target paints each of its windows all over in a colour
// of its own, and the screenshots must hold none of it while the lock lasts.
#include <windows.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lock/HandleText.h"
#include "support/App.h"
#include "support/Input.h"
#include "support/Prompt.h"
#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"
#include "target/CloakColours.h"

namespace {

using namespace velmora::e2e;
using namespace std::chrono_literals;
namespace cloak = velmora::e2e::cloak;

constexpr wchar_t Password[] = L"123";

std::wstring Hex(HWND window) {
    return Wide(velmora::HandleToText(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))));
}

RECT Screen() {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Pixels of exactly this colour on the whole screen.
int PixelsOf(COLORREF colour) {
    const std::optional<Image> image = CaptureScreen(Screen());
    if (!image) {
        return -1;
    }
    int n = 0;
    for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        n += image->rgb[i] == GetRValue(colour) && image->rgb[i + 1] == GetGValue(colour) &&
             image->rgb[i + 2] == GetBValue(colour);
    }
    return n;
}

struct LayeredLook {
    bool read = false;
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    bool operator==(const LayeredLook&) const = default;
};

LayeredLook LayeredOf(HWND window) {
    LayeredLook look;
    look.read = GetLayeredWindowAttributes(window, &look.key, &look.alpha, &look.flags) != FALSE;
    return look;
}

class Cloak : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the cloak target";
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", Password));
        StartVelmora();
        ASSERT_TRUE(IsWindowVisible(mainWindow));
        // The shell draws its task bar a moment after the first window of the prefix, later under load.
        ASSERT_NE(WaitFor([] { return FindTaskbar(); }), nullptr) << "no virtual desktop with a task bar";
    }

    // Its main window is built hidden when the start takes locks back.
    void StartVelmora() {
        ASSERT_TRUE(velmora.Start(AppPath())) << Narrow(velmora.Error());
        mainWindow = WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Velmora", .className = L"Velmora.Form", .processId = velmora.Pid()});
        });
        ASSERT_NE(mainWindow, nullptr) << "Velmora's main window was not built";
        ASSERT_TRUE(Responds(mainWindow));
    }

    HWND StartTarget(const std::wstring& caption, const std::wstring& more = {}) {
        AppProcess& process = targets.emplace_back();
        if (!process.Start(TargetPath(),
                           L"\"--caption=" + caption + L"\"" + (more.empty() ? L"" : L" " + more))) {
            ADD_FAILURE() << Narrow(process.Error());
            return nullptr;
        }
        return process.WaitForWindow(caption);
    }

    // The second start of a program that allows one copy: it shows the first copy's window.
    void StartAgain(const std::wstring& caption) {
        AppProcess second;
        ASSERT_TRUE(second.Start(TargetPath(), L"\"--caption=" + caption + L"\""));
        ASSERT_TRUE(second.WaitForExit().has_value()) << "the second start did not end";
    }

    static bool InRecord(HWND window) {
        for (int slot = 0; slot < 11; ++slot) {
            const auto value =
                ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", std::to_wstring(slot));
            if (value && value->starts_with(Hex(window) + L" ")) {
                return true;
            }
        }
        return false;
    }

    // Ctrl+Space on `front`, until `hidden` is gone (see LockRoad's LockWithCtrlSpace for why a
    // press may be made again).
    bool Lock(HWND front, HWND hidden) {
        return PressUntil([&] { return BringToForeground(front) && SendCtrlSpace(); },
                          [&] { return !IsWindowVisible(hidden); }, mainWindow,
                          "Ctrl+Space on " + Narrow(WindowText(front)), [&] { return InRecord(hidden); });
    }

    void Unlock(std::uint32_t slot) {
        const HWND prompt = OpenPromptBySlot(slot, velmora.Pid(), mainWindow);
        ASSERT_NE(prompt, nullptr) << "no prompt for slot " << slot;
        ASSERT_TRUE(AnswerPrompt(prompt, Password));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); })) << "the prompt stayed up";
    }

    // Screenshots while the window is on the screen (by its style) hold none of its colour. The
    // first one that shows the window is saved as `name`, and a failing one as `name`-seen.
    void ExpectUnseenWhileShown(HWND window, COLORREF colour, const std::wstring& name) {
        bool saved = false;
        int shownShots = 0;
        WaitUntil(
            [&] {
                const bool shown = IsWindowVisible(window) != FALSE;
                const int pixels = PixelsOf(colour);
                if (pixels != 0) {
                    SaveScreenshot(Screen(), name + L"-seen");
                    ADD_FAILURE() << pixels << " pixels of the locked window's colour on the screen";
                    return true;
                }
                if (shown && !saved) {
                    saved = !SaveScreenshot(Screen(), name).empty();
                }
                shownShots += shown;
                return shownShots >= 5;
            },
            3s);
    }

    AppProcess velmora;
    HWND mainWindow = nullptr;
    std::deque<AppProcess> targets;
};

// A second start of the locked program shows its window, while Velmora runs and after Task
// Manager ended it: nothing of it shows. Velmora started again takes it back, and the password
// brings it back as it was, opaque, its own layered look included. (A window layered by its own
// program is made transparent too, but Wine draws it by what its own process set, so here it is
// checked for its look only.)
TEST_F(Cloak, ALockedWindowShowsNothingWhenItsProgramShowsItWithOrWithoutVelmora) {
    const std::wstring plainCaption = L"Cloak Target";
    const std::wstring layeredCaption = L"Layered Cloak Target";
    const HWND plain = StartTarget(plainCaption);
    const HWND layered = StartTarget(layeredCaption, L"--layered=200");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(layered, nullptr);
    ASSERT_TRUE(WaitUntil([] { return PixelsOf(cloak::MainColour) > 0; })) << "the target paints nothing";
    const LONG_PTR plainStyle = GetWindowLongPtrW(plain, GWL_EXSTYLE);
    const LONG_PTR layeredStyle = GetWindowLongPtrW(layered, GWL_EXSTYLE);
    const LayeredLook layeredLook = LayeredOf(layered);
    ASSERT_TRUE(layeredLook.read);
    ASSERT_EQ(layeredLook.alpha, 200);

    ASSERT_TRUE(Lock(plain, plain));
    ASSERT_TRUE(Lock(layered, layered));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(1); }));
    // Hidden already; on a loaded machine the desktop behind them may take a moment to be drawn
    // again over what they showed.
    EXPECT_TRUE(WaitUntil([] { return PixelsOf(cloak::MainColour) == 0; }))
        << PixelsOf(cloak::MainColour) << " pixels of the target's colour";

    // While Velmora runs, it hides them again within moments; in those moments they show nothing.
    StartAgain(plainCaption);
    ExpectUnseenWhileShown(plain, cloak::MainColour, L"second-start-velmora-running");
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(plain); })) << "Velmora did not hide it again";

    // Ended from Task Manager: nothing hides them again, and they still show nothing.
    velmora.End();
    StartAgain(plainCaption);
    StartAgain(layeredCaption);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(plain) && IsWindowVisible(layered); }));
    ExpectUnseenWhileShown(plain, cloak::MainColour, L"second-start-velmora-ended");

    // Started again, Velmora takes them back, its own window behind its padlock.
    StartVelmora();
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(plain) && !IsWindowVisible(layered); }))
        << "the windows shown meanwhile were not taken back";
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0) && IconDrawnAt(1) && IconDrawnAt(2); }));
    SaveWindowScreenshot(FindTaskbar(), L"tray-after-restart");

    Unlock(0);
    Unlock(1);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(plain) && IsWindowVisible(layered); }));
    EXPECT_EQ(GetWindowLongPtrW(plain, GWL_EXSTYLE), plainStyle);
    EXPECT_EQ(GetWindowLongPtrW(layered, GWL_EXSTYLE), layeredStyle);
    EXPECT_EQ(LayeredOf(layered), layeredLook);
    EXPECT_FALSE(LayeredOf(plain).read) << "the plain window is layered still";
    RedrawWindow(plain, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(WaitUntil([] { return PixelsOf(cloak::MainColour) > 0; }))
        << "the unlocked window shows nothing";
    SaveScreenshot(Screen(), L"unlocked");
}

// Ctrl+Space on the modal box locks the application: its main window's icon, and the box, the
// palette and the main window hidden and transparent; the unlock brings all three back, the box
// on top. A box its program opens while it is locked is hidden at once and comes back with it.
TEST_F(Cloak, ALockOfItsBoxTakesTheWholeApplication) {
    const std::wstring caption = L"Boxed Cloak Target";
    const HWND main = StartTarget(caption, L"--palette");
    ASSERT_NE(main, nullptr);
    const HWND palette =
        WaitFor([&] { return FindTopLevel({.caption = L"Cloak Target Palette", .visibleOnly = true}); });
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(PostMessageW(main, cloak::OpenBoxMessage, 0, 0));
    HWND box = WaitFor([&] { return FindTopLevel({.caption = L"Cloak Target Box", .visibleOnly = true}); });
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([] { return PixelsOf(cloak::BoxColour) > 0; }));

    ASSERT_TRUE(Lock(box, main));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(box) && !IsWindowVisible(palette); }));
    EXPECT_TRUE(InRecord(main)) << "the lock is not the main window's";
    EXPECT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));
    EXPECT_FALSE(IconDrawnAt(1)) << "one application, one icon";
    StartAgain(caption);
    for (const COLORREF colour : {cloak::MainColour, cloak::PaletteColour, cloak::BoxColour}) {
        ExpectUnseenWhileShown(main, colour, L"boxed-second-start");
    }

    Unlock(0);
    ASSERT_TRUE(
        WaitUntil([&] { return IsWindowVisible(main) && IsWindowVisible(palette) && IsWindowVisible(box); }));
    const std::vector<HWND> order = TopLevelWindows({.visibleOnly = true});
    const auto place = [&](HWND w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    EXPECT_LT(place(box), place(main)) << "the box is not on top";
    EXPECT_TRUE(WaitUntil([] { return PixelsOf(cloak::BoxColour) > 0; }));
    SaveScreenshot(Screen(), L"boxed-unlocked");

    // Answered, the box goes; locked again, the program opens another.
    ASSERT_TRUE(PostMessageW(box, cloak::CloseBoxMessage, 0, 0));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(main); }));
    ASSERT_TRUE(Lock(main, main));
    ASSERT_TRUE(PostMessageW(main, cloak::OpenBoxMessage, 0, 0));
    box = WaitFor([&] { return FindTopLevel({.caption = L"Cloak Target Box"}); });
    ASSERT_NE(box, nullptr) << "the program opened no box";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(box) && LayeredOf(box).read; }))
        << "the box opened while locked stays on the screen";
    ExpectUnseenWhileShown(box, cloak::BoxColour, L"box-opened-while-locked");
    Unlock(1);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) && IsWindowVisible(box); }))
        << "the box opened while locked did not come back with its owner";
}

} // namespace
