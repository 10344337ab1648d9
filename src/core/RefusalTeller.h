#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/lock/LockRoads.h"
#include "platform/Handles.h"

namespace velmora {

class FormsRuntime;
class ModBalloon;
class UnderWay;

// The one place a refused lock is told, as its reason asks: the user who pressed the key or
// the button is told at once in a message box; a lock nobody asked for just now (a rule, the
// away lock) says so once a run in a balloon from the padlock, or in the main window's frame
// while there is no padlock; the start's own locks and a command's (which answers with its exit
// code) say nothing.
class RefusalTeller {
public:
    // captionChanged: what Caption() says changed, for the main window's frame.
    RefusalTeller(FormsRuntime& forms, ModBalloon& balloon, const LockRoads& roads, UnderWay& underWay,
                  std::function<void()> captionChanged);

    void SetMainWindow(Hwnd mainWindow) { main_ = mainWindow; }
    void Tell(LockReason reason, Refusal refusal);
    // A lock took: a refusal of a rule's lock that the frame tells of no longer holds.
    void Locked(LockReason reason);
    // New rules in force: the frame's word on the old ones goes.
    void RulesChanged();
    // What the frame says of a refusal; empty when nothing.
    const std::string& Caption() const { return caption_; }

private:
    void Notify(std::string_view key, std::string_view balloon, std::string_view caption);
    void SetCaption(std::string text);

    FormsRuntime& forms_;
    ModBalloon& balloon_;
    const LockRoads& roads_;
    UnderWay& underWay_;
    std::function<void()> captionChanged_;
    Hwnd main_ = 0;
    std::set<std::string, std::less<>> told_;
    std::string caption_;
};

} // namespace velmora
