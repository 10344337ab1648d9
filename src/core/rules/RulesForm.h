#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/rules/AwayLock.h"
#include "core/rules/LockRules.h"
#include "core/rules/RuleWatch.h"
#include "core/rules/RunningPrograms.h"
#include "platform/Forms.h"
#include "platform/UnattendedClose.h"

namespace velmora {

class modSetAlphaIcon;
struct Platform;

// The "Velmora Lock Rules" dialog: the ruled programs, adding one that runs now or one chosen
// as a file, removing one, when the chosen one locks (as it opens, as it is minimized, or both)
// and which of its windows (a text in the title), the lock when the owner is away, and whether a lock
// mutes. Changes
// take effect on OK; two minutes alone, or another program in front, close it unchanged.
class RulesForm final : public FormEvents {
public:
    RulesForm(const Platform& platform, modSetAlphaIcon& icons, RuleWatch& watch, AwayLock& away,
              const RunningPrograms& programs);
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
    // Whether locked windows show as one padlock: as stored when the dialog opened, as chosen
    // once it closed with OK.
    bool OneIcon() const { return oneIcon_; }
    // The owner went away: the dialog (and the list of running programs) goes, changing nothing.
    void Cancel();
    // Whether a lock mutes its program, as the dialog's last OK chose it.
    bool Mute() const { return mute_; }

    // FormEvents
    void Form_Load() override;
    void Click(std::string_view control) override;
    void Change(std::string_view control, ChangeOrigin origin) override;
    void Timer(std::uint32_t id) override { unattended_.Timer(id); }
    void ActivateApp(bool active) override { unattended_.ActivateApp(active); }

    void AddRunning_Click();
    void AddFile_Click();
    void Remove_Click();
    // A click on "when it opens" or "when it is minimized": the chosen rule's moment.
    void When_Click(std::string_view check);
    void OKButton_Click();
    void CancelButton_Click();

private:
    class Picker;
    // Adds a rule for the program unless one names it already; either way it is chosen in the list.
    void AddProgram(std::u16string image);
    // Fills the list and chooses the entry select (-1: none).
    void ShowRules(int select);
    // The checks and the title box show the chosen rule, and take input only while one is.
    void ShowChosenRule();
    LockRule* ChosenRule();
    void TitleTyped();

    FormsRuntime& forms_;
    System& system_;
    UnattendedClose unattended_;
    modSetAlphaIcon& icons_;
    RuleWatch& watch_;
    AwayLock& away_;
    const RunningPrograms& programs_;
    std::unique_ptr<Form> dialog_;
    std::unique_ptr<Picker> picker_;
    std::vector<LockRule> editing_;
    bool changed_ = false;
    bool saveFailed_ = false;
    bool cancelled_ = false;
    bool oneIcon_ = false;
    // The chosen rule's controls are being set from it, not by the owner.
    bool showingRule_ = false;
    bool mute_ = true;
};

// How a rule reads in the dialog's list: "notepad.exe", "calc.exe (minimized)",
// "notepad.exe (opened or minimized; title with "Budget")".
std::u16string RuleListText(const LockRule& rule);

} // namespace velmora
