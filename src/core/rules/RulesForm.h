#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/rules/LockRules.h"
#include "core/rules/RuleWatch.h"
#include "platform/Forms.h"

namespace velmora {

class modSetAlphaIcon;

// The "Velmora Lock Rules" dialog: the ruled programs, adding one that runs now or one chosen
// as a file, removing one, the lock when the owner is away, and whether a lock mutes. Changes
// take effect on OK.
class RulesForm final : public FormEvents {
public:
    RulesForm(FormsRuntime& forms, modSetAlphaIcon& icons, RuleWatch& watch);
    ~RulesForm() override;
    RulesForm(const RulesForm&) = delete;
    RulesForm& operator=(const RulesForm&) = delete;

    enum class Outcome {
        Unchanged,
        Changed,
        ChangedNotStored, // in force for this run; the store refused it
    };
    // Shows the dialog modally over the rules as stored now.
    Outcome EditRules();
    // The dialog's window while it is up, else 0.
    Hwnd hWnd() const;
    // The owner went away: the dialog (and the list of running programs) goes, changing nothing.
    void Cancel();
    // Whether a lock mutes its program, as the dialog's last OK chose it.
    bool Mute() const { return mute_; }

    // FormEvents
    void Form_Load() override;
    void Click(std::string_view control) override;
    void Change(std::string_view control, ChangeOrigin origin) override;

    void AddRunning_Click();
    void AddFile_Click();
    void Remove_Click();
    void OKButton_Click();
    void CancelButton_Click();

private:
    class Picker;
    // Adds a rule for the program unless one names it already; either way it is chosen in the list.
    void AddProgram(std::u16string image);
    // Fills the list and chooses the entry select (-1: none).
    void ShowRules(int select);

    FormsRuntime& forms_;
    modSetAlphaIcon& icons_;
    RuleWatch& watch_;
    std::unique_ptr<Form> dialog_;
    std::unique_ptr<Picker> picker_;
    std::vector<LockRule> editing_;
    bool changed_ = false;
    bool saveFailed_ = false;
    bool cancelled_ = false;
    bool mute_ = true;
};

// How a rule reads in the dialog's list: "notepad.exe", "calc.exe (minimized)",
// "notepad.exe (opened or minimized; title with "Budget")".
std::u16string RuleListText(const LockRule& rule);

} // namespace velmora
