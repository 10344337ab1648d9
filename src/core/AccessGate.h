#pragma once

namespace velmora {

// What stands between a locked window and the screen: asks for the lock password and answers
// whether it was given. Any failure answers false.
class AccessGate {
public:
    virtual ~AccessGate() = default;
    virtual bool VerifyAccess() = 0;
    // After VerifyAccess answered true: the window it stood for is back. A prompt may stay in
    // view until then, so that the window comes back one check after Enter and takes the
    // keyboard from the prompt as it goes.
    virtual void AccessDone() {}
};

// The gate of a program that cannot ask: nothing is ever shown again.
class ClosedGate final : public AccessGate {
public:
    bool VerifyAccess() override { return false; }
};

} // namespace velmora
