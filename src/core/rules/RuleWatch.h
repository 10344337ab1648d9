#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lock/LockRoads.h"
#include "core/rules/LockRules.h"
#include "hook/MainWindowCommands.h"
#include "platform/Handles.h"
#include "platform/WindowManagerHandles.h"

namespace velmora {

class LockPassword;
class RunningPrograms;
struct Platform;

// Locks what the owner chose without a key being pressed: windows of ruled programs as they
// open or are minimized, and everything ruled plus Velmora's own window when the owner is
// away (idle, the session locked, switched away from or disconnected). Every lock it makes
// takes the one lock road.
class RuleWatch {
public:
    // One timer on the main window: it scans the top-level windows where the window manager
    // does not report shown windows of other programs (Wine 8), checks the idle time, and asks
    // again for session notifications Terminal Services refused. It runs only while one of
    // those is wanted.
    static constexpr std::uint32_t TimerId = MainWindowCommands::RulesTimerId;
    static constexpr std::uint32_t ScanIntervalMs = 200;
    static constexpr std::uint32_t AwayIntervalMs = 1000;
    // Once the window manager has reported a window of another program, the scan is only a net
    // for a report that went missing: one tick in this many.
    static constexpr int ScanEveryTicksWithEvents = 5;
    // At sign-in Terminal Services may not be ready yet; asked again each second for a while.
    static constexpr int SessionRetryLimit = 120;

    // captionChanged: what Caption() says changed, for the main window's frame.
    RuleWatch(const Platform& platform, LockRoads& roads, LockPassword& password,
              const RunningPrograms& programs, std::function<void()> captionChanged);
    ~RuleWatch();
    RuleWatch(const RuleWatch&) = delete;
    RuleWatch& operator=(const RuleWatch&) = delete;

    // Reads the rules and the away settings from the store and puts them in force; windows of
    // a ruled program already open are locked now.
    void Start(Hwnd mainWindow);
    // New rules and away settings (the dialog's OK): in force at once, windows already open
    // included.
    void Apply(std::vector<LockRule> rules, AwaySettings away);
    // Shut-down: nothing more is watched.
    void Stop();

    void Tick();
    // WM_WTSSESSION_CHANGE.
    void SessionChange(std::uint32_t code, std::uint32_t session);
    // A window came back for the password: a rule leaves it in view until its program hides it
    // and shows it again, or closes it.
    void Revealed(Hwnd hwnd);
    // The away lock: every window of a ruled program and Velmora's own, whatever dialog is up.
    void LockAway(LockReason reason);

    // A program started locked from the command line: the windows of that process alone are
    // locked as they open, as a rule would lock them, until the process ends or the owner
    // brings one of its windows back with the password. False when it cannot be watched: gone,
    // of another session, or too many watched already.
    static constexpr std::size_t MaxWatchedProcesses = 16;
    enum class WatchState { Unknown, Pending, Locked, Refused, Ended };
    bool WatchProcess(std::uint32_t processId);
    // How the watch has gone: Locked once one of its windows was locked, Refused when the first
    // that showed could not be, Ended when the process ended before any showed.
    WatchState ProcessState(std::uint32_t processId) const;

    const std::vector<LockRule>& Rules() const { return rules_; }
    const AwaySettings& Away() const { return away_; }
    // What the main window's frame says about the rules (a value that could not be read, the
    // session's notifications refused); empty when there is nothing to say. A refused lock is
    // core/RefusalTeller's to tell.
    const std::string& Caption() const { return caption_; }

    static void WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                             std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs);

private:
    void Put(std::vector<LockRule> rules, AwaySettings away);
    enum class Verdict { Locked, NotRuled, Refused, Later };
    Verdict Examine(Hwnd hwnd, WindowChange change, bool reportedShown = false);
    bool RuleFor(Hwnd hwnd, WindowChange change);
    bool AnyMinimizeRule() const;
    struct WatchedProcess {
        std::uint32_t id;
        std::uintptr_t handle; // 0 once it is no longer watched
        WatchState state;
    };
    WatchedProcess* Watched(Hwnd hwnd);
    bool WatchingProcesses() const;
    void EndWatch(WatchedProcess& process);
    void CheckWatchedProcesses();
    void Scan();
    void CheckIdle();
    void RegisterSession();
    void Update();
    void Event(std::uint32_t event, Hwnd hwnd);
    void RunDeferred();
    void SetCaption(std::string text);

    const Platform& platform_;
    LockRoads& roads_;
    LockPassword& password_;
    const RunningPrograms& programs_;
    std::function<void()> captionChanged_;
    Hwnd main_ = 0;
    bool stopped_ = false;
    std::vector<LockRule> rules_;
    AwaySettings away_;
    // What the frame says of the stored rules until the owner stores new ones.
    std::string storeNotice_;

    std::set<Hwnd> seenVisible_;
    std::set<Hwnd> seenIconic_;
    // Unlocked by the password; left in view until hidden again or closed.
    std::set<Hwnd> exempt_;
    bool eventsSeen_ = false;
    int ticks_ = 0;
    bool examining_ = false;
    struct Deferred {
        Hwnd hwnd;
        WindowChange change;
        bool reportedShown;
    };
    std::deque<Deferred> deferred_;
    // The watches of processes started locked, and how the last ones ended.
    std::vector<WatchedProcess> processes_;

    bool awayLocked_ = false;
    std::uint32_t sessionId_ = 0;
    bool sessionRegistered_ = false;
    int sessionRetriesLeft_ = 0;
    bool sessionFailed_ = false;

    std::string caption_;
    std::uint32_t timerInterval_ = 0;

    UniqueWinEventHook showHook_;
    UniqueWinEventHook minimizeHook_;
    UniqueWinEventHook uncloakHook_;
    UniqueTimer timer_;

    static RuleWatch* current_;
};

} // namespace velmora
