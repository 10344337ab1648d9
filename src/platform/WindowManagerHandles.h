#pragma once

#include <cstdint>
#include <utility>

#include "platform/Handles.h"
#include "platform/WindowManager.h"

namespace velmora {

// Owns one thing the program asked of the window manager and must give back: a WinEvent hook,
// a hotkey, a timer, a procedure put in front of a window's own. The handle owners of the
// Win32 layer close what they hold themselves; these give it back through the seam, so that
// the simulated desktop sees every release as it sees every request. Traits name what is held
// and the call that gives it back. An owner is only ever made for a request that succeeded.
template <class Traits>
class UniqueWmHandle {
public:
    using Value = typename Traits::Value;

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
            Traits::Release(*wm, std::exchange(value_, Value{}));
        }
    }

private:
    WindowManager* wm_ = nullptr;
    Value value_{};
};

struct WinEventHookTraits {
    using Value = Hhook;
    static void Release(WindowManager& wm, Hhook hook);
};

struct HotKeyTraits {
    struct Value {
        Hwnd hwnd = 0;
        int id = 0;
    };
    static void Release(WindowManager& wm, Value v);
};

struct TimerTraits {
    struct Value {
        Hwnd hwnd = 0;
        std::uint32_t id = 0;
    };
    static void Release(WindowManager& wm, Value v);
};

// A window procedure put in front of a window's own, given back by putting the one it replaced
// back in place. The releases are written out of line: this header reaches files that include
// <windows.h>, whose macros the names of platform/WinConst.h would meet.
struct SubclassTraits {
    struct Value {
        Hwnd hwnd = 0;
        WndProcValue previous = 0;
    };
    static void Release(WindowManager& wm, Value v);
};

using UniqueWinEventHook = UniqueWmHandle<WinEventHookTraits>;
using UniqueHotKey = UniqueWmHandle<HotKeyTraits>;
using UniqueTimer = UniqueWmHandle<TimerTraits>;
using UniqueSubclass = UniqueWmHandle<SubclassTraits>;

} // namespace velmora
