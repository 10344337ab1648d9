#pragma once

#include <string_view>

namespace velmora {

// What stands between a locked window and the screen: asks for the lock password and answers
// whether it was given. Any failure answers false.
class AccessGate {
public:
    virtual ~AccessGate() = default;
    // subject names what the password unlocks (a window's title), so that two windows with the
    // same icon can be told apart; it is shown, never checked.
    virtual bool VerifyAccess(std::u16string_view subject) = 0;
    bool VerifyAccess() { return VerifyAccess(std::u16string_view{}); }
    // After VerifyAccess answered true: the window it stood for is back. A prompt may stay in
    // view until then, so that the window comes back one check after Enter and takes the
    // keyboard from the prompt as it goes.
    virtual void AccessDone() {}
    // A line that the prompts opened from now on show below their question, saying what they
    // are part of (Velmora closing, and which window of how many); empty for none.
    virtual void SetNote(std::u16string_view note) { (void)note; }
    // The same prompt and the same check for something only the password's owner may do;
    // reason says what ("to change the password") where an unlock names its window.
    virtual bool VerifyOwner(std::u16string_view reason) { return VerifyAccess(reason); }
    // The owner went away while the question is up: it ends as a refusal, whatever is typed.
    virtual void Cancel() {}

    // How a new password typed a second time compares with the first.
    enum class Again { Same, Different, Cancelled };
    // The same prompt asks for a new password again, under its own heading. Nothing is checked
    // against the password in force and nothing counts as a guess: the owner was asked for that
    // before the box opened. Cancel, Esc, the close box and an empty answer are Cancelled.
    virtual Again AskAgain(std::string_view first) {
        (void)first;
        return Again::Cancelled;
    }
};

} // namespace velmora
