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
// open or are minimized, and the windows of a program started locked. The away lock
// (core/rules/AwayLock) asks it which ruled windows are in view. Every lock it makes takes the
// one lock road.
class RuleWatch {
public:
    // One timer on the main window: it scans the top-level windows where the window manager
    // does not report shown windows of other programs (Wine 8). It runs only while there are
    // rules or programs started locked to watch.
    static constexpr std::uint32_t TimerId = MainWindowCommands::RulesTimerId;
    static constexpr std::uint32_t ScanIntervalMs = 200;
    // Once the window manager has reported a window of another program, the scan is only a net
    // for a report that went missing: one tick in this many.
    static constexpr int ScanEveryTicksWithEvents = 5;

    // captionChanged: what Caption() says changed, for the main window's frame.
    RuleWatch(const Platform& platform, LockRoads& roads, LockPassword& password,
              const RunningPrograms& programs, std::function<void()> captionChanged);
    ~RuleWatch();
    RuleWatch(const RuleWatch&) = delete;
    RuleWatch& operator=(const RuleWatch&) = delete;

    // Reads the rules from the store and puts them in force; windows of a ruled program already
    // open are locked now.
    void Start(Hwnd mainWindow);
    // New rules (the dialog's OK): in force at once, windows already open included.
    void Apply(std::vector<LockRule> rules);
    // Shut-down: nothing more is watched.
    void Stop();

    void Tick();
    // A window came back for the password: a rule leaves it in view until its program hides it
    // and shows it again, or closes it.
    void Revealed(Hwnd hwnd);
    // Every window of a ruled program in view and not locked, whatever its moment: what the
    // away lock takes. The password let them stay in view; the owner is gone now, so they are
    // ruled again.
    std::vector<Hwnd> RuledWindowsInView();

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
    // What the main window's frame says about the rules (a value that could not be read); empty
    // when there is nothing to say. A refused lock is core/RefusalTeller's to tell, the away
    // lock's word AwayLock's.
    const std::string& Caption() const { return caption_; }

    static void WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                             std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs);

private:
    void Put(std::vector<LockRule> rules);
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

    // This Velmora's session: a program started locked must run in it.
    std::uint32_t sessionId_ = 0;

    std::string caption_;

    UniqueWinEventHook showHook_;
    UniqueWinEventHook minimizeHook_;
    UniqueWinEventHook uncloakHook_;
    UniqueTimer timer_;

    static RuleWatch* current_;
};

} // namespace velmora
