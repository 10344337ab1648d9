#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioSessions.h"

namespace velmora::win32 {

// mmdevapi through COM, on the GUI thread: COM is started there (single-threaded, as a thread
// with windows wants it) at the first call, not at start-up, so a program that never locks a
// window with sound pays nothing for it.
class Win32AudioSessions final : public AudioSessions {
public:
    Win32AudioSessions();
    ~Win32AudioSessions() override;
    Win32AudioSessions(const Win32AudioSessions&) = delete;
    Win32AudioSessions& operator=(const Win32AudioSessions&) = delete;

    std::int32_t EnumSessions(std::vector<AudioSessionEntry>& sessions, std::uint32_t* endpoints) override;
    std::int32_t GetMute(std::uint64_t session, bool* muted) override;
    std::int32_t SetMute(std::uint64_t session, bool mute) override;
    std::int32_t RegisterSessionNotification(Hwnd hwnd, std::uint32_t message) override;
    void UnregisterSessionNotification() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace velmora::win32
