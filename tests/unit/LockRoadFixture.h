#pragma once

// A fresh program on a simulated desktop, with the password prompt replaced by a gate whose
// answers the test scripts.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "access/AccessGate.h"
#include "app/Program.h"
#include "core/Form1.h"
#include "core/lock/HandleText.h"
#include "hook/ModMain.h"
#include "platform/WinConst.h"
#include "shell/ModBalloon.h"
#include "sim/SimDesktop.h"

namespace velmora::test {

// Each VerifyAccess takes the next scripted answer (which may do things while "the prompt is
// up"); with none left it answers defaultAnswer.
class ScriptedGate final : public AccessGate {
public:
    using AccessGate::VerifyAccess;
    bool VerifyAccess(std::u16string_view subject) override {
        ++calls;
        subjects.emplace_back(subject);
        notes.push_back(note);
        if (answers.empty()) {
            return defaultAnswer;
        }
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer();
    }

    void SetNote(std::u16string_view text) override { note.assign(text); }

    std::deque<std::function<bool()>> answers;
    void Cancel() override { ++cancels; }

    // Each AskAgain takes the next scripted second typing (which may do things while the prompt
    // is up); an empty one, or none left, is Cancel.
    Again AskAgain(std::string_view first) override {
        ++againCalls;
        if (again.empty()) {
            return Again::Cancelled;
        }
        auto typed = std::move(again.front());
        again.pop_front();
        const std::string second = typed();
        return second.empty() ? Again::Cancelled : second == first ? Again::Same : Again::Different;
    }
    std::deque<std::function<std::string()>> again;
    int againCalls = 0;

    bool defaultAnswer = true;
    int calls = 0;
    int cancels = 0;
    std::vector<std::u16string> subjects; // what each prompt named
    std::u16string note;
    std::vector<std::u16string> notes; // the note each prompt showed
};

class LockRoad : public ::testing::Test {
protected:
    // An installed Velmora: its initial password is in force, so nothing warns of a lock that
    // nothing could unlock.
    void SetUp() override {
        d.settings.machineValues[{"Velmora", "InitialPassword"}] = "123";
        StartProgram();
    }

    void StartProgram() {
        program = std::make_unique<Program>(d.platform(), gate, [this] { return promptWindow; });
        program->Start();
    }

    Form1& form1() { return program->MainForm(); }
    sim::SimForm& mainForm() { return static_cast<sim::SimForm&>(form1().form()); }
    Hwnd main() { return form1().form().hWnd(); }

    Hwnd NewTarget(std::string title = "Target") { return d.AddWindow(std::move(title)).hwnd; }

    // Ctrl+Space with the window in front.
    void LockByHotKey(Hwnd window) {
        d.foreground = window;
        d.PressHotKey(win::MOD_CONTROL, win::VK_SPACE);
    }

    // The slot that holds window hidden, or -1.
    int SlotOf(Hwnd window) {
        for (int i = 0; i < Form1::SlotCount; ++i) {
            const auto& slot = form1().Slots[static_cast<std::size_t>(i)];
            if (slot && slot->Hiding && slot->hwnd == window) {
                return i;
            }
        }
        return -1;
    }

    bool Visible(Hwnd window) { return d.Get(window).visible; }

    // A keystroke in the closed password box asks; the gate's answer (true unless scripted)
    // opens it, and what the test types next is taken.
    // The owner types a new password into the box, presses Enter and types it again.
    void TypeNewPassword(const std::string& text) {
        mainForm().Type("Password", text);
        gate.again.push_back([text] { return text; });
        mainForm().PressEnter();
    }
    void OpenPasswordBox() { mainForm().UserSetText("Password", mainForm().GetText("Password") + "?"); }

    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const sim::MessageBoxCall& m : d.messageBoxes) {
            out.push_back(m.prompt);
        }
        return out;
    }

    sim::SimDesktop d;
    ScriptedGate gate;
    Hwnd promptWindow = 0;
    std::unique_ptr<Program> program;
};

inline const std::string QuotaFull = "Sorry, quota full!!";
inline const std::string NotValid = "Not Valid window";

} // namespace velmora::test
