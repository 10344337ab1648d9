#include "core/rules/RuleWatch.h"

#include <algorithm>
#include <cstring>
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
}

void RuleWatch::Start(Hwnd mainWindow) {
    main_ = mainWindow;
    SettingsStore& store = platform_.forms.Settings();
    StoredRules stored = LoadLockRules(store);
    rulesUnreadable_ = stored.unreadable;
    Apply(std::move(stored.rules));
}

void RuleWatch::Apply(std::vector<LockRule> rules) {
    if (stopped_ || main_ == 0) {
        return;
    }
    rules_ = std::move(rules);
    if (!rules_.empty()) {
        rulesUnreadable_ = false;
    }
    SetCaption(rulesUnreadable_ ? "Lock rules could not be read: none apply" : "");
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
}

void RuleWatch::Update() {
    WindowManager& wm = platform_.wm;
    const bool watching = !rules_.empty() && !stopped_;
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
    if (!rules_.empty() && (!eventsSeen_ || ticks_ % ScanEveryTicksWithEvents == 0)) {
        Scan();
    }
}

std::vector<Hwnd> RuleWatch::RuledWindowsInView() {
    std::vector<Hwnd> ruled;
    if (rules_.empty()) {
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
            return SameProgram(rule.program, image) && TitleContains(title, rule.title);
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
    if (!rules_.empty()) {
        exempt_.insert(hwnd);
    }
}

bool RuleWatch::AnyMinimizeRule() const {
    return std::any_of(rules_.begin(), rules_.end(),
                       [](const LockRule& rule) { return rule.when != LockWhen::Open; });
}

RuleWatch::Verdict RuleWatch::Examine(Hwnd hwnd, WindowChange change, bool reportedShown) {
    if (stopped_ || rules_.empty() || !password_.PasswordInForce()) {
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
    std::u16string image;
    if (!programs_.ImageName(hwnd, image) || !AnyRuleNames(rules_, image)) {
        return Verdict::NotRuled;
    }
    const std::u16string title = programs_.Title(hwnd);
    const bool ruled = std::any_of(rules_.begin(), rules_.end(), [&](const LockRule& rule) {
        return RuleApplies(rule, image, title, change);
    });
    if (!ruled) {
        return Verdict::NotRuled;
    }
    examining_ = true;
    const bool locked = roads_.Lock(hwnd, LockReason::Rule);
    examining_ = false;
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
    try {
        self->Event(event, hwnd);
    } catch (...) {
        // A report about another program's window is no reason to end this one.
    }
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
