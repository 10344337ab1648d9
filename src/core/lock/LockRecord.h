#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lock/Cloak.h"
#include "platform/Handles.h"

namespace velmora {

class SettingsStore;
class WindowManager;

// One locked window as the record keeps it: enough to know it again after Velmora was ended
// without the chance to show it, and to tell it from a new window that got its handle.
struct LockedWindow {
    std::int32_t slot = 0;
    Hwnd hwnd = 0;
    std::uint32_t processId = 0;
    std::string className;
    // What the window looked like before the lock made it transparent, so that a later start
    // can put it back; nothing in a record an older Velmora wrote (it never changed the look).
    std::optional<WindowLook> look;
    // The processes whose audio sessions the lock muted, so that the unlock of a later start
    // still gives them their sound back; empty in a record an older Velmora wrote.
    std::vector<std::uint32_t> muted;

    bool operator==(const LockedWindow&) const = default;
};

// The per-user record of the windows that are locked now, beside the password: one value per
// slot in use, named by the slot's number. A lock writes its value, an unlock deletes it, so
// what a killed Velmora leaves behind is exactly the windows it still held. The value is
//
//   <handle> <process id> X<style>[:<alpha>:<colour key>:<flags>] [M<id>[,<id>...] ]<class name>
//
// in upper-case hexadecimal but for the process id: the handle without leading zeros, the
// window's extended style before the lock in eight digits, and, for a window that was layered
// with attributes of its own, its alpha in two digits, its colour key and its flags in eight.
// The M field, only where the lock muted something, lists in decimal the processes whose audio
// sessions it muted; "M-", an empty one, stands before a class name whose first word would read
// as the field. The class name is the rest of the value, spaces and all. A record of an
// older Velmora has no X field ("<handle> <process id> <class name>") or no M field, and still
// reads, without a look or without anything muted.
// What the window manager tells of a window now, for slot: its process and class (not its look).
LockedWindow IdentifyWindow(WindowManager& wm, std::int32_t slot, Hwnd hwnd);

class LockRecord {
public:
    static constexpr std::string_view App = "Velmora";
    static constexpr std::string_view Section = "Locked";

    explicit LockRecord(SettingsStore& store) : store_(store) {}

    // False when the store would not take it; the lock itself stands either way.
    bool Save(const LockedWindow& window);
    void Erase(std::int32_t slot);
    // Every value that reads as a locked window of a slot below slotCount. A value that does not
    // is no record of Velmora's, and is deleted.
    std::vector<LockedWindow> Load(std::int32_t slotCount);

    static std::string Format(const LockedWindow& window);
    static std::optional<LockedWindow> Parse(std::string_view key, std::string_view value,
                                             std::int32_t slotCount);

private:
    SettingsStore& store_;
};

} // namespace velmora
