#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/lock/LockRoads.h"
#include "platform/Forms.h"

namespace velmora {

class modSetAlphaIcon;

// One entry of the list: a locked window as its icon shows it.
struct LockedEntry {
    std::int16_t slot;
    Hwnd hwnd;
    // The title as the list and the prompt name it: the tip's, with "(2)" for the second of
    // two locked windows that have the same one.
    std::u16string title;
    Hicon picture;
};

// Every locked window as the list shows it: in the order they were locked, two of one title
// told apart.
std::vector<LockedEntry> ListedInLockOrder(std::vector<LockedSlot> locked);

// The "Locked windows" list: what is locked, each with its picture and title; Enter or a
// double-click asks for the one chosen, Unlock all... for every one, Esc or Close closes it. It
// shows nothing the icons' tips do not show already.
class LockedWindowsForm final : public FormEvents {
public:
    LockedWindowsForm(FormsRuntime& forms, modSetAlphaIcon& icons, LockRoads& roads);
    ~LockedWindowsForm() override;
    LockedWindowsForm(const LockedWindowsForm&) = delete;
    LockedWindowsForm& operator=(const LockedWindowsForm&) = delete;

    // Shows the list modally, the first entry chosen and the keyboard in it, and then runs the
    // unlock the user chose there, once the list has gone.
    void ShowList();
    // The list's window while it is up, else 0.
    Hwnd hWnd() const;
    // The owner went away: the list goes, and nothing is unlocked.
    void Cancel();

    // FormEvents
    void Form_Load() override;
    void Click(std::string_view control) override;
    void DoubleClick(std::string_view control) override;

private:
    enum class Chosen { Nothing, One, All };
    void Choose(Chosen chosen);

    FormsRuntime& forms_;
    modSetAlphaIcon& icons_;
    LockRoads& roads_;
    std::unique_ptr<Form> dialog_;
    std::vector<LockedEntry> entries_;
    Chosen chosen_ = Chosen::Nothing;
    LockedEntry chosenEntry_{};
};

// The titles as the list shows them, in the order given: the second and later of the same title
// get " (2)", " (3)"...
std::vector<std::u16string> TellApart(const std::vector<std::u16string>& titles);

} // namespace velmora
