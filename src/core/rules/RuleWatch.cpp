#include "core/rules/RuleWatch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "access/LockPassword.h"
#include "core/rules/RunningPrograms.h"
#include "platform/Platform.h"
#include "platform/WinConst.h"

namespace velmora {

RuleWatch* RuleWatch::current_ = nullptr;

RuleWatch::RuleWatch(const Platform& platform, LockRoads& roads, LockPassword& password,
                     const RunningPrograms& programs, std::function<void()> captionChanged)
    : platform_(platform), roads_(roads), password_(password), programs_(programs),
      captionChanged_(std::move(captionChanged)) {}

RuleWatch::~RuleWatch() {
    if (current_ == this) {
        current_ = nullptr;
    }
    for (WatchedProcess& process : processes_) {
        EndWatch(process);
    }
}

void RuleWatch::Start(Hwnd mainWindow) {
    main_ = mainWindow;
    SettingsStore& store = platform_.forms.Settings();
    StoredRules stored = LoadLockRules(store);
    // One string that is no rule drops only itself; the owner hears of it, once, in the frame.
    if (stored.unreadable) {
        storeNotice_ = "Lock rules could not be read: none apply";
    } else if (stored.refused == 1) {
        storeNotice_ = "A lock rule could not be read: the others apply";
    } else if (stored.refused > 1) {
        storeNotice_ = std::to_string(stored.refused) + " lock rules could not be read: the others apply";
    }
    std::uint32_t session = 0;
    if (platform_.system.ProcessIdToSessionId(platform_.system.GetCurrentProcessId(), &session)) {
        sessionId_ = session;
    }
    Put(std::move(stored.rules));
}

void RuleWatch::Apply(std::vector<LockRule> rules) {
    // The owner's own rules, stored by the dialog: what the store said of the old ones is past.
    storeNotice_.clear();
    Put(std::move(rules));
}

void RuleWatch::Put(std::vector<LockRule> rules) {
    if (stopped_ || main_ == 0) {
        return;
    }
    rules_ = std::move(rules);
    SetCaption(storeNotice_);
    // Windows already open are looked at again under the new rules.
    seenVisible_.clear();
    seenIconic_.clear();
    Update();
    if (!rules_.empty()) {
        Scan();
    }
}

void RuleWatch::Stop() {
    stopped_ = true;
    timer_.reset();
    showHook_.reset();
    minimizeHook_.reset();
    uncloakHook_.reset();
    deferred_.clear();
    for (WatchedProcess& process : processes_) {
        EndWatch(process);
    }
}

bool RuleWatch::WatchProcess(std::uint32_t processId) {
    if (stopped_ || main_ == 0 || processId == 0) {
        return false;
    }
    std::uint32_t session = 0;
    if (!platform_.system.ProcessIdToSessionId(processId, &session) || session != sessionId_) {
        return false;
    }
    std::erase_if(processes_, [&](const WatchedProcess& p) { return p.id == processId && p.handle == 0; });
    if (std::any_of(processes_.begin(), processes_.end(),
                    [&](const WatchedProcess& p) { return p.id == processId; })) {
        return true;
    }
    const auto running = std::count_if(processes_.begin(), processes_.end(),
                                       [](const WatchedProcess& p) { return p.handle != 0; });
    if (static_cast<std::size_t>(running) >= MaxWatchedProcesses) {
        return false;
    }
    // The handle keeps the id from passing to another process while the watch lasts.
    const std::uintptr_t handle = platform_.system.OpenProcessToWatch(processId);
    if (handle == 0) {
        return false;
    }
    // How the watches that ended went is kept for their commands to ask, the oldest let go.
    while (processes_.size() >= 2 * MaxWatchedProcesses) {
        const auto ended = std::find_if(processes_.begin(), processes_.end(),
                                        [](const WatchedProcess& p) { return p.handle == 0; });
        processes_.erase(ended);
    }
    processes_.push_back({processId, handle, WatchState::Pending});
    Update();
    Scan();
    return true;
}

RuleWatch::WatchState RuleWatch::ProcessState(std::uint32_t processId) const {
    for (const WatchedProcess& process : processes_) {
        if (process.id == processId) {
            return process.state;
        }
    }
    return WatchState::Unknown;
}

RuleWatch::WatchedProcess* RuleWatch::Watched(Hwnd hwnd) {
    std::uint32_t process = 0;
    platform_.wm.GetWindowThreadProcessId(hwnd, &process);
    for (WatchedProcess& watched : processes_) {
        if (watched.handle != 0 && watched.id == process) {
            return &watched;
        }
    }
    return nullptr;
}

bool RuleWatch::WatchingProcesses() const {
    return std::any_of(processes_.begin(), processes_.end(),
                       [](const WatchedProcess& p) { return p.handle != 0; });
}

void RuleWatch::EndWatch(WatchedProcess& process) {
    if (process.handle != 0) {
        platform_.system.CloseProcess(std::exchange(process.handle, 0));
    }
    if (process.state == WatchState::Pending) {
        process.state = WatchState::Ended;
    }
}

void RuleWatch::CheckWatchedProcesses() {
    bool ended = false;
    for (WatchedProcess& process : processes_) {
        if (process.handle != 0 && platform_.system.ProcessEnded(process.handle)) {
            EndWatch(process);
            ended = true;
        }
    }
    if (ended) {
        Update();
    }
}

void RuleWatch::Update() {
    WindowManager& wm = platform_.wm;
    const bool watching = (!rules_.empty() || WatchingProcesses()) && !stopped_;
    if (watching && !showHook_) {
        // Out of context: the reports come through the message queue, and a window of
        // Velmora's own is never ruled.
        current_ = this;
        const std::uint32_t flags = win::WINEVENT_OUTOFCONTEXT | win::WINEVENT_SKIPOWNPROCESS;
        const auto hook = [&](std::uint32_t first, std::uint32_t last) {
            const Hhook h = wm.SetWinEventHook(first, last, &RuleWatch::WinEventProc, 0, 0, flags);
            return h != 0 ? UniqueWinEventHook(wm, h) : UniqueWinEventHook();
        };
        // Three hooks, not one range: the range from minimize to uncloak takes in every
        // location and name change on the desktop.
        showHook_ = hook(win::EVENT_OBJECT_SHOW, win::EVENT_OBJECT_HIDE);
        minimizeHook_ = hook(win::EVENT_SYSTEM_MINIMIZESTART, win::EVENT_SYSTEM_MINIMIZESTART);
        uncloakHook_ = hook(win::EVENT_OBJECT_UNCLOAKED, win::EVENT_OBJECT_UNCLOAKED);
    } else if (!watching) {
        showHook_.reset();
        minimizeHook_.reset();
        uncloakHook_.reset();
        eventsSeen_ = false;
        exempt_.clear();
    }
    if (!watching) {
        timer_.reset();
    } else if (!timer_ && wm.SetTimer(main_, TimerId, ScanIntervalMs) != 0) {
        timer_ = UniqueTimer(wm, {main_, TimerId});
    }
}

void RuleWatch::Tick() {
    if (stopped_) {
        return;
    }
    ++ticks_;
    CheckWatchedProcesses();
    if ((!rules_.empty() || WatchingProcesses()) &&
        (!eventsSeen_ || ticks_ % ScanEveryTicksWithEvents == 0)) {
        Scan();
    }
}

std::vector<Hwnd> RuleWatch::RuledWindowsInView() {
    std::vector<Hwnd> ruled;
    if (stopped_ || rules_.empty()) {
        return ruled;
    }
    for (const Hwnd hwnd : programs_.TopLevelWindows()) {
        if (!platform_.wm.IsWindowVisible(hwnd) || roads_.IsLocked(hwnd) || !programs_.Candidate(hwnd)) {
            continue;
        }
        std::u16string image;
        if (!programs_.ImageName(hwnd, image)) {
            continue;
        }
        const std::u16string title = programs_.Title(hwnd);
        const bool named = std::any_of(rules_.begin(), rules_.end(), [&](const LockRule& rule) {
            return SameProgram(platform_.system, rule.program, image) &&
                   TitleContains(platform_.system, title, rule.title);
        });
        if (named) {
            // Whatever the password let stay in view, the owner is gone now.
            exempt_.erase(hwnd);
            ruled.push_back(hwnd);
        }
    }
    return ruled;
}

void RuleWatch::Revealed(Hwnd hwnd) {
    // The owner has the program started locked in hand now: its next windows show as usual.
    if (WatchedProcess* process = Watched(hwnd)) {
        EndWatch(*process);
        Update();
    }
    if (!rules_.empty()) {
        exempt_.insert(hwnd);
    }
}

bool RuleWatch::AnyMinimizeRule() const {
    return std::any_of(rules_.begin(), rules_.end(),
                       [](const LockRule& rule) { return rule.when != LockWhen::Open; });
}

RuleWatch::Verdict RuleWatch::Examine(Hwnd hwnd, WindowChange change, bool reportedShown) {
    if (stopped_ || (rules_.empty() && !WatchingProcesses()) || !password_.PasswordInForce()) {
        return Verdict::NotRuled;
    }
    if (examining_) {
        // A lock under way lets messages in while it waits for the icon: this one waits its turn.
        deferred_.push_back({hwnd, change, reportedShown});
        return Verdict::Later;
    }
    WindowManager& wm = platform_.wm;
    // A window reported shown counts as shown: the report can be read before the window's
    // style says it is visible.
    const bool visible = reportedShown || wm.IsWindowVisible(hwnd);
    if (exempt_.count(hwnd) != 0 || roads_.IsLocked(hwnd) || !visible || !programs_.Candidate(hwnd)) {
        return Verdict::NotRuled;
    }
    // The program started locked is its own rule: any window of it, as it opens.
    WatchedProcess* watched = change == WindowChange::Opened ? Watched(hwnd) : nullptr;
    if (watched == nullptr) {
        std::u16string image;
        if (!programs_.ImageName(hwnd, image) || !AnyRuleNames(platform_.system, rules_, image)) {
            return Verdict::NotRuled;
        }
        const std::u16string title = programs_.Title(hwnd);
        const bool ruled = std::any_of(rules_.begin(), rules_.end(), [&](const LockRule& rule) {
            return RuleApplies(platform_.system, rule, image, title, change);
        });
        if (!ruled) {
            return Verdict::NotRuled;
        }
    }
    const std::uint32_t watchedId = watched != nullptr ? watched->id : 0;
    examining_ = true;
    const bool locked = roads_.Lock(hwnd, watched != nullptr ? LockReason::Command : LockReason::Rule);
    examining_ = false;
    // Looked up again: the lock let messages in, and a command among them may have added a watch.
    for (WatchedProcess& process : processes_) {
        if (watchedId != 0 && process.id == watchedId && process.state != WatchState::Locked) {
            process.state = locked ? WatchState::Locked : WatchState::Refused;
        }
    }
    RunDeferred();
    return locked ? Verdict::Locked : Verdict::Refused;
}

void RuleWatch::RunDeferred() {
    while (!deferred_.empty() && !examining_) {
        const Deferred next = deferred_.front();
        deferred_.pop_front();
        Examine(next.hwnd, next.change, next.reportedShown);
    }
}

void RuleWatch::Scan() {
    WindowManager& wm = platform_.wm;
    const bool minimizeRules = AnyMinimizeRule();
    std::set<Hwnd> visible;
    std::set<Hwnd> iconic;
    for (const Hwnd hwnd : programs_.TopLevelWindows()) {
        if (!wm.IsWindowVisible(hwnd)) {
            continue;
        }
        visible.insert(hwnd);
        const bool isNew = seenVisible_.count(hwnd) == 0;
        if (isNew && Examine(hwnd, WindowChange::Opened) == Verdict::Later) {
            // Looked at again on the next scan.
            visible.erase(hwnd);
            continue;
        }
        if (isNew && wm.IsCloaked(hwnd)) {
            // Looked at again once it is uncloaked.
            visible.erase(hwnd);
            continue;
        }
        if (minimizeRules && wm.IsIconic(hwnd)) {
            iconic.insert(hwnd);
            if (seenIconic_.count(hwnd) == 0 && Examine(hwnd, WindowChange::Minimized) == Verdict::Later) {
                iconic.erase(hwnd);
            }
        }
    }
    // A window hidden or closed since the last look is ruled again when it shows.
    std::erase_if(exempt_, [&](Hwnd hwnd) { return visible.count(hwnd) == 0 && !roads_.IsLocked(hwnd); });
    seenVisible_ = std::move(visible);
    seenIconic_ = std::move(iconic);
}

void RuleWatch::WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                             std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs) {
    (void)eventThread;
    (void)eventTimeMs;
    RuleWatch* self = current_;
    // Only the window itself: its caret, cursor or child objects showing say nothing.
    if (self == nullptr || idObject != win::OBJID_WINDOW || idChild != win::CHILDID_SELF) {
        return;
    }
    if (hook != self->showHook_.get() && hook != self->minimizeHook_.get() &&
        hook != self->uncloakHook_.get()) {
        return;
    }
    self->Event(event, hwnd);
}

void RuleWatch::Event(std::uint32_t event, Hwnd hwnd) {
    if (stopped_ || hwnd == 0) {
        return;
    }
    eventsSeen_ = true;
    switch (event) {
    case win::EVENT_OBJECT_SHOW:
        Examine(hwnd, WindowChange::Opened, true);
        break;
    case win::EVENT_OBJECT_UNCLOAKED:
        Examine(hwnd, WindowChange::Opened);
        break;
    case win::EVENT_OBJECT_HIDE:
        // The report of a hide can come after the window is back in view (Velmora's own hide
        // at the lock, reported once the password had shown it again): only a hidden window
        // counts as hidden.
        if (!roads_.IsLocked(hwnd) && !platform_.wm.IsWindowVisible(hwnd)) {
            exempt_.erase(hwnd);
            seenVisible_.erase(hwnd);
            seenIconic_.erase(hwnd);
        }
        break;
    case win::EVENT_SYSTEM_MINIMIZESTART:
        Examine(hwnd, WindowChange::Minimized);
        break;
    default:
        break;
    }
}

void RuleWatch::SetCaption(std::string text) {
    if (text == caption_) {
        return;
    }
    caption_ = std::move(text);
    captionChanged_();
}

} // namespace velmora
