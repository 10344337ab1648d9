/*
 * Makes a window see-through by giving it the layered style with alpha 0, and later restores the
 * style and attributes read beforehand. Two lists carry looks between calls: concealed_ for
 * windows made transparent ahead of their lock, waiting_ for windows that did not answer when
 * their look was due. Read consults both before asking the window, so it has to come before Apply,
 * which drops those entries. A look that PutBack cannot deliver stays in waiting_ until Retry
 * finds the window answering or gone, or Forget removes it.
 */
#include "core/lock/Cloak.h"

#include <algorithm>
#include <utility>

#include "platform/WinConst.h"
#include "platform/WindowManager.h"

namespace velmora {

bool WindowLook::PaintsItself() const {
    // hasAttributes is also false for a window that is not layered at all, so the style bit has to
    // be tested with it.
    return (exStyle & win::WS_EX_LAYERED) != 0 && !hasAttributes;
}

WindowLook Cloak::Read(Hwnd hwnd) {
    // Still transparent from a lock it has not answered since: its own look is the one kept.
    for (const auto* list : {&waiting_, &concealed_}) {
        for (const Pending& each : *list) {
            if (each.hwnd == hwnd) {
                return each.look;
            }
        }
    }
    return ReadNow(hwnd);
}

WindowLook Cloak::ReadNow(Hwnd hwnd) {
    WindowLook look;
    look.exStyle = static_cast<std::uint32_t>(wm_.GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE));
    if ((look.exStyle & win::WS_EX_LAYERED) != 0) {
        look.hasAttributes = wm_.GetLayeredWindowAttributes(hwnd, &look.colorKey, &look.alpha, &look.flags);
    }
    return look;
}

bool Cloak::Transparent(Hwnd hwnd) {
    const WindowLook now = ReadNow(hwnd);
    // Alpha counts only while LWA_ALPHA is set: a window with just a colour key can report alpha 0
    // and still be drawn.
    return now.hasAttributes && (now.flags & win::LWA_ALPHA) != 0 && now.alpha == 0;
}

bool Cloak::Answers(Hwnd hwnd, std::uint32_t timeoutMs) {
    std::uintptr_t ignored = 0;
    // WM_NULL asks for nothing, so a reply shows only that the window's thread is handling
    // messages.
    return wm_.SendMessageTimeoutA(hwnd, win::WM_NULL, 0, 0, win::SMTO_ABORTIFHUNG, timeoutMs, &ignored);
}

bool Cloak::Apply(Hwnd hwnd, const WindowLook& before, std::uint32_t answerTimeoutMs) {
    if (before.PaintsItself() || !wm_.IsWindow(hwnd) || !Answers(hwnd, answerTimeoutMs)) {
        return false;
    }
    // Only after the checks: a refused window keeps its entry in waiting_, so Retry can still
    // deliver the look.
    Forget(hwnd);
    const auto style = static_cast<std::uint32_t>(wm_.GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE));
    if ((style & win::WS_EX_LAYERED) == 0) {
        // SetLayeredWindowAttributes fails on a window without this style, so the bit goes on
        // first.
        wm_.SetWindowLongPtrW(hwnd, win::GWL_EXSTYLE, static_cast<std::intptr_t>(style | win::WS_EX_LAYERED));
    }
    // Alpha only: a colour key of its own would leave its other colours as they were.
    return wm_.SetLayeredWindowAttributes(hwnd, 0, 0, win::LWA_ALPHA);
}

void Cloak::Restore(Hwnd hwnd, const WindowLook& before) {
    const auto style = static_cast<std::uint32_t>(wm_.GetWindowLongPtrW(hwnd, win::GWL_EXSTYLE));
    if ((before.exStyle & win::WS_EX_LAYERED) == 0) {
        // Taking the style away drops the attributes the lock gave, as it always does. Only the
        // bit the lock set goes back: the rest is the program's, which may have changed it since.
        if ((style & win::WS_EX_LAYERED) != 0) {
            wm_.SetWindowLongPtrW(hwnd, win::GWL_EXSTYLE,
                                  static_cast<std::intptr_t>(style & ~win::WS_EX_LAYERED));
        }
        return;
    }
    if ((style & win::WS_EX_LAYERED) == 0) {
        wm_.SetWindowLongPtrW(hwnd, win::GWL_EXSTYLE, static_cast<std::intptr_t>(style | win::WS_EX_LAYERED));
    }
    if (before.hasAttributes) {
        wm_.SetLayeredWindowAttributes(hwnd, before.colorKey, before.alpha, before.flags);
    }
}

void Cloak::PutBack(Hwnd hwnd, const WindowLook& before) {
    Forget(hwnd);
    if (before.PaintsItself() || !wm_.IsWindow(hwnd)) {
        return;
    }
    if (!Answers(hwnd, AnswerTimeoutMs)) {
        waiting_.push_back({hwnd, before});
        return;
    }
    Restore(hwnd, before);
}

void Cloak::Retry() {
    std::vector<Pending> still;
    // The list is emptied before the loop, so an entry added to waiting_ while a window is being
    // asked cannot invalidate the iteration.
    for (const Pending& each : std::exchange(waiting_, {})) {
        if (!wm_.IsWindow(each.hwnd)) {
            continue;
        }
        if (Answers(each.hwnd, AnswerTimeoutMs)) {
            Restore(each.hwnd, each.look);
        } else {
            still.push_back(each);
        }
    }
    // A lock or an unlock in between may have added its own.
    waiting_.insert(waiting_.end(), still.begin(), still.end());
}

void Cloak::Forget(Hwnd hwnd) {
    std::erase_if(waiting_, [hwnd](const Pending& w) { return w.hwnd == hwnd; });
    std::erase_if(concealed_, [hwnd](const Pending& w) { return w.hwnd == hwnd; });
}

bool Cloak::Conceal(Hwnd hwnd, std::uint32_t answerTimeoutMs) {
    if (Concealed(hwnd)) {
        return true;
    }
    const WindowLook look = Read(hwnd);
    if (!Apply(hwnd, look, answerTimeoutMs)) {
        return false;
    }
    // Added after Apply, whose Forget would otherwise erase it again.
    concealed_.push_back({hwnd, look});
    return true;
}

bool Cloak::Concealed(Hwnd hwnd) const {
    return std::any_of(concealed_.begin(), concealed_.end(),
                       [hwnd](const Pending& c) { return c.hwnd == hwnd; });
}

void Cloak::Uncover(Hwnd hwnd) {
    const auto it = std::find_if(concealed_.begin(), concealed_.end(),
                                 [hwnd](const Pending& c) { return c.hwnd == hwnd; });
    if (it == concealed_.end()) {
        return;
    }
    // Copied before the erase, because PutBack takes the look by reference.
    const WindowLook look = it->look;
    concealed_.erase(it);
    PutBack(hwnd, look);
}

} // namespace velmora
