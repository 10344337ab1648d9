// The lock password in the real Velmora.exe, driven as a person would: typed into the main
// window's box with the keyboard, found in the registry in its hashed form, and asked for by
// the "Enter Password" prompt when a locked window's icon is double-clicked.
#include <windows.h>

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "access/LockPassword.h"
#include "support/App.h"
#include "support/Controls.h"
#include "support/Input.h"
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

constexpr wchar_t UserKey[] = L"Software\\Velmora\\Password";
constexpr wchar_t MachineKey[] = L"Software\\Velmora";
constexpr wchar_t TargetCaption[] = L"Velmora Password Target";

std::optional<std::wstring> Stored() {
    return ReadRegistryString(HKEY_CURRENT_USER, UserKey, L"Password");
}

bool Verifies(const std::optional<std::wstring>& stored, const std::string& password) {
    if (!stored) {
        return false;
    }
    const std::string utf8 = Narrow(*stored);
    return crypto_pwhash_str_verify(utf8.c_str(), password.c_str(), password.size()) == 0;
}

// How many dark pixels the box's client area shows. Windows keeps a password box's text from
// other processes, so what a person sees is what there is to go by: an empty box shows at most
// its caret, a line as tall as the box, while each typed "*" adds a few pixels more.
int Ink(HWND box) {
    const std::optional<Image> image = CaptureScreen(ClientScreenRect(box));
    if (!image) {
        return -1;
    }
    int dark = 0;
    for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        dark += image->rgb[i] + image->rgb[i + 1] + image->rgb[i + 2] < 3 * 128 ? 1 : 0;
    }
    return dark;
}

bool LooksEmpty(HWND box) {
    const int ink = Ink(box);
    return ink >= 0 && ink <= ClientSize(box).cy;
}

// Whether the box shows empty once it has drawn itself. A window that is shown again may first
// put back the picture it had when it was hidden, until its own repaint comes: Wine 10 shows
// the prompt's old "*"s for a moment on a loaded machine, though the box was cleared before.
bool DrawnEmpty(HWND box) {
    return WaitUntil([&] { return LooksEmpty(box); });
}

void Shoot(HWND window, const wchar_t* name) {
    const std::wstring shot = SaveWindowScreenshot(window, name);
    EXPECT_FALSE(shot.empty()) << "could not save " << Narrow(name);
    std::printf("screenshot: %s\n", Narrow(shot).c_str());
}

class PasswordTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }

    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        // Every test starts as a user who never ran Velmora on a machine with no initial password.
        ASSERT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora"));
        ASSERT_TRUE(DeleteRegistryKey(HKEY_LOCAL_MACHINE, MachineKey));
    }

    void TearDown() override {
        app_.End();
        target_.End();
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, MachineKey);
    }

    void StartVelmora() {
        app_.End();
        ASSERT_TRUE(app_.Start(AppPath())) << Narrow(app_.Error());
        main_ = app_.WaitForWindow(L"Velmora", 30s);
        ASSERT_NE(main_, nullptr) << "the main window did not show";
        ASSERT_TRUE(Responds(main_));
    }

    void TypeIntoMainWindow(std::wstring_view text) {
        HWND box = FindControl(main_, ui::MainWindowLayout(), "Password");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(BringToForeground(main_));
        ASSERT_TRUE(ClickAt(Centre(ScreenRect(box))));
        // The click has given the box the focus once the window has handled it.
        ASSERT_TRUE(Responds(main_));
        ASSERT_TRUE(TypeText(text));
    }

    // Starts the target, puts it in front and locks it with Ctrl+Space.
    void LockTarget() {
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the target program";
        ASSERT_TRUE(target_.Start(TargetPath(), std::wstring(L"--caption=\"") + TargetCaption + L"\""))
            << Narrow(target_.Error());
        targetWindow_ = target_.WaitForWindow(TargetCaption);
        ASSERT_NE(targetWindow_, nullptr);
        // Wine 8 may drop the press under load; it is made again only while Velmora has not
        // begun on it (the icon comes before the hide).
        ASSERT_TRUE(PressUntil([&] { return BringToForeground(targetWindow_) && SendCtrlSpace(); },
                               [&] { return !IsWindowVisible(targetWindow_); }, main_,
                               "Ctrl+Space on the target", [] { return IconDrawnAt(0); }))
            << "Ctrl+Space did not lock it";
        // Wine's tray draws a new icon a moment after the add; a double-click before that
        // lands on the bare task bar.
        ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); })) << "no icon in the notification area";
    }

    // Double-clicks the locked target's icon and waits for the prompt to come to the front.
    HWND AskToUnlock() {
        const std::optional<POINT> icon = TrayIconPoint(0);
        EXPECT_TRUE(icon) << "no task bar";
        if (!icon || !DoubleClickAt(*icon)) {
            return nullptr;
        }
        HWND prompt = app_.WaitForWindow(L"Enter Password");
        EXPECT_NE(prompt, nullptr) << "the double-click brought no prompt";
        if (prompt != nullptr) {
            EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == prompt; }));
        }
        return prompt;
    }

    // Types into the prompt, presses Enter, and waits until Velmora has finished the check.
    void Answer(HWND prompt, std::wstring_view text, const wchar_t* screenshot = nullptr) {
        ASSERT_TRUE(TypeText(text));
        if (screenshot != nullptr) {
            HWND box = FindControl(prompt, ui::PasswordFormLayout(), "Password");
            ASSERT_TRUE(WaitUntil([&] { return !LooksEmpty(box); }));
            Shoot(prompt, screenshot);
        }
        ASSERT_TRUE(PressEnter());
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
        // The check runs once the modal wait is over; the main window answers after it.
        ASSERT_TRUE(Responds(main_));
    }

    AppProcess app_;
    AppProcess target_;
    HWND main_ = nullptr;
    HWND targetWindow_ = nullptr;
};

TEST_F(PasswordTest, TypedPasswordIsStoredHashedAndARestartKeepsItWithAnEmptyBox) {
    StartVelmora();
    EXPECT_FALSE(Stored()) << "nothing is written at start-up";

    TypeIntoMainWindow(L"s3cret");
    EXPECT_TRUE(WaitUntil([] { return Verifies(Stored(), "s3cret"); }))
        << "the last keystroke's text is in force";
    const std::optional<std::wstring> stored = Stored();
    ASSERT_TRUE(stored);
    const std::string expectedPrefix = "$argon2id$v=19$m=" + std::to_string(StoredCost.memoryKiB) +
                                       ",t=" + std::to_string(StoredCost.passes) + ",p=1$";
    EXPECT_EQ(Narrow(*stored).substr(0, expectedPrefix.size()), expectedPrefix);
    EXPECT_FALSE(Verifies(stored, "s3cre"));
    HWND box = FindControl(main_, ui::MainWindowLayout(), "Password");
    EXPECT_TRUE(WaitUntil([&] { return !LooksEmpty(box); }));
    Shoot(main_, L"main-window-typed");

    StartVelmora();
    box = FindControl(main_, ui::MainWindowLayout(), "Password");
    EXPECT_TRUE(DrawnEmpty(box)) << "the box is empty after a restart: " << Ink(box);
    EXPECT_TRUE(Stored() == stored) << "a restart changes nothing in the store";

    LockTarget();
    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"s3cret");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));
}

TEST_F(PasswordTest, ClearTextInTheRegistryIsHashedAtStartAndStillUnlocks) {
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, UserKey, L"Password", L"planted pw"));
    StartVelmora();
    EXPECT_TRUE(WaitUntil([] { return Verifies(Stored(), "planted pw"); }));
    EXPECT_EQ(Narrow(Stored().value_or(L"")).rfind("$argon2id$", 0), 0u);

    LockTarget();
    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"planted pw");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));
}

TEST_F(PasswordTest, PromptIsTopmostAndCentredAndOnlyTheRightPasswordUnlocks) {
    StartVelmora();
    TypeIntoMainWindow(L"open sesame");
    ASSERT_TRUE(WaitUntil([] { return Verifies(Stored(), "open sesame"); }));

    LockTarget();
    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    EXPECT_NE(WindowExStyle(prompt) & WS_EX_TOPMOST, 0u) << "the prompt stands above all windows";
    const POINT centre = Centre(ScreenRect(prompt));
    EXPECT_NEAR(centre.x, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR(centre.y, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    Answer(prompt, L"open sesamE", L"prompt-typed");
    EXPECT_FALSE(IsWindowVisible(targetWindow_)) << "a wrong password leaves the window hidden";

    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(DrawnEmpty(FindControl(prompt, ui::PasswordFormLayout(), "Password")))
        << "the next prompt starts empty";
    Answer(prompt, L"open sesame");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));
}

// Both boxes are read as Unicode: through the ANSI forms every Cyrillic letter would come back
// as '?', and "??????" would unlock as well.
TEST_F(PasswordTest, CyrillicPasswordIsHashedAsItsUtf8AndItsAnsiShadowDoesNotUnlock) {
    StartVelmora();
    TypeIntoMainWindow(L"пароль");
    ASSERT_TRUE(WaitUntil([] { return Verifies(Stored(), "пароль"); }));
    EXPECT_FALSE(Verifies(Stored(), "??????"));

    LockTarget();
    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"??????");
    EXPECT_FALSE(IsWindowVisible(targetWindow_));

    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"пароль");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));
}

TEST_F(PasswordTest, InitialPasswordOfTheInstallationUnlocksWhileTheUserHasNone) {
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, MachineKey, L"InitialPassword", L"123"));
    StartVelmora();
    LockTarget();

    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"124");
    EXPECT_FALSE(IsWindowVisible(targetWindow_));

    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"123");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));
    EXPECT_FALSE(Stored()) << "the initial password is never written for the user";
}

TEST_F(PasswordTest, AFirstRunWithoutAnyPasswordSaysSoUntilOneIsTyped) {
    StartVelmora();
    const HWND frame = FindControl(main_, ui::MainWindowLayout(), "Frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(WindowText(frame), L"Type a password first");
    Shoot(main_, L"main-window-first-run");

    // Nothing locks yet, as nothing could unlock it: the press is told, and the window stays.
    ASSERT_TRUE(target_.Start(TargetPath(), std::wstring(L"--caption=\"") + TargetCaption + L"\""))
        << Narrow(target_.Error());
    targetWindow_ = target_.WaitForWindow(TargetCaption);
    ASSERT_NE(targetWindow_, nullptr);
    const auto boxUp = [&] {
        return FindTopLevel(
            {.caption = L"Velmora", .className = L"#32770", .processId = app_.Pid(), .visibleOnly = true});
    };
    ASSERT_TRUE(PressUntil([&] { return BringToForeground(targetWindow_) && SendCtrlSpace(); },
                           [&] { return boxUp() != nullptr; }, main_, "Ctrl+Space on the target"))
        << "the refused lock was not told";
    const HWND box = boxUp();
    EXPECT_NE(WindowText(FindChildById(box, 0xFFFF)).find(L"Type a password first"), std::wstring::npos);
    Shoot(box, L"lock-without-password");
    ASSERT_TRUE(BringToForeground(box));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(box); }));
    EXPECT_TRUE(IsWindowVisible(targetWindow_));
    EXPECT_FALSE(IconDrawnAt(0));

    TypeIntoMainWindow(L"pw");
    EXPECT_TRUE(WaitUntil([&] { return WindowText(frame) == L"Welcome to Velmora"; }));
    ASSERT_TRUE(PressUntil([&] { return BringToForeground(targetWindow_) && SendCtrlSpace(); },
                           [&] { return !IsWindowVisible(targetWindow_); }, main_, "Ctrl+Space on the target",
                           [] { return IconDrawnAt(0); }))
        << "Ctrl+Space did not lock it once a password was typed";
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));
    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"pw");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));
}

} // namespace
