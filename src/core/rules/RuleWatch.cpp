#include "core/rules/RuleWatch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "access/LockPassword.h"
#include "core/lock/Cloak.h"
#include "core/lock/OwnedWindows.h"
#include "core/rules/RunningPrograms.h"
#include "platform/Platform.h"
#include "platform/WinConst.h"

namespace velmora {

RuleWatch* RuleWatch::current_ = nullptr;

RuleWatch::RuleWatch(const Platform& platform, LockRoads& roads, Cloak& cloak, LockPassword& password,
                     const RunningPrograms& programs, std::function<void()> captionChanged)
    : platform_(platform), roads_(roads), cloak_(cloak), password_(password), programs_(programs),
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
        storeNotice_ = "One lock rule unreadable: the rest apply";
    } else if (stored.refused > 1) {
        storeNotice_ = std::to_string(stored.refused) + " lock rules unreadable: the rest apply";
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
    // Windows already open are judged again under the new rules; one made transparent for the
    // old ones and not locked is shown as it was.
    for (const auto& [hwnd, judged] : std::exchange(judged_, {})) {
        if (cloak_.Concealed(hwnd) && !roads_.IsLocked(hwnd)) {
            cloak_.Uncover(hwnd);
        }
    }
    seenIconic_.clear();
    retryAfter_.clear();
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
        // From creation to hide: a ruled window is made transparent as it is created, and what
        // the watch knows of a window goes when it is destroyed.
        showHook_ = hook(win::EVENT_OBJECT_CREATE, win::EVENT_OBJECT_HIDE);
        minimizeHook_ = hook(win::EVENT_SYSTEM_MINIMIZESTART, win::EVENT_SYSTEM_MINIMIZESTART);
        uncloakHook_ = hook(win::EVENT_OBJECT_UNCLOAKED, win::EVENT_OBJECT_UNCLOAKED);
    } else if (!watching) {
        showHook_.reset();
        minimizeHook_.reset();
        uncloakHook_.reset();
        eventsSeen_ = false;
        exempt_.clear();
    }
    // Every 200 ms, or every 15 ms while a new window is about where no shows are reported.
    const std::uint32_t interval = fast_ && !eventsSeen_ ? FastScanIntervalMs : ScanIntervalMs;
    if (!watching) {
        timer_.reset();
        timerInterval_ = 0;
    } else if (!timer_ || interval != timerInterval_) {
        timer_.reset();
        timerInterval_ = 0;
        if (wm.SetTimer(main_, TimerId, interval) != 0) {
            timer_ = UniqueTimer(wm, {main_, TimerId});
            timerInterval_ = interval;
        }
    }
}

void RuleWatch::Tick() {
    if (stopped_) {
        return;
    }
    ++ticks_;
    const std::uint32_t now = platform_.system.GetTickCount();
    CheckWatchedProcesses();
    if ((!rules_.empty() || WatchingProcesses()) &&
        (!eventsSeen_ || ticks_ % ScanEveryTicksWithEvents == 0)) {
        Scan();
    }
    // Fast only while a new window is about: its cost is a walk of the windows the watch has
    // judged already, a few calls each.
    const bool fast = !eventsSeen_ && static_cast<std::int32_t>(fastUntil_ - now) > 0;
    if (fast != fast_) {
        fast_ = fast;
        Update();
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
    if (exempt_.count(hwnd) != 0 || roads_.IsLocked(hwnd) || !visible) {
        return Verdict::NotRuled;
    }
    // A box of a locked window is the lock's own to hide. A framework's main window once locked
    // is hidden, so its box has a hidden owner of its program and would pass for a main window.
    if (const Hwnd root = RootOwner(wm, hwnd); root != hwnd && roads_.IsLocked(root)) {
        return Verdict::NotRuled;
    }
    if (!programs_.Candidate(hwnd)) {
        PassOver(hwnd);
        return Verdict::NotRuled;
    }
    // The program started locked is its own rule: any window of it, as it opens.
    WatchedProcess* watched = change == WindowChange::Opened ? Watched(hwnd) : nullptr;
    if (watched == nullptr) {
        const Judged* judged = Judge(hwnd);
        if (judged == nullptr || !judged->named) {
            return Verdict::NotRuled;
        }
        const std::u16string title = programs_.Title(hwnd);
        const bool ruled = std::any_of(rules_.begin(), rules_.end(), [&](const LockRule& rule) {
            return RuleApplies(platform_.system, rule, judged->image, title, change);
        });
        if (!ruled) {
            PassOver(hwnd);
            return Verdict::NotRuled;
        }
    }
    const std::uint32_t watchedId = watched != nullptr ? watched->id : 0;
    const std::uint32_t now = platform_.system.GetTickCount();
    if (const auto retry = retryAfter_.find(hwnd); retry != retryAfter_.end()) {
        // A window that would not hide is tried again once it answers, not at every look: each
        // try waits for it.
        if (static_cast<std::int32_t>(retry->second - now) > 0 || !Answers(hwnd)) {
            return Verdict::Refused;
        }
    }
    // Transparent first, before its icon: the icon request waits for the shell.
    if (change == WindowChange::Opened) {
        cloak_.Conceal(hwnd);
    }
    examining_ = true;
    const bool locked = roads_.Lock(hwnd, watched != nullptr ? LockReason::Command : LockReason::Rule);
    examining_ = false;
    // Looked up again: the lock let messages in, and a command among them may have added a watch.
    for (WatchedProcess& process : processes_) {
        if (watchedId != 0 && process.id == watchedId && process.state != WatchState::Locked) {
            process.state = locked ? WatchState::Locked : WatchState::Refused;
        }
    }
    if (locked) {
        retryAfter_.erase(hwnd);
    } else if (wm.IsWindow(hwnd) && !Answers(hwnd)) {
        // Hung as it opened: locked once it answers, and transparent meanwhile where it could
        // be made so.
        retryAfter_[hwnd] = now + RetryRefusedMs;
    } else {
        // It answers and still would not be locked (a window of an administrator's program):
        // left in view as the refusal says, until it is hidden and shown again. Tried at every
        // scan, its icon would come and go in the notification area.
        retryAfter_.erase(hwnd);
        cloak_.Uncover(hwnd);
        exempt_.insert(hwnd);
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
    std::set<Hwnd> present;
    std::set<Hwnd> visible;
    std::set<Hwnd> iconic;
    for (const Hwnd hwnd : programs_.TopLevelWindows()) {
        present.insert(hwnd);
        const bool isNew = judged_.count(hwnd) == 0;
        const Judged* judged = Judge(hwnd);
        // Judged once: a window of a program no rule names costs nothing more.
        if (judged == nullptr || (!judged->named && (!WatchingProcesses() || Watched(hwnd) == nullptr))) {
            continue;
        }
        if (!wm.IsWindowVisible(hwnd)) {
            if (isNew && !roads_.IsLocked(hwnd)) {
                // About to show, most likely: transparent now, and looked at often until then.
                ConcealEarly(hwnd, *judged);
                fastUntil_ = platform_.system.GetTickCount() + FastScanForMs;
            }
            continue;
        }
        visible.insert(hwnd);
        if (exempt_.count(hwnd) != 0 || roads_.IsLocked(hwnd)) {
            continue;
        }
        // Every look while it is in view: a window passed over (a tool window, no-activate,
        // owned, cloaked, hung, another title) may have become one a rule locks.
        const Verdict verdict = Examine(hwnd, WindowChange::Opened);
        if (verdict == Verdict::Later) {
            continue;
        }
        if (verdict != Verdict::Locked && isNew) {
            fastUntil_ = platform_.system.GetTickCount() + FastScanForMs;
        }
        if (minimizeRules && verdict != Verdict::Locked && wm.IsIconic(hwnd)) {
            iconic.insert(hwnd);
            if (seenIconic_.count(hwnd) == 0 && Examine(hwnd, WindowChange::Minimized) == Verdict::Later) {
                iconic.erase(hwnd);
            }
        }
    }
    // A window no longer listed was destroyed.
    std::vector<Hwnd> gone;
    for (const auto& [hwnd, judged] : judged_) {
        if (present.count(hwnd) == 0) {
            gone.push_back(hwnd);
        }
    }
    for (const Hwnd hwnd : gone) {
        Forget(hwnd);
    }
    // A window hidden or closed since the last look is ruled again when it shows.
    std::erase_if(exempt_, [&](Hwnd hwnd) { return visible.count(hwnd) == 0 && !roads_.IsLocked(hwnd); });
    seenIconic_ = std::move(iconic);
}

const RuleWatch::Judged* RuleWatch::Judge(Hwnd hwnd) {
    if (const auto it = judged_.find(hwnd); it != judged_.end()) {
        return &it->second;
    }
    std::uint32_t process = 0;
    platform_.wm.GetWindowThreadProcessId(hwnd, &process);
    if (process == 0) {
        return nullptr;
    }
    Judged judged;
    // Velmora's own windows are never ruled; a process whose name cannot be read is not either.
    judged.named = process != platform_.system.GetCurrentProcessId() &&
                   programs_.ImageName(hwnd, judged.image) &&
                   AnyRuleNames(platform_.system, rules_, judged.image);
    return &judged_.emplace(hwnd, std::move(judged)).first->second;
}

void RuleWatch::Forget(Hwnd hwnd) {
    judged_.erase(hwnd);
    retryAfter_.erase(hwnd);
    exempt_.erase(hwnd);
    seenIconic_.erase(hwnd);
    if (cloak_.Concealed(hwnd)) {
        cloak_.Forget(hwnd);
    }
}

void RuleWatch::ConcealEarly(Hwnd hwnd, const Judged& judged) {
    if (!password_.PasswordInForce() || cloak_.Concealed(hwnd)) {
        return;
    }
    // Only what could become an application window: a child window goes with its parent, and a
    // tool or no-activate window (a menu, the input method's window) is shown as it is drawn.
    WindowManager& wm = platform_.wm;
    const auto style = static_cast<std::uint32_t>(wm.GetWindowLongPtrW(hwnd, win::GWL_STYLE));
    const auto exStyle = static_cast<std::uint32_t>(wm.GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE));
    if ((style & (win::WS_CHILD | win::WS_DISABLED)) != 0 ||
        (exStyle & (win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE)) != 0) {
        return;
    }
    // The program started locked is its own rule, whatever the window's title.
    bool ruled = Watched(hwnd) != nullptr;
    if (!ruled && judged.named) {
        const std::u16string title = programs_.Title(hwnd);
        ruled = std::any_of(rules_.begin(), rules_.end(), [&](const LockRule& rule) {
            return RuleApplies(platform_.system, rule, judged.image, title, WindowChange::Opened);
        });
    }
    if (ruled) {
        // Briefly: a program still making its window answers only once it has shown it, and
        // its show is looked at then.
        cloak_.Conceal(hwnd, EarlyAnswerMs);
    }
}

void RuleWatch::PassOver(Hwnd hwnd) {
    // Made transparent as it was created, and in view now as a window no rule locks (a menu, a
    // tool window, a box of a window in view, another title): it is shown as its program drew
    // it. A cloaked one waits: it is looked at again when it is uncloaked.
    if (cloak_.Concealed(hwnd) && !platform_.wm.IsCloaked(hwnd)) {
        cloak_.Uncover(hwnd);
    }
}

bool RuleWatch::Answers(Hwnd hwnd) {
    std::uintptr_t ignored = 0;
    // Briefly: a window that has not answered for a while is told hung at once.
    return platform_.wm.SendMessageTimeoutA(hwnd, win::WM_NULL, 0, 0, win::SMTO_ABORTIFHUNG, 50, &ignored);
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
    // Only a report of a show makes the scan a mere net: Wine 8 reports creations and
    // destructions of other programs' windows, and never a show.
    if (event != win::EVENT_OBJECT_CREATE && event != win::EVENT_OBJECT_DESTROY && !eventsSeen_) {
        eventsSeen_ = true;
        Update();
    }
    switch (event) {
    case win::EVENT_OBJECT_CREATE:
        // Before its first show: the moment the window can be made transparent unseen. A child
        // window (every control reports its creation) goes with its parent.
        if ((static_cast<std::uint32_t>(platform_.wm.GetWindowLongPtrW(hwnd, win::GWL_STYLE)) &
             win::WS_CHILD) != 0) {
            break;
        }
        if (const Judged* judged = Judge(hwnd); judged != nullptr && !roads_.IsLocked(hwnd)) {
            ConcealEarly(hwnd, *judged);
        }
        break;
    case win::EVENT_OBJECT_DESTROY:
        Forget(hwnd);
        break;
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
            seenIconic_.erase(hwnd);
            // A window that hung as it opened and hides and shows once it answers is tried at
            // its show.
            retryAfter_.erase(hwnd);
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
