#pragma once

#include <cstdint>
#include <utility>

#include "platform/Handles.h"
#include "platform/WindowManager.h"

namespace velmora {

// What a hotkey, a timer and a replaced procedure are known by when they are given back.
struct HotKeyRegistration {
    Hwnd hwnd = 0;
    int id = 0;
};
struct TimerRegistration {
    Hwnd hwnd = 0;
    std::uint32_t id = 0;
};
// A window procedure put in front of a window's own, given back by putting the one it replaced
// back in place.
struct SubclassRegistration {
    Hwnd hwnd = 0;
    WndProcValue previous = 0;
};

// The calls that give each back. Written out of line: this header reaches files that include
// <windows.h>, whose macros the names of platform/WinConst.h would meet.
void ReleaseWinEventHook(WindowManager& wm, Hhook hook);
void ReleaseHotKey(WindowManager& wm, HotKeyRegistration hotKey);
void ReleaseTimer(WindowManager& wm, TimerRegistration timer);
void ReleaseSubclass(WindowManager& wm, SubclassRegistration subclass);
void ReleaseKeyWatch(WindowManager& wm, KeyEvents* events);

// Owns one thing the program asked of the window manager and must give back: a WinEvent hook,
// a hotkey, a timer, a procedure put in front of a window's own, the keyboard hook. The shape is the Win32
// layer's UniqueAny (what is held, and the call that gives it back), but the release goes through the seam,
// so that the simulated desktop sees every release as it sees every request. An owner is only ever made for a
// request that succeeded.
template <typename Value, void (*Release)(WindowManager&, Value)>
class UniqueWmHandle {
public:
    UniqueWmHandle() = default;
    UniqueWmHandle(WindowManager& wm, Value value) : wm_(&wm), value_(value) {}
    UniqueWmHandle(const UniqueWmHandle&) = delete;
    UniqueWmHandle& operator=(const UniqueWmHandle&) = delete;
    UniqueWmHandle(UniqueWmHandle&& other) noexcept
        : wm_(std::exchange(other.wm_, nullptr)), value_(std::exchange(other.value_, Value{})) {}
    // The one held is given back as another takes its place. A hotkey changed at run time is
    // registered before that, so that a refused key leaves the old one in force.
    UniqueWmHandle& operator=(UniqueWmHandle&& other) noexcept {
        if (this != &other) {
            reset();
            wm_ = std::exchange(other.wm_, nullptr);
            value_ = std::exchange(other.value_, Value{});
        }
        return *this;
    }
    ~UniqueWmHandle() { reset(); }

    const Value& get() const { return value_; }
    explicit operator bool() const { return wm_ != nullptr; }

    void reset() {
        if (WindowManager* wm = std::exchange(wm_, nullptr)) {
            Release(*wm, std::exchange(value_, Value{}));
        }
    }

private:
    WindowManager* wm_ = nullptr;
    Value value_{};
};

using UniqueWinEventHook = UniqueWmHandle<Hhook, &ReleaseWinEventHook>;
using UniqueHotKey = UniqueWmHandle<HotKeyRegistration, &ReleaseHotKey>;
using UniqueTimer = UniqueWmHandle<TimerRegistration, &ReleaseTimer>;
using UniqueSubclass = UniqueWmHandle<SubclassRegistration, &ReleaseSubclass>;
using UniqueKeyWatch = UniqueWmHandle<KeyEvents*, &ReleaseKeyWatch>;

} // namespace velmora
