// A locked program is silent, with the real Velmora.exe and a real audio session: the target
// plays a tone through the session API on the prefix's only endpoint (ALSA's null device, which
// the test's environment names), the lock mutes its session and the unlock gives its sound back.
// Where the Wine cannot show one program another's sessions, the test says so as NOT RUN, with
// what the session manager answered.
#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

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
constexpr wchar_t TargetCaption[] = L"Velmora Audio Target";

std::string HexOf(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

template <typename T>
void Release(T*& p) {
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

// What this process's session manager on the default endpoint shows of the target's sessions:
// empty when it lists one of them, else why no program can mute another here.
std::string WhyNoSessionOf(DWORD processId) {
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    IAudioSessionManager2* manager = nullptr;
    IAudioSessionEnumerator* sessions = nullptr;
    std::string why;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices));
    if (SUCCEEDED(hr)) {
        hr = devices->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    }
    if (SUCCEEDED(hr)) {
        hr = device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_INPROC_SERVER, nullptr,
                              reinterpret_cast<void**>(&manager));
    }
    if (FAILED(hr)) {
        why = "no session manager on the default render endpoint (" + HexOf(hr) + ")";
    } else if (hr = manager->GetSessionEnumerator(&sessions); FAILED(hr)) {
        why = "IAudioSessionManager2::GetSessionEnumerator answers " + HexOf(hr) +
              ": no program can see another's audio sessions";
    } else {
        int count = 0;
        sessions->GetCount(&count);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            IAudioSessionControl* control = nullptr;
            IAudioSessionControl2* control2 = nullptr;
            DWORD owner = 0;
            if (SUCCEEDED(sessions->GetSession(i, &control)) &&
                SUCCEEDED(control->QueryInterface(__uuidof(IAudioSessionControl2),
                                                  reinterpret_cast<void**>(&control2))) &&
                SUCCEEDED(control2->GetProcessId(&owner))) {
                found = owner == processId;
            }
            Release(control2);
            Release(control);
        }
        if (!found) {
            why = "the session enumerator lists " + std::to_string(count) +
                  " session(s), none of the playing target (process " + std::to_string(processId) +
                  "): the session manager shows a process its own sessions only";
        }
    }
    Release(sessions);
    Release(manager);
    Release(device);
    Release(devices);
    return why;
}

std::wstring TargetState() {
    return ReadRegistryString(HKEY_CURRENT_USER, L"Software\\VelmoraTest", L"AudioTarget").value_or(L"");
}

class Audio : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe";
        ASSERT_FALSE(TargetPath().empty()) << "pass --target=PATH of the audio target";
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(
            WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", Password));
        ASSERT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, L"Software\\VelmoraTest", L"AudioTarget"));
        ASSERT_TRUE(velmora.Start(AppPath())) << Narrow(velmora.Error());
        mainWindow = WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Velmora", .className = L"Velmora.Form", .processId = velmora.Pid()});
        });
        ASSERT_NE(mainWindow, nullptr) << "Velmora's main window was not built";
    }
    void TearDown() override { CoUninitialize(); }

    bool InRecordWithMute(DWORD processId) {
        const std::wstring muted = L" M" + std::to_wstring(processId);
        for (int slot = 0; slot < 11; ++slot) {
            const auto value =
                ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", std::to_wstring(slot));
            if (value && value->find(muted) != std::wstring::npos) {
                return true;
            }
        }
        return false;
    }

    AppProcess velmora;
    AppProcess target;
    HWND mainWindow = nullptr;
};

TEST_F(Audio, TheLockMutesTheSessionOfItsProgramAndTheUnlockGivesItsSoundBack) {
    ASSERT_TRUE(target.Start(TargetPath()));
    const HWND window = target.WaitForWindow(TargetCaption);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([] { return !TargetState().empty(); })) << "the target never said whether it plays";
    // Where the Wine cannot play or cannot show Velmora the target's session, the lock and the
    // unlock must hold all the same, without a mute; only the mute itself is then not run.
    const std::wstring state = TargetState();
    std::string why;
    if (state.starts_with(L"no stream")) {
        why = "the target could not play (" + Narrow(state) + ")";
    } else {
        ASSERT_EQ(state, L"sound");
        why = WhyNoSessionOf(target.Pid());
    }

    ASSERT_TRUE(PressUntil([&] { return BringToForeground(window) && SendCtrlSpace(); },
                           [&] { return !IsWindowVisible(window); }, mainWindow, "Ctrl+Space on the target"));
    if (why.empty()) {
        EXPECT_TRUE(WaitUntil([] { return TargetState() == L"muted"; })) << Narrow(TargetState());
        EXPECT_TRUE(InRecordWithMute(target.Pid()));
    } else {
        EXPECT_FALSE(InRecordWithMute(target.Pid())) << "nothing was muted, so nothing is to give back";
    }

    for (const UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
        ASSERT_TRUE(PostMessageW(mainWindow, IconCallbackMessage, 0, mouse));
    }
    const HWND prompt = WaitFor([&] { return PromptShown(velmora.Pid()); });
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(BringToForeground(prompt));
    ASSERT_TRUE(TypeText(Password));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    if (!why.empty()) {
        GTEST_SKIP() << "NOT RUN (the mute): " << why << "; the lock and the unlock held without it";
    }
    EXPECT_TRUE(WaitUntil([] { return TargetState() == L"sound"; })) << Narrow(TargetState());
}

} // namespace
