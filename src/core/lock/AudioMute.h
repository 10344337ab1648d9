#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/Handles.h"

namespace velmora {

class AudioSessions;
class SettingsStore;
class System;

// The owner's choice, HKEY_CURRENT_USER\Software\Velmora MuteLockedPrograms (a DWORD): 0 mutes
// nothing; missing, any other number or a value that does not read mutes.
inline constexpr std::string_view MuteValue = "MuteLockedPrograms";
bool LoadMuteSetting(SettingsStore& store);
bool SaveMuteSetting(SettingsStore& store, bool mute);

// Silences what a lock hides: the audio sessions of the locked window's process and of every
// process it started (a browser plays its sound from a child), on every active render endpoint.
// It gives back only what it took: a session that was muted before the lock stays muted, and a
// session stays muted while any lock that covers its process holds. No audio device, or a
// session that refuses, never stops a lock; the diagnostics say why.
class AudioMute {
public:
    AudioMute(AudioSessions& audio, System& system);
    AudioMute(const AudioMute&) = delete;
    AudioMute& operator=(const AudioMute&) = delete;

    // The owner's setting; off, a lock mutes nothing more (what is muted stays so until its
    // unlock).
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }
    // Where a new session is told of: the main window, under message.
    void NotifyTo(Hwnd hwnd, std::uint32_t message);

    // The lock of slot took the window of processId: its sessions and its children's are muted.
    void Locked(std::int32_t slot, std::uint32_t processId);
    // A start took slot's lock back from the record: the sessions of the processes an earlier
    // Velmora muted for it, muted still, are this one's to give back; the rest is as Locked.
    void TakenBack(std::int32_t slot, std::uint32_t processId, const std::vector<std::uint32_t>& muted);
    // The unlock of slot: each session muted for it alone gets its sound back.
    void Unlocked(std::int32_t slot);
    // A session was created: muted at once if a lock covers its process.
    // True when it looked, and so what MutedFor answers may have changed.
    bool SessionCreated();
    // The lock watch's tick. Where the platform tells of no new session, they are looked for
    // once every PollTicks ticks while a lock holds.
    bool Tick();
    static constexpr int PollTicks = 10;
    // The processes whose sessions are muted for slot, in ascending order: what its record keeps.
    std::vector<std::uint32_t> MutedFor(std::int32_t slot) const;

private:
    struct Session {
        std::uint32_t processId = 0;
        // Muted by Velmora, and so to be unmuted; false for one found muted already.
        bool ours = false;
        std::set<std::int32_t> slots;
    };
    // Enumerates the sessions and mutes each one a lock covers that is not yet known.
    void Sweep();
    // Each slot's process and the processes it started, by slot.
    std::map<std::int32_t, std::set<std::uint32_t>> Trees();
    void RegisterOnce();

    AudioSessions& audio_;
    System& system_;
    bool enabled_ = true;
    Hwnd notifyWindow_ = 0;
    std::uint32_t notifyMessage_ = 0;
    bool registered_ = false;
    // The platform reports new sessions; else Tick looks for them.
    bool notified_ = false;
    int ticks_ = 0;
    // The process each locked slot holds.
    std::map<std::int32_t, std::uint32_t> locked_;
    std::map<std::uint64_t, Session> sessions_;
    // Told once per run: the same missing device would otherwise fill the diagnostics.
    bool toldNoDevice_ = false;
    bool toldEnumFailed_ = false;
};

} // namespace velmora
