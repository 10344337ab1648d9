#include "core/UnderWay.h"

#include <array>

namespace velmora {

namespace {

using Activity = UnderWay::Activity;
using Command = UnderWay::Command;

constexpr std::uint32_t Bits(std::initializer_list<Activity> activities) {
    std::uint32_t bits = 0;
    for (const Activity a : activities) {
        bits |= static_cast<std::uint32_t>(a);
    }
    return bits;
}

struct Rule {
    Command command;
    // The activities that refuse it while they last.
    std::uint32_t refusedWhile;
};

// A lock under way has claimed its slot but not marked it: a second lock would take the same
// one. Once shut-down has begun it walks the slots and releases them, so nothing new may land
// in a slot it has passed, except the walk's own unlocks. One menu and one box at a time: their
// own waits let the next right-click or start in.
constexpr std::array Rules{
    Rule{Command::Lock, Bits({Activity::Locking, Activity::ShuttingDown})},
    Rule{Command::UnlockOne, 0},
    Rule{Command::UnlockMany, Bits({Activity::ShuttingDown})},
    Rule{Command::IconMenu, Bits({Activity::IconMenu, Activity::ShuttingDown})},
    Rule{Command::AnotherStart, Bits({Activity::ShuttingDown})},
    Rule{Command::TellAnotherStart, Bits({Activity::Telling, Activity::ShuttingDown})},
    // A held key repeats its hotkey while the box is up.
    Rule{Command::TellNoPassword, Bits({Activity::TellingNoPassword, Activity::ShuttingDown})},
    Rule{Command::HotKeyDialog, Bits({Activity::ShuttingDown})},
    Rule{Command::ShutDown, Bits({Activity::ShuttingDown})},
    Rule{Command::RulesDialog, Bits({Activity::EditingRules, Activity::ShuttingDown})},
    // One command at a time, and none inside a lock's wait: the sender is told to ask again.
    Rule{Command::RunCommand, Bits({Activity::Commanding, Activity::Locking, Activity::ShuttingDown})},
    // One list at a time: its hotkey pressed while it is up finds it in front already.
    Rule{Command::LockedList, Bits({Activity::ListingLocks, Activity::ShuttingDown})},
    // Pressed again while one of its locks waits, it would find the windows of the first press
    // still in view and lock them twice over.
    Rule{Command::LockNow, Bits({Activity::Locking, Activity::ShuttingDown})},
};

} // namespace

bool UnderWay::Allows(Command command) const {
    for (const Rule& rule : Rules) {
        if (rule.command == command) {
            return (activities_ & rule.refusedWhile) == 0;
        }
    }
    return false;
}

} // namespace velmora
