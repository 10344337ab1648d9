#pragma once

#include <utility>

namespace velmora {

// Every callback Windows makes into the program (a window procedure, a WinEvent, the keyboard
// hook, an EnumWindows visit) runs its body through this. An exception cannot unwind through
// user32's frames (the i686 unwinder stops there and terminates), and ending the program would
// leave every window it hid hidden for good; so the exception stops here, tell learns which
// callback it left, and Windows gets the callback's safe answer. Only the callback's name is
// told: what an exception says may hold anything, a typed text included.
template <typename Result, typename Tell, typename Body>
Result GuardCallback(const char* callback, Result safe, Tell&& tell, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        try {
            tell(callback);
        } catch (...) {
            // Out of memory for the words: the answer still goes back.
        }
        return safe;
    }
}

// The same for a callback that answers nothing.
template <typename Tell, typename Body>
void GuardCallback(const char* callback, Tell&& tell, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        try {
            tell(callback);
        } catch (...) {
        }
    }
}

} // namespace velmora
