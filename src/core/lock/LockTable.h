#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/lock/LockRoads.h"
#include "core/lock/Window.h"
#include "hook/MainWindowCommands.h"
#include "platform/Handles.h"

namespace velmora {

class Cloak;
class LockRecord;
class ModBalloon;
class System;
class WindowManager;

// The eleven slots, each lock from its start to its end. The table chooses the slot a lock
// fills (FreeSlot), keeps the record of what is locked, holds a window that waits for a slot,
// and is the one entry of a lock and of an unlock: whatever door a lock came through, it ends
// in Lock, and every unlock in Reveal. It also keeps the slots the shut-down walk has already
// released: a restore further up the stack may still be running inside one of those, and the
// windows whose prompt was refused there stay hidden in it until Velmora ends.
class LockTable {
public:
    // The slots with an icon each: as many as Ctrl+Space may fill.
    static constexpr int SlotCount = MainWindowCommands::SlotCount;
    // Every slot, those beyond the icons included: a lock that nobody asked for at the keyboard
    // (a rule, the away lock, Lock now, a command) is never refused for a full row of icons, and
    // is held under Velmora's padlock instead. The slots beyond the icons are numbered from 12
    // (11 is the padlock's), so that a number names one slot in the record and the shell alike.
    static constexpr int TableSize = 64;
    static constexpr std::int32_t LastSlotId = TableSize;

    LockTable(WindowManager& wm, System& system, ModBalloon& balloon, Cloak& cloak, LockRecord& record)
        : wm_(wm), system_(system), balloon_(balloon), cloak_(cloak), record_(record) {}

    // The eleven slots, each with its icon's fallback picture.
    void CreateSlots(Hicon formIcon);

    enum class Outcome {
        Locked,
        // Every slot holds a window.
        Full,
        // A window that waits for a slot: every slot holds a window taken back at start.
        Waits,
        // The window went before it could be asked who it belongs to.
        Gone,
        // The shell would not take its icon, and without one it could not be brought back.
        NoIcon,
        // The window manager would not hide it.
        WouldNotHide,
        // It did not hide and did not answer: its program is busy or hung.
        NoAnswer,
    };
    // The one entry of a lock, into the slot FreeSlot names. Start holds a window that is hidden
    // already: Velmora's own window at start (it waits for a slot when every one is taken), or
    // a window the record names (recorded: as the record has it, in the slot it had), taken
    // back. Every other reason hides the window behind its icon. The caller has judged the window
    // lockable.
    Outcome Lock(Hwnd target, LockReason reason, const std::optional<LockedWindow>& recorded = std::nullopt);
    // The one entry of an unlock, once the password was given: the window back, the slot free,
    // its icon and its record gone. A slot the shut-down walk released meanwhile (the walk ran
    // inside this unlock's prompt) is still the table's to free.
    void Reveal(Window& slot);
    // What is muted for the slot's lock (the processes whose sessions it silenced), kept in its
    // record when it changed, so that a start after a kill still gives it back.
    void NoteMuted(Window& slot, std::vector<std::uint32_t> muted);
    // The shut-down walk is done with the slot: it is no longer the table's, but it keeps what
    // it holds hidden until Velmora ends.
    void Release(std::int32_t slot);
    // The window waiting for a slot gives up waiting (it was shown another way).
    void StopWaiting() { waiting_ = 0; }

    // Whether a lock has a slot to go into: FreeSlot, searched for again when the last search
    // found none.
    bool HasFreeSlot();
    // Whether a lock for this reason has one: beyond the icons for a lock nobody asked for at
    // the keyboard.
    bool HasFreeSlot(LockReason reason);
    // The slot a lock for this reason fills, or -1.
    std::int32_t FreeSlotFor(LockReason reason);
    // Whether a lock for this reason may go beyond the icons.
    static bool BeyondTheIcons(LockReason reason);
    // Every slot's number, in the order of the slots.
    static std::vector<std::int32_t> SlotIds();
    // The slot the next lock fills, or -1 when the last search found none free.
    std::int32_t FreeSlot() const { return freeSlot_; }
    // The lowest slot that is free, or -1; only this sets FreeSlot.
    void FindFreeSlot();
    // The window that waits for a slot, or 0.
    Hwnd Waiting() const { return waiting_; }
    // A slot (0 to 10, 12 to 64), or nullptr for one out of range, not made yet, or released.
    const Window* Slot(std::int32_t slot) const;
    Window* Slot(std::int32_t slot);
    // Whether a slot holds this window hidden.
    bool HeldHidden(Hwnd hwnd) const;
    // Whether some slot, released or not, holds a window hidden.
    bool AnyHiding() const;
    // Every slot that holds a window hidden, in the order of the slots, each with its picture
    // and its place in the order of the locks.
    std::vector<LockedSlot> Locked() const;

    // Every slot of the table that holds a window hidden.
    template <typename Visit>
    void ForEachLocked(Visit visit) const {
        for (const auto& slot : slots_) {
            if (slot && slot->Hiding()) {
                visit(*slot);
            }
        }
    }
    // The same, the ones the shut-down walk has released included.
    template <typename Visit>
    void ForEachHiding(Visit visit) const {
        ForEachLocked(visit);
        for (const auto& slot : released_) {
            if (slot->Hiding()) {
                visit(*slot);
            }
        }
    }

private:
    Outcome Hold(Window& slot, Hwnd target, const LockedWindow& identity);

    WindowManager& wm_;
    System& system_;
    ModBalloon& balloon_;
    Cloak& cloak_;
    LockRecord& record_;
    static int IndexOf(std::int32_t slot);
    std::array<std::unique_ptr<Window>, TableSize> slots_;
    std::vector<std::unique_ptr<Window>> released_;
    std::int32_t freeSlot_ = 0;
    Hwnd waiting_ = 0;
    // The picture a slot shows while its own is not read yet (a lock taken back before the
    // shell took its icon).
    Hicon formIcon_ = 0;
    // The order of the locks: each new one takes the next number.
    std::uint64_t locksSoFar_ = 0;
};

} // namespace velmora
