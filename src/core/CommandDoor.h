#pragma once

#include <functional>

#include "core/Command.h"
#include "platform/Handles.h"

namespace velmora {

class LockRoads;
class RuleWatch;
class RunningPrograms;
class UnderWay;
struct Platform;

// The running Velmora's end of the command line: a second start (or any program of the
// session) sends a command as WM_COPYDATA to the main window and reads the answer. Whatever
// comes is checked before anything is done, and every lock it makes takes the one lock road.
// Nothing here unlocks, shows a locked window or changes a setting.
class CommandDoor {
public:
    // What the door asks of the main window beside the roads.
    struct Checks {
        std::function<bool()> canLockMore; // a password in force and a free slot
        std::function<bool()> openList;    // the list of locked windows; false without one
    };

    CommandDoor(const Platform& platform, RuleWatch& rules, const RunningPrograms& programs,
                UnderWay& underWay, LockRoads& roads, Checks checks);

    // WM_COPYDATA: sender is its wParam, data its lParam (a COPYDATASTRUCT in this process's
    // memory, as the window manager copies it). The answer is AnswerBase plus the exit code.
    Lresult Receive(Wparam sender, Lparam data);

    // A command that passed the checks. except is a window never matched: the console the
    // command was typed in, whose title holds the very text looked for.
    ExitCode Run(const Command& command, Hwnd except);

private:
    ExitCode LockTitle(std::u16string_view text, Hwnd except);
    ExitCode LockProgram(std::u16string_view name, Hwnd except);
    ExitCode StartLocked(std::uint32_t processId);
    ExitCode Status(std::uint32_t processId);
    bool FromThisSession(Hwnd sender);

    const Platform& platform_;
    RuleWatch& rules_;
    const RunningPrograms& programs_;
    UnderWay& underWay_;
    LockRoads& roads_;
    Checks checks_;
};

} // namespace velmora
