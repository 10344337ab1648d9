#include "core/rules/RuleWatch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "access/LockPassword.h"
#include "platform/Platform.h"
#include "platform/WinConst.h"
#include "shell/ModBalloon.h"

namespace velmora {

RuleWatch* RuleWatch::current_ = nullptr;

namespace {

constexpr std::string_view QuotaFullText = "Sorry, quota full!!";
constexpr std::string_view NotValidText = "Not Valid window";

// The classes of the desktop and the task bars: hiding them would hide the icons that unlock.
constexpr const char* ShellClasses[] = {"Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd"};

bool ClassIsOneOf(WindowManager& wm, Hwnd hwnd) {
    char buffer[64] = {};
    if (wm.GetClassNameA(hwnd, buffer, static_cast<int>(sizeof buffer)) <= 0) {
        return false;
    }
    return std::any_of(std::begin(ShellClasses), std::end(ShellClasses),
                       [&](const char* name) { return std::strcmp(buffer, name) == 0; });
}

// Every top-level window, from the top: collected first, as a lock on the way lets messages in
// that can open and close windows.
std::vector<Hwnd> TopLevelWindows(WindowManager& wm) {
    std::vector<Hwnd> windows;
    // A few hundred on a busy desktop; one allocation instead of a dozen on each scan.
    windows.reserve(256);
    wm.EnumWindows([&](Hwnd hwnd) {
        windows.push_back(hwnd);
        return true;
    });
    return windows;
}

} // namespace

RuleWatch::RuleWatch(const Platform& platform, LockRoads& roads, LockPassword& password, ModBalloon& balloon,
                     std::function<void()> captionChanged)
    : platform_(platform), roads_(roads), password_(password), balloon_(balloon),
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
    Put(std::move(stored.rules), LoadAwaySettings(store));
}

void RuleWatch::Apply(std::vector<LockRule> rules, AwaySettings away) {
    // The owner's own rules, stored by the dialog: what the store said of the old ones is past.
    storeNotice_.clear();
    Put(std::move(rules), away);
}

void RuleWatch::Put(std::vector<LockRule> rules, AwaySettings away) {
    if (stopped_ || main_ == 0) {
        return;
    }
    rules_ = std::move(rules);
    away_ = away;
    if (away_.idleMinutes > MaxIdleMinutes) {
        away_.idleMinutes = 0;
    }
    noticeInCaption_ = false;
    SetCaption(storeNotice_);
    if (away_.onSessionLock && !sessionRegistered_) {
        sessionRetriesLeft_ = SessionRetryLimit;
        sessionFailed_ = false;
        RegisterSession();
    } else if (!away_.onSessionLock && sessionRegistered_) {
        platform_.system.WTSUnRegisterSessionNotification(main_);
        sessionRegistered_ = false;
    }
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
    if (sessionRegistered_) {
        platform_.system.WTSUnRegisterSessionNotification(main_);
        sessionRegistered_ = false;
    }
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
    std::uint32_t interval = 0;
    if (!stopped_) {
        if (watching) {
            interval = ScanIntervalMs;
        } else if (away_.idleMinutes != 0 ||
                   (away_.onSessionLock && !sessionRegistered_ && !sessionFailed_)) {
            interval = AwayIntervalMs;
        }
    }
    if (interval == timerInterval_ && (interval == 0 || timer_)) {
        return;
    }
    timer_.reset();
    timerInterval_ = 0;
    if (interval != 0 && wm.SetTimer(main_, TimerId, interval) != 0) {
        timer_ = UniqueTimer(wm, {main_, TimerId});
        timerInterval_ = interval;
    }
}

void RuleWatch::RegisterSession() {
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

void RuleWatch::Tick() {
    if (stopped_) {
        return;
    }
    ++ticks_;
    if (away_.onSessionLock && !sessionRegistered_ && !sessionFailed_) {
        // Each second, whatever the timer's pace.
        if (timerInterval_ >= AwayIntervalMs ||
            ticks_ % static_cast<int>(AwayIntervalMs / ScanIntervalMs) == 0) {
            RegisterSession();
            Update();
        }
    }
    CheckIdle();
    CheckWatchedProcesses();
    if ((!rules_.empty() || WatchingProcesses()) &&
        (!eventsSeen_ || ticks_ % ScanEveryTicksWithEvents == 0)) {
        Scan();
    }
}

void RuleWatch::CheckIdle() {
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

void RuleWatch::SessionChange(std::uint32_t code, std::uint32_t session) {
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

void RuleWatch::LockAway(LockReason reason) {
    if (stopped_ || !password_.PasswordInForce()) {
        return;
    }
    // A prompt or dialog open now would leave the password's question, or a setting, in view
    // of whoever comes to the screen: it is cancelled, and the window it stood for stays locked.
    roads_.CancelOpenDialogs();
    if (!rules_.empty()) {
        for (const Hwnd hwnd : TopLevelWindows(platform_.wm)) {
            if (!platform_.wm.IsWindowVisible(hwnd) || roads_.IsLocked(hwnd) || !Candidate(hwnd)) {
                continue;
            }
            std::u16string image;
            if (!ImageName(hwnd, image)) {
                continue;
            }
            const std::u16string title = Title(hwnd);
            const bool ruled = std::any_of(rules_.begin(), rules_.end(), [&](const LockRule& rule) {
                return SameProgram(platform_.system, rule.program, image) &&
                       TitleContains(platform_.system, title, rule.title);
            });
            if (ruled) {
                exempt_.erase(hwnd);
                roads_.Lock(hwnd, reason);
            }
        }
    }
    if (!roads_.MainWindowLocked()) {
        roads_.Lock(main_, reason);
    }
}

std::vector<RunningProgram> RuleWatch::RunningPrograms() {
    std::vector<RunningProgram> programs;
    WindowManager& wm = platform_.wm;
    for (const Hwnd hwnd : TopLevelWindows(wm)) {
        if (!wm.IsWindowVisible(hwnd) || !Candidate(hwnd)) {
            continue;
        }
        RunningProgram program;
        if (!ImageName(hwnd, program.image)) {
            continue;
        }
        const bool listed = std::any_of(programs.begin(), programs.end(), [&](const RunningProgram& p) {
            return SameProgram(platform_.system, p.image, program.image);
        });
        if (listed) {
            continue;
        }
        program.title = Title(hwnd);
        // Asked of the window's own thread: a hung one gets a moment, then the class's icon.
        for (const std::uint32_t which : {win::ICON_SMALL, win::ICON_BIG}) {
            std::uintptr_t icon = 0;
            if (program.icon == 0 &&
                wm.SendMessageTimeoutA(hwnd, win::WM_GETICON, which, 0, win::SMTO_ABORTIFHUNG, 100, &icon)) {
                program.icon = icon;
            }
        }
        // A class registered with its big icon only has no small one to give.
        for (const int index : {win::GCLP_HICONSM, win::GCLP_HICON}) {
            if (program.icon == 0) {
                program.icon = wm.GetClassLongPtrA(hwnd, index);
            }
        }
        programs.push_back(std::move(program));
    }
    return programs;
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

bool RuleWatch::Candidate(Hwnd hwnd) {
    WindowManager& wm = platform_.wm;
    if (hwnd == 0 || !wm.IsWindow(hwnd)) {
        return false;
    }
    std::uint32_t process = 0;
    wm.GetWindowThreadProcessId(hwnd, &process);
    if (process == 0 || process == platform_.system.GetCurrentProcessId()) {
        return false;
    }
    if (hwnd == wm.GetShellWindow() || ClassIsOneOf(wm, hwnd)) {
        return false;
    }
    // The styles are 32 bits wide, in the low half of a 64-bit build's value.
    const auto style = static_cast<std::uint32_t>(wm.GetWindowLongPtrW(hwnd, win::GWL_STYLE));
    const auto exStyle = static_cast<std::uint32_t>(wm.GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE));
    if ((style & win::WS_CHILD) != 0 || (exStyle & (win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE)) != 0) {
        return false;
    }
    // An owned window (a dialog, a find box) goes with its owner; one that asks for a button
    // of its own on the task bar is an application window all the same.
    if (wm.GetWindow(hwnd, win::GW_OWNER) != 0 && (exStyle & win::WS_EX_APPWINDOW) == 0) {
        return false;
    }
    return !wm.IsCloaked(hwnd);
}

bool RuleWatch::ImageName(Hwnd hwnd, std::u16string& name) {
    std::uint32_t process = 0;
    platform_.wm.GetWindowThreadProcessId(hwnd, &process);
    std::u16string path;
    if (process == 0 || platform_.system.QueryProcessImageName(process, path) != 0) {
        // Gone, or a process even the limited right is refused for: no name to rule by.
        return false;
    }
    name = ProgramFileName(platform_.system, std::move(path));
    return !name.empty();
}

std::u16string RuleWatch::Title(Hwnd hwnd) {
    char16_t buffer[256] = {};
    const int n = platform_.wm.GetWindowTextW(hwnd, buffer, static_cast<int>(std::size(buffer)));
    return std::u16string(buffer, static_cast<std::size_t>(std::clamp(n, 0, 255)));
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
    if (exempt_.count(hwnd) != 0 || roads_.IsLocked(hwnd) || !visible || !Candidate(hwnd)) {
        return Verdict::NotRuled;
    }
    // The program started locked is its own rule: any window of it, as it opens.
    WatchedProcess* watched = change == WindowChange::Opened ? Watched(hwnd) : nullptr;
    if (watched == nullptr) {
        std::u16string image;
        if (!ImageName(hwnd, image) || !AnyRuleNames(platform_.system, rules_, image)) {
            return Verdict::NotRuled;
        }
        const std::u16string title = Title(hwnd);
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
    if (locked && noticeInCaption_) {
        // What the frame said no longer holds: a ruled window was locked after it.
        noticeInCaption_ = false;
        SetCaption("");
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
    for (const Hwnd hwnd : TopLevelWindows(wm)) {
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

void RuleWatch::Refused(std::string_view text) {
    if (text == QuotaFullText) {
        Notify("quota",
               "Sorry, quota full!! All eleven slots hold a locked window, so a window of a ruled program "
               "stays in view. Unlock a window to free a slot.",
               "Table full: a ruled window stays in view");
    } else if (text == NotValidText) {
        Notify("elevated",
               "A window of a ruled program could not be hidden. A program that runs as administrator "
               "cannot be locked by Velmora, which does not.",
               "A ruled window could not be hidden");
    } else {
        Notify(text, text, "A ruled window could not be locked");
    }
}

void RuleWatch::Notify(std::string_view key, std::string_view balloon, std::string_view caption) {
    // Once a run: a refusal that repeats for every window that opens would bury the owner.
    if (!told_.emplace(key).second) {
        return;
    }
    // A balloon from the padlock does not take the foreground from what the owner is doing;
    // without the padlock in the notification area, the main window's frame says it.
    for (const LockedSlot& slot : roads_.Locked()) {
        if (slot.hwnd == main_ && slot.iconShown && balloon_.ShowBalloon(slot.slot, "Velmora", balloon)) {
            return;
        }
    }
    SetCaption(std::string(caption));
    noticeInCaption_ = true;
}

void RuleWatch::SetCaption(std::string text) {
    if (text == caption_) {
        return;
    }
    caption_ = std::move(text);
    captionChanged_();
}

} // namespace velmora
