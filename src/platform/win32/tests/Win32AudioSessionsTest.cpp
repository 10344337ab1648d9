// The audio session layer against the real session manager: a stream this process plays is
// found among the sessions by its process, keeps its id from one look to the next, and mutes
// and unmutes as its own volume control reports. Where the platform enumerates no sessions at
// all, or gives no volume control with the sessions it lists, the test says NOT RUN with its
// answer.
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <gtest/gtest.h>

#include "platform/win32/Win32AudioSessions.h"

namespace {

using velmora::AudioSessionEntry;
using velmora::win32::Win32AudioSessions;

template <typename T>
void Release(T*& p) {
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

// A shared-mode stream on the default render endpoint, its session this process's default one.
struct Stream {
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    ISimpleAudioVolume* volume = nullptr;
    WAVEFORMATEX* format = nullptr;
    HRESULT result = E_FAIL;

    Stream() {
        result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices));
        if (SUCCEEDED(result)) {
            result = devices->GetDefaultAudioEndpoint(eRender, eConsole, &device);
        }
        if (SUCCEEDED(result)) {
            result = device->Activate(__uuidof(IAudioClient), CLSCTX_INPROC_SERVER, nullptr,
                                      reinterpret_cast<void**>(&client));
        }
        if (SUCCEEDED(result)) {
            result = client->GetMixFormat(&format);
        }
        if (SUCCEEDED(result)) {
            result = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 5000000, 0, format, nullptr);
        }
        if (SUCCEEDED(result)) {
            result = client->GetService(__uuidof(ISimpleAudioVolume), reinterpret_cast<void**>(&volume));
        }
        if (SUCCEEDED(result)) {
            result = client->Start();
        }
    }
    ~Stream() {
        if (client != nullptr) {
            client->Stop();
        }
        Release(volume);
        Release(client);
        Release(device);
        Release(devices);
        CoTaskMemFree(format);
    }
    bool Muted() const {
        BOOL muted = FALSE;
        return volume != nullptr && SUCCEEDED(volume->GetMute(&muted)) && muted != FALSE;
    }
};

TEST(Win32AudioSessions, FindsThisProcesssSessionAndMutesAndUnmutesIt) {
    // Before the stream: the layer starts COM on this thread itself.
    Win32AudioSessions audio;
    std::vector<AudioSessionEntry> none;
    std::uint32_t endpoints = 0;
    audio.EnumSessions(none, &endpoints);
    if (endpoints == 0) {
        GTEST_SKIP() << "NOT RUN: no active render endpoint";
    }
    const Stream stream;
    ASSERT_TRUE(SUCCEEDED(stream.result)) << std::hex << stream.result;

    std::vector<AudioSessionEntry> sessions;
    const HRESULT hr = audio.EnumSessions(sessions, &endpoints);
    if (hr == E_NOTIMPL) {
        GTEST_SKIP() << "NOT RUN: IAudioSessionManager2::GetSessionEnumerator answers E_NOTIMPL";
    }
    ASSERT_EQ(hr, S_OK);
    std::uint64_t own = 0;
    for (const AudioSessionEntry& entry : sessions) {
        if (entry.processId == GetCurrentProcessId()) {
            own = entry.session;
        }
    }
    ASSERT_NE(own, 0u) << sessions.size() << " sessions, none of this process";

    std::vector<AudioSessionEntry> again;
    ASSERT_EQ(audio.EnumSessions(again, &endpoints), S_OK);
    bool same = false;
    for (const AudioSessionEntry& entry : again) {
        same = same || (entry.session == own && entry.processId == GetCurrentProcessId());
    }
    EXPECT_TRUE(same) << "the session's id changed between two looks";

    bool muted = true;
    const HRESULT read = audio.GetMute(own, &muted);
    if (read == E_NOINTERFACE) {
        GTEST_SKIP() << "NOT RUN (the mute): the session's IAudioSessionControl answers E_NOINTERFACE for "
                        "ISimpleAudioVolume";
    }
    ASSERT_EQ(read, S_OK);
    EXPECT_FALSE(muted);
    ASSERT_EQ(audio.SetMute(own, true), S_OK);
    EXPECT_TRUE(stream.Muted());
    ASSERT_EQ(audio.GetMute(own, &muted), S_OK);
    EXPECT_TRUE(muted);
    ASSERT_EQ(audio.SetMute(own, false), S_OK);
    EXPECT_FALSE(stream.Muted());
    EXPECT_EQ(audio.SetMute(0xFFFF, true), E_INVALIDARG) << "no session of that id";

    // Either answer is one the program lives with; what this platform says is shown.
    const HRESULT notify = audio.RegisterSessionNotification(0, 0);
    std::printf("RegisterSessionNotification answers 0x%08lX\n", static_cast<unsigned long>(notify));
    audio.UnregisterSessionNotification();
}

} // namespace
