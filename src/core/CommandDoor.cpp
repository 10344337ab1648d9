#include "core/CommandDoor.h"

#include <optional>
#include <utility>
#include <vector>

#include "core/UnderWay.h"
#include "core/lock/LockRoads.h"
#include "core/rules/LockRules.h"
#include "core/rules/RuleWatch.h"
#include "core/rules/RunningPrograms.h"
#include "platform/CopyData.h"
#include "platform/Platform.h"

namespace velmora {

namespace {

Lresult Answer(ExitCode code) {
    return AnswerBase + static_cast<Lresult>(code);
}

// Collected first: each lock lets messages in that can open and close windows.
std::vector<Hwnd> TopDown(WindowManager& wm) {
    std::vector<Hwnd> windows;
    wm.EnumWindows([&](Hwnd hwnd) {
        windows.push_back(hwnd);
        return true;
    });
    return windows;
}

} // namespace

CommandDoor::CommandDoor(const Platform& platform, RuleWatch& rules, const RunningPrograms& programs,
                         UnderWay& underWay, LockRoads& roads, Checks checks)
    : platform_(platform), rules_(rules), programs_(programs), underWay_(underWay), roads_(roads),
      checks_(std::move(checks)) {}

bool CommandDoor::FromThisSession(Hwnd sender) {
    // Window messages do not cross sessions, and a lower integrity level cannot send this one
    // at all; the window the sender names must still be one of a process of this session.
    std::uint32_t process = 0;
    std::uint32_t session = 0;
    std::uint32_t own = 0;
    WindowManager& wm = platform_.wm;
    System& system = platform_.system;
    return sender != 0 && wm.IsWindow(sender) && wm.GetWindowThreadProcessId(sender, &process) != 0 &&
           process != 0 && system.ProcessIdToSessionId(process, &session) &&
           system.ProcessIdToSessionId(system.GetCurrentProcessId(), &own) && session == own;
}

Lresult CommandDoor::Receive(Wparam sender, Lparam data) {
    if (data == 0) {
        return Answer(ExitCode::BadUsage);
    }
    const auto& copy = *reinterpret_cast<const win::CopyDataStruct*>(data);
    if (copy.dwData != CommandTag) {
        return Answer(ExitCode::BadUsage);
    }
    const std::optional<Command> command = DecodeCommand(copy.lpData, copy.cbData);
    const auto senderWindow = static_cast<Hwnd>(sender);
    if (!command || !FromThisSession(senderWindow)) {
        platform_.system.Diagnose("a command message was refused: not one of Velmora's");
        return Answer(ExitCode::BadUsage);
    }
    if (!underWay_.Allows(UnderWay::Command::RunCommand)) {
        return Answer(ExitCode::Busy);
    }
    const UnderWay::Scope commanding(underWay_, UnderWay::Activity::Commanding);
    return Answer(Run(*command, senderWindow));
}

ExitCode CommandDoor::Run(const Command& command, Hwnd except) {
    switch (command.verb) {
    case CommandVerb::Lock:
        return LockTitle(command.text, except);
    case CommandVerb::LockProgram:
        return LockProgram(command.text, except);
    case CommandVerb::StartLocked:
        return StartLocked(command.processId);
    case CommandVerb::Status:
        return Status(command.processId);
    case CommandVerb::List:
        return checks_.openList() ? ExitCode::Done : ExitCode::Refused;
    }
    return ExitCode::BadUsage;
}

ExitCode CommandDoor::LockTitle(std::u16string_view text, Hwnd except) {
    WindowManager& wm = platform_.wm;
    bool heldAlready = false;
    // From the top of the z-order: the window most recently active comes first.
    for (const Hwnd hwnd : TopDown(wm)) {
        if (hwnd == except || !TitleContains(platform_.system, programs_.Title(hwnd), text)) {
            continue;
        }
        if (roads_.IsLocked(hwnd)) {
            heldAlready = true;
        } else if (wm.IsWindowVisible(hwnd) && programs_.Candidate(hwnd)) {
            return roads_.Lock(hwnd, LockReason::Command) ? ExitCode::Done : ExitCode::Refused;
        }
    }
    return heldAlready ? ExitCode::Done : ExitCode::NoMatch;
}

ExitCode CommandDoor::LockProgram(std::u16string_view name, Hwnd except) {
    WindowManager& wm = platform_.wm;
    bool matched = false;
    bool locked = false;
    for (const Hwnd hwnd : TopDown(wm)) {
        std::u16string image;
        if (hwnd == except || !programs_.ImageName(hwnd, image) ||
            !SameProgram(platform_.system, image, name)) {
            continue;
        }
        if (roads_.IsLocked(hwnd)) {
            matched = locked = true;
        } else if (wm.IsWindowVisible(hwnd) && programs_.Candidate(hwnd)) {
            matched = true;
            // The lock of one can take others with it (a box goes with its owner): each is
            // looked at as it stands now.
            locked = roads_.Lock(hwnd, LockReason::Command) || locked;
        }
    }
    if (!matched) {
        return ExitCode::NoMatch;
    }
    return locked ? ExitCode::Done : ExitCode::Refused;
}

ExitCode CommandDoor::StartLocked(std::uint32_t processId) {
    // Refused before the program runs, so that its windows are never in view unlocked: the
    // sender ends the process it holds suspended.
    if (!checks_.canLockMore() || !rules_.WatchProcess(processId)) {
        return ExitCode::Refused;
    }
    return ExitCode::Done;
}

ExitCode CommandDoor::Status(std::uint32_t processId) {
    switch (rules_.ProcessState(processId)) {
    case RuleWatch::WatchState::Pending:
        return ExitCode::Pending;
    case RuleWatch::WatchState::Locked:
        return ExitCode::Done;
    case RuleWatch::WatchState::Unknown:
    case RuleWatch::WatchState::Refused:
    case RuleWatch::WatchState::Ended:
        break;
    }
    return ExitCode::Refused;
}

} // namespace velmora
