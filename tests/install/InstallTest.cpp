// The installer as an administrator uses it: the real setup.exe run silently in the test's own
// prefix, the Velmora.exe it installed started from where it put it, and its uninstaller.
// Every test starts from a prefix without Velmora and leaves one without it.
#include <windows.h>

#include <sodium.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/App.h"
#include "support/Input.h"
#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"

namespace velmora::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::wstring_view ConfigKey = L"Software\\Velmora";
constexpr std::wstring_view UserKey = L"Software\\Velmora";
constexpr std::wstring_view UserPasswordKey = L"Software\\Velmora\\Password";
constexpr std::wstring_view UninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora";
constexpr std::wstring_view RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::wstring_view InitialPassword = L"472";
constexpr std::wstring_view TargetCaption = L"Installed Velmora Target";

// setup.exe unpacks itself and the uninstaller copies itself to the temporary folder first;
// under Wine on a loaded machine either can take a while.
constexpr std::chrono::milliseconds SetupBound = 90s;

// The installer a user downloads is a 32-bit program; where this machine runs none, the x86-64
// build's tests run the same installer built as a 64-bit program.
std::wstring SetupPath() {
    if (Environment(L"VELMORA_RUNS_32BIT") == L"0" && !Environment(L"VELMORA_SETUP_AMD64_EXE").empty()) {
        return WindowsPath(Environment(L"VELMORA_SETUP_AMD64_EXE"));
    }
    return WindowsPath(Environment(L"VELMORA_SETUP_EXE"));
}

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return {};
    }
    return path;
}

// Where the installer puts Velmora: the Program Files of the test's own architecture, which is
// the build it installs, the 64-bit one on 64-bit Windows and the only one elsewhere.
std::wstring InstallDir() {
    return ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Velmora";
}
std::wstring InstalledExe() {
    return InstallDir() + L"\\Velmora.exe";
}
std::wstring Uninstaller() {
    return InstallDir() + L"\\Uninstall.exe";
}
std::wstring ShortcutPath() {
    return ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Velmora.lnk";
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The machine an image was built for, from its file header; 0 when it is no image.
WORD ImageMachine(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::vector<BYTE> head(4096);
    DWORD got = 0;
    const bool read = ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr) != FALSE;
    CloseHandle(file);
    IMAGE_DOS_HEADER dos{};
    if (!read || got < sizeof dos) {
        return 0;
    }
    std::memcpy(&dos, head.data(), sizeof dos);
    const auto at = static_cast<std::size_t>(dos.e_lfanew);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || at + 4 + sizeof(IMAGE_FILE_HEADER) > got) {
        return 0;
    }
    IMAGE_FILE_HEADER header{};
    std::memcpy(&header, head.data() + at + 4, sizeof header);
    return header.Machine;
}

#ifdef _WIN64
constexpr WORD OwnMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD OwnMachine = IMAGE_FILE_MACHINE_I386;
#endif

bool SamePath(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// The program a shortcut starts, read through the shell as Explorer reads it.
std::wstring ShortcutTarget(const std::wstring& linkPath) {
    std::wstring target;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return target;
    }
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ)) &&
                SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0))) {
                target = path;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return target;
}

// Everything the installer leaves on the machine, named; empty when none of it is there.
std::vector<std::wstring> InstalledTraces() {
    std::vector<std::wstring> traces;
    if (Exists(InstallDir())) {
        traces.push_back(InstallDir());
    }
    if (Exists(ShortcutPath())) {
        traces.push_back(ShortcutPath());
    }
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, ConfigKey)) {
        traces.push_back(L"HKLM\\" + std::wstring(ConfigKey));
    }
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKey)) {
        traces.push_back(L"HKLM\\" + std::wstring(UninstallKey));
    }
    if (ReadRegistryString(HKEY_CURRENT_USER, RunKey, L"Velmora")) {
        traces.push_back(L"HKCU\\" + std::wstring(RunKey) + L" Velmora");
    }
    return traces;
}

// The names in a folder, for a failure to show what was left behind.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.emplace_back(name);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

std::optional<DWORD> RunToEnd(const std::wstring& program, std::wstring_view arguments) {
    AppProcess process;
    if (!process.Start(program, arguments)) {
        ADD_FAILURE() << "cannot start " << testing::PrintToString(process.Error());
        return std::nullopt;
    }
    return process.WaitForExit(SetupBound);
}

// The uninstaller hands over to a copy of itself and ends at once, so its end says nothing;
// the traces going away does.
void Uninstall(std::wstring_view arguments) {
    ASSERT_EQ(RunToEnd(Uninstaller(), arguments), std::optional<DWORD>(0));
    EXPECT_TRUE(WaitUntil([] { return InstalledTraces().empty(); }, SetupBound))
        << testing::PrintToString(InstalledTraces()) << " holding "
        << testing::PrintToString(FilesIn(InstallDir()));
}

class Installer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(SetupPath().empty()) << "VELMORA_SETUP_EXE names no installer";
        std::printf("installer: %ls\n", SetupPath().c_str());
        ASSERT_TRUE(InstalledTraces().empty())
            << "the prefix already holds " << testing::PrintToString(InstalledTraces());
    }

    void TearDown() override {
        if (Exists(Uninstaller())) {
            Uninstall(L"/S");
        }
        DeleteRegistryKey(HKEY_CURRENT_USER, UserKey);
    }

    static void Install(std::wstring_view extraArguments = {}) {
        std::wstring arguments = L"/S /PASSWORD=" + std::wstring(InitialPassword);
        arguments += extraArguments;
        ASSERT_EQ(RunToEnd(SetupPath(), arguments), std::optional<DWORD>(0));
    }
};

TEST_F(Installer, CarriesTheVersion1000) {
    const std::wstring path = SetupPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_NE(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
}

TEST_F(Installer, SilentInstallPutsTheFilesTheShortcutAndTheInitialPasswordInPlace) {
    ASSERT_NO_FATAL_FAILURE(Install(L" /AUTOSTART"));

    for (const wchar_t* file : {L"Velmora.exe", L"Uninstall.exe", L"README.txt", L"LICENSE.txt"}) {
        EXPECT_TRUE(Exists(InstallDir() + L"\\" + file)) << testing::PrintToString(std::wstring(file));
    }
    EXPECT_EQ(ImageMachine(InstalledExe()), OwnMachine) << "the build of this Windows' architecture";
    EXPECT_TRUE(SamePath(ShortcutTarget(ShortcutPath()), InstalledExe()))
        << testing::PrintToString(ShortcutTarget(ShortcutPath()));
    // Hashed by the installed Velmora.exe, as the user's own password is: no one reads the
    // digits out of the registry.
    const std::optional<std::wstring> initial =
        ReadRegistryString(HKEY_LOCAL_MACHINE, ConfigKey, L"InitialPassword");
    ASSERT_TRUE(initial);
    EXPECT_TRUE(initial->starts_with(L"$argon2id$")) << testing::PrintToString(*initial);
    const std::string narrow(initial->begin(), initial->end());
    const std::string digits(InitialPassword.begin(), InitialPassword.end());
    EXPECT_EQ(sodium_init() >= 0 &&
                  crypto_pwhash_str_verify(narrow.c_str(), digits.c_str(), digits.size()) == 0,
              true);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, RunKey, L"Velmora"),
              std::optional<std::wstring>(L"\"" + InstalledExe() + L"\" /tray"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallKey, L"DisplayVersion"),
              std::optional<std::wstring>(L"1.0.0.0"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallKey, L"UninstallString"),
              std::optional<std::wstring>(L"\"" + Uninstaller() + L"\""));
}

// A password that is not three of the digits 0-9 is refused before anything is written.
class RefusedPassword : public Installer, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(RefusedPassword, InstallsNothing) {
    EXPECT_EQ(RunToEnd(SetupPath(), std::wstring(L"/S ") + GetParam()), std::optional<DWORD>(2));
    EXPECT_TRUE(InstalledTraces().empty()) << testing::PrintToString(InstalledTraces());
}

INSTANTIATE_TEST_SUITE_P(Installer, RefusedPassword,
                         testing::Values(L"/PASSWORD=12", L"/PASSWORD=abcd", L"/PASSWORD=1234", L"/PASSWORD=",
                                         L"/AUTOSTART", L"/PASSWORD=\"1 23\"",
                                         L"/PASSWORD=\xFF11\xFF12\xFF13")); // full-width digits

TEST_F(Installer, InstalledVelmoraUnlocksAWindowWithTheInitialPassword) {
    ASSERT_NO_FATAL_FAILURE(Install());
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, RunKey, L"Velmora"), std::nullopt)
        << "starting at sign-in is off unless asked for";

    AppProcess velmora;
    ASSERT_TRUE(velmora.Start(InstalledExe())) << testing::PrintToString(velmora.Error());
    const HWND mainWindow = velmora.WaitForWindow(L"Velmora", 30s);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(Responds(mainWindow));
    SaveWindowScreenshot(mainWindow, L"installed-main-window");

    AppProcess target;
    ASSERT_TRUE(target.Start(TargetPath(), L"--caption=\"" + std::wstring(TargetCaption) + L"\""))
        << testing::PrintToString(target.Error());
    const HWND window = target.WaitForWindow(TargetCaption);
    ASSERT_NE(window, nullptr);
    // Pressed again where Wine dropped the Ctrl and the Space went into the target's box.
    ASSERT_TRUE(PressChordOn(
        window, {VK_CONTROL, VK_SPACE}, [&] { return !IsWindowVisible(window); },
        "Ctrl+Space on the target"));
    ASSERT_TRUE(Responds(mainWindow));

    // One wrong try first: the window must come back for the installed password, not for any.
    // The double-click reaches Velmora as the shell sends it, the callback of slot 0's icon:
    // the mouse on the icon is the tray tests' business, and this test is about the password.
    for (const std::wstring_view typed : {std::wstring_view(L"473"), InitialPassword}) {
        ASSERT_TRUE(PostMessageW(mainWindow, IconCallbackMessage, 0, WM_LBUTTONDBLCLK));
        const HWND prompt = velmora.WaitForWindow(L"Enter Password");
        ASSERT_NE(prompt, nullptr);
        ASSERT_TRUE(BringToForeground(prompt));
        ASSERT_TRUE(TypeText(typed));
        ASSERT_TRUE(PressEnter());
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(prompt); }));
        // The password is checked once the modal wait is over; the main window answers after it.
        ASSERT_TRUE(Responds(mainWindow));
        if (typed != InitialPassword) {
            EXPECT_FALSE(IsWindowVisible(window));
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    SaveWindowScreenshot(window, L"unlocked-with-initial-password");

    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(velmora.WaitForExit(), std::optional<DWORD>(0));
}

// A Velmora that runs holds its exe open and may hold windows hidden: nothing is installed over
// it or removed under it until it has been closed.
TEST_F(Installer, ARunningVelmoraIsClosedFirstOrNothingChanges) {
    ASSERT_NO_FATAL_FAILURE(Install());
    AppProcess velmora;
    ASSERT_TRUE(velmora.Start(InstalledExe())) << testing::PrintToString(velmora.Error());
    const HWND mainWindow = velmora.WaitForWindow(L"Velmora", 30s);
    ASSERT_NE(mainWindow, nullptr);
    const auto initialPassword = [] {
        return ReadRegistryString(HKEY_LOCAL_MACHINE, ConfigKey, L"InitialPassword");
    };
    const std::optional<std::wstring> installed = initialPassword();
    ASSERT_TRUE(installed);

    // Silent: a code of its own, and nothing written or removed. The uninstaller in place
    // (_?=) ends with its own code instead of handing over to a copy.
    EXPECT_EQ(RunToEnd(SetupPath(), L"/S /PASSWORD=999"), std::optional<DWORD>(3));
    EXPECT_EQ(initialPassword(), installed);
    EXPECT_EQ(RunToEnd(Uninstaller(), L"/S _?=" + InstallDir()), std::optional<DWORD>(3));
    EXPECT_TRUE(Exists(InstalledExe()));
    EXPECT_EQ(initialPassword(), installed);

    // Asked: the user closes Velmora and retries, and the installer goes on to its first page.
    AppProcess setup;
    ASSERT_TRUE(setup.Start(SetupPath(), L"/PASSWORD=999")) << testing::PrintToString(setup.Error());
    const HWND box = WaitFor(
        [&] { return FindTopLevel({.className = L"#32770", .processId = setup.Pid(), .visibleOnly = true}); },
        SetupBound);
    ASSERT_NE(box, nullptr) << "the installer did not ask";
    const HWND text = FindChildById(box, 0xFFFF);
    EXPECT_EQ(WindowText(text).rfind(L"Velmora is running. Please close it first.", 0), 0u)
        << testing::PrintToString(WindowText(text));
    SaveWindowScreenshot(box, L"installer-velmora-running");
    ASSERT_TRUE(PostMessageW(mainWindow, WM_CLOSE, 0, 0));
    ASSERT_EQ(velmora.WaitForExit(), std::optional<DWORD>(0));
    ASSERT_TRUE(BringToForeground(box));
    ASSERT_TRUE(PressEnter()); // Retry
    const HWND welcome = WaitFor(
        [&] {
            const HWND wizard =
                FindTopLevel({.caption = L"Velmora Setup", .processId = setup.Pid(), .visibleOnly = true});
            return wizard != nullptr && wizard != box && IsWindowVisible(wizard) ? wizard : nullptr;
        },
        SetupBound);
    ASSERT_NE(welcome, nullptr) << "no wizard after Retry";
    SaveWindowScreenshot(welcome, L"installer-welcome");
    ASSERT_TRUE(PostMessageW(welcome, WM_CLOSE, 0, 0));
    // Leaving asks whether to quit; yes.
    const HWND quit = WaitFor(
        [&] {
            const HWND found =
                FindTopLevel({.className = L"#32770", .processId = setup.Pid(), .visibleOnly = true});
            return found != welcome ? found : nullptr;
        },
        SetupBound);
    ASSERT_NE(quit, nullptr);
    ASSERT_TRUE(BringToForeground(quit));
    ASSERT_TRUE(PressEnter());
    EXPECT_TRUE(setup.WaitForExit(SetupBound).has_value());
    EXPECT_EQ(initialPassword(), installed);
}

// A visible control of the window with exactly this text, once there is one.
HWND ControlWithText(HWND window, std::wstring_view text) {
    return WaitFor(
        [&]() -> HWND {
            for (HWND child : Descendants(window)) {
                if (IsWindowVisible(child) && WindowText(child) == text) {
                    return child;
                }
            }
            return nullptr;
        },
        SetupBound);
}

HWND ControlContaining(HWND window, std::wstring_view text) {
    return WaitFor(
        [&]() -> HWND {
            for (HWND child : Descendants(window)) {
                if (IsWindowVisible(child) && WindowText(child).find(text) != std::wstring::npos) {
                    return child;
                }
            }
            return nullptr;
        },
        SetupBound);
}

// The pages as a person goes through them with Enter, from the welcome page to "Run Velmora".
TEST_F(Installer, AnAskedInstallWelcomesAndRunsVelmoraAtTheEnd) {
    AppProcess setup;
    ASSERT_TRUE(setup.Start(SetupPath())) << testing::PrintToString(setup.Error());
    const HWND wizard = WaitFor(
        [&] {
            return FindTopLevel({.caption = L"Velmora Setup", .processId = setup.Pid(), .visibleOnly = true});
        },
        SetupBound);
    ASSERT_NE(wizard, nullptr);
    for (const std::wstring_view page :
         {L"Welcome to Velmora Setup", L"Choose Components", L"Choose Install Location"}) {
        ASSERT_NE(ControlWithText(wizard, page), nullptr) << testing::PrintToString(std::wstring(page));
        if (page == L"Welcome to Velmora Setup") {
            SaveWindowScreenshot(wizard, L"asked-welcome");
        }
        ASSERT_TRUE(BringToForeground(wizard));
        ASSERT_TRUE(PressEnter());
    }
    ASSERT_NE(ControlWithText(wizard, L"Initial password"), nullptr);
    // Each box has its key, and the page says what is kept where and what it protects.
    EXPECT_NE(ControlWithText(wizard, L"&Initial password:"), nullptr);
    EXPECT_NE(ControlWithText(wizard, L"Con&firm:"), nullptr);
    EXPECT_NE(ControlContaining(wizard, L"one-way hash"), nullptr);
    SaveWindowScreenshot(wizard, L"asked-password");
    ASSERT_TRUE(BringToForeground(wizard));
    ASSERT_TRUE(TypeText(InitialPassword));
    ASSERT_TRUE(PressKey(VK_TAB));
    ASSERT_TRUE(TypeText(InitialPassword));
    ASSERT_TRUE(PressEnter());

    const HWND run = ControlWithText(wizard, L"Run Velmora");
    ASSERT_NE(run, nullptr) << "no Run Velmora on the finish page";
    EXPECT_EQ(SendMessageW(run, BM_GETCHECK, 0, 0), BST_CHECKED);
    const HWND finish = ControlContaining(wizard, L"Ctrl+Space locks the window in front");
    ASSERT_NE(finish, nullptr) << "the finish page does not tell how to lock";
    EXPECT_NE(WindowText(finish).find(L"README.txt"), std::wstring::npos);
    SaveWindowScreenshot(wizard, L"asked-finish");
    ASSERT_TRUE(BringToForeground(wizard));
    ASSERT_TRUE(PressEnter());
    EXPECT_TRUE(setup.WaitForExit(SetupBound).has_value());

    const HWND mainWindow = WaitFor(
        [] {
            return FindTopLevel({.caption = L"Velmora", .className = L"Velmora.Form", .visibleOnly = true});
        },
        SetupBound);
    ASSERT_NE(mainWindow, nullptr) << "Run Velmora started nothing";
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, WindowProcessId(mainWindow));
    ASSERT_NE(process, nullptr);
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process, static_cast<DWORD>(SetupBound.count())), WAIT_OBJECT_0);
    CloseHandle(process);
}

#ifdef _WIN64
// A machine that had the 32-bit Velmora installed (into the 32-bit Program Files, starting at
// sign-in, with the user's own password and hotkey) gets the x86-64 one in its place: one copy,
// in the 64-bit Program Files, the settings as they were and the sign-in entry moved along.
TEST_F(Installer, AnUpgradeFromThe32BitCopyKeepsTheSettingsAndLeavesOneCopy) {
    const std::wstring oldDir = ShellFolder(CSIDL_PROGRAM_FILESX86) + L"\\Velmora";
    ASSERT_FALSE(SamePath(oldDir, InstallDir()));
    ASSERT_TRUE(CreateDirectoryW(oldDir.c_str(), nullptr));
    for (const wchar_t* file : {L"Velmora.exe", L"Uninstall.exe", L"README.txt", L"LICENSE.txt"}) {
        ASSERT_TRUE(CopyFileW(TargetPath().c_str(), (oldDir + L"\\" + file).c_str(), FALSE))
            << GetLastError();
    }
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, UninstallKey, L"InstallLocation", oldDir));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, ConfigKey, L"InitialPassword", L"111"));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, RunKey, L"Velmora",
                                    L"\"" + oldDir + L"\\Velmora.exe\" /tray"));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, UserPasswordKey, L"Password", L"stored by Velmora"));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, UserKey, L"Hotkey", L"Ctrl+Alt+L"));

    ASSERT_NO_FATAL_FAILURE(Install());

    EXPECT_EQ(ImageMachine(InstalledExe()), IMAGE_FILE_MACHINE_AMD64);
    EXPECT_TRUE(WaitUntil([&] { return !Exists(oldDir); }, SetupBound))
        << "left behind: " << testing::PrintToString(FilesIn(oldDir));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, RunKey, L"Velmora"),
              std::optional<std::wstring>(L"\"" + InstalledExe() + L"\" /tray"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallKey, L"InstallLocation"),
              std::optional<std::wstring>(InstallDir()));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, UserPasswordKey, L"Password"),
              std::optional<std::wstring>(L"stored by Velmora"));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, UserKey, L"Hotkey"),
              std::optional<std::wstring>(L"Ctrl+Alt+L"));
    EXPECT_TRUE(SamePath(ShortcutTarget(ShortcutPath()), InstalledExe()));
    // The installed x86-64 Velmora reads the installation's password the installer wrote.
    AppProcess velmora;
    ASSERT_TRUE(velmora.Start(InstalledExe())) << testing::PrintToString(velmora.Error());
    const HWND mainWindow = velmora.WaitForWindow(L"Velmora", 30s);
    EXPECT_NE(mainWindow, nullptr) << "no main window captioned Velmora: no password in force?";
    if (mainWindow != nullptr) {
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        EXPECT_EQ(velmora.WaitForExit(), std::optional<DWORD>(0));
    }
}
#endif

struct UninstallCase {
    const wchar_t* arguments;
    bool userPasswordStays;
};

class SilentUninstall : public Installer, public testing::WithParamInterface<UninstallCase> {};

TEST_P(SilentUninstall, RemovesWhatWasInstalledAndTheUsersPasswordOnlyWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(Install(L" /AUTOSTART"));
    // What Velmora keeps for a user who has set a password; the uninstaller never reads it.
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, UserPasswordKey, L"Password", L"stored by Velmora"));

    ASSERT_NO_FATAL_FAILURE(Uninstall(GetParam().arguments));

    if (GetParam().userPasswordStays) {
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, UserPasswordKey, L"Password"),
                  std::optional<std::wstring>(L"stored by Velmora"));
    } else {
        EXPECT_TRUE(WaitUntil([] { return !RegistryKeyExists(HKEY_CURRENT_USER, UserKey); }, SetupBound));
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, SilentUninstall,
                         testing::Values(UninstallCase{L"/S", true},
                                         UninstallCase{L"/S /REMOVEUSERDATA", false}));

} // namespace
} // namespace velmora::e2e
