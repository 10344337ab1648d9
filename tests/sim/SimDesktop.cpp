/*
 * Simulates enough of a Windows desktop in memory for the program to run against it in tests.
 * SimDesktop holds the shared state (windows, z-order, hotkeys, tray icons, timers, clock), and
 * the platform interfaces are thin classes that read and change it through d_, often logging the
 * call as well. Messages travel through Dispatch to CallProc, which ends either at a registered
 * procedure or at a SimForm's event handler. Time moves when something advances tick, and queued
 * work such as delayed shows or WinEvents waits until RunPendingShows or DeliverWinEvents is
 * called.
 */
#include "sim/SimDesktop.h"

#include <utility>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/Utf.h"
#include "platform/WinConst.h"

namespace velmora::sim {

// Throws on ill-formed input instead of substituting characters, so a bad literal stops the test
// where it is used rather than surfacing later as a strange mismatch.
std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    if (!Utf8ToUtf16(utf8, out)) {
        // A test's own text, never another program's: ill-formed, it is the test's fault.
        throw std::invalid_argument("a test's text is no UTF-8");
    }
    return out;
}

std::string Utf8(std::u16string_view utf16) {
    return Utf16ToUtf8(utf16);
}

namespace {

// The procedure every simulated form's window starts with: the forms runtime's own.
constexpr WndProcValue FormProc = 0x6F00;

// Where the fixed file info sits in the fake version block, and its size.
constexpr std::uint32_t FixedInfoOffset = 40;
// The block has to hold the fixed info whole: 40 + 52 = 92 bytes, well inside the 256 that
// GetFileVersionInfoSizeA reports.
constexpr std::uint32_t FixedInfoSize = 52;
constexpr std::uint32_t VersionBlockSize = 256;

// Makes an owned string from a view, since the maps of the settings store keep their keys longer
// than the caller's view need last.
std::string Key(std::string_view s) {
    return std::string(s);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// SimDesktop

SimDesktop::SimDesktop()
    : wm(*this), shell(*this), version(*this), system(*this), settings(*this), forms(*this), audio(*this) {
    // The two shell windows are made first, so they take the first handles and start at the bottom
    // of the z-order; each window added later goes above them.
    shellWindow = AddWindow("Program Manager", "Progman").hwnd;
    trayWindow = AddWindow("", "Shell_TrayWnd").hwnd;
    for (int size : {16, 20, 24, 32, 48, 64, 128}) {
        // The handle carries the size in its low bits, which lets a test tell from the handle
        // which image was loaded: size 16 gives 0xABC00010, size 32 gives 0xABC00020.
        iconResources[{"ABC", size}] = static_cast<Hicon>(0xABC00000u + static_cast<unsigned>(size));
    }
    metrics[win::SM_CXICON] = 32;
    metrics[win::SM_CYICON] = 32;
    metrics[win::SM_CXSMICON] = 16;
    metrics[win::SM_CYSMICON] = 16;
}

SimDesktop::~SimDesktop() = default;

// Settings are not part of the bundle; code under test gets them through forms.Settings() instead.
Platform SimDesktop::platform() {
    return Platform{wm, shell, version, system, forms, audio};
}

// Handles go up by 4 and are not reused, so the handle of a destroyed window cannot come to name a
// newer one.
Hwnd SimDesktop::NewHandle() {
    nextHandle_ += 4;
    return nextHandle_;
}

// Registers a window and puts it on top, as the front of zOrder is the topmost window. The
// reference returned stays good while other windows come and go, because windows_ owns each window
// through its own pointer; it ends with DestroyWindow.
SimWindow& SimDesktop::AddWindow(std::string title, std::string className) {
    auto w = std::make_unique<SimWindow>();
    w->hwnd = NewHandle();
    w->title = std::move(title);
    w->className = std::move(className);
    SimWindow& ref = *w;
    // The window is moved into the map here, so w is empty from now on and the rest works through
    // ref.
    windows_[ref.hwnd] = std::move(w);
    zOrder.insert(zOrder.begin(), ref.hwnd);
    return ref;
}

// Moves a window to the front of the order. A handle that is not in zOrder is left out, so a
// destroyed window cannot get back in this way.
void SimDesktop::BringToTop(Hwnd hwnd) {
    if (std::erase(zOrder, hwnd) != 0) {
        zOrder.insert(zOrder.begin(), hwnd);
    }
}

// Tells whether a user could see the window, which is more than the visible flag: a layered window
// whose alpha is in force and 0 is shown but transparent. With alpha 1, or with LWA_ALPHA missing
// from the flags, it still counts as seen.
bool SimWindow::Seen() const {
    return visible && !((exStyle & win::WS_EX_LAYERED) != 0 && layeredAttributes &&
                        (layeredFlags & win::LWA_ALPHA) != 0 && alpha == 0);
}

SimWindow* SimDesktop::Find(Hwnd hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
}

// For calls where the test names the window itself: a missing one throws. The simulated API
// functions use Find instead, because there a dead handle is an ordinary case with a defined
// result.
SimWindow& SimDesktop::Get(Hwnd hwnd) {
    SimWindow* w = Find(hwnd);
    if (w == nullptr) {
        throw std::logic_error("no such simulated window");
    }
    return *w;
}

// Takes the window out of the map, the z-order and the hotkey table together. References and
// pointers from Find, Get or AddWindow are dangling afterwards, which is why loops elsewhere hold
// handles and look them up again.
void SimDesktop::DestroyWindow(Hwnd hwnd) {
    windows_.erase(hwnd);
    std::erase(zOrder, hwnd);
    // The window manager frees the hotkeys of a window that is destroyed.
    std::erase_if(hotkeys, [hwnd](const auto& entry) { return entry.first.first == hwnd; });
    // Like the real shell, icons of a window that died linger until the next mouse-over;
    // nothing here removes them.
}

// Gives a procedure a number that can stand in a window's proc field. The same procedure gets the
// same number each time, so swapping it in twice does not fill the table, and a saved number can
// be put back through SetWindowLongPtrA.
WndProcValue SimDesktop::RegisterProc(WndProc proc) {
    for (const auto& [value, p] : procs_) {
        if (p == proc) {
            return value;
        }
    }
    nextProc_ += 0x10;
    procs_[nextProc_] = proc;
    return nextProc_;
}

// The single entry for running a window procedure, used by Dispatch and by CallWindowProcA. Going
// through GuardCallback here covers both paths, and the name passed tells a form's procedure from
// the main window's.
Lresult SimDesktop::CallProc(WndProcValue proc, Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) {
    return GuardCallback(proc == FormProc ? "a form's window procedure" : "the main window's procedure",
                         Lresult{0}, Teller(),
                         [&] { return CallProcUnguarded(proc, hwnd, msg, wParam, lParam); });
}

Lresult SimDesktop::CallProcUnguarded(WndProcValue proc, Hwnd hwnd, std::uint32_t msg, Wparam wParam,
                                      Lparam lParam) {
    // Forms share one procedure value, so the handle, not the value, picks the form. A handle with
    // no live form gives 0.
    if (proc == FormProc) {
        auto it = forms_.find(hwnd);
        if (it == forms_.end()) {
            return 0;
        }
        // Recorded before any handling, so tests also see messages that are turned into events
        // below, and those whose handler closes the form.
        it->second->received.push_back({hwnd, msg, wParam, lParam});
        // The session messages the forms runtime turns into events, as the Win32 one does.
        if (msg == win::WM_QUERYENDSESSION) {
            return it->second->events_.QueryEndSession() ? 1 : 0;
        }
        // WM_ENDSESSION with wParam 0 means the session is not ending after all, so it raises no
        // event and falls through to the form's plain result.
        if (msg == win::WM_ENDSESSION && wParam != 0) {
            it->second->events_.EndSession();
            return 0;
        }
        // Ids below 0x100 belong to the form's own timers, matching the limit in
        // SimForm::SetTimer. A higher id set on the same window by other code falls through and
        // raises no Timer event.
        if (msg == win::WM_TIMER && wParam < 0x100) {
            it->second->events_.Timer(wParam);
            return 0;
        }
        if (msg == win::WM_SYSCOMMAND) {
            // Windows uses the low four bits of a system command for itself, so they are masked
            // off before comparing: 0x0013 is taken as 0x0010. AppendSystemMenu refuses ids that
            // use those bits, otherwise they could not be matched here.
            const auto id = static_cast<std::uint32_t>(wParam & 0xFFF0u);
            for (const auto& entry : it->second->systemMenu) {
                if (entry.first == id) {
                    it->second->events_.SystemCommand(id);
                    // Leaves the loop straight after the event, since the handler may have changed
                    // the menu or closed the form that is being walked.
                    return 0;
                }
            }
        }
        return it->second->procResult;
    }
    auto it = procs_.find(proc);
    if (it == procs_.end()) {
        return 0;
    }
    return it->second(hwnd, msg, wParam, lParam);
}

// Delivers a message to whatever procedure the window has now. A destroyed window, or one with no
// procedure, answers 0, so callers can pass handles from an older list without checking them
// first.
Lresult SimDesktop::Dispatch(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) {
    SimWindow* w = Find(hwnd);
    if (w == nullptr || w->proc == 0) {
        return 0;
    }
    return CallProc(w->proc, hwnd, msg, wParam, lParam);
}

// Returns a list of its own, so a caller can raise events that add or remove forms without
// disturbing the map it was read from.
std::vector<SimForm*> SimDesktop::LiveForms() const {
    std::vector<SimForm*> out;
    for (const auto& [hwnd, f] : forms_) {
        out.push_back(f);
    }
    return out;
}

// Gives the live form built from the named layout, or null. If several are alive, the first in the
// order of forms_ is returned.
SimForm* SimDesktop::FindForm(std::string_view layoutName) const {
    for (const auto& [hwnd, f] : forms_) {
        if (f->layout().name == layoutName) {
            return f;
        }
    }
    return nullptr;
}

// Counts forms ever built from a layout, closed ones included, because nothing here lowers the
// count when a form goes.
int SimDesktop::formsBuilt(std::string_view layoutName) const {
    auto it = formBuilds_.find(layoutName);
    return it == formBuilds_.end() ? 0 : it->second;
}

namespace {

// The key each MOD_ flag stands for, as a keyboard without sides sends it.
constexpr std::pair<unsigned, unsigned> ModifierVks[] = {
    {0x0001, 0x12}, // MOD_ALT, VK_MENU
    {0x0002, 0x11}, // MOD_CONTROL, VK_CONTROL
    {0x0004, 0x10}, // MOD_SHIFT, VK_SHIFT
    {0x0008, 0x5B}, // MOD_WIN, VK_LWIN
};

} // namespace

// Passes one key movement to the watcher set by WatchKeys and returns whether the key goes on to
// the rest of the system. With no watcher it goes on; HoldBack stops it. Tell posts the agreed
// message to the watcher's window and still lets the key through.
bool SimDesktop::KeyEvent(unsigned vk, bool down) {
    if (keyEvents == nullptr) {
        return true;
    }
    // Copied first, so the call uses one steady pointer even if the watcher stops or replaces
    // itself through WatchKeys while it runs.
    KeyEvents* events = keyEvents;
    const KeyEvents::Verdict verdict = GuardCallback("the keyboard hook", KeyEvents::Verdict::Pass, Teller(),
                                                     [&] { return events->KeyEvent(vk, down, tick, false); });
    if (verdict == KeyEvents::Verdict::Tell) {
        Dispatch(keyTell, keyTellMessage, 0, 0);
    }
    return verdict != KeyEvents::Verdict::HoldBack;
}

// A press is a hold with no repeats: one WM_HOTKEY at most, then the keys come up.
bool SimDesktop::PressHotKey(unsigned modifiers, unsigned vk) {
    return HoldHotKey(modifiers, vk, 0);
}

// Plays a whole key combination: modifiers down, key down, the repeats, key up, modifiers up. The
// result says whether somebody registered the combination, not whether WM_HOTKEY was sent, as the
// keyboard watcher may hold the key back.
bool SimDesktop::HoldHotKey(unsigned modifiers, unsigned vk, int repeats) {
    for (const auto& [key, combination] : hotkeys) {
        if (combination != std::make_pair(modifiers, vk)) {
            continue;
        }
        // WM_HOTKEY carries the key in the high word and the modifiers in the low one. Ctrl+Alt+K,
        // modifiers 0x3 and key 0x4B, gives 0x004B0003.
        const auto lParam = static_cast<std::int32_t>((vk << 16) | modifiers);
        // Handle, id and the repeat setting are copied out before the first dispatch, because the
        // handler may unregister this hotkey and take the map entry with it.
        const Hwnd hwnd = key.first;
        const auto id = static_cast<std::uint32_t>(key.second);
        // ignoresNoRepeat plays a system that does not honour MOD_NOREPEAT, so repeats then arrive
        // as more WM_HOTKEY messages although the flag was given.
        const bool noRepeat = noRepeatHotKeys.count(key) != 0 && !ignoresNoRepeat;
        for (const auto& [flag, modifierVk] : ModifierVks) {
            if ((modifiers & flag) != 0) {
                KeyEvent(modifierVk, true);
            }
        }
        if (KeyEvent(vk, true)) {
            Dispatch(hwnd, win::WM_HOTKEY, id, lParam);
        }
        for (int i = 0; i < repeats; ++i) {
            // Repeats are 33 ticks apart, so 3 of them move the clock by 99 and anything that
            // measures how long the key is held sees time pass.
            Advance(33);
            if (!KeyEvent(vk, true)) {
                continue;
            }
            if (noRepeat) {
                // A repeat that is not reported as a hotkey, and that the watcher did not hold
                // back, reaches the foreground window as ordinary typing. It is counted there so
                // tests can find stray characters.
                ++charsTyped[foreground];
            } else {
                Dispatch(hwnd, win::WM_HOTKEY, id, lParam);
            }
        }
        KeyEvent(vk, false);
        for (const auto& [flag, modifierVk] : ModifierVks) {
            if ((modifiers & flag) != 0) {
                KeyEvent(modifierVk, false);
            }
        }
        // Returns instead of looking further: a combination has one holder, and the handlers above
        // may have changed the map being walked.
        return true;
    }
    return false;
}

// Reports a mouse action on an icon in the older callback form: the icon's id in wParam and the
// mouse message in lParam. Returns false if the icon is not there, which is how
// DoubleClickTrayIcon notices that it went away.
bool SimDesktop::SendTrayMouse(Hwnd owner, std::uint32_t id, std::uint32_t mouseMessage) {
    const TrayIcon* icon = Icon(owner, id);
    if (icon == nullptr) {
        return false;
    }
    // Read before the dispatch, as the handler may delete the icon and leave the pointer dangling.
    const std::uint32_t callback = icon->uCallbackMessage;
    Dispatch(owner, callback, id, static_cast<Lparam>(mouseMessage));
    return true;
}

// Sends the four messages of a real double click: down, up, double click, up. The result is true
// once the icon was there at the start, even if a handler removes it halfway.
bool SimDesktop::DoubleClickTrayIcon(Hwnd owner, std::uint32_t id) {
    if (Icon(owner, id) == nullptr) {
        return false;
    }
    for (const std::uint32_t m :
         {win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP}) {
        // An unlock removes the icon in the middle; the shell then has nothing to report on.
        if (!SendTrayMouse(owner, id, m)) {
            break;
        }
    }
    return true;
}

// Tells windows that have a procedure that the taskbar is new. It does not clear the icons;
// RestartShell does that, so a full restart is RestartShell and then this.
void SimDesktop::BroadcastTaskbarCreated() {
    const std::uint32_t msg = wm.RegisterWindowMessageA("TaskbarCreated");
    // Handles are gathered first because a handler may create or destroy windows. Dispatch looks
    // each one up again, so one that died in the meantime is passed over.
    std::vector<Hwnd> receivers;
    for (const auto& [hwnd, w] : windows_) {
        if (w->proc != 0) {
            receivers.push_back(hwnd);
        }
    }
    for (const Hwnd hwnd : receivers) {
        Dispatch(hwnd, msg, 0, 0);
    }
}

// Carries out queued ShowWindowAsync requests that are due and whose window responds. The rest
// keep their order for the next run, and requests for windows that no longer exist are dropped.
void SimDesktop::RunPendingShows() {
    std::deque<PendingShow> waiting;
    while (!pendingShows.empty()) {
        const PendingShow p = pendingShows.front();
        pendingShows.pop_front();
        SimWindow* w = Find(p.hwnd);
        if (w == nullptr) {
            continue;
        }
        // The signed difference keeps the test right when tick wraps. Due at 0xFFFFFFF0 with tick
        // at 5 gives 21, so it runs; due at 150 with tick at 100 gives -50, so it waits.
        if (w->hung || static_cast<std::int32_t>(tick - p.dueTick) < 0) {
            waiting.push_back(p);
            continue;
        }
        ApplyVisibility(*w, p.cmdShow != win::SW_HIDE);
    }
    // What must wait was collected apart from the queue, so the loop could run until the queue was
    // empty, taking in requests that a show handler added on the way.
    pendingShows = std::move(waiting);
}

// The common path for a show or hide that the outside world can notice. A request that changes
// nothing raises no event and calls no handler; the flag is set before both, so a listener reads
// the new state.
void SimDesktop::ApplyVisibility(SimWindow& w, bool visible) {
    const bool was = w.visible;
    w.visible = visible;
    if (was == visible) {
        return;
    }
    RaiseWinEvent(w, visible ? win::EVENT_OBJECT_SHOW : win::EVENT_OBJECT_HIDE);
    if (w.onShowChanged) {
        w.onShowChanged(w);
    }
}

// Queues the event once for each hook that would receive it, judged by range, own-process flag,
// process and thread, where 0 for either id means no limit. Nothing is called here; the procedures
// run later in DeliverWinEvents, much as out-of-context hooks get theirs from a message loop.
void SimDesktop::RaiseWinEvent(const SimWindow& w, std::uint32_t event, std::int32_t idObject) {
    for (const auto& [hook, h] : winEventHooks) {
        const bool covers = h.eventMin <= event && event <= h.eventMax;
        const bool skipped = (h.flags & win::WINEVENT_SKIPOWNPROCESS) != 0 && w.processId == processId;
        const bool other =
            (h.idProcess != 0 && h.idProcess != w.processId) || (h.idThread != 0 && h.idThread != w.threadId);
        // With winEventsDelivered off, the event is lost rather than delayed; turning it on later
        // does not bring it back.
        if (covers && !skipped && !other && winEventsDelivered) {
            winEvents.push_back({hook, event, w.hwnd, idObject});
        }
    }
}

// Plays a program that renames its own window. The title changes before the event is queued, so a
// listener that reads it finds the new text.
void SimDesktop::SetTitle(Hwnd hwnd, std::string title) {
    SimWindow& w = Get(hwnd);
    w.title = std::move(title);
    RaiseWinEvent(w, win::EVENT_OBJECT_NAMECHANGE);
}

// Sets the iconic state only; visible stays as it was, since a minimised window still counts as
// visible in Windows.
void SimDesktop::Minimize(Hwnd hwnd) {
    SimWindow& w = Get(hwnd);
    w.iconic = true;
    RaiseWinEvent(w, win::EVENT_SYSTEM_MINIMIZESTART);
}

void SimDesktop::Uncloak(Hwnd hwnd) {
    SimWindow& w = Get(hwnd);
    w.cloaked = false;
    RaiseWinEvent(w, win::EVENT_OBJECT_UNCLOAKED);
}

void SimDesktop::RaiseObjectEvent(Hwnd hwnd, std::uint32_t event, std::int32_t idObject) {
    RaiseWinEvent(Get(hwnd), event, idObject);
}

// Sends a session change to the windows registered through WTSRegisterSessionNotification. The set
// is copied because a handler may unregister its window while the loop runs.
void SimDesktop::SessionChange(std::uint32_t code, std::uint32_t session) {
    const std::vector<Hwnd> receivers(sessionWindows.begin(), sessionWindows.end());
    for (const Hwnd hwnd : receivers) {
        Dispatch(hwnd, win::WM_WTSSESSION_CHANGE, code, static_cast<std::int32_t>(session));
    }
}

// Plays a window that its own program shows, bypassing refusesShowWindow, the hung state and the
// queue that requests from outside go through.
void SimDesktop::ShowOnItsOwn(Hwnd hwnd) {
    ApplyVisibility(Get(hwnd), true);
}

// Fires a timer at once, whatever its period, as long as it is set. False means that no such timer
// exists, so a test can also use it to prove that a timer was stopped. The timer stays set
// afterwards, as Windows timers repeat.
bool SimDesktop::FireTimer(Hwnd hwnd, std::uint32_t id) {
    if (timers.count({hwnd, id}) == 0) {
        return false;
    }
    Dispatch(hwnd, win::WM_TIMER, id, 0);
    return true;
}

// Plays the user switching windows, with the events that a switch brings. The form left hears
// first, then the form entered, and last the forms learn whether the program as a whole gained or
// lost the foreground.
void SimDesktop::Activate(Hwnd hwnd) {
    // The new foreground is in place before any event goes out, so a handler that asks for the
    // foreground window gets the window being entered.
    const Hwnd previous = std::exchange(foreground, hwnd);
    if (previous == hwnd) {
        return;
    }
    if (auto it = forms_.find(previous); it != forms_.end()) {
        it->second->events_.Activate(false);
    }
    if (auto it = forms_.find(hwnd); it != forms_.end()) {
        it->second->events_.Activate(true);
    }
    // WM_ACTIVATEAPP goes to every top-level window of the program that loses or gains it.
    const auto ours = [&](Hwnd w) {
        const SimWindow* window = Find(w);
        return window != nullptr && window->processId == processId;
    };
    // Going from one of the program's own windows to another leaves this false, so no ActivateApp
    // is raised. Handle 0 or a dead window counts as not ours.
    if (ours(previous) != ours(hwnd)) {
        for (SimForm* form : LiveForms()) {
            form->events_.ActivateApp(ours(hwnd));
        }
    }
}

// Runs the queue until it is empty, including events that the procedures themselves cause while it
// runs. An event whose hook is gone is dropped.
void SimDesktop::DeliverWinEvents() {
    while (!winEvents.empty()) {
        // Event and procedure are copied out before the call, because the procedure may unhook
        // itself, which erases both its hook entry and its queued events.
        const QueuedWinEvent e = winEvents.front();
        winEvents.pop_front();
        auto it = winEventHooks.find(e.hook);
        if (it != winEventHooks.end()) {
            const WinEventProc proc = it->second.proc;
            GuardCallback("a WinEvent procedure", Teller(), [&] {
                proc(e.hook, e.event, e.hwnd, e.idObject, win::CHILDID_SELF, threadId, tick);
            });
        }
    }
}

// Plays the end of a Windows session: forms are asked first and, if they agree, told that it ends.
// Returns false if one refuses; then no WM_ENDSESSION follows.
bool SimDesktop::EndSession() {
    std::vector<Hwnd> receivers;
    for (const auto& [hwnd, f] : forms_) {
        receivers.push_back(hwnd);
    }
    bool agreed = true;
    for (const Hwnd hwnd : receivers) {
        // The dispatch stands before agreed on purpose. The other way round, the && would skip the
        // remaining forms after the first refusal. A form that is closed before its turn answers 0
        // and so counts as a refusal.
        agreed = Dispatch(hwnd, win::WM_QUERYENDSESSION, 0, 0) != 0 && agreed;
    }
    if (agreed) {
        for (const Hwnd hwnd : receivers) {
            Dispatch(hwnd, win::WM_ENDSESSION, 1, 0);
        }
    }
    return agreed;
}

// A window that responds again catches up at once on the shows queued for it, except those whose
// delay is still running.
void SimDesktop::Unhang(Hwnd hwnd) {
    if (SimWindow* w = Find(hwnd)) {
        w->hung = false;
    }
    RunPendingShows();
}

// The new shell knows no icons, and their owners are not told here; until BroadcastTaskbarCreated
// runs, the program believes its icon still exists.
void SimDesktop::RestartShell() {
    trayIcons.clear();
}

const TrayIcon* SimDesktop::Icon(Hwnd hwnd, std::uint32_t id) const {
    auto it = trayIcons.find({hwnd, id});
    return it == trayIcons.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// SimWindowManager

bool SimWindowManager::IsWindow(Hwnd hwnd) {
    return hwnd != 0 && d_.Find(hwnd) != nullptr;
}

// Counts the question even for a dead handle, so tests can bound how often a window is polled.
// GetWindowLongPtrW adds to the same count when it is asked for the style.
bool SimWindowManager::IsWindowVisible(Hwnd hwnd) {
    ++d_.visibilityQueries[hwnd];
    SimWindow* w = d_.Find(hwnd);
    return w != nullptr && w->visible;
}

namespace {
// Reduces the show commands to two results: SW_HIDE hides and any other value shows. Returns false
// if the window refuses, in which case nothing changes.
bool ApplyShow(SimDesktop& d, SimWindow& w, int cmdShow) {
    if (w.refusesShowWindow) {
        return false;
    }
    d.ApplyVisibility(w, cmdShow != win::SW_HIDE);
    return true;
}
} // namespace

// Follows Win32 in returning whether the window was visible before, not whether the call worked. A
// window that refuses gives the same result as one that obeys, so a caller has to check the
// visibility afterwards.
bool SimWindowManager::ShowWindow(Hwnd hwnd, int cmdShow) {
    d_.callLog.push_back("ShowWindow");
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    // Only windows of another thread are stopped here; the count lets a test prove that the
    // program did not make a call that would have blocked it.
    if (w->hung && w->threadId != d_.threadId) {
        // A synchronous request to a hung thread's window would never come back.
        ++d_.messagesSentToHungWindows;
        return false;
    }
    const bool wasVisible = w->visible;
    ApplyShow(d_, *w, cmdShow);
    return wasVisible;
}

// Asks without waiting. True means the request was carried out or queued, so the window may still
// be in its old state when this returns; a dead or refusing window gives false.
bool SimWindowManager::ShowWindowAsync(Hwnd hwnd, int cmdShow) {
    d_.callLog.push_back("ShowWindowAsync");
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->refusesShowWindow) {
        return false;
    }
    // One waiting request makes later ones for that window queue too, even if it could act now.
    // Otherwise a hide made after a delayed show would run first and the window would end up
    // visible.
    const bool queueBusy = std::any_of(d_.pendingShows.begin(), d_.pendingShows.end(),
                                       [hwnd](const PendingShow& p) { return p.hwnd == hwnd; });
    if (w->hung || w->asyncShowDelayMs != 0 || queueBusy) {
        // Queued for the window's thread; requests run in the order they were made.
        d_.pendingShows.push_back({hwnd, cmdShow, d_.tick + w->asyncShowDelayMs});
        return true;
    }
    return ApplyShow(d_, *w, cmdShow);
}

// Win32 rules for the buffer: maxCount includes the terminator, so 5 leaves room for 4 characters,
// longer titles are cut, and the result does not count the terminator. With maxCount of 0 or less
// the buffer is not touched.
int SimWindowManager::GetWindowTextA(Hwnd hwnd, char* buffer, int maxCount) {
    SimWindow* w = d_.Find(hwnd);
    if (maxCount <= 0) {
        return 0;
    }
    if (w == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    // The ANSI call squeezes the title into a code page that holds ASCII only here.
    std::string ansi;
    for (const char16_t c : Utf16(w->title)) {
        if (c >= 0xDC00 && c < 0xE000) {
            continue; // the second half of a pair is one character with the first
        }
        // Characters outside ASCII become question marks, as a lossy code page does it. A
        // surrogate pair gives one mark, since its second half was skipped above.
        ansi.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    const int n = std::min<int>(static_cast<int>(ansi.size()), maxCount - 1);
    std::memcpy(buffer, ansi.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Lengths are in UTF-16 units, so a character outside the basic plane takes two of them. The
// terminator is counted in maxCount as in the ANSI call.
int SimWindowManager::GetWindowTextW(Hwnd hwnd, char16_t* buffer, int maxCount) {
    SimWindow* w = d_.Find(hwnd);
    if (maxCount <= 0) {
        return 0;
    }
    if (w == nullptr) {
        buffer[0] = u'\0';
        return 0;
    }
    const std::u16string wide = Utf16(w->title);
    const int n = std::min<int>(static_cast<int>(wide.size()), maxCount - 1);
    std::copy_n(wide.data(), n, buffer);
    buffer[n] = u'\0';
    return n;
}

// A synchronous send. Icon messages are answered here from the window's fields and do not reach
// its procedure; anything else goes to Dispatch. A send to a hung window is counted and gives 0
// instead of blocking the test.
Lresult SimWindowManager::SendMessageA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) {
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (w->hung) {
        ++d_.messagesSentToHungWindows;
        return 0;
    }
    if (msg == win::WM_GETICON) {
        return static_cast<Lresult>(wParam == win::ICON_BIG ? w->bigIcon : w->smallIcon);
    }
    if (msg == win::WM_SETICON) {
        const auto which = static_cast<std::uint32_t>(wParam);
        w->setIcons.emplace_back(which, static_cast<Hicon>(lParam));
        d_.setIconCalls.push_back({hwnd, which, static_cast<Hicon>(lParam)});
        // ICON_BIG picks the big icon and any other value the small one. The old handle is
        // returned, as the real message does, so the caller can put it back later.
        Hicon& slot = wParam == win::ICON_BIG ? w->bigIcon : w->smallIcon;
        const Hicon previous = slot;
        slot = static_cast<Hicon>(lParam);
        return static_cast<Lresult>(previous);
    }
    return d_.Dispatch(hwnd, msg, wParam, lParam);
}

// Notes each attempt with its flags and timeout before looking at the window. A dead or hung
// window gives false and leaves result untouched; it is not added to messagesSentToHungWindows,
// because with a timeout the caller would get control back.
bool SimWindowManager::SendMessageTimeoutA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam,
                                           std::uint32_t flags, std::uint32_t timeoutMs,
                                           std::uintptr_t* result) {
    d_.lastSendTimeout = timeoutMs;
    d_.sendTimeoutCalls.push_back({hwnd, msg, wParam, flags, timeoutMs});
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || w->hung) {
        return false;
    }
    const Lresult r = SendMessageA(hwnd, msg, wParam, lParam);
    if (result != nullptr) {
        *result = static_cast<std::uintptr_t>(r);
    }
    return true;
}

std::uintptr_t SimWindowManager::GetClassLongPtrA(Hwnd hwnd, int index) {
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    return index == win::GCLP_HICONSM ? w->classSmallIcon : index == win::GCLP_HICON ? w->classIcon : 0;
}

// Same buffer rules as the title calls, except that a dead window leaves the buffer as it was,
// without writing a terminator.
int SimWindowManager::GetClassNameA(Hwnd hwnd, char* buffer, int maxCount) {
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || maxCount <= 0) {
        return 0;
    }
    const int n = std::min<int>(static_cast<int>(w->className.size()), maxCount - 1);
    std::memcpy(buffer, w->className.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

std::uint32_t SimWindowManager::GetWindowThreadProcessId(Hwnd hwnd, std::uint32_t* processId) {
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        if (processId != nullptr) {
            *processId = 0;
        }
        return 0;
    }
    if (processId != nullptr) {
        *processId = w->processId;
    }
    return w->threadId;
}

// Applies two effects, the topmost state and activation; position and size are kept in the call
// record only.
bool SimWindowManager::SetWindowPos(Hwnd hwnd, std::int32_t insertAfter, int x, int y, int cx, int cy,
                                    std::uint32_t flags) {
    d_.setWindowPosCalls.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (insertAfter == win::HWND_TOPMOST) {
        w->topMost = true;
    } else if (insertAfter == win::HWND_NOTOPMOST) {
        w->topMost = false;
    }
    if ((flags & win::SWP_NOACTIVATE) == 0) {
        // Changes the foreground without the events of Activate and without touching zOrder, so
        // forms hear nothing of it.
        d_.foreground = hwnd;
    }
    return true;
}

Hwnd SimWindowManager::GetWindow(Hwnd hwnd, std::uint32_t cmd) {
    d_.getWindowCalls.emplace_back(hwnd, cmd);
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // The order runs from the top down, so the next window is the one just below. The lowest
    // window, and one missing from the order, give 0.
    if (cmd == win::GW_HWNDNEXT) {
        const auto it = std::find(d_.zOrder.begin(), d_.zOrder.end(), hwnd);
        return it == d_.zOrder.end() || it + 1 == d_.zOrder.end() ? 0 : *(it + 1);
    }
    return cmd == win::GW_OWNER ? w->owner : 0;
}

int SimWindowManager::GetSystemMetrics(int index) {
    auto it = d_.metrics.find(index);
    return it == d_.metrics.end() ? 0 : it->second;
}

// Answers icon requests for the program's own module; another instance, another type or a null
// name gives 0, after the call has been recorded. The lookup goes by name and width, so the height
// does not affect which handle comes back.
Hicon SimWindowManager::LoadImageA(Hinstance instance, const char* name, unsigned type, int cx, int cy,
                                   unsigned flags) {
    d_.loadImageCalls.push_back({instance, name != nullptr ? name : "", type, cx, cy, flags});
    if (instance != d_.instance || type != win::IMAGE_ICON || name == nullptr) {
        return 0;
    }
    auto it = d_.iconResources.find({name, cx});
    if (it != d_.iconResources.end()) {
        return it->second;
    }
    // A group that exists but lacks the exact size is scaled from its nearest image.
    for (const auto& [key, handle] : d_.iconResources) {
        if (key.first == name) {
            // Mixes the width into the handle, so a scaled image differs from the stored one and
            // from those of other widths. If the entry met first is 0xABC00010, a width of 40
            // (0x28) gives 0xABC28010.
            return handle ^ (static_cast<Hicon>(cx) << 12);
        }
    }
    return 0;
}

// Fails if another program holds the combination or if another window or id has it in this table.
// Registering the same window and id again replaces its old combination.
bool SimWindowManager::RegisterHotKey(Hwnd hwnd, int id, unsigned modifiers, unsigned vk) {
    d_.callLog.push_back("RegisterHotKey");
    // MOD_NOREPEAT is how the key repeats, not which key it is.
    const bool noRepeat = (modifiers & win::MOD_NOREPEAT) != 0;
    // The flag is removed before comparing and storing, so the same keys with and without it count
    // as one combination, and HoldHotKey can look them up by plain modifiers.
    modifiers &= ~win::MOD_NOREPEAT;
    if (d_.hotkeysHeldElsewhere.count({modifiers, vk}) != 0) {
        return false;
    }
    // A combination is registered once in the whole session, whoever holds it.
    for (const auto& [key, combination] : d_.hotkeys) {
        if (key != std::make_pair(hwnd, id) && combination == std::make_pair(modifiers, vk)) {
            return false;
        }
    }
    d_.hotkeys[{hwnd, id}] = {modifiers, vk};
    if (noRepeat) {
        d_.noRepeatHotKeys.insert({hwnd, id});
    } else {
        d_.noRepeatHotKeys.erase({hwnd, id});
    }
    return true;
}

bool SimWindowManager::UnregisterHotKey(Hwnd hwnd, int id) {
    d_.callLog.push_back("UnregisterHotKey");
    return d_.hotkeys.erase({hwnd, id}) != 0;
}

Hwnd SimWindowManager::GetForegroundWindow() {
    return d_.foreground;
}

Hwnd SimWindowManager::GetShellWindow() {
    return d_.shellWindow;
}

// A null class or title matches any window. Windows are tried in the order of the map, not from
// the top of the z-order, so a test with two matches should not count on getting the upper one.
Hwnd SimWindowManager::FindWindowA(const char* className, const char* windowName) {
    for (const auto& [hwnd, w] : d_.windows_) {
        if ((className == nullptr || w->className == className) &&
            (windowName == nullptr || w->title == windowName)) {
            return hwnd;
        }
    }
    return 0;
}

std::uint32_t SimWindowManager::RegisterWindowMessageA(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    // The first name gets 0xC000, the next 0xC001, and so on, in the range Windows uses for
    // registered messages. A name already known keeps its number, because emplace leaves an
    // existing entry alone; BroadcastTaskbarCreated relies on that to send the number the program
    // has.
    auto [it, inserted] = d_.registeredMessages_.emplace(
        name, 0xC000u + static_cast<std::uint32_t>(d_.registeredMessages_.size()));
    (void)inserted;
    return it->second;
}

// Puts a new procedure on the window and returns the value of the old one. The caller needs that
// value twice: to pass messages on through CallWindowProcA, and to restore it with
// SetWindowLongPtrA. 0 means that nothing was changed, or that there was no procedure before.
WndProcValue SimWindowManager::SetWindowProc(Hwnd hwnd, WndProc proc) {
    d_.callLog.push_back("SetWindowProc");
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || d_.refuseSetWindowProc || proc == nullptr) {
        return 0;
    }
    const WndProcValue previous = w->proc;
    w->proc = d_.RegisterProc(proc);
    return previous;
}

// Handles the window procedure index alone and stores the value as given, which suits putting back
// a value that SetWindowProc returned.
std::uintptr_t SimWindowManager::SetWindowLongPtrA(Hwnd hwnd, int index, std::uintptr_t value) {
    d_.callLog.push_back("SetWindowLongPtrA");
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || index != win::GWLP_WNDPROC) {
        return 0;
    }
    const WndProcValue previous = w->proc;
    w->proc = value;
    return previous;
}

// Calls the older procedure by its value and not through the window's current one; going through
// Dispatch here would lead a subclass procedure back into itself.
Lresult SimWindowManager::CallWindowProcA(WndProcValue prevProc, Hwnd hwnd, std::uint32_t msg, Wparam wParam,
                                          Lparam lParam) {
    return d_.CallProc(prevProc, hwnd, msg, wParam, lParam);
}

// The request is noted even if it fails. Success moves the window to the top but raises none of
// the activation events; a test that wants those calls Activate.
bool SimWindowManager::SetForegroundWindow(Hwnd hwnd) {
    d_.foregroundRequests.push_back(hwnd);
    if (d_.Find(hwnd) == nullptr) {
        return false;
    }
    d_.foreground = hwnd;
    d_.BringToTop(hwnd);
    return true;
}

bool SimWindowManager::IsWindowEnabled(Hwnd hwnd) {
    const SimWindow* w = d_.Find(hwnd);
    return w != nullptr && w->enabled;
}

// Setting an id again replaces its period rather than adding a second timer. The result 0 means
// failure, so a caller that uses id 0 could not tell the two apart.
std::uint32_t SimWindowManager::SetTimer(Hwnd hwnd, std::uint32_t id, std::uint32_t elapseMs) {
    d_.callLog.push_back("SetTimer");
    if (d_.refuseTimers || d_.Find(hwnd) == nullptr) {
        return 0;
    }
    d_.timers[{hwnd, id}] = elapseMs;
    return id;
}

bool SimWindowManager::KillTimer(Hwnd hwnd, std::uint32_t id) {
    d_.callLog.push_back("KillTimer");
    return d_.timers.erase({hwnd, id}) != 0;
}

// Stores the filter as given and returns a new handle; RaiseWinEvent applies the filter to each
// event. 0 means the hook was refused.
Hhook SimWindowManager::SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProc proc,
                                        std::uint32_t idProcess, std::uint32_t idThread,
                                        std::uint32_t flags) {
    d_.callLog.push_back("SetWinEventHook");
    if (d_.refuseWinEventHooks || proc == nullptr) {
        return 0;
    }
    d_.nextHook_ += 4;
    d_.winEventHooks[d_.nextHook_] = {eventMin, eventMax, proc, idProcess, idThread, flags};
    return d_.nextHook_;
}

// One watcher exists at a time, and a new one replaces it. Null stops the watching and is accepted
// even while refuseKeyWatch is set, so the program can still clean up when starting is made to
// fail.
bool SimWindowManager::WatchKeys(KeyEvents* events, Hwnd tell, std::uint32_t tellMessage) {
    d_.callLog.push_back(events != nullptr ? "WatchKeys" : "WatchKeys(stop)");
    if (events != nullptr && d_.refuseKeyWatch) {
        return false;
    }
    d_.keyEvents = events;
    d_.keyTell = tell;
    d_.keyTellMessage = tellMessage;
    return true;
}

bool SimWindowManager::UnhookWinEvent(Hhook hook) {
    d_.callLog.push_back("UnhookWinEvent");
    // Events already queued for the hook go with it, so its procedure is not called for something
    // that happened before the unhook.
    std::erase_if(d_.winEvents, [hook](const QueuedWinEvent& e) { return e.hook == hook; });
    return d_.winEventHooks.erase(hook) != 0;
}

std::intptr_t SimWindowManager::GetWindowLongPtrW(Hwnd hwnd, int index) {
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (index == win::GWL_STYLE) {
        ++d_.visibilityQueries[hwnd];
    }
    // Visibility lives in its own field, so WS_VISIBLE is added to the stored style here and the
    // two ways of asking agree.
    return index == win::GWL_STYLE
               ? static_cast<std::intptr_t>(w->style | (w->visible ? win::WS_VISIBLE : 0u))
           : index == win::GWL_EXSTYLE ? static_cast<std::intptr_t>(w->exStyle)
                                       : 0;
}

// Changes the extended style; another index does nothing and gives 0. The old style is returned,
// and since it can itself be 0, that result alone does not prove a failure.
std::intptr_t SimWindowManager::SetWindowLongPtrW(Hwnd hwnd, int index, std::intptr_t value) {
    d_.callLog.push_back("SetWindowLongPtrW");
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || index != win::GWL_EXSTYLE) {
        return 0;
    }
    if (w->hung && w->threadId != d_.threadId) {
        // The style change is sent to the window's thread (WM_STYLECHANGING), and never
        // comes back from a hung one.
        ++d_.messagesSentToHungWindows;
        return 0;
    }
    const std::uint32_t previous = w->exStyle;
    w->exStyle = static_cast<std::uint32_t>(value);
    // Dropping WS_EX_LAYERED forgets the transparency too. Setting the style again later does not
    // bring the old alpha back, so whoever hides a window this way has to save the attributes
    // first and apply them again.
    if ((w->exStyle & win::WS_EX_LAYERED) == 0) {
        w->layeredAttributes = false;
        w->colorKey = 0;
        w->alpha = 255;
        w->layeredFlags = 0;
    }
    return static_cast<std::intptr_t>(previous);
}

// Fails for a window that has the layered style but no attributes set since it got it, as the real
// call does. The outputs are written only on success.
bool SimWindowManager::GetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t* colorKey, std::uint8_t* alpha,
                                                  std::uint32_t* flags) {
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || (w->exStyle & win::WS_EX_LAYERED) == 0 || !w->layeredAttributes) {
        return false;
    }
    *colorKey = w->colorKey;
    *alpha = w->alpha;
    *flags = w->layeredFlags;
    return true;
}

bool SimWindowManager::SetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t colorKey, std::uint8_t alpha,
                                                  std::uint32_t flags) {
    d_.callLog.push_back("SetLayeredWindowAttributes");
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || (w->exStyle & win::WS_EX_LAYERED) == 0) {
        return false;
    }
    w->layeredAttributes = true;
    w->colorKey = colorKey;
    w->alpha = alpha;
    w->layeredFlags = flags;
    return true;
}

// Follows the owners to the last one that still exists and returns it. A window without an owner
// is its own root; other flags than GA_ROOTOWNER give 0.
Hwnd SimWindowManager::GetAncestor(Hwnd hwnd, std::uint32_t flags) {
    SimWindow* w = d_.Find(hwnd);
    if (w == nullptr || flags != win::GA_ROOTOWNER) {
        return 0;
    }
    // Bounded: a chain of owners a test made circular must not hang the test.
    for (int i = 0; i < 64 && w->owner != 0; ++i) {
        SimWindow* owner = d_.Find(w->owner);
        if (owner == nullptr) {
            break;
        }
        w = owner;
    }
    return w->hwnd;
}

// Walks from the topmost window down. The visitor stops the walk by returning false, and that is
// also the result, so false need not mean an error.
bool SimWindowManager::EnumWindows(const std::function<bool(Hwnd)>& visit) {
    ++d_.topLevelWalks;
    // A copy: the visitor may hide, show or destroy windows as it goes.
    const std::vector<Hwnd> order = d_.zOrder;
    for (const Hwnd hwnd : order) {
        // Windows destroyed by an earlier visit are passed over, and windows made during the walk
        // are not visited, because the copy was taken before.
        if (d_.Find(hwnd) != nullptr &&
            !GuardCallback("an EnumWindows visit", false, d_.Teller(), [&] { return visit(hwnd); })) {
            return false;
        }
    }
    return true;
}

// The same walk limited to one thread's windows, over a copy for the same reason; it has its own
// counter, so tests can tell the narrow walk from the full one.
bool SimWindowManager::EnumThreadWindows(std::uint32_t threadId, const std::function<bool(Hwnd)>& visit) {
    ++d_.threadWalks;
    const std::vector<Hwnd> order = d_.zOrder;
    for (const Hwnd hwnd : order) {
        const SimWindow* w = d_.Find(hwnd);
        if (w != nullptr && w->threadId == threadId && !visit(hwnd)) {
            return false;
        }
    }
    return true;
}

bool SimWindowManager::IsIconic(Hwnd hwnd) {
    SimWindow* w = d_.Find(hwnd);
    return w != nullptr && w->iconic;
}

bool SimWindowManager::IsCloaked(Hwnd hwnd) {
    SimWindow* w = d_.Find(hwnd);
    return w != nullptr && w->cloaked;
}

// Separates an existing handle from one that can be drawn: a test lists handles in unreadableIcons
// to play an icon whose owner has destroyed it.
bool SimWindowManager::IconReadable(Hicon icon) {
    return icon != 0 && d_.unreadableIcons.count(icon) == 0;
}

bool SimWindowManager::GetLastInputInfo(std::uint32_t* tick) {
    if (d_.failLastInput) {
        return false;
    }
    *tick = d_.lastInputTick;
    return true;
}

// ---------------------------------------------------------------------------------------------
// SimShell

bool SimShell::Apply(std::uint32_t message, Hwnd hwnd, std::uint32_t id, std::uint32_t flags,
                     std::uint32_t callback, Hicon icon, bool versionAllowed,
                     const std::function<void(TrayIcon&)>& readTip) {
    // An icon is known by its window and its id together, so two windows can use the same id
    // without clashing.
    const std::pair<Hwnd, std::uint32_t> key{hwnd, id};
    switch (message) {
    case win::NIM_ADD: {
        // Adding an icon that is already there fails, as in the real shell, so a program that lost
        // track must delete or modify it instead.
        if (d_.shellRefusesAdds || d_.trayIcons.count(key) != 0) {
            return false;
        }
        TrayIcon added{flags, callback, icon, {}, {}};
        // The tip is read through a callback, so the A and W requests share this function while
        // each reads its own character type and length, and a refused request does not read it.
        readTip(added);
        d_.trayIcons[key] = std::move(added);
        return true;
    }
    case win::NIM_MODIFY: {
        const auto it = d_.trayIcons.find(key);
        if (it == d_.trayIcons.end() || d_.shellRefusesAdds) {
            return false;
        }
        // Only the fields the request flags change; the others keep what the icon had.
        TrayIcon& modified = it->second;
        if ((flags & win::NIF_MESSAGE) != 0) {
            modified.uCallbackMessage = callback;
        }
        if ((flags & win::NIF_ICON) != 0) {
            modified.hIcon = icon;
        }
        if ((flags & win::NIF_TIP) != 0) {
            readTip(modified);
        }
        // Flags add up over the icon's life: an icon added with a message and image, then modified
        // with NIF_TIP alone, ends with the three of them set.
        modified.uFlags |= flags;
        return true;
    }
    case win::NIM_SETVERSION:
        // Accepts the version without storing it; SendTrayMouse uses the older message form either
        // way.
        return d_.trayIcons.count(key) != 0 && versionAllowed && !d_.shellRefusesVersion;
    case win::NIM_DELETE:
        // Not affected by shellRefusesAdds, so a program can still remove its icon while the shell
        // turns down adds and changes.
        return d_.trayIcons.erase(key) != 0;
    default:
        return false;
    }
}

// Each request is kept with its raw bytes, whether accepted or not, so a test can check the exact
// layout sent. A cbSize that is none of the three known layouts is recorded but refused.
bool SimShell::Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA& data) {
    TrayRequest request{message, {}, data, false};
    // The size stated by the caller is capped at the real structure, so a wrong cbSize cannot make
    // the copy run past it.
    const std::uint32_t size = std::min<std::uint32_t>(data.cbSize, sizeof(NotifyIconDataA));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&data);
    request.bytes.assign(bytes, bytes + size);

    const bool known = data.cbSize == NOTIFYICONDATAA_V1_SIZE || data.cbSize == NOTIFYICONDATAA_V2_SIZE ||
                       data.cbSize == NOTIFYICONDATAA_V3_SIZE;
    if (known) {
        // The shell reads at most 64 tip characters from the first layout, which has no version.
        const bool first = data.cbSize == NOTIFYICONDATAA_V1_SIZE;
        const std::size_t tipMax = first ? 64 : 128;
        request.accepted = Apply(message, data.hWnd, data.uID, data.uFlags, data.uCallbackMessage, data.hIcon,
                                 !first, [&](TrayIcon& icon) {
                                     // The length is bounded because a tip that fills its field
                                     // has no terminator; from the first layout 64 characters are
                                     // taken at most, from the others 128.
                                     icon.tip.assign(data.szTip, strnlen(data.szTip, tipMax));
                                     // An ANSI tip replaces the Unicode one, so wideTip does not
                                     // keep text from an earlier request.
                                     icon.wideTip.clear();
                                 });
    }
    d_.trayRequests.push_back(std::move(request));
    return d_.trayRequests.back().accepted;
}

// The Unicode form of the request. The icon gets both tips, the wide one as sent and its UTF-8
// form, so tests can read icon.tip whichever call the program chose.
bool SimShell::Shell_NotifyIconW(std::uint32_t message, const NotifyIconDataW& data) {
    TrayRequest request{message, {}, {}, false, true, data};
    // The fields before the tip are laid out alike in both forms; tests read them from data.
    std::memset(&request.data, 0, sizeof request.data);
    std::memcpy(&request.data, &data, offsetof(NotifyIconDataW, szTip));
    // The version lies after the tip, where the two layouts no longer agree, so the copy above
    // does not cover it.
    request.data.uVersion = data.uVersion;
    const std::uint32_t size = std::min<std::uint32_t>(data.cbSize, sizeof(NotifyIconDataW));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&data);
    request.bytes.assign(bytes, bytes + size);

    // A shell older than 5 has no Unicode request at all.
    const bool known = (data.cbSize == NOTIFYICONDATAW_V2_SIZE || data.cbSize == NOTIFYICONDATAW_V3_SIZE) &&
                       d_.shell32Major.value_or(0) >= 5;
    if (known) {
        request.accepted = Apply(message, data.hWnd, data.uID, data.uFlags, data.uCallbackMessage, data.hIcon,
                                 true, [&](TrayIcon& icon) {
                                     std::size_t n = 0;
                                     // Counted by hand with a limit of 128 units, since a full
                                     // field need not end in a zero.
                                     while (n < 128 && data.szTip[n] != u'\0') {
                                         ++n;
                                     }
                                     icon.wideTip.assign(data.szTip, n);
                                     icon.tip = Utf8(icon.wideTip);
                                 });
    }
    d_.trayRequests.push_back(std::move(request));
    return d_.trayRequests.back().accepted;
}

// ---------------------------------------------------------------------------------------------
// SimVersionInfo

std::uint32_t SimVersionInfo::GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) {
    ++d_.versionSizeQueries;
    if (handle != nullptr) {
        *handle = 0;
    }
    // One file has version data, and the name must match exactly, case included. With shell32Major
    // empty the size is 0, which is how a test plays a system whose shell version cannot be read.
    if (fileName == nullptr || std::string(fileName) != "shell32.dll" || !d_.shell32Major) {
        return 0;
    }
    return VersionBlockSize;
}

// Fills the buffer with a minimal version block that VerQueryValueA can read back. It fails under
// the same conditions as the size query, and also when the buffer is null or shorter than 256
// bytes.
bool SimVersionInfo::GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t length,
                                         void* data) {
    (void)handle;
    ++d_.versionReads;
    if (fileName == nullptr || std::string(fileName) != "shell32.dll" || !d_.shell32Major ||
        length < VersionBlockSize || data == nullptr) {
        return false;
    }
    auto* block = static_cast<std::uint8_t*>(data);
    std::memset(block, 0, length);
    // The key ends at byte 21, so it does not run into the fixed info at byte 40.
    std::memcpy(block + 6, "VS_VERSION_INFO", 15);
    const std::uint32_t signature = 0xFEEF04BD;
    const std::uint32_t structVersion = 0x00010000;
    // The major version belongs in the high word, with the minor left at 0: version 6 becomes
    // 0x00060000.
    const std::uint32_t fileVersionMS = static_cast<std::uint32_t>(*d_.shell32Major) << 16;
    const std::uint32_t fileVersionLS = 0x1DB10000;
    std::memcpy(block + FixedInfoOffset, &signature, 4);
    std::memcpy(block + FixedInfoOffset + 4, &structVersion, 4);
    std::memcpy(block + FixedInfoOffset + 8, &fileVersionMS, 4);
    std::memcpy(block + FixedInfoOffset + 12, &fileVersionLS, 4);
    return true;
}

// Answers for the root block alone. The pointer it hands back lies inside the caller's own block,
// so it is good only as long as that buffer is.
bool SimVersionInfo::VerQueryValueA(const void* block, const char* subBlock, const void** buffer,
                                    std::uint32_t* length) {
    if (block == nullptr || subBlock == nullptr || std::string(subBlock) != "\\") {
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::uint32_t signature = 0;
    std::memcpy(&signature, bytes + FixedInfoOffset, 4);
    // The signature tells a block filled by GetFileVersionInfoA from a buffer that was not, such
    // as one left zeroed after a failed read.
    if (signature != 0xFEEF04BD) {
        return false;
    }
    *buffer = bytes + FixedInfoOffset;
    *length = FixedInfoSize;
    return true;
}

// ---------------------------------------------------------------------------------------------
// SimSystem

std::uint32_t SimSystem::GetTickCount() {
    return d_.tick;
}
// Returns at once in real time. It moves the simulated clock and runs the shows that became due,
// so a program that sleeps and checks again sees delayed windows change.
void SimSystem::Sleep(std::uint32_t milliseconds) {
    d_.tick += milliseconds;
    d_.RunPendingShows();
}
std::uint64_t SimSystem::GetSystemTimeAsFileTime() {
    return d_.fileTime;
}
// Local time equals UTC here, which keeps the results independent of the time zone of the machine
// running the tests.
std::uint64_t SimSystem::FileTimeToLocalFileTime(std::uint64_t fileTime) {
    return fileTime;
}
std::uint32_t SimSystem::GetCurrentThreadId() {
    return d_.threadId;
}
std::uint32_t SimSystem::GetCurrentProcessId() {
    return d_.processId;
}
std::string SimVersionInfo::OwnFileVersion() {
    return d_.ownFileVersion;
}

Hicon SimShell::ProgramFileIcon(std::u16string_view path) {
    const auto it = d_.programFileIcons.find(Utf8(path));
    return it == d_.programFileIcons.end() ? 0 : it->second;
}

std::uint32_t SimSystem::QueryProcessImageName(std::uint32_t processId, std::u16string& path) {
    ++d_.imageQueries;
    // Cleared first, so a failed query leaves an empty path and not one from an earlier call.
    path.clear();
    // A set error wins over a set image, so a test can make a process that exists unreadable, with
    // the error code of its choice.
    if (auto error = d_.processImageErrors.find(processId); error != d_.processImageErrors.end()) {
        return error->second;
    }
    auto it = d_.processImages.find(processId);
    if (it == d_.processImages.end()) {
        return 87; // ERROR_INVALID_PARAMETER: no such process
    }
    path = Utf16(it->second);
    return 0;
}
namespace {

// The system's upper-case table for the scripts the tests name programs in: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic (with its extended letters, Ґ among them). Each code
// unit alone, as the file system compares names; a surrogate stays as it is.
char16_t Upper(char16_t c) {
    // These lower-case letters lie 0x20 above their capitals: U+0430 becomes U+0410. The division
    // sign U+00F7 and the final sigma U+03C2 sit inside the ranges but have no capital at that
    // distance, so they are left out.
    if ((c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) ||
        (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2) || (c >= 0x0430 && c <= 0x044F)) {
        return static_cast<char16_t>(c - 0x20);
    }
    // This Cyrillic row lies 0x50 above its capitals: U+0451 becomes U+0401.
    if (c >= 0x0450 && c <= 0x045F) {
        return static_cast<char16_t>(c - 0x50);
    }
    // In these blocks capital and small letter are neighbours, the capital on the even number:
    // U+0491 becomes U+0490, while U+0490 stays as it is.
    const bool pairs =
        (c >= 0x0100 && c <= 0x0137) || (c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF);
    if (pairs && (c & 1) != 0) {
        return static_cast<char16_t>(c - 1);
    }
    return c;
}

} // namespace

// Gives the long form of a path that the test listed; for other paths it returns false and leaves
// the path alone.
bool SimSystem::GetLongPathNameW(std::u16string& path) {
    auto it = d_.longPaths.find(Utf8(path));
    if (it == d_.longPaths.end()) {
        return false;
    }
    path = Utf16(it->second);
    return true;
}
bool SimSystem::SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // The sizes are compared first because the comparison below reads as many units from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}
// Returns the position in UTF-16 units, or -1. An empty value is found at 0, even in an empty
// source, which is why reaching the end counts as a miss only for a value with text in it.
int SimSystem::FindIgnoringCase(std::u16string_view source, std::u16string_view value) {
    const auto at = std::search(source.begin(), source.end(), value.begin(), value.end(),
                                [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
    return at == source.end() && !value.empty() ? -1 : static_cast<int>(at - source.begin());
}
// Processes count as being in the program's own session unless the test puts them in another one.
bool SimSystem::ProcessIdToSessionId(std::uint32_t processId, std::uint32_t* sessionId) {
    const auto other = d_.processSessions.find(processId);
    *sessionId = other != d_.processSessions.end() ? other->second : d_.sessionId;
    return true;
}
// Hands out a new handle on each call, even for the same process, so each one has to be closed. A
// process without an image counts as not running and gives 0.
std::uintptr_t SimSystem::OpenProcessToWatch(std::uint32_t processId) {
    if (d_.processImages.count(processId) == 0) {
        return 0;
    }
    const std::uintptr_t handle = d_.nextProcessHandle += 4;
    d_.processHandles[handle] = processId;
    return handle;
}
// A test ends a process by taking it out of processImages; a handle opened before then starts to
// report the end. A handle that is not open reports ended too.
bool SimSystem::ProcessEnded(std::uintptr_t process) {
    const auto it = d_.processHandles.find(process);
    return it == d_.processHandles.end() || d_.processImages.count(it->second) == 0;
}
// Throws for a handle that is closed twice or was not opened, so a mistake in ownership fails the
// test. Handles still in processHandles at the end show what was left open.
void SimSystem::CloseProcess(std::uintptr_t process) {
    if (d_.processHandles.erase(process) == 0) {
        throw std::logic_error("CloseProcess of a handle that is not open");
    }
}
bool SimSystem::WTSRegisterSessionNotification(Hwnd hwnd, std::uint32_t flags) {
    (void)flags;
    d_.callLog.push_back("WTSRegisterSessionNotification");
    // Counts down to play a service that is not ready yet: with 2, the first two calls fail and
    // the third succeeds. sessionRegistrations counts the successes only.
    if (d_.sessionRegistrationFailures > 0) {
        --d_.sessionRegistrationFailures;
        return false;
    }
    ++d_.sessionRegistrations;
    d_.sessionWindows.insert(hwnd);
    return true;
}
bool SimSystem::WTSUnRegisterSessionNotification(Hwnd hwnd) {
    return d_.sessionWindows.erase(hwnd) != 0;
}

// Adds to the caller's list without clearing it, and on failure leaves it as it was.
bool SimSystem::ProcessSnapshot(std::vector<ProcessEntry>& processes) {
    if (d_.snapshotFails) {
        return false;
    }
    for (const auto& [id, parent] : d_.processParents) {
        processes.push_back({id, parent});
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// SimAudioSessions

namespace {
// HRESULT codes with the top bit set, so as signed numbers they are negative and a test for less
// than 0 recognises them as failures.
constexpr std::int32_t AccessDenied = static_cast<std::int32_t>(0x80070005u);
constexpr std::int32_t NotFound = static_cast<std::int32_t>(0x80070490u);
} // namespace

std::int32_t SimAudioSessions::EnumSessions(std::vector<AudioSessionEntry>& sessions,
                                            std::uint32_t* endpoints) {
    ++d_.audioEnumerations;
    *endpoints = d_.audioEndpoints;
    // The endpoint count is written before this, so a caller can tell a machine without sound
    // devices, 0 endpoints, from one that has devices but no sessions.
    if (d_.audioEnumResult < 0 || d_.audioEndpoints == 0) {
        return d_.audioEnumResult;
    }
    for (const SimAudioSession& each : d_.audioSessions) {
        sessions.push_back({each.session, each.processId});
    }
    return 0;
}

std::int32_t SimAudioSessions::GetMute(std::uint64_t session, bool* muted) {
    SimAudioSession* s = d_.AudioSession(session);
    if (s == nullptr) {
        return NotFound;
    }
    if (s->refuses) {
        return AccessDenied;
    }
    *muted = s->muted;
    return 0;
}

std::int32_t SimAudioSessions::SetMute(std::uint64_t session, bool mute) {
    SimAudioSession* s = d_.AudioSession(session);
    if (s == nullptr) {
        return NotFound;
    }
    // Counted before the refusal, so a test sees attempts on a session that denies access; a
    // session that does not exist has nothing to count on.
    ++s->setMuteCalls;
    if (s->refuses) {
        return AccessDenied;
    }
    s->muted = mute;
    return 0;
}

// Remembers whom to tell about new sessions. There is one receiver, a later registration replaces
// it, and a failing result leaves the present one in place.
std::int32_t SimAudioSessions::RegisterSessionNotification(Hwnd hwnd, std::uint32_t message) {
    if (d_.audioNotifyResult >= 0) {
        d_.audioNotifyWindow = hwnd;
        d_.audioNotifyMessage = message;
    }
    return d_.audioNotifyResult;
}

void SimAudioSessions::UnregisterSessionNotification() {
    // Clearing the window is enough, because StartAudioSession looks at that alone before it sends
    // the message.
    d_.audioNotifyWindow = 0;
}

SimAudioSession* SimDesktop::AudioSession(std::uint64_t session) {
    for (SimAudioSession& each : audioSessions) {
        if (each.session == session) {
            return &each;
        }
    }
    return nullptr;
}

// Plays a program that starts making sound: adds a session and tells the registered window. The
// first session gets the id 0xA0D10001 if the list was empty.
SimAudioSession& SimDesktop::StartAudioSession(std::uint32_t owner, bool muted) {
    SimAudioSession session;
    session.session = 0xA0D10000u + audioSessions.size() + 1;
    session.processId = owner;
    session.muted = muted;
    // The session is stored before the message goes out, so a handler that enumerates at once
    // finds it.
    audioSessions.push_back(session);
    const std::uint64_t id = session.session;
    if (audioNotifyWindow != 0) {
        Dispatch(audioNotifyWindow, audioNotifyMessage, 0, 0);
    }
    // Looked up again by id, because the handler may have started further sessions and so moved
    // the stored entries.
    return *AudioSession(id);
}

void SimSystem::Diagnose(std::string_view what) {
    d_.diagnostics.emplace_back(what);
}

// ---------------------------------------------------------------------------------------------
// SimSettingsStore

SettingRead SimSettingsStore::GetSetting(std::string_view app, std::string_view section,
                                         std::string_view key) {
    ++reads;
    if (failReads) {
        return SettingRead(SettingRead::State::Unreadable);
    }
    const Address a{Key(app), Key(section), Key(key)};
    if (wrongType.count(a) != 0) {
        return SettingRead(SettingRead::State::Unreadable);
    }
    auto it = values.find(a);
    if (it == values.end()) {
        return SettingRead(SettingRead::State::Missing);
    }
    return SettingRead(SettingRead::State::Value, it->second);
}

bool SimSettingsStore::SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                                   std::string_view value) {
    if (failWrites) {
        return false;
    }
    const Address a{Key(app), Key(section), Key(key)};
    // Writing replaces whatever was there, so an address marked as having the wrong type becomes
    // readable again.
    wrongType.erase(a);
    values[a] = std::string(value);
    ++writes;
    writeLog.emplace_back(a, std::string(value));
    return true;
}

bool SimSettingsStore::DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
    if (failWrites) {
        return false;
    }
    const Address a{Key(app), Key(section), Key(key)};
    wrongType.erase(a);
    return values.erase(a) != 0;
}

// Lists the keys of the text settings in one section. A store that cannot be read gives an empty
// list, the same as an empty section.
std::vector<std::string> SimSettingsStore::GetSettingKeys(std::string_view app, std::string_view section) {
    std::vector<std::string> keys;
    if (failReads) {
        return keys;
    }
    for (const auto& [a, v] : values) {
        if (std::get<0>(a) == app && std::get<1>(a) == section) {
            keys.push_back(std::get<2>(a));
        }
    }
    return keys;
}

SettingRead SimSettingsStore::GetMachineSetting(std::string_view app, std::string_view key) {
    if (failReads) {
        return SettingRead(SettingRead::State::Unreadable);
    }
    auto it = machineValues.find({Key(app), Key(key)});
    if (it == machineValues.end()) {
        return SettingRead(SettingRead::State::Missing);
    }
    return SettingRead(SettingRead::State::Value, it->second);
}

// Machine settings need machineWritable as well as a working store, which plays a user without the
// rights to write them. They have no section, so app and key alone make the address.
bool SimSettingsStore::SaveMachineSetting(std::string_view app, std::string_view key,
                                          std::string_view value) {
    if (!machineWritable || failWrites) {
        return false;
    }
    machineValues[{Key(app), Key(key)}] = std::string(value);
    return true;
}

// For the test's own checks: it reads the stored text directly, untouched by failReads and without
// adding to the reads count.
std::optional<std::string> SimSettingsStore::Get(const std::string& app, const std::string& section,
                                                 const std::string& key) const {
    auto it = values.find({app, section, key});
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Reads a list of strings. An address that holds a text or a number instead is Unreadable rather
// than missing, so the caller knows something is there. An empty list has the state Value and no
// strings.
ListSettingRead SimSettingsStore::GetListSetting(std::string_view app, std::string_view section,
                                                 std::string_view key) {
    ++reads;
    ListSettingRead read;
    const Address a{Key(app), Key(section), Key(key)};
    if (failReads || wrongType.count(a) != 0 || values.count(a) != 0 || numbers.count(a) != 0) {
        read.state = SettingRead::State::Unreadable;
        return read;
    }
    auto it = lists.find(a);
    if (it != lists.end()) {
        read.state = SettingRead::State::Value;
        // The stored form ends at its first empty string.
        for (const std::string& each : it->second) {
            // Stored strings "a", "", "b" therefore read back as "a" alone.
            if (each.empty()) {
                break;
            }
            read.strings.push_back(each);
        }
    }
    return read;
}

// Refuses a list with an empty string in it, since reading would stop there and lose the rest. The
// check comes before any change, so a refused write leaves the old setting whole.
bool SimSettingsStore::SaveListSetting(std::string_view app, std::string_view section, std::string_view key,
                                       const std::vector<std::string>& strings) {
    if (failWrites ||
        std::any_of(strings.begin(), strings.end(), [](const std::string& s) { return s.empty(); })) {
        return false;
    }
    const Address a{Key(app), Key(section), Key(key)};
    // An address holds one type at a time: the other forms are removed first, or GetListSetting
    // would find them and call the setting unreadable.
    wrongType.erase(a);
    values.erase(a);
    numbers.erase(a);
    lists[a] = strings;
    ++writes;
    return true;
}

// Follows the same rules as the list read, with text and lists as the wrong types here.
NumberSettingRead SimSettingsStore::GetNumberSetting(std::string_view app, std::string_view section,
                                                     std::string_view key) {
    ++reads;
    NumberSettingRead read;
    const Address a{Key(app), Key(section), Key(key)};
    if (failReads || wrongType.count(a) != 0 || values.count(a) != 0 || lists.count(a) != 0) {
        read.state = SettingRead::State::Unreadable;
        return read;
    }
    auto it = numbers.find(a);
    if (it != numbers.end()) {
        read.state = SettingRead::State::Value;
        read.value = it->second;
    }
    return read;
}

bool SimSettingsStore::SaveNumberSetting(std::string_view app, std::string_view section, std::string_view key,
                                         std::uint32_t value) {
    if (failWrites) {
        return false;
    }
    const Address a{Key(app), Key(section), Key(key)};
    wrongType.erase(a);
    values.erase(a);
    lists.erase(a);
    numbers[a] = value;
    ++writes;
    return true;
}

// ---------------------------------------------------------------------------------------------
// SimForm

SimForm::SimForm(SimDesktop& d, const ui::FormLayout& layout, FormEvents& events)
    : d_(d), layout_(layout), events_(events) {
    SimWindow& w = d_.AddWindow(std::string(layout.caption), "VelmoraForm");
    w.visible = false;
    w.processId = d_.processId;
    w.threadId = d_.threadId;
    w.proc = FormProc;
    hwnd_ = w.hwnd;
    // Controls begin as the layout describes them: the caption as text, enabled unless the style
    // says Disabled, no list entries and no selection (-1).
    for (const ui::ControlLayout& c : layout.controls) {
        controls_[std::string(c.name)] =
            Control{std::string(c.caption), !c.Has(ui::Style::Disabled), c.visible, 0, 0, 0, {}, -1, false};
    }
    d_.forms_[hwnd_] = this;
    // Numbers the forms built from one layout, 1 for the first, so a test can tell a rebuilt form
    // from the one before.
    buildSerial = ++d_.formBuilds_[std::string(layout.name)];
}

SimForm::~SimForm() {
    // CloseByUser may have removed the window already; the flag keeps it from being done twice.
    if (!destroyed_) {
        d_.forms_.erase(hwnd_);
        d_.DestroyWindow(hwnd_);
    }
}

void SimForm::Load() {
    if (!destroyed_) {
        events_.Form_Load();
    }
}

// Asks the window each time instead of keeping a flag in the form, because code that holds the
// handle can hide or show it too.
bool SimForm::Visible() const {
    if (destroyed_) {
        return false;
    }
    SimWindow* w = d_.Find(hwnd_);
    return w != nullptr && w->visible;
}

// Sets the flag directly and not through ApplyVisibility, so showing or hiding a form raises no
// WinEvent and calls no onShowChanged.
void SimForm::Show() {
    if (SimWindow* w = destroyed_ ? nullptr : d_.Find(hwnd_)) {
        w->visible = true;
        d_.BringToTop(hwnd_);
    }
}

void SimForm::Hide() {
    if (SimWindow* w = destroyed_ ? nullptr : d_.Find(hwnd_)) {
        w->visible = false;
    }
}

// Stands in for a modal loop. The next script from modalScripts plays the user while the form is
// up, and control returns when the script does; with no script waiting, the form is hidden at
// once. A form already visible is refused without using up a script.
ModalResult SimForm::ShowModal() {
    ++showModalCalls;
    if (destroyed_) {
        return ModalResult::Failed;
    }
    if (Visible()) {
        return ModalResult::AlreadyShown;
    }
    Show();
    ++modalDepth_;
    modalEnded_ = false;
    if (!d_.modalScripts.empty()) {
        auto script = std::move(d_.modalScripts.front());
        // The script leaves the queue before it runs, so a form that it opens modally takes the
        // next script and not this one again.
        d_.modalScripts.pop_front();
        script(*this);
    } else {
        Hide();
    }
    --modalDepth_;
    // The script may have closed the form. The object itself still exists, so this flag can be
    // read, but the window is gone.
    if (destroyed_) {
        return ModalResult::Destroyed;
    }
    // EndModal ends the loop without hiding the window, so this comes before the check for a form
    // left open. The exchange also clears the flag for the next call.
    if (std::exchange(modalEnded_, false)) {
        return ModalResult::Hidden;
    }
    if (Visible()) {
        // A real modal loop would still be waiting; count it and go on as if hidden.
        ++d_.modalLeftOpen;
        Hide();
    }
    return ModalResult::Hidden;
}

// Finds a control by its layout name and throws for an unknown one, so a misspelt name fails the
// test instead of doing nothing.
SimForm::Control& SimForm::Ctl(std::string_view name) {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        throw std::logic_error("no such control: " + std::string(name));
    }
    return it->second;
}

const SimForm::Control& SimForm::Ctl(std::string_view name) const {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        throw std::logic_error("no such control: " + std::string(name));
    }
    return it->second;
}

std::string SimForm::GetText(std::string_view control) const {
    return destroyed_ ? "" : Ctl(control).text;
}

void SimForm::SetText(std::string_view control, std::string_view text) {
    if (destroyed_) {
        return;
    }
    Control& c = Ctl(control);
    if (c.text == text) {
        return; // an edit control raises no change when the text stays the same
    }
    c.text = std::string(text);
    // Raised after the text is stored, so a handler that reads the control gets the new text. The
    // origin lets it tell the program's own changes from the user's.
    events_.Change(control, ChangeOrigin::Program);
}

// Has an effect only while ShowModal is running; at other times it is ignored, so it cannot end a
// later loop ahead of time.
void SimForm::EndModal() {
    if (!destroyed_ && modalDepth_ > 0) {
        modalEnded_ = true;
    }
}

void SimForm::WipeText(std::string_view control) {
    if (destroyed_) {
        return;
    }
    // Counted even if the box is already empty, so tests can prove that the wipe was asked for;
    // the Change event comes only if there was text.
    ++wipes;
    SetText(control, "");
}

// Stores the text as UTF-8 like the plain form, but raises no Change event.
void SimForm::SetUnicodeText(std::string_view control, std::u16string_view text) {
    if (!destroyed_) {
        Ctl(control).text = Utf8(text);
    }
}

std::u16string SimForm::GetUnicodeText(std::string_view control) const {
    return destroyed_ ? u"" : Utf16(Ctl(control).text);
}

// Returns false and leaves out alone when the form is gone or the test makes the read fail, so a
// caller can tell a failed read from an empty box.
bool SimForm::GetSecretText(std::string_view control, std::string& out) const {
    if (destroyed_ || failSecretRead) {
        return false;
    }
    out = Ctl(control).text;
    return true;
}

void SimForm::SetEnabled(std::string_view control, bool enabled) {
    if (!destroyed_) {
        Ctl(control).enabled = enabled;
        // A control disabled with the focus takes it with it: nothing has the keys then.
        if (!enabled && focus_ == control) {
            focus_.clear();
        }
    }
}

bool SimForm::Enabled(std::string_view control) const {
    return !destroyed_ && Ctl(control).enabled;
}

void SimForm::TakeFocus(std::string_view control) {
    if (destroyed_) {
        return;
    }
    // Called for its check alone: an unknown name throws before the focus changes.
    Ctl(control);
    focus_ = std::string(control);
    // A hidden form remembers the focus but does not come to the foreground.
    if (const SimWindow* w = d_.Find(hwnd_); w != nullptr && w->visible) {
        d_.wm.SetForegroundWindow(hwnd_);
    }
}

Hicon SimForm::FormIcon() const {
    return d_.formIcon;
}

bool SimForm::AppendSystemMenu(std::uint32_t id, std::string_view text) {
    // Ids from 0xF000 up belong to the system's own commands, and the low four bits are masked off
    // when the command arrives. So 0x0010 is accepted, while 0x0012 and 0xF010 are refused.
    if (destroyed_ || id >= 0xF000 || (id & 0xF) != 0) {
        return false;
    }
    systemMenu.emplace_back(id, std::string(text));
    return true;
}

std::uint16_t SimForm::GetHotKey(std::string_view control) const {
    return destroyed_ ? 0 : Ctl(control).hotKey;
}

void SimForm::SetHotKey(std::string_view control, std::uint16_t value) {
    // HKM_SETHOTKEY raises no change.
    if (!destroyed_) {
        Ctl(control).hotKey = value;
    }
}

void SimForm::SetHotKeyRules(std::string_view control, std::uint16_t invalid, std::uint16_t modifiers) {
    if (!destroyed_) {
        Control& c = Ctl(control);
        c.invalidCombinations = invalid;
        c.replacementModifiers = modifiers;
    }
}

// Guarding makes UserSetText refuse the user's changes to this control; SetText, used by the
// program, still works.
void SimForm::GuardText(std::string_view control, bool guarded) {
    Ctl(control);
    if (guarded) {
        guarded_.insert(std::string(control));
    } else {
        guarded_.erase(std::string(control));
    }
}

// Ids stop below 0x100 because CallProcUnguarded passes only those on as Timer events. The timer
// is kept in the desktop's table, so FireTimer works for it too.
bool SimForm::SetTimer(std::uint32_t id, std::uint32_t elapseMs) {
    if (destroyed_ || id >= 0x100 || d_.refuseTimers) {
        return false;
    }
    d_.timers[{hwnd_, id}] = elapseMs;
    return true;
}

void SimForm::KillTimer(std::uint32_t id) {
    d_.timers.erase({hwnd_, id});
}

// Plays keys pressed in a hotkey control. The low byte of value is the key and the high byte its
// modifiers; a combination that SetHotKeyRules declared invalid is changed before it is stored.
// The event comes only if the result differs from what the control held.
void SimForm::PressKeysIn(std::string_view control, std::uint16_t value) {
    if (destroyed_) {
        return;
    }
    Control& c = Ctl(control);
    // HKCOMB_ bits of the combinations of Shift (1), Ctrl (2) and Alt (4), as HKM_SETRULES has them.
    static constexpr std::uint16_t CombinationBit[8] = {0x01, 0x02, 0x04, 0x10, 0x08, 0x20, 0x40, 0x80};
    const unsigned flags = (value >> 8) & 0x07u;
    if ((value & 0xFF) != 0 && (c.invalidCombinations & CombinationBit[flags]) != 0) {
        // Keeps the key and the extended-key flag (0x0800) and swaps the modifiers. Shift+A is
        // 0x0141, whose bit is 0x02; if that is invalid and the replacement is Ctrl+Alt (0x06),
        // the control gets 0x0641.
        value = static_cast<std::uint16_t>((value & 0x08FFu) | ((c.replacementModifiers & 0x07u) << 8));
    }
    if (c.hotKey == value) {
        return;
    }
    c.hotKey = value;
    events_.Change(control, ChangeOrigin::User);
}

// Chooses an entry by its text and sends the command as a message, so it passes through the
// window's current procedure, a subclass included, before it becomes a SystemCommand event.
bool SimForm::ChooseSystemMenu(std::string_view text) {
    for (const auto& entry : systemMenu) {
        if (entry.second == text) {
            d_.Dispatch(hwnd_, win::WM_SYSCOMMAND, entry.first, 0);
            return true;
        }
    }
    return false;
}

// Plays a user who clears the box and types into it, with a Change event for each character. Empty
// text leaves the box cleared.
void SimForm::Type(std::string_view control, std::string_view text) {
    focus_ = std::string(control);
    UserSetText(control, "");
    // A character at a time, as keys give them: a UTF-8 sequence whole, never half of one.
    for (std::size_t end = 1; end <= text.size(); ++end) {
        // Skips a length that would end inside a sequence. For the bytes 61 D2 91 the box is set
        // at length 1 and at length 3, not at 2.
        if (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
            continue;
        }
        UserSetText(control, text.substr(0, end));
    }
}

// The user's side of SetText. It moves the focus, as typing needs it, and raises Change with the
// origin User, or Refused with the text left as it was if the control is guarded. Setting the same
// text again raises nothing, guarded or not.
void SimForm::UserSetText(std::string_view control, std::string_view text) {
    if (destroyed_) {
        return;
    }
    focus_ = std::string(control);
    Control& c = Ctl(control);
    if (c.text == text) {
        return;
    }
    if (Guarded(control)) {
        ++refusedChanges;
        events_.Change(control, ChangeOrigin::Refused);
        return;
    }
    c.text = std::string(text);
    events_.Change(control, ChangeOrigin::User);
}

void SimForm::ClickButton(std::string_view control) {
    if (destroyed_ || !Ctl(control).enabled) {
        return;
    }
    focus_ = std::string(control);
    events_.Click(control);
}

// Types into whatever has the focus, after the text already there. Unless that is an enabled text
// box, the keys are lost, as they would be on a real form.
void SimForm::TypeKeys(std::string_view text) {
    const ui::ControlLayout* c = layout_.Find(focus_);
    if (destroyed_ || c == nullptr || c->kind != ui::ControlKind::TextBox || !Ctl(focus_).enabled) {
        return;
    }
    // A copy, because focus_ is written again by UserSetText and a Change handler may move it; the
    // rest of the keys still go to the box where the typing began.
    const std::string box = focus_;
    std::string sofar = Ctl(box).text;
    for (char ch : text) {
        sofar.push_back(ch);
        UserSetText(box, sofar);
    }
}

// Decides as a dialog does: a focused button is clicked, otherwise the default button. A text box
// gets its own Enter event only on a form with no default button.
void SimForm::PressEnter() {
    if (destroyed_) {
        return;
    }
    if (const ui::ControlLayout* f = layout_.Find(focus_);
        f != nullptr && f->kind == ui::ControlKind::Button) {
        ClickButton(f->name);
        return;
    }
    for (const ui::ControlLayout& c : layout_.controls) {
        if (c.Has(ui::Style::DefaultButton)) {
            // ClickButton would move the focus; the dialog manager's Enter leaves it where it is.
            if (Ctl(c.name).enabled) {
                events_.Click(c.name);
            }
            // A disabled default button still uses up the key, so nothing else happens then.
            return;
        }
    }
    if (const ui::ControlLayout* f = layout_.Find(focus_);
        f != nullptr && f->kind == ui::ControlKind::TextBox) {
        events_.Enter(f->name);
    }
}

// Clicks the cancel button through ClickButton, so a disabled one does nothing. Without such a
// button the key is ignored.
void SimForm::PressEscape() {
    for (const ui::ControlLayout& c : layout_.controls) {
        if (c.Has(ui::Style::CancelButton)) {
            ClickButton(c.name);
            return;
        }
    }
}

// Plays the close box. The unload handler runs while the window still exists, so it can read the
// controls. After that the window goes but the object stays with its owner, and destroyed_ makes
// its later calls return early or report failure.
void SimForm::CloseByUser() {
    if (destroyed_) {
        return;
    }
    events_.Form_Unload();
    if (layout_.showInTaskbar) {
        return; // the main window: its unload handler ends the program
    }
    destroyed_ = true;
    d_.forms_.erase(hwnd_);
    d_.DestroyWindow(hwnd_);
}

// ---------------------------------------------------------------------------------------------
// SimFormsRuntime

bool SimFormsRuntime::ChooseProgramFile(Hwnd owner, std::u16string& path) {
    (void)owner;
    ++d_.fileDialogs;
    if (d_.fileDialogScripts.empty()) {
        return false;
    }
    auto script = std::move(d_.fileDialogScripts.front());
    d_.fileDialogScripts.pop_front();
    // The flag is up only while the script runs, so CancelProgramFile has an effect then and at no
    // other time. A cancel wins even if the script goes on to return a path.
    d_.fileDialogUp = true;
    d_.fileDialogCancelled = false;
    const std::optional<std::string> chosen = script();
    d_.fileDialogUp = false;
    if (!chosen || d_.fileDialogCancelled) {
        return false;
    }
    path = Utf16(*chosen);
    return true;
}

void SimFormsRuntime::CancelProgramFile() {
    if (d_.fileDialogUp) {
        d_.fileDialogCancelled = true;
    }
}

void SimForm::ClearList(std::string_view control) {
    Ctl(control).items.clear();
    Ctl(control).selected = -1;
}

// Returns the position of the new entry, counted from 0, for use with the other list calls.
int SimForm::AddListItem(std::string_view control, std::u16string_view text, Hicon icon) {
    Control& c = Ctl(control);
    c.items.emplace_back(Utf8(text), icon);
    return static_cast<int>(c.items.size()) - 1;
}

void SimForm::RemoveListItem(std::string_view control, int index) {
    Control& c = Ctl(control);
    if (index < 0 || index >= static_cast<int>(c.items.size())) {
        return;
    }
    // Later entries move up by one, so the selection must follow its entry: with 3 selected,
    // removing 1 leaves 2 selected.
    c.items.erase(c.items.begin() + index);
    // As a list box does: nothing is chosen after the chosen entry goes.
    if (c.selected == index) {
        c.selected = -1;
    } else if (c.selected > index) {
        --c.selected;
    }
}

int SimForm::ListCount(std::string_view control) const {
    return static_cast<int>(Ctl(control).items.size());
}

int SimForm::SelectedListItem(std::string_view control) const {
    return Ctl(control).selected;
}

void SimForm::SelectListItem(std::string_view control, int index) {
    Control& c = Ctl(control);
    // An index outside the list clears the selection instead of failing. No event is raised;
    // UserSelect is the call that adds one.
    c.selected = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

bool SimForm::Checked(std::string_view control) const {
    return Ctl(control).checked;
}

void SimForm::SetChecked(std::string_view control, bool checked) {
    Ctl(control).checked = checked;
}

std::vector<std::string> SimForm::ListItems(std::string_view control) const {
    std::vector<std::string> out;
    for (const auto& [text, icon] : Ctl(control).items) {
        out.push_back(text);
    }
    return out;
}

std::vector<Hicon> SimForm::ListIcons(std::string_view control) const {
    std::vector<Hicon> out;
    for (const auto& [text, icon] : Ctl(control).items) {
        out.push_back(icon);
    }
    return out;
}

// Raises Change even when the entry was selected already, unlike the text calls, which compare
// first.
void SimForm::UserSelect(std::string_view control, int index) {
    SelectListItem(control, index);
    events_.Change(control, ChangeOrigin::User);
}

// The order matters: the first click selects, so the handler of the double click finds the new
// selection in place.
void SimForm::UserDoubleClick(std::string_view control, int index) {
    SelectListItem(control, index);
    events_.Change(control, ChangeOrigin::User);
    events_.DoubleClick(control);
}

void SimForm::UserCheck(std::string_view control, bool checked) {
    // Set before the event, so a Click handler that reads Checked gets the new state.
    Ctl(control).checked = checked;
    events_.Click(control);
}

std::unique_ptr<Form> SimFormsRuntime::BuildForm(const ui::FormLayout& layout, FormEvents& events) {
    return std::make_unique<SimForm>(d_, layout, events);
}

// Records the box before the script runs, so the script can look at its text. The answer is OK
// whatever buttons the style asks for.
int SimFormsRuntime::MsgBox(std::string_view prompt, std::uint32_t style) {
    d_.messageBoxes.push_back({std::string(prompt), style, std::string(AppTitle)});
    if (!d_.msgBoxScripts.empty()) {
        auto script = std::move(d_.msgBoxScripts.front());
        d_.msgBoxScripts.pop_front();
        script();
    }
    return 1; // IDOK
}

// Records the menu and lets the next script choose; its result is returned as it is. With no
// script waiting the answer is -1, a menu closed without a choice.
int SimFormsRuntime::PopupMenu(Hwnd owner, std::span<const std::string_view> items, int defaultItem) {
    PopupMenuCall call{owner, {}, defaultItem};
    for (const std::string_view item : items) {
        call.items.emplace_back(item);
    }
    d_.popupMenus.push_back(std::move(call));
    // The owner comes forward first, as the shell asks of a menu for its icon.
    d_.foreground = owner;
    if (d_.menuScripts.empty()) {
        return -1;
    }
    auto script = std::move(d_.menuScripts.front());
    d_.menuScripts.pop_front();
    return script();
}

Hinstance SimFormsRuntime::AppInstance() const {
    return d_.instance;
}

SettingsStore& SimFormsRuntime::Settings() {
    return d_.settings;
}

// Only notes the request and returns to the caller, so the test goes on running. The count shows
// whether the program asked to end more than once.
void SimFormsRuntime::End() {
    d_.ended = true;
    ++d_.endCalls;
}

} // namespace velmora::sim
