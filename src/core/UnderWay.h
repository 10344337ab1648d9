#pragma once

#include <cstdint>

namespace velmora {

// What the main window has under way, in one place. Message boxes, the prompt and the icon's
// menu run nested message loops on the one thread, so the hotkey, an icon's callback or a second
// start can come in while one of them waits; which commands may run then is the table in
// UnderWay.cpp, and nowhere else.
class UnderWay {
public:
    enum class Activity : std::uint32_t {
        // A lock waits for the shell to take its icon and for the window to hide.
        Locking = 1u << 0,
        // The shortcut menu of an icon is up.
        IconMenu = 1u << 1,
        // The box that tells a second start where this Velmora is, is up.
        Telling = 1u << 2,
        // Closing or the end of the session has begun; nothing new starts.
        ShuttingDown = 1u << 3,
        // The box that says nothing locks without a password is up.
        TellingNoPassword = 1u << 4,
        // The lock rules' dialog, or the password's question before it, is up.
        EditingRules = 1u << 5,
        // A command from the command line is being carried out.
        Commanding = 1u << 6,
        // The list of locked windows is up, or the unlock chosen there is under way.
        ListingLocks = 1u << 7,
    };
    enum class Command {
        Lock,
        // The unlock of one icon: also the shut-down walk's, so it runs while shutting down.
        UnlockOne,
        // Unlock all, and Show Velmora.
        UnlockMany,
        IconMenu,
        AnotherStart,
        TellAnotherStart,
        TellNoPassword,
        HotKeyDialog,
        ShutDown,
        RulesDialog,
        // A command sent by a second start (or any program) through WM_COPYDATA.
        RunCommand,
        LockedList,
        // Lock now: it locks window after window, each through Lock.
        LockNow,
    };

    bool Allows(Command command) const;
    bool Has(Activity activity) const { return (activities_ & static_cast<std::uint32_t>(activity)) != 0; }

    // An activity for as long as its wait runs, however the wait ends.
    class Scope {
    public:
        Scope(UnderWay& underWay, Activity activity) : underWay_(underWay), activity_(activity) {
            underWay_.activities_ |= static_cast<std::uint32_t>(activity_);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { underWay_.activities_ &= ~static_cast<std::uint32_t>(activity_); }

    private:
        UnderWay& underWay_;
        Activity activity_;
    };

    // For good: a run that began to end does not start again.
    void BeginShutDown() { activities_ |= static_cast<std::uint32_t>(Activity::ShuttingDown); }

private:
    std::uint32_t activities_ = 0;
};

} // namespace velmora
