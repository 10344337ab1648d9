#include "core/lock/LockWatch.h"

#include <algorithm>

#include "core/lock/Cloak.h"
#include "core/lock/LockTable.h"
#include "hook/ModMain.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"

namespace velmora {

LockWatch* LockWatch::current_ = nullptr;

LockWatch::LockWatch(WindowManager& wm, ModMain& modMain, LockTable& table, Cloak& cloak)
    : wm_(wm), modMain_(modMain), table_(table), cloak_(cloak) {
    current_ = this;
}

LockWatch::~LockWatch() {
    listeners_.clear();
    if (current_ == this) {
        current_ = nullptr;
    }
}

LockWatch::Listener* LockWatch::ListenerOf(std::uint32_t processId) {
    for (Listener& each : listeners_) {
        if (each.processId == processId) {
            return &each;
        }
    }
    return nullptr;
}

void LockWatch::Stop() {
    stopped_ = true;
    listeners_.clear();
}

void LockWatch::Listen(std::uint32_t processId) {
    if (stopped_ || processId == 0 || ListenerOf(processId) != nullptr) {
        return;
    }
    const auto hook = [&](std::uint32_t event) {
        const Hhook h = wm_.SetWinEventHook(event, event, &LockWatch::WinEventProc, processId, 0,
                                            win::WINEVENT_OUTOFCONTEXT);
        return h != 0 ? UniqueWinEventHook(wm_, h) : UniqueWinEventHook();
    };
    // Two hooks, not one range: between a hide and a name change lie every move and focus
    // change of the program.
    Listener listener{processId, hook(win::EVENT_OBJECT_HIDE), hook(win::EVENT_OBJECT_NAMECHANGE), false};
    if (listener.hides || listener.titles) {
        listeners_.push_back(std::move(listener));
    }
}

void LockWatch::Expect(Hwnd target) {
    quietTicks_ = 0;
    std::uint32_t processId = 0;
    wm_.GetWindowThreadProcessId(target, &processId);
    Listen(processId);
}

bool LockWatch::Reported(const Window& slot) const {
    for (const Listener& each : listeners_) {
        if (each.processId == slot.Identity().processId) {
            return each.heard && each.hides && each.titles;
        }
    }
    return false;
}

void LockWatch::WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                             std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs) {
    (void)eventThread;
    (void)eventTimeMs;
    LockWatch* self = current_;
    // Only the window itself: a child control's or a caret's name or hide says nothing.
    if (self == nullptr || idObject != win::OBJID_WINDOW || idChild != win::CHILDID_SELF || hwnd == 0) {
        return;
    }
    // The platform's thunk guards this: a report that throws ends nothing.
    for (Listener& each : self->listeners_) {
        if (hook == each.hides.get() || hook == each.titles.get()) {
            self->Event(each, event, hwnd);
            return;
        }
    }
}

void LockWatch::Event(Listener& listener, std::uint32_t event, Hwnd hwnd) {
    const bool first = !listener.heard;
    listener.heard = true;
    if (event == win::EVENT_OBJECT_NAMECHANGE) {
        table_.ForEachLocked([&](Window& slot) {
            if (slot.hwnd() == hwnd) {
                slot.RefreshTip();
            }
        });
    }
    // The first report of a program stops its poll.
    if (first) {
        UpdateWatch();
    }
}

void LockWatch::WindowShown(Hwnd hwnd) {
    if (hwnd == 0) {
        return;
    }
    bool hid = false;
    table_.ForEachHiding([&](Window& slot) {
        if (slot.Covers(hwnd) && slot.StillTheSame()) {
            slot.HideAgain(hwnd);
            hid = true;
        }
    });
    // Wine can report a show before the window's style says it is visible: the hide asked for
    // is queued behind the show, and the next tick makes sure.
    if (hid) {
        quietTicks_ = 0;
    }
    if (hid && !confirm_) {
        confirm_ = true;
        UpdateWatch();
    }
    RetryLooks();
}

void LockWatch::HideShownWindows() {
    const bool all = confirm_;
    confirm_ = false;
    walkTick_ = all || Resting() || ticks_++ % WalkEveryTicks == 0;
    bool hid = false;
    table_.ForEachHiding([&](Window& slot) {
        if ((all || !Reported(slot)) && slot.AnyShown(walkTick_) && slot.StillTheSame()) {
            slot.HideAgain();
            hid = true;
        }
    });
    quietTicks_ = hid ? 0 : std::min(quietTicks_ + 1, RestAfterTicks);
    RetryLooks();
    UpdateWatch();
}

void LockWatch::RetryLooks() {
    if (cloak_.Waiting()) {
        cloak_.Retry();
        UpdateWatch();
    }
}

void LockWatch::RefreshTips() {
    if (!walkTick_) {
        return;
    }
    // Released slots have lost their icons with the walk's end in sight; only the table's own.
    table_.ForEachLocked([&](Window& slot) {
        if (!Reported(slot)) {
            slot.RefreshTip();
        }
    });
}

void LockWatch::RetryMissingIcons() {
    table_.ForEachHiding([](Window& slot) {
        if (!slot.IconShown()) {
            slot.ReAddToTray();
        }
    });
    UpdateIconRetry();
}

void LockWatch::ReAddTrayIcons() {
    table_.ForEachHiding([](Window& slot) { slot.ReAddToTray(); });
    UpdateIconRetry();
}

bool LockWatch::NeedsPoll() const {
    if (confirm_ || cloak_.Waiting()) {
        return true;
    }
    bool poll = false;
    table_.ForEachHiding([&](const Window& slot) { poll = poll || !Reported(slot); });
    return poll;
}

bool LockWatch::Resting() const {
    return quietTicks_ >= RestAfterTicks && !confirm_ && !cloak_.Waiting();
}

void LockWatch::UpdateWatch() {
    // A program no lock holds any more is not listened to; a lock taken back at start is
    // listened to from here on.
    std::erase_if(listeners_, [&](const Listener& each) {
        bool held = false;
        table_.ForEachHiding(
            [&](const Window& slot) { held = held || slot.Identity().processId == each.processId; });
        return !held;
    });
    table_.ForEachHiding([&](const Window& slot) { Listen(slot.Identity().processId); });
    modMain_.WatchLockedWindows(NeedsPoll(), Resting());
}

void LockWatch::UpdateIconRetry() {
    bool missing = false;
    table_.ForEachHiding([&](const Window& slot) { missing = missing || !slot.IconShown(); });
    modMain_.RetryTrayIcons(missing);
}

} // namespace velmora
