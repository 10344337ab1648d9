#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/UnderWay.h"

namespace velmora::test {
namespace {

using Activity = UnderWay::Activity;
using Command = UnderWay::Command;

// Which commands may run while one wait is under way: the lock command's own wait lets the
// hotkey in again, the menu's wait the next right-click, the box's wait the next start.
struct Case {
    const char* name;
    std::optional<Activity> underWay;
    std::vector<Command> refused;
};

const Case Cases[] = {
    {"nothing under way", std::nullopt, {}},
    {"a lock waits for its icon", Activity::Locking, {Command::Lock, Command::RunCommand}},
    {"the icon's menu is up", Activity::IconMenu, {Command::IconMenu}},
    {"a second start is being told", Activity::Telling, {Command::TellAnotherStart}},
    {"a lock without a password is being told", Activity::TellingNoPassword, {Command::TellNoPassword}},
    {"a command from the command line runs", Activity::Commanding, {Command::RunCommand}},
    // A second rules dialog (or password question) would edit the same rules under the first.
    {"the rules dialog is up", Activity::EditingRules, {Command::RulesDialog}},
    {"the list of locked windows is up", Activity::ListingLocks, {Command::LockedList}},
};

// Every command, so that a new one's rule is read under every wait.
constexpr Command AllCommands[] = {Command::Lock,           Command::UnlockOne,    Command::UnlockMany,
                                   Command::IconMenu,       Command::AnotherStart, Command::TellAnotherStart,
                                   Command::TellNoPassword, Command::HotKeyDialog, Command::ShutDown,
                                   Command::RulesDialog,    Command::RunCommand,   Command::LockedList};

bool Listed(const std::vector<Command>& commands, Command command) {
    for (const Command c : commands) {
        if (c == command) {
            return true;
        }
    }
    return false;
}

TEST(UnderWayTest, EachWaitRefusesOnlyWhatWouldRunTwice) {
    for (const Case& c : Cases) {
        UnderWay underWay;
        std::optional<UnderWay::Scope> scope;
        if (c.underWay) {
            scope.emplace(underWay, *c.underWay);
        }
        for (const Command command : AllCommands) {
            EXPECT_EQ(underWay.Allows(command), !Listed(c.refused, command))
                << c.name << ", command " << static_cast<int>(command);
        }
    }
}

TEST(UnderWayTest, AWaitEndsWithItsScopeAndShutDownStaysForGood) {
    UnderWay underWay;
    {
        const UnderWay::Scope menu(underWay, Activity::IconMenu);
        const UnderWay::Scope locking(underWay, Activity::Locking);
        EXPECT_FALSE(underWay.Allows(Command::IconMenu));
        EXPECT_FALSE(underWay.Allows(Command::Lock));
    }
    EXPECT_TRUE(underWay.Allows(Command::IconMenu));
    EXPECT_TRUE(underWay.Allows(Command::Lock));
    underWay.BeginShutDown();
    // Only the walk's own unlocks, one window at a time, go on.
    for (const Command command : AllCommands) {
        EXPECT_EQ(underWay.Allows(command), command == Command::UnlockOne) << static_cast<int>(command);
    }
}

} // namespace
} // namespace velmora::test
