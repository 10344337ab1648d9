// The lock password in the real Velmora.exe, driven as a person would: typed into the main
// window's box with the keyboard and again in the prompt, found in the registry in its hashed
// form, and asked for by the "Enter Password" prompt when a locked window's icon is
// double-clicked.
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

    // Enter in the box asks for the new password again; typed the same, it is stored.
    void SetNewPassword(std::wstring_view text) {
        TypeIntoMainWindow(text);
        ASSERT_TRUE(Responds(main_));
        EXPECT_FALSE(Verifies(Stored(), Narrow(std::wstring(text)))) << "stored while typed";
        HWND again = AskAgain();
        ASSERT_NE(again, nullptr);
        Answer(again, text);
        ASSERT_TRUE(WaitUntil([&] { return Verifies(Stored(), Narrow(std::wstring(text))); }))
            << "the password typed twice was not stored";
        EXPECT_TRUE(WaitUntil([&] { return Frame() == L"The new password is set"; })) << Narrow(Frame());
        EXPECT_TRUE(WaitUntil([&] { return HasKeyboard(main_, MainBox()); }))
            << "the keyboard did not come back to the box";
        EXPECT_TRUE(DrawnEmpty(MainBox())) << "the box still shows the new password's length";
    }

    // Enter in the main window's box: the prompt asks for the new password a second time.
    HWND AskAgain() {
        if (!PressEnter()) {
            ADD_FAILURE() << "Enter was not sent";
            return nullptr;
        }
        HWND prompt = app_.WaitForWindow(L"Enter Password");
        EXPECT_NE(prompt, nullptr) << "Enter in the box asked nothing";
        if (prompt != nullptr) {
            EXPECT_EQ(Heading(prompt), L"Type the new password again");
            EXPECT_TRUE(WaitUntil([&] { return HasKeyboard(prompt, PromptBox(prompt)); }));
        }
        return prompt;
    }

    HWND MainBox() const { return FindControl(main_, ui::MainWindowLayout(), "Password"); }
    static HWND PromptBox(HWND prompt) { return FindControl(prompt, ui::PasswordFormLayout(), "Password"); }
    std::wstring Frame() const { return WindowText(FindControl(main_, ui::MainWindowLayout(), "Frame1")); }

    // The window is in front and the caret is in control: what is typed now goes there.
    static bool HasKeyboard(HWND window, HWND control) {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return IsWindowVisible(window) && GetForegroundWindow() == window &&
               GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) && gui.hwndFocus == control;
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
        HWND prompt = OpenPromptByIcon(0, app_.Pid(), main_);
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

    // The prompt's first line, and the line below it that says what it is for.
    static std::wstring Heading(HWND prompt) {
        return WindowText(FindControl(prompt, ui::PasswordFormLayout(), "Label1"));
    }
    static std::wstring Reason(HWND prompt) {
        return WindowText(FindControl(prompt, ui::PasswordFormLayout(), "WindowLabel"));
    }

    // One key in the main window's box, as anyone at the keyboard presses it; with a password
    // in force and the box closed it brings the question, which is returned.
    HWND KeyIntoClosedBox(WORD key) {
        HWND box = FindControl(main_, ui::MainWindowLayout(), "Password");
        EXPECT_TRUE(BringToForeground(main_));
        EXPECT_TRUE(ClickAt(Centre(ScreenRect(box))));
        EXPECT_TRUE(Responds(main_));
        EXPECT_TRUE(PressKey(key));
        HWND prompt = app_.WaitForWindow(L"Enter Password");
        EXPECT_NE(prompt, nullptr) << "the key asked nothing";
        if (prompt != nullptr) {
            EXPECT_EQ(Reason(prompt), L"to change the password");
            EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == prompt; }));
        }
        return prompt;
    }

    // Ends Velmora as Task Manager's End task does: no chance to save or show anything.
    void KillVelmora() {
        ASSERT_TRUE(TerminateProcess(app_.Handle(), 9));
        ASSERT_TRUE(app_.WaitForExit());
        app_.End();
    }

    AppProcess app_;
    AppProcess target_;
    HWND main_ = nullptr;
    HWND targetWindow_ = nullptr;
};

TEST_F(PasswordTest, APasswordTypedTwiceIsStoredHashedAndARestartKeepsItWithAnEmptyBox) {
    StartVelmora();
    EXPECT_FALSE(Stored()) << "nothing is written at start-up";

    TypeIntoMainWindow(L"s3cret");
    HWND box = FindControl(main_, ui::MainWindowLayout(), "Password");
    EXPECT_TRUE(WaitUntil([&] { return !LooksEmpty(box); }));
    EXPECT_TRUE(WaitUntil([&] { return Frame() == L"Press Enter to set this password"; })) << Narrow(Frame());
    EXPECT_FALSE(Stored()) << "nothing is stored while it is typed";
    Shoot(main_, L"main-window-typed");
    HWND again = AskAgain();
    ASSERT_NE(again, nullptr);
    Shoot(again, L"prompt-new-password-again");
    Answer(again, L"s3cret");
    EXPECT_TRUE(WaitUntil([] { return Verifies(Stored(), "s3cret"); })) << "typed twice, it is in force";
    const std::optional<std::wstring> stored = Stored();
    ASSERT_TRUE(stored);
    const std::string expectedPrefix = "$argon2id$v=19$m=" + std::to_string(StoredCost.memoryKiB) +
                                       ",t=" + std::to_string(StoredCost.passes) + ",p=1$";
    EXPECT_EQ(Narrow(*stored).substr(0, expectedPrefix.size()), expectedPrefix);
    EXPECT_FALSE(Verifies(stored, "s3cre"));
    EXPECT_TRUE(DrawnEmpty(box)) << "the box still shows the new password's length";
    Shoot(main_, L"main-window-password-set");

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
    SetNewPassword(L"open sesame");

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
    SetNewPassword(L"пароль");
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

TEST_F(PasswordTest, AFirstRunWithoutAnyPasswordSaysSoUntilOneIsTypedTheSameTwice) {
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
    // A press taken for lost on a busy machine may still be answered, late, with a box of its
    // own; it is answered too, or it would take the keyboard from the main window below.
    for (HWND late = nullptr; WaitUntil([&] { return (late = boxUp()) != nullptr; }, 2s);) {
        ASSERT_TRUE(BringToForeground(late));
        ASSERT_TRUE(PressEnter());
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(late); }));
    }
    EXPECT_TRUE(IsWindowVisible(targetWindow_));
    EXPECT_FALSE(IconDrawnAt(0));

    // Typed differently the second time: nothing is stored, and still nothing locks.
    TypeIntoMainWindow(L"pw");
    HWND again = AskAgain();
    ASSERT_NE(again, nullptr);
    Answer(again, L"pq");
    EXPECT_TRUE(WaitUntil([&] { return WindowText(frame) == L"Not the same twice: nothing set"; }))
        << Narrow(WindowText(frame));
    EXPECT_TRUE(WaitUntil([&] { return HasKeyboard(main_, MainBox()); }));
    Shoot(main_, L"main-window-not-the-same-twice");
    EXPECT_FALSE(Stored());
    ASSERT_TRUE(PressUntil([&] { return BringToForeground(targetWindow_) && SendCtrlSpace(); },
                           [&] { return boxUp() != nullptr; }, main_, "Ctrl+Space on the target"))
        << "the refused lock was not told";
    const HWND second = boxUp();
    ASSERT_TRUE(BringToForeground(second));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(second); }));
    for (HWND late = nullptr; WaitUntil([&] { return (late = boxUp()) != nullptr; }, 2s);) {
        ASSERT_TRUE(BringToForeground(late));
        ASSERT_TRUE(PressEnter());
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(late); }));
    }
    EXPECT_TRUE(IsWindowVisible(targetWindow_));
    EXPECT_FALSE(IconDrawnAt(0));

    SetNewPassword(L"pw");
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

// Velmora's main window left in view after a lock: whoever comes along and types into its
// box gets the question, not a password of their own, and the locked window stays locked to it.
TEST_F(PasswordTest, APasserByWhoTypesIntoTheVisibleBoxSetsNoPassword) {
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, MachineKey, L"InitialPassword", L"123"));
    StartVelmora();

    // The owner: the first key asks for the password in force, then the box is theirs.
    HWND prompt = KeyIntoClosedBox('X');
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Heading(prompt), L"Enter the password");
    Shoot(prompt, L"question-to-change-the-password");
    Answer(prompt, L"123");
    EXPECT_FALSE(Stored()) << "the key that asked was not applied";
    SetNewPassword(L"owner-pw");
    LockTarget();

    // The passer-by, at the main window still in view: every key asks, and neither a wrong
    // answer nor Esc changes a thing.
    const std::optional<std::wstring> stored = Stored();
    prompt = KeyIntoClosedBox('P');
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"mine");
    prompt = KeyIntoClosedBox('M');
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
    ASSERT_TRUE(Responds(main_));
    EXPECT_TRUE(Stored() == stored) << "the box changed the password";
    // The main window repaints once the prompt above it has gone.
    EXPECT_TRUE(DrawnEmpty(MainBox())) << "the passer-by's keys stayed in the box";
    Shoot(main_, L"main-window-after-passer-by");

    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"mine");
    EXPECT_FALSE(IsWindowVisible(targetWindow_)) << "the passer-by's text unlocked it";
    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"owner-pw");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));
}

// Five wrong passwords, then the right one is refused unchecked until the wait is over, a kill
// and a new start included; then the owner is told. The wait is 30 s: after the kill the store
// is given a series whose wait ends in a few seconds, as the clock would have it later.
TEST_F(PasswordTest, FiveWrongPasswordsMakeEveryPromptWaitAcrossAKillAndTheOwnerIsToldAfter) {
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, MachineKey, L"InitialPassword", L"123"));
    StartVelmora();
    LockTarget();
    for (const wchar_t* wrong : {L"111", L"222", L"333", L"444", L"555"}) {
        HWND prompt = AskToUnlock();
        ASSERT_NE(prompt, nullptr);
        Answer(prompt, wrong);
    }
    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    HWND promptBox = FindControl(prompt, ui::PasswordFormLayout(), "Password");
    EXPECT_TRUE(WaitUntil([&] { return Heading(prompt).starts_with(L"Wait "); })) << Narrow(Heading(prompt));
    EXPECT_FALSE(IsWindowEnabled(promptBox)) << "the prompt takes answers during the wait";
    Shoot(prompt, L"prompt-waiting");
    ASSERT_TRUE(TypeText(L"123"));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(Responds(main_));
    EXPECT_TRUE(IsWindowVisible(prompt)) << "Enter is no answer while the wait runs";
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
    EXPECT_FALSE(IsWindowVisible(targetWindow_));

    KillVelmora();
    const std::optional<std::wstring> series =
        ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"WrongPasswords");
    ASSERT_TRUE(series) << "the series is not in the store";
    unsigned long long count = 0;
    unsigned long long last = 0;
    unsigned long long until = 0;
    ASSERT_EQ(swscanf(series->c_str(), L"1 %llu %llu %llu", &count, &last, &until), 3);
    EXPECT_EQ(count, 5u);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long nowValue =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    EXPECT_GT(until, nowValue) << "the wait did not outlast the kill";
    const unsigned long long soon = nowValue + 6ull * 10'000'000ull;
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"WrongPasswords",
                                    L"1 5 " + std::to_wstring(last) + L" " + std::to_wstring(soon)));

    // The start takes the lock back, and its own window with it.
    ASSERT_TRUE(app_.Start(AppPath())) << Narrow(app_.Error());
    main_ = WaitFor([&] {
        return FindTopLevel({.caption = L"Velmora", .className = L"Velmora.Form", .processId = app_.Pid()});
    });
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(Responds(main_));
    ASSERT_TRUE(WaitUntil([] { return IconDrawnAt(0); }));
    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(Heading(prompt).starts_with(L"Wait "))
        << "a new start forgot the wait: " << Narrow(Heading(prompt));
    promptBox = FindControl(prompt, ui::PasswordFormLayout(), "Password");
    // The countdown ends on the prompt itself, which then takes the answer.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(promptBox) != FALSE; }, 30s))
        << "the wait never ended";
    EXPECT_EQ(Heading(prompt), L"Enter password to unlock window");
    ASSERT_TRUE(BringToForeground(prompt));
    ASSERT_TRUE(ClickAt(Centre(ScreenRect(promptBox))));
    Answer(prompt, L"123");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));

    // The main window was locked by the start; its frame tells the owner once it is back.
    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"123");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }));
    const HWND frame = FindControl(main_, ui::MainWindowLayout(), "Frame1");
    EXPECT_TRUE(WindowText(frame).starts_with(L"5 wrong passwords, last ")) << Narrow(WindowText(frame));
    Shoot(main_, L"main-window-wrong-tries-told");
}

// The owner's own slips: a click on Cancel, Esc, the close box. None of them is a guess, and the
// next prompt takes the password typed at once, with Enter, without a click into its box.
TEST_F(PasswordTest, CancelsCountNothingAndTheNextPromptTakesTheTypedPasswordAndEnter) {
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, MachineKey, L"InitialPassword", L"123"));
    StartVelmora();
    LockTarget();

    HWND prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    const HWND cancel = FindControl(prompt, ui::PasswordFormLayout(), "CancelButton");
    ASSERT_TRUE(ClickUntil(
        cancel, [&] { return !IsWindowVisible(prompt); }, main_, "the click on Cancel"))
        << "the click on Cancel was lost";
    ASSERT_TRUE(Responds(main_));

    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(prompt, PromptBox(prompt)); }))
        << "the box did not get the keyboard after a click on Cancel";
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
    ASSERT_TRUE(Responds(main_));

    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(PostMessageW(prompt, WM_SYSCOMMAND, SC_CLOSE, 0));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }));
    ASSERT_TRUE(Responds(main_));
    EXPECT_FALSE(IsWindowVisible(targetWindow_));

    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(prompt, PromptBox(prompt)); }));
    Shoot(prompt, L"prompt-after-cancels");
    Answer(prompt, L"123");
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }))
        << "the right password after three Cancels did not unlock";
    const std::optional<std::wstring> series =
        ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora", L"WrongPasswords");
    EXPECT_TRUE(!series || series->starts_with(L"1 0 "))
        << "a Cancel was counted: " << Narrow(series.value_or(L""));
    ASSERT_TRUE(Responds(main_));
    EXPECT_EQ(Frame(), L"Welcome to Velmora") << "the owner's Cancels were told as guesses";
}

// The owner changes the password: the one in force first, then the new one twice. The old one
// no longer unlocks, the new one does; and once another program has had the foreground, the
// next key in the box asks again.
TEST_F(PasswordTest, TheOwnerChangesThePasswordAndTheBoxAsksAgainOnceTheyLeft) {
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, MachineKey, L"InitialPassword", L"123"));
    StartVelmora();
    HWND prompt = KeyIntoClosedBox('N');
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"123");
    EXPECT_TRUE(WaitUntil([&] { return HasKeyboard(main_, MainBox()); }))
        << "the keyboard did not come back to the box after the answer";
    ASSERT_TRUE(TypeText(L"n3w pass"));
    ASSERT_TRUE(Responds(main_));
    EXPECT_FALSE(Stored());
    HWND again = AskAgain();
    ASSERT_NE(again, nullptr);
    Answer(again, L"n3w pass");
    ASSERT_TRUE(WaitUntil([] { return Verifies(Stored(), "n3w pass"); }));

    LockTarget();
    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"123");
    EXPECT_FALSE(IsWindowVisible(targetWindow_)) << "the old password still unlocks";
    prompt = AskToUnlock();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"n3w pass");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(targetWindow_) != FALSE; }));

    // Open again, then another program takes the foreground: the next key asks again, and what
    // was typed before it is gone.
    prompt = KeyIntoClosedBox('X');
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, L"n3w pass");
    ASSERT_TRUE(WaitUntil([&] { return HasKeyboard(main_, MainBox()); }));
    ASSERT_TRUE(TypeText(L"half"));
    ASSERT_TRUE(Responds(main_));
    ASSERT_TRUE(BringToForeground(targetWindow_));
    ASSERT_TRUE(Responds(main_));
    prompt = KeyIntoClosedBox('Y');
    ASSERT_NE(prompt, nullptr) << "the box took a key without asking after the owner left";
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
    ASSERT_TRUE(Responds(main_));
    EXPECT_TRUE(DrawnEmpty(MainBox())) << "the dropped edit is still in the box";
    EXPECT_TRUE(Verifies(Stored(), "n3w pass"));
}

} // namespace
