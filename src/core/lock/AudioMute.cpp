/*
 * Mutes the audio sessions of locked windows' process trees and gives the sound back on unlock.
 * Locking or taking back a slot records its root process and runs a sweep, which matches sessions
 * against the trees and remembers who muted each. New sessions are caught by later sweeps, started
 * by a notification or, where that could not be registered, by counted ticks. A session may serve
 * several slots and is released with the last of them. Audio failures are only reported through
 * diagnostics, so they do not stop a lock.
 */
#include "core/lock/AudioMute.h"

#include <algorithm>
#include <string>

#include "platform/AudioSessions.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"

namespace velmora {

namespace {

// Gives eight digits, highest first: -2147467259 becomes 0x80004005. The unsigned cast keeps the
// shifts free of sign bits.
std::string Hex(std::int32_t hr) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    const auto value = static_cast<std::uint32_t>(hr);
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += digits[(value >> shift) & 0xFu];
    }
    return text;
}

bool Failed(std::int32_t hr) {
    return hr < 0;
}

} // namespace

// Muting is on unless a number was read and it is 0, so an absent or unreadable setting counts as
// on.
bool LoadMuteSetting(SettingsStore& store) {
    const NumberSettingRead read = store.GetNumberSetting("Velmora", "", MuteValue);
    return read.state != SettingRead::State::Value || read.value != 0;
}

bool SaveMuteSetting(SettingsStore& store, bool mute) {
    return store.SaveNumberSetting("Velmora", "", MuteValue, mute ? 1 : 0);
}

AudioMute::AudioMute(AudioSessions& audio, System& system) : audio_(audio), system_(system) {}

void AudioMute::NotifyTo(Hwnd hwnd, std::uint32_t message) {
    notifyWindow_ = hwnd;
    notifyMessage_ = message;
}

// With no window set yet it leaves registered_ false, so a later lock can still register.
void AudioMute::RegisterOnce() {
    if (registered_ || notifyWindow_ == 0) {
        return;
    }
    // Asked once: a platform that has no notification will not grow one, and the watch's tick
    // looks for new sessions instead.
    registered_ = true;
    const std::int32_t hr = audio_.RegisterSessionNotification(notifyWindow_, notifyMessage_);
    notified_ = !Failed(hr);
    if (!notified_) {
        system_.Diagnose("audio: no notification of new sessions (" + Hex(hr) +
                         "); a locked program's new sessions are looked for each second");
    }
}

// Maps each locked slot to its root process and all descendants. With root 100, a child 200 and
// its child 300, the slot gets {100, 200, 300}. Without a snapshot there may be no children to
// follow, but the root is still included.
std::map<std::int32_t, std::set<std::uint32_t>> AudioMute::Trees() {
    std::vector<System::ProcessEntry> processes;
    const bool snapshot = system_.ProcessSnapshot(processes);
    std::multimap<std::uint32_t, std::uint32_t> children;
    for (const System::ProcessEntry& each : processes) {
        // The idle process is its own parent.
        if (each.processId != each.parentProcessId) {
            children.emplace(each.parentProcessId, each.processId);
        }
    }
    const std::uint32_t self = system_.GetCurrentProcessId();
    std::map<std::int32_t, std::set<std::uint32_t>> trees;
    for (const auto& [slot, root] : locked_) {
        std::set<std::uint32_t>& tree = trees[slot];
        std::vector<std::uint32_t> next{root};
        // A parent's id may have been reused by a process that is no child of it; the tree is
        // walked once per process all the same, so even a cycle ends.
        while (!next.empty()) {
            const std::uint32_t id = next.back();
            next.pop_back();
            // Velmora's own process ends the branch here, so neither it nor what is reached only
            // through it gets muted.
            if (id == 0 || id == self || !tree.insert(id).second) {
                continue;
            }
            const auto [first, last] = children.equal_range(id);
            for (auto it = first; it != last; ++it) {
                next.push_back(it->second);
            }
        }
    }
    if (!snapshot && !locked_.empty()) {
        system_.Diagnose("audio: no process snapshot; only the locked window's own process is muted");
    }
    return trees;
}

// Can be repeated at any time: a session already tracked only gains slots, while a new one is
// muted and recorded.
void AudioMute::Sweep() {
    if (locked_.empty()) {
        return;
    }
    const auto trees = Trees();
    std::vector<AudioSessionEntry> found;
    std::uint32_t endpoints = 0;
    const std::int32_t hr = audio_.EnumSessions(found, &endpoints);
    // A failure does not return early: whatever entries did arrive are still handled below.
    if (Failed(hr) && !toldEnumFailed_) {
        toldEnumFailed_ = true;
        system_.Diagnose("audio: the sessions could not be enumerated (" + Hex(hr) +
                         "); the lock holds, with what sound could not be muted");
    } else if (!Failed(hr) && endpoints == 0 && !toldNoDevice_) {
        toldNoDevice_ = true;
        system_.Diagnose("audio: no active audio device; the lock holds with nothing to mute");
    }
    for (const AudioSessionEntry& entry : found) {
        // Trees can overlap, as when a parent and its child each own a locked window, so one
        // session may belong to several slots.
        std::set<std::int32_t> covering;
        for (const auto& [slot, tree] : trees) {
            if (tree.count(entry.processId) != 0) {
                covering.insert(slot);
            }
        }
        if (covering.empty()) {
            continue;
        }
        // The mute is not set again here, so a session the user unmuted during the lock stays
        // audible.
        if (const auto known = sessions_.find(entry.session); known != sessions_.end()) {
            known->second.slots.insert(covering.begin(), covering.end());
            continue;
        }
        bool muted = false;
        std::int32_t result = audio_.GetMute(entry.session, &muted);
        if (!Failed(result) && !muted) {
            result = audio_.SetMute(entry.session, true);
        }
        if (Failed(result)) {
            // Left untracked, so the next look tries it again.
            system_.Diagnose("audio: a session of process " + std::to_string(entry.processId) +
                             " refused its mute (" + Hex(result) + "); the lock holds");
            continue;
        }
        // muted still holds the state from before SetMute. A session that was already silent is
        // recorded as not ours, and the unlock leaves it silent.
        sessions_[entry.session] = Session{entry.processId, !muted, std::move(covering)};
    }
}

// The slot must be in locked_ before the sweep, which builds its trees from that map.
void AudioMute::Locked(std::int32_t slot, std::uint32_t processId) {
    if (!enabled_ || processId == 0 || processId == system_.GetCurrentProcessId()) {
        return;
    }
    locked_[slot] = processId;
    Sweep();
    RegisterOnce();
}

// Resumes a lock made by an earlier run; muted lists the processes whose sessions that run had
// silenced.
void AudioMute::TakenBack(std::int32_t slot, std::uint32_t processId,
                          const std::vector<std::uint32_t>& muted) {
    if (processId == 0 || processId == system_.GetCurrentProcessId()) {
        return;
    }
    if (!muted.empty()) {
        // Still muted, they were muted by the Velmora that locked them; one that the user
        // unmuted since is the user's.
        std::vector<AudioSessionEntry> found;
        std::uint32_t endpoints = 0;
        audio_.EnumSessions(found, &endpoints);
        for (const AudioSessionEntry& entry : found) {
            bool isMuted = false;
            if (std::find(muted.begin(), muted.end(), entry.processId) == muted.end() ||
                Failed(audio_.GetMute(entry.session, &isMuted)) || !isMuted) {
                continue;
            }
            // Claimed before the sweep below, which would otherwise find these sessions muted
            // already and record them as not ours, leaving them silent after the unlock.
            Session& session = sessions_[entry.session];
            session.processId = entry.processId;
            session.ours = true;
            session.slots.insert(slot);
        }
    }
    if (enabled_) {
        locked_[slot] = processId;
        Sweep();
        RegisterOnce();
    } else if (!muted.empty()) {
        // Not muted any further, but the unlock still gives back what was taken.
        locked_[slot] = processId;
    }
}

// Does not check enabled_, so sound taken earlier is returned even if muting has since been turned
// off.
void AudioMute::Unlocked(std::int32_t slot) {
    if (locked_.erase(slot) == 0) {
        return;
    }
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        Session& session = it->second;
        // The erase runs first and drops this slot. A session held by slots 1 and 2 stays muted
        // when 1 unlocks and is released when 2 does.
        if (session.slots.erase(slot) == 0 || !session.slots.empty()) {
            ++it;
            continue;
        }
        if (session.ours) {
            // A session that ended meanwhile refuses; there is nothing left to give back then.
            const std::int32_t hr = audio_.SetMute(it->first, false);
            if (Failed(hr)) {
                system_.Diagnose("audio: a session of process " + std::to_string(session.processId) +
                                 " refused its unmute (" + Hex(hr) + ")");
            }
        }
        // Forgotten even if the unmute failed, so it is not tried again.
        it = sessions_.erase(it);
    }
}

// Returns whether a sweep ran, not whether it found anything new.
bool AudioMute::SessionCreated() {
    if (!enabled_ || locked_.empty()) {
        return false;
    }
    Sweep();
    return true;
}

bool AudioMute::Tick() {
    // The increment comes last, so ticks count only while polling is needed: no notification,
    // muting enabled and something locked.
    if (notified_ || !enabled_ || locked_.empty() || ++ticks_ < PollTicks) {
        return false;
    }
    ticks_ = 0;
    Sweep();
    return true;
}

// Lists each process once, in ascending order, and leaves out sessions that were silent before the
// lock. TakenBack accepts the same form.
std::vector<std::uint32_t> AudioMute::MutedFor(std::int32_t slot) const {
    std::set<std::uint32_t> ids;
    for (const auto& [id, session] : sessions_) {
        if (session.ours && session.slots.count(slot) != 0) {
            ids.insert(session.processId);
        }
    }
    return {ids.begin(), ids.end()};
}

} // namespace velmora
