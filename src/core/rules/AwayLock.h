#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/lock/LockRoads.h"
#include "core/rules/LockRules.h"
#include "hook/MainWindowCommands.h"
#include "platform/Handles.h"
#include "platform/WindowManagerHandles.h"

namespace velmora {

class LockPassword;
class RuleWatch;
struct Platform;

// Locks every window of a ruled program and Velmora's own when the owner is away: idle for the
// minutes chosen, or the session locked, switched away from or disconnected. Whatever dialog
// is up then ends as if cancelled. Every lock takes the one lock road.
class AwayLock {
public:
    // One timer on the main window, running only while the idle time is watched or Terminal
    // Services is still to be asked for session notifications.
    static constexpr std::uint32_t TimerId = MainWindowCommands::AwayTimerId;
    static constexpr std::uint32_t IntervalMs = 1000;
    // At sign-in Terminal Services may not be ready yet; asked again each second for a while.
    static constexpr int SessionRetryLimit = 120;

    // captionChanged: what Caption() says changed, for the main window's frame.
    AwayLock(const Platform& platform, LockRoads& roads, LockPassword& password, RuleWatch& rules,
             std::function<void()> captionChanged);
    ~AwayLock();
    AwayLock(const AwayLock&) = delete;
    AwayLock& operator=(const AwayLock&) = delete;

    // Reads the away settings from the store and puts them in force.
    void Start(Hwnd mainWindow);
    // New settings (the dialog's OK): in force at once.
    void Apply(AwaySettings away);
    // Shut-down: nothing more is watched.
    void Stop();

    void Tick();
    // WM_WTSSESSION_CHANGE.
    void SessionChange(std::uint32_t code, std::uint32_t session);
    // Every window of a ruled program in view and Velmora's own, whatever dialog is up: when the
    // owner is away, and at once for Lock now.
    void LockAway(LockReason reason);

    const AwaySettings& Settings() const { return away_; }
    // What the main window's frame says of the away lock (session notifications never came);
    // empty when there is nothing to say.
    const std::string& Caption() const { return caption_; }

private:
    void CheckIdle();
    void RegisterSession();
    void Update();
    void SetCaption(std::string text);

    const Platform& platform_;
    LockRoads& roads_;
    LockPassword& password_;
    RuleWatch& rules_;
    std::function<void()> captionChanged_;
    Hwnd main_ = 0;
    bool stopped_ = false;
    AwaySettings away_;
    bool awayLocked_ = false;
    std::uint32_t sessionId_ = 0;
    bool sessionRegistered_ = false;
    int sessionRetriesLeft_ = 0;
    bool sessionFailed_ = false;
    std::string caption_;
    UniqueTimer timer_;
};

} // namespace velmora
