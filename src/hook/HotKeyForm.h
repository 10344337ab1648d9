#pragma once

#include <array>
#include <memory>
#include <string>

#include "hook/HotKey.h"

#include "platform/Forms.h"
#include "platform/UnattendedClose.h"

namespace velmora {

class ModMain;
class modSetAlphaIcon;

// The dialog in which the user chooses the hotkeys, one box each (HotKeyRoles); built for each
// choice.
class HotKeyForm final : public FormEvents {
public:
    HotKeyForm(FormsRuntime& forms, WindowManager& wm, System& system, modSetAlphaIcon& icons,
               ModMain& modMain);
    ~HotKeyForm() override;
    HotKeyForm(const HotKeyForm&) = delete;
    HotKeyForm& operator=(const HotKeyForm&) = delete;

    enum class Choice {
        Unchanged,
        Changed,
        ChangedNotStored, // in force for this run; the store refused it
    };
    // Shows the dialog modally.
    Choice ChooseHotKey();
    // The dialog's window while it is up, else 0.
    Hwnd hWnd() const;

    // FormEvents
    void Form_Load() override;
    void Click(std::string_view control) override;
    void Change(std::string_view control, ChangeOrigin origin) override;
    void Timer(std::uint32_t id) override { unattended_.Timer(id); }
    void ActivateApp(bool active) override { unattended_.ActivateApp(active); }

    void OKButton_Click();
    void CancelButton_Click();

private:
    FormsRuntime& forms_;
    modSetAlphaIcon& icons_;
    ModMain& modMain_;
    UnattendedClose unattended_;
    std::unique_ptr<Form> dialog_;
    bool changed_ = false;
    bool saveFailed_ = false;
    // What the boxes ask for: the key each holds, with the modifiers of the key in force that
    // the control cannot hold (Win) kept with whatever is chosen; false with the reason shown
    // when one cannot serve.
    bool ReadChoices(std::array<HotKey, HotKeyRoleCount>& keys);
    // The modifiers of each key in force that the control cannot hold (Win): kept with
    // whatever is chosen, and the dialog says so.
    std::array<unsigned, HotKeyRoleCount> keptModifiers_{};
    std::string keptNote_;
};

} // namespace velmora
