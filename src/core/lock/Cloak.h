#pragma once

#include <cstdint>
#include <vector>

#include "platform/Handles.h"

namespace velmora {

class WindowManager;

// What a window looked like before a lock made it see-through: its extended style and, for a
// window that was layered already, its own colour key, alpha and flags. The unlock puts back
// exactly this.
struct WindowLook {
    std::uint32_t exStyle = 0;
    // Whether it had layered attributes of its own. A layered window without them paints itself
    // with UpdateLayeredWindow: nothing can make it transparent from outside, so it is only hidden.
    bool hasAttributes = false;
    std::uint32_t colorKey = 0;
    std::uint8_t alpha = 255;
    std::uint32_t flags = 0;

    bool PaintsItself() const;
    bool operator==(const WindowLook&) const = default;
};

// Makes locked windows fully transparent (WS_EX_LAYERED, alpha 0) and puts their look back at
// the unlock, so that a locked window that comes back on the screen without Velmora's say (its
// program shows it, or Velmora was ended and nothing hides it again) shows nothing.
//
// A style change is sent to the window's own thread and waits for it, so a window that does
// not answer is not touched: its lock is a hide only, and a look it should get back waits here
// until it answers again.
class Cloak {
public:
    explicit Cloak(WindowManager& wm) : wm_(wm) {}

    // What the window looks like now; read before the lock changes it.
    WindowLook Read(Hwnd hwnd);
    // Whether it is fully transparent now, as a lock leaves it.
    bool Transparent(Hwnd hwnd);
    // Makes it fully transparent; false (nothing changed) for a window that paints itself,
    // one that does not answer, or one that is gone.
    bool Apply(Hwnd hwnd, const WindowLook& before, std::uint32_t answerTimeoutMs = AnswerTimeoutMs);
    // Puts the look back. A window that does not answer now gets it once it does (Retry).
    void PutBack(Hwnd hwnd, const WindowLook& before);
    // The look goes back to windows that did not answer at their unlock and answer now.
    void Retry();
    bool Waiting() const { return !waiting_.empty(); }
    // A new lock of a window still waiting for its look: the look it waits for is its own. A
    // window made transparent early is the lock's from here on, or gone.
    void Forget(Hwnd hwnd);

    // A window a rule will lock, made transparent from the moment the platform tells of it
    // (its creation, or the first look at it), before its icon and its hide. Read then gives
    // the lock the window's own look, not the transparent one. False: nothing changed.
    // answerTimeoutMs: how long the window's thread may take to answer first; one that is still
    // making its window answers only once it shows it, and is not waited for.
    bool Conceal(Hwnd hwnd, std::uint32_t answerTimeoutMs = AnswerTimeoutMs);
    bool Concealed(Hwnd hwnd) const;
    // Made transparent early but not to be locked now (it turned out a tool window, the lock
    // was refused): its look goes back.
    void Uncover(Hwnd hwnd);

    static constexpr std::uint32_t AnswerTimeoutMs = 200;

private:
    WindowLook ReadNow(Hwnd hwnd);
    bool Answers(Hwnd hwnd, std::uint32_t timeoutMs);
    void Restore(Hwnd hwnd, const WindowLook& before);

    struct Pending {
        Hwnd hwnd;
        WindowLook look;
    };
    WindowManager& wm_;
    std::vector<Pending> waiting_;
    std::vector<Pending> concealed_;
};

} // namespace velmora
