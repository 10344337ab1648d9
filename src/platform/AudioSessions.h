#pragma once

#include <cstdint>
#include <vector>

#include "platform/Handles.h"

namespace velmora {

// One audio session of an active render endpoint, as IAudioSessionEnumerator hands it out.
struct AudioSessionEntry {
    // The implementation's own name for the session: the same at every enumeration for as long
    // as the session lives, never 0.
    std::uint64_t session = 0;
    // IAudioSessionControl2::GetProcessId; 0 for the system sounds' session.
    std::uint32_t processId = 0;
};

// Windows' audio session API (mmdevapi, through COM). Every method answers the HRESULT of the
// call that failed, or S_OK (0), as Windows gives it.
class AudioSessions {
public:
    virtual ~AudioSessions() = default;
    // IMMDeviceEnumerator::EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE); on each endpoint
    // IMMDevice::Activate(IAudioSessionManager2), GetSessionEnumerator, and for each session
    // IAudioSessionControl2::GetProcessId. endpoints receives how many active endpoints there
    // are. A failure on one endpoint still reports the sessions of the others, and answers the
    // failure.
    virtual std::int32_t EnumSessions(std::vector<AudioSessionEntry>& sessions, std::uint32_t* endpoints) = 0;
    // ISimpleAudioVolume::GetMute and SetMute of a session EnumSessions reported.
    virtual std::int32_t GetMute(std::uint64_t session, bool* muted) = 0;
    virtual std::int32_t SetMute(std::uint64_t session, bool mute) = 0;
    // IAudioSessionManager2::RegisterSessionNotification on every active render endpoint. Each
    // IAudioSessionNotification::OnSessionCreated posts message to hwnd: Windows calls it on a
    // thread of its own, where nothing of the program may run.
    virtual std::int32_t RegisterSessionNotification(Hwnd hwnd, std::uint32_t message) = 0;
    virtual void UnregisterSessionNotification() = 0;
};

// HRESULTs the program tells apart.
inline constexpr std::int32_t AudioOk = 0;
// E_NOTIMPL: what a platform answers for a part of the API it does not have.
inline constexpr std::int32_t AudioNotImplemented = static_cast<std::int32_t>(0x80004001u);

} // namespace velmora
