#pragma once

#include <cstdint>
#include <vector>

#include "platform/Handles.h"
#include "platform/WindowManagerHandles.h"

namespace velmora {

class Cloak;
class LockTable;
class ModMain;
class Window;
class WindowManager;

// Keeps every locked window hidden and its icon in place while Velmora runs: a window its
// program shows again is hidden again, a tip follows its window's title, and an icon the shell
// refused or lost is asked for again.
//
// What it costs at rest does not grow with the desktop. Each locked program is listened to on
// its own (WinEvents of that process alone: its hides and its titles), and where the window
// manager reports them, nothing is polled. A lock whose program has not been heard from (Wine
// reports none of another program's windows on some versions) is polled by one timer for all
// locks, and the poll asks only about the locked windows and the windows of their threads.
class LockWatch {
public:
    LockWatch(WindowManager& wm, ModMain& modMain, LockTable& table, Cloak& cloak);
    ~LockWatch();
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    // A lock is about to hide target: its program is listened to from now on, so that the hide
    // itself is the first report and proves that reports come.
    void Expect(Hwnd target);
    // A window became visible. If a slot holds it hidden, it is hidden again at once.
    void WindowShown(Hwnd hwnd);
    // The timer's look at every lock that is not reported, and at all of them once after a
    // report of a show, whose hide is confirmed there.
    void HideShownWindows();
    // The tips of the locks that are not reported follow their titles.
    void RefreshTips();
    // Icons the shell refused so far (it was not there yet) are asked for again.
    void RetryMissingIcons();
    // The shell came back without the icons it had: each slot in use asks for its icon again.
    void ReAddTrayIcons();
    // The listeners follow the locked programs, and the timer runs while some lock must be
    // polled, so that an idle Velmora sleeps.
    void UpdateWatch();
    // The icon retry runs while some lock has no icon.
    void UpdateIconRetry();
    // Velmora ends: no program is listened to any more.
    void Stop();

    // Whether reports of this lock's windows come, so that the timer need not look at it.
    bool Reported(const Window& slot) const;

    // Where nothing is reported: a window of the lock that shows itself is hidden within one
    // tick of the watch's timer; a box its program opens, and a new title, within this many.
    static constexpr int WalkEveryTicks = 5;
    // After this many ticks in which no lock needed a hide again, and none was taken, the locks
    // are resting: the timer slows to ModMain::WatchRestingIntervalMs, and each of its ticks
    // walks, so that a box or a title is seen within that period. A program that fights its
    // hide does so at once: the first ticks after a lock, or after a hide again, stay quick.
    static constexpr int RestAfterTicks = 20;

    static void WinEventProc(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                             std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs);

private:
    // The WinEvents of one locked program.
    struct Listener {
        std::uint32_t processId = 0;
        UniqueWinEventHook hides;
        UniqueWinEventHook titles;
        bool heard = false;
    };
    Listener* ListenerOf(std::uint32_t processId);
    void Listen(std::uint32_t processId);
    void Event(Listener& listener, std::uint32_t event, Hwnd hwnd);
    bool NeedsPoll() const;
    bool Resting() const;
    // Windows unlocked while they did not answer get their look back once they do.
    void RetryLooks();

    // A WinEvent procedure gets no context argument.
    static LockWatch* current_;

    WindowManager& wm_;
    ModMain& modMain_;
    LockTable& table_;
    Cloak& cloak_;
    std::vector<Listener> listeners_;
    // A reported show was answered with a hide; the next tick confirms it took.
    bool confirm_ = false;
    // Each tick asks about the windows the locks hold; every WalkEveryTicks-th also walks their
    // threads for a box opened since and reads their titles.
    int ticks_ = 0;
    bool walkTick_ = false;
    // Ticks since the last lock or hide again, up to RestAfterTicks.
    int quietTicks_ = 0;
    bool stopped_ = false;
};

} // namespace velmora
