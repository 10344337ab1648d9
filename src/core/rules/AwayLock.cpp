#include "core/rules/AwayLock.h"

#include <utility>
#include <vector>

#include "access/LockPassword.h"
#include "core/rules/RuleWatch.h"
#include "platform/Platform.h"
#include "platform/WinConst.h"

namespace velmora {

AwayLock::AwayLock(const Platform& platform, LockRoads& roads, LockPassword& password, RuleWatch& rules,
                   std::function<void()> captionChanged)
    : platform_(platform), roads_(roads), password_(password), rules_(rules),
      captionChanged_(std::move(captionChanged)) {}

AwayLock::~AwayLock() {
    Stop();
}

void AwayLock::Start(Hwnd mainWindow) {
    main_ = mainWindow;
    std::uint32_t session = 0;
    if (platform_.system.ProcessIdToSessionId(platform_.system.GetCurrentProcessId(), &session)) {
        sessionId_ = session;
    }
    Apply(LoadAwaySettings(platform_.forms.Settings()));
}

void AwayLock::Apply(AwaySettings away) {
    if (stopped_ || main_ == 0) {
        return;
    }
    away_ = away;
    if (away_.idleMinutes > MaxIdleMinutes) {
        away_.idleMinutes = 0;
    }
    if (away_.onSessionLock && !sessionRegistered_) {
        sessionRetriesLeft_ = SessionRetryLimit;
        sessionFailed_ = false;
        SetCaption("");
        RegisterSession();
    } else if (!away_.onSessionLock && sessionRegistered_) {
        platform_.system.WTSUnRegisterSessionNotification(main_);
        sessionRegistered_ = false;
    } else if (!away_.onSessionLock) {
        SetCaption("");
    }
    Update();
}

void AwayLock::Stop() {
    stopped_ = true;
    timer_.reset();
    if (sessionRegistered_) {
        platform_.system.WTSUnRegisterSessionNotification(main_);
        sessionRegistered_ = false;
    }
}

void AwayLock::Update() {
    const bool wanted = !stopped_ && (away_.idleMinutes != 0 ||
                                      (away_.onSessionLock && !sessionRegistered_ && !sessionFailed_));
    if (!wanted) {
        timer_.reset();
    } else if (!timer_ && platform_.wm.SetTimer(main_, TimerId, IntervalMs) != 0) {
        timer_ = UniqueTimer(platform_.wm, {main_, TimerId});
    }
}

void AwayLock::Tick() {
    if (stopped_) {
        return;
    }
    if (away_.onSessionLock && !sessionRegistered_ && !sessionFailed_) {
        RegisterSession();
        Update();
    }
    CheckIdle();
}

void AwayLock::RegisterSession() {
    if (platform_.system.WTSRegisterSessionNotification(main_, win::NOTIFY_FOR_THIS_SESSION)) {
        sessionRegistered_ = true;
        if (sessionFailed_) {
            sessionFailed_ = false;
            SetCaption("");
        }
        return;
    }
    if (--sessionRetriesLeft_ <= 0) {
        sessionFailed_ = true;
        SetCaption("Session lock not heard: no lock when locked");
    }
}

void AwayLock::CheckIdle() {
    if (away_.idleMinutes == 0) {
        return;
    }
    std::uint32_t lastInput = 0;
    // The input's tick first, the clock second: read the other way round, an input between
    // the two would seem to come from the future.
    if (!platform_.wm.GetLastInputInfo(&lastInput)) {
        return;
    }
    // Unsigned: the tick count wraps after 49.7 days, and the difference still comes out right.
    const std::uint32_t idle = platform_.system.GetTickCount() - lastInput;
    const std::uint32_t limit = away_.idleMinutes * 60000u;
    // A difference past half the range is an input stamped after the clock was read.
    if (idle >= limit && idle < 0x80000000u) {
        if (!awayLocked_) {
            awayLocked_ = true;
            LockAway(LockReason::Idle);
        }
    } else {
        awayLocked_ = false;
    }
}

void AwayLock::SessionChange(std::uint32_t code, std::uint32_t session) {
    // Every session's changes can reach a window registered for all of them; only this one's
    // count.
    if (stopped_ || !away_.onSessionLock || session != sessionId_) {
        return;
    }
    if (code == win::WTS_SESSION_LOCK || code == win::WTS_CONSOLE_DISCONNECT ||
        code == win::WTS_REMOTE_DISCONNECT) {
        LockAway(LockReason::Session);
    }
}

void AwayLock::LockAway(LockReason reason) {
    if (stopped_ || !password_.PasswordInForce()) {
        return;
    }
    // A prompt or dialog open now would leave the password's question, or a setting, in view
    // of whoever comes to the screen: it is cancelled, and the window it stood for stays locked.
    roads_.CancelOpenDialogs();
    for (const Hwnd hwnd : rules_.RuledWindowsInView()) {
        // A lock on the way can take another of them with it (a window and its owner).
        if (!roads_.IsLocked(hwnd)) {
            roads_.Lock(hwnd, reason);
        }
    }
    if (!roads_.MainWindowLocked()) {
        roads_.Lock(main_, reason);
    }
}

void AwayLock::SetCaption(std::string text) {
    if (text == caption_) {
        return;
    }
    caption_ = std::move(text);
    captionChanged_();
}

} // namespace velmora
