#include "core/lock/LockTable.h"

#include <algorithm>

#include "core/lock/Cloak.h"
#include "core/lock/LockRecord.h"

namespace velmora {

void LockTable::CreateSlots(Hicon formIcon) {
    formIcon_ = formIcon;
    for (const std::int32_t id : SlotIds()) {
        slots_[static_cast<std::size_t>(IndexOf(id))] =
            std::make_unique<Window>(wm_, system_, balloon_, cloak_, formIcon, id);
    }
}

int LockTable::IndexOf(std::int32_t slot) {
    if (slot >= 0 && slot < SlotCount) {
        return slot;
    }
    return slot > SlotCount && slot <= LastSlotId ? slot - 1 : -1;
}

std::vector<std::int32_t> LockTable::SlotIds() {
    std::vector<std::int32_t> ids;
    for (int index = 0; index < TableSize; ++index) {
        ids.push_back(index < SlotCount ? index : index + 1);
    }
    return ids;
}

const Window* LockTable::Slot(std::int32_t slot) const {
    const int index = IndexOf(slot);
    return index >= 0 ? slots_[static_cast<std::size_t>(index)].get() : nullptr;
}

Window* LockTable::Slot(std::int32_t slot) {
    const int index = IndexOf(slot);
    return index >= 0 ? slots_[static_cast<std::size_t>(index)].get() : nullptr;
}

bool LockTable::BeyondTheIcons(LockReason reason) {
    switch (reason) {
    case LockReason::Rule:
    case LockReason::Idle:
    case LockReason::Session:
    case LockReason::Command:
    case LockReason::LockNow:
        return true;
    // Ctrl+Space and the main window's button are the eleven of the icons; the start's own
    // window waits for one of them.
    case LockReason::HotKey:
    case LockReason::HideMe:
    case LockReason::Start:
        return false;
    }
    return false;
}

std::int32_t LockTable::FreeSlotFor(LockReason reason) {
    if (HasFreeSlot()) {
        return freeSlot_;
    }
    if (!BeyondTheIcons(reason)) {
        return -1;
    }
    for (std::int32_t id = SlotCount + 1; id <= LastSlotId; ++id) {
        if (const Window* slot = Slot(id); slot != nullptr && !slot->Hiding()) {
            return id;
        }
    }
    return -1;
}

bool LockTable::HasFreeSlot(LockReason reason) {
    return FreeSlotFor(reason) != -1;
}

void LockTable::FindFreeSlot() {
    freeSlot_ = -1;
    for (int i = 0; i < SlotCount; ++i) {
        const Window* slot = Slot(i);
        if (slot != nullptr && !slot->Hiding()) {
            freeSlot_ = i;
            return;
        }
    }
}

bool LockTable::HasFreeSlot() {
    if (freeSlot_ == -1) {
        FindFreeSlot();
    }
    return freeSlot_ != -1;
}

bool LockTable::HeldHidden(Hwnd hwnd) const {
    return std::any_of(slots_.begin(), slots_.end(), [&](const std::unique_ptr<Window>& slot) {
        return slot && slot->Hiding() && slot->hwnd() == hwnd;
    });
}

bool LockTable::AnyHiding() const {
    bool any = false;
    ForEachHiding([&](const Window&) { any = true; });
    return any;
}

std::vector<LockedSlot> LockTable::Locked() const {
    std::vector<LockedSlot> locked;
    ForEachLocked([&](const Window& slot) {
        locked.push_back({static_cast<std::int16_t>(slot.Id()), slot.hwnd(), slot.Title(), slot.IconShown(),
                          slot.Picture() != 0 ? slot.Picture() : formIcon_, slot.LockOrder()});
    });
    return locked;
}

LockTable::Outcome LockTable::Lock(Hwnd target, LockReason reason,
                                   const std::optional<LockedWindow>& recorded) {
    if (reason == LockReason::Start) {
        if (recorded) {
            // Back into the slot it had, so that its icon keeps its place and its identifier.
            Window* slot = Slot(recorded->slot);
            if (slot == nullptr || slot->Hiding()) {
                return Outcome::Full;
            }
            const Outcome held = Hold(*slot, target, *recorded);
            if (slot->Identity() != *recorded) {
                // An older Velmora's record, now with the look to put back.
                record_.Save(slot->Identity());
            }
            return held;
        }
        if (HeldHidden(target)) {
            return Outcome::Locked;
        }
        if (!HasFreeSlot()) {
            // Every slot holds a window taken back: it stays hidden and takes the first slot
            // an unlock frees.
            waiting_ = target;
            return Outcome::Waits;
        }
        waiting_ = 0;
        Window& slot = *Slot(freeSlot_);
        return Hold(slot, target, IdentifyWindow(wm_, slot.Id(), target));
    }
    const std::int32_t free = FreeSlotFor(reason);
    if (free == -1) {
        return Outcome::Full;
    }
    Window& slot = *Slot(free);
    LockedWindow identity = IdentifyWindow(wm_, slot.Id(), target);
    // Held transparent by another slot already, the window's own look is the one that slot keeps.
    identity.look = cloak_.Read(target);
    ForEachLocked([&](const Window& other) {
        if (other.hwnd() == target && other.Identity().look) {
            identity.look = other.Identity().look;
        }
    });
    // Recorded before the hide, with the look to put back: the icon request lets other messages
    // in while it waits, the end of the session among them, and a Velmora ended there must still
    // know the window at its next start. A record of a window that was never hidden is dropped
    // then, as it is visible. Should the store refuse, the lock holds all the same.
    record_.Save(identity);
    switch (slot.Lock(target, identity)) {
    case Window::LockFailure::None:
        break;
    case Window::LockFailure::Gone:
        record_.Erase(slot.Id());
        return Outcome::Gone;
    case Window::LockFailure::NoIcon:
        record_.Erase(slot.Id());
        return Outcome::NoIcon;
    case Window::LockFailure::WouldNotHide:
        record_.Erase(slot.Id());
        return Outcome::WouldNotHide;
    case Window::LockFailure::NoAnswer:
        record_.Erase(slot.Id());
        return Outcome::NoAnswer;
    }
    if (slot.Identity() != identity) {
        record_.Save(slot.Identity());
    }
    slot.lockOrder_ = ++locksSoFar_;
    FindFreeSlot();
    return Outcome::Locked;
}

LockTable::Outcome LockTable::Hold(Window& slot, Hwnd target, const LockedWindow& identity) {
    // At sign-in the shell may not be there yet: the window stays hidden all the same, and its
    // icon is asked for again until the shell takes it.
    slot.Hold(target, identity);
    slot.lockOrder_ = ++locksSoFar_;
    FindFreeSlot();
    return Outcome::Locked;
}

void LockTable::Reveal(Window& slot) {
    slot.Reveal();
    record_.Erase(slot.Id());
}

void LockTable::NoteMuted(Window& slot, std::vector<std::uint32_t> muted) {
    if (muted != slot.identity_.muted) {
        slot.identity_.muted = std::move(muted);
        record_.Save(slot.identity_);
    }
}

void LockTable::Release(std::int32_t slot) {
    if (const int index = IndexOf(slot); index >= 0 && slots_[static_cast<std::size_t>(index)]) {
        released_.push_back(std::move(slots_[static_cast<std::size_t>(index)]));
    }
}

} // namespace velmora
