/*
 * Runs the real password prompt on a simulated desktop and checks what it answers, what it leaves
 * in its box and when its dialog is built, kept or rebuilt. A Rig wires the prompt to the
 * simulation through AnsiRuntime, whose forms spoil plain text reads, while the tests look at the
 * SimForm inside. Each test queues modal scripts that play the user; VerifyAccess or AskAgain then
 * shows the dialog and the next script runs during that wait. Scripts must therefore be queued
 * before the call, in the order of the showings. After a granted VerifyAccess, AccessDone takes
 * the dialog out of view.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "access/GuessGuard.h"
#include "access/LockPassword.h"
#include "access/PasswordForm.h"
#include "shell/ModBalloon.h"
#include "shell/modSetAlphaIcon.h"
#include "sim/SimDesktop.h"

namespace velmora {
namespace {

using sim::SimDesktop;
using sim::SimForm;

// A very small hashing cost, because each Rig hashes a password when it is made and each check
// hashes again. The tests are about the prompt, not about the strength of the hash.
constexpr HashCost TestCost{1, 8};

// What GetText answers on a Western system: the ANSI forms turn every character outside the
// code page into '?'. A prompt that read its box that way would take "пароль" for "??????".
class AnsiForm final : public Form {
public:
    // Takes ownership of the real form, which lives exactly as long as this wrapper. Apart from
    // GetText, the methods pass straight through, so the prompt otherwise sees the simulation
    // unchanged.
    explicit AnsiForm(std::unique_ptr<Form> inner) : inner_(std::move(inner)) {}
    void Load() override { inner_->Load(); }
    Hwnd hWnd() const override { return inner_->hWnd(); }
    bool Destroyed() const override { return inner_->Destroyed(); }
    bool Visible() const override { return inner_->Visible(); }
    void Show() override { inner_->Show(); }
    void Hide() override { inner_->Hide(); }
    ModalResult ShowModal() override { return inner_->ShowModal(); }
    void EndModal() override { inner_->EndModal(); }
    std::string GetText(std::string_view control) const override {
        std::string ansi;
        for (char ch : inner_->GetText(control)) {
            const auto byte = static_cast<unsigned char>(ch);
            // Plain char may be signed, and a byte from 0x80 up would then be negative and pass
            // the ASCII test below.
            if (byte < 0x80) {
                ansi.push_back(ch);
            } else if ((byte & 0xC0) != 0x80) {
                ansi.push_back('?');
            }
        }
        return ansi;
    }
    void SetText(std::string_view control, std::string_view text) override { inner_->SetText(control, text); }
    void SetUnicodeText(std::string_view control, std::u16string_view text) override {
        inner_->SetUnicodeText(control, text);
    }
    // Left unspoiled on purpose: this is the read that keeps characters outside ASCII, and the
    // Cyrillic cases pass only if the prompt takes its text from here.
    bool GetSecretText(std::string_view control, std::string& out) const override {
        return inner_->GetSecretText(control, out);
    }
    void WipeText(std::string_view control) override { inner_->WipeText(control); }
    void SetEnabled(std::string_view control, bool enabled) override { inner_->SetEnabled(control, enabled); }
    bool Enabled(std::string_view control) const override { return inner_->Enabled(control); }
    void TakeFocus(std::string_view control) override { inner_->TakeFocus(control); }
    Hicon FormIcon() const override { return inner_->FormIcon(); }
    bool AppendSystemMenu(std::uint32_t id, std::string_view text) override {
        return inner_->AppendSystemMenu(id, text);
    }
    std::uint16_t GetHotKey(std::string_view control) const override { return inner_->GetHotKey(control); }
    void SetHotKey(std::string_view control, std::uint16_t value) override {
        inner_->SetHotKey(control, value);
    }
    void SetHotKeyRules(std::string_view control, std::uint16_t invalid, std::uint16_t modifiers) override {
        inner_->SetHotKeyRules(control, invalid, modifiers);
    }
    void GuardText(std::string_view control, bool guarded) override { inner_->GuardText(control, guarded); }
    bool SetTimer(std::uint32_t id, std::uint32_t elapseMs) override {
        return inner_->SetTimer(id, elapseMs);
    }
    void KillTimer(std::uint32_t id) override { inner_->KillTimer(id); }
    void ClearList(std::string_view control) override { inner_->ClearList(control); }
    int AddListItem(std::string_view control, std::u16string_view text, Hicon icon) override {
        return inner_->AddListItem(control, text, icon);
    }
    void RemoveListItem(std::string_view control, int index) override {
        inner_->RemoveListItem(control, index);
    }
    int ListCount(std::string_view control) const override { return inner_->ListCount(control); }
    int SelectedListItem(std::string_view control) const override {
        return inner_->SelectedListItem(control);
    }
    void SelectListItem(std::string_view control, int index) override {
        inner_->SelectListItem(control, index);
    }
    bool Checked(std::string_view control) const override { return inner_->Checked(control); }
    void SetChecked(std::string_view control, bool checked) override { inner_->SetChecked(control, checked); }

private:
    std::unique_ptr<Form> inner_;
};

// A runtime that hands out AnsiForm wrappers and otherwise forwards to the real one. It keeps only
// a reference, so the wrapped runtime has to outlive it.
class AnsiRuntime final : public FormsRuntime {
public:
    explicit AnsiRuntime(FormsRuntime& inner) : inner_(inner) {}
    // The prompt gets the wrapper, while the simulation still knows the form inside it. That is
    // why FindForm can give a test the true text, and why destroying the wrapper also destroys the
    // simulated form.
    std::unique_ptr<Form> BuildForm(const ui::FormLayout& layout, FormEvents& events) override {
        return std::make_unique<AnsiForm>(inner_.BuildForm(layout, events));
    }
    int MsgBox(std::string_view prompt, std::uint32_t style) override { return inner_.MsgBox(prompt, style); }
    int PopupMenu(Hwnd owner, std::span<const std::string_view> items, int defaultItem) override {
        return inner_.PopupMenu(owner, items, defaultItem);
    }
    Hinstance AppInstance() const override { return inner_.AppInstance(); }
    SettingsStore& Settings() override { return inner_.Settings(); }
    void End() override { inner_.End(); }
    bool ChooseProgramFile(Hwnd owner, std::u16string& path) override {
        return inner_.ChooseProgramFile(owner, path);
    }
    void CancelProgramFile() override { inner_.CancelProgramFile(); }

private:
    FormsRuntime& inner_;
};

// One prompt with all it depends on. The order of the members matters: each is built from
// references to those above it, so the desktop comes first and the prompt last, and destruction
// runs the other way round.
struct Rig {
    // The body runs once all members exist, so the password is already stored when a test first
    // calls the prompt.
    explicit Rig(const std::string& lockPassword) { EXPECT_TRUE(password.SaveLockPassword(lockPassword)); }
    // Finds the simulated form behind the wrapper. Tests that use it after a prompt first make
    // sure it is not null, as there is no dialog before the first showing.
    SimForm* Dialog() const { return d.FindForm("PasswordForm"); }

    SimDesktop d;
    AnsiRuntime forms{d.forms};
    ModBalloon balloon{d.shell, d.version, d.wm};
    modSetAlphaIcon icons{d.wm, forms};
    LockPassword password{d.settings, TestCost};
    GuessGuard guesses{d.settings, d.system};
    PasswordForm prompt{forms, balloon, icons, password, guesses};
};

using Script = std::function<void(Rig&, SimForm&)>;

// Cancel and Esc only end the wait; the text in the box is then checked just as after OK or Enter,
// so the right text is accepted there too. The close box differs, because the text is lost with
// the dialog and an empty one is checked instead.
TEST(PasswordForm, ChecksTheBoxWhicheverWayTheWaitEnds) {
    struct Case {
        const char* what;
        std::string lockPassword;
        Script script;
        bool answer;
    };
    const Case cases[] = {
        {"right text, OK", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cret");
             f.ClickButton("OKButton");
         },
         true},
        {"right text, Enter", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cret");
             f.PressEnter();
         },
         true},
        {"right text, Cancel", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cret");
             f.ClickButton("CancelButton");
         },
         true},
        {"right text, Esc", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cret");
             f.PressEscape();
         },
         true},
        {"wrong text, Esc", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cre");
             f.PressEscape();
         },
         false},
        {"wrong text, OK", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cre");
             f.ClickButton("OKButton");
         },
         false},
        {"wrong text, Cancel", "s3cret",
         [](Rig&, SimForm& f) {
             // Only the case of the first letter differs, so this also shows that the check tells
             // upper from lower case.
             f.Type("Password", "S3cret");
             f.ClickButton("CancelButton");
         },
         false},
        {"empty box, OK", "s3cret", [](Rig&, SimForm& f) { f.ClickButton("OKButton"); }, false},
        {"empty box, OK, empty password", "", [](Rig&, SimForm& f) { f.ClickButton("OKButton"); }, true},
        {"right text, close box", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cret");
             // The right text was typed but goes with the dialog, so the empty text is checked
             // against "s3cret" and refused.
             f.CloseByUser();
         },
         false},
        {"any text, close box, empty password", "",
         [](Rig&, SimForm& f) {
             // "abc" is wrong, but closing drops it; what remains is the empty text, which matches
             // the empty password. Had "abc" been checked, the answer would be false.
             f.Type("Password", "abc");
             f.CloseByUser();
         },
         true},
        {"the box cannot be read", "s3cret",
         [](Rig&, SimForm& f) {
             f.Type("Password", "s3cret");
             // A failed read must count as a refusal. It must not be taken for an empty text
             // either, which would be accepted when the password is empty.
             f.failSecretRead = true;
             f.ClickButton("OKButton");
         },
         false},
        {"the store cannot be read", "s3cret",
         [](Rig& r, SimForm& f) {
             f.Type("Password", "s3cret");
             // Switched on only while the prompt is up, since the Rig has to store the password
             // first. The text is right, but without the stored hash it cannot be confirmed and is
             // refused.
             r.d.settings.failReads = true;
             f.ClickButton("OKButton");
         },
         false},
        {"Cyrillic text", "пароль",
         [](Rig&, SimForm& f) {
             f.Type("Password", "пароль");
             f.PressEnter();
         },
         true},
        {"Cyrillic text against its ANSI shadow", "??????",
         [](Rig&, SimForm& f) {
             // An ANSI read would turn this text into six question marks, which is exactly the
             // stored password, and would let it in.
             f.Type("Password", "пароль");
             f.PressEnter();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Rig for each case, so that wrong answers, the failure switches and the dialog do
        // not carry over.
        Rig r(c.lockPassword);
        r.d.modalScripts.push_back([&](SimForm& f) { c.script(r, f); });

        EXPECT_EQ(r.prompt.VerifyAccess(), c.answer);

        SimForm* dialog = r.Dialog();
        ASSERT_NE(dialog, nullptr);
        // A granted prompt stays in view until its window is back, so that the window follows
        // the check at once; a refused one goes at once.
        if (dialog->Visible()) {
            EXPECT_TRUE(c.answer) << "only a granted prompt waits for its window";
            // The caller's part after a grant: it reports that the window is back, and only then
            // does the prompt leave the screen.
            r.prompt.AccessDone();
        }
        EXPECT_FALSE(dialog->Visible());
        EXPECT_GE(dialog->wipes, 1) << "the box is wiped, not only emptied";
        // One case made secret reads fail; the switch is taken back so that the box can be read
        // here.
        dialog->failSecretRead = false;
        std::string left;
        EXPECT_TRUE(dialog->GetSecretText("Password", left));
        EXPECT_EQ(left, "") << "the next prompt starts empty";
        EXPECT_EQ(r.d.modalLeftOpen, 0) << "the wait ended";
        EXPECT_TRUE(r.d.messageBoxes.empty());
    }
}

// Each case shows the prompt twice. The first showing ends in a refusal with the focus left
// somewhere, and the second must still begin with an empty, focused box.
TEST(PasswordForm, EveryShowingTakesTypedKeysAndEnterWhateverTheLastOneLeftFocused) {
    struct Case {
        const char* what;
        std::function<void(SimForm&)> leave;
    };
    const Case cases[] = {
        {"a click on Cancel", [](SimForm& f) { f.ClickButton("CancelButton"); }},
        {"a click on OK", [](SimForm& f) { f.ClickButton("OKButton"); }},
        {"typed, then a click on Cancel",
         [](SimForm& f) {
             f.Type("Password", "s3cre");
             f.ClickButton("CancelButton");
         }},
        {"the close box", [](SimForm& f) { f.CloseByUser(); }},
    };
    Rig r("s3cret");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.d.modalScripts.push_back(c.leave);
        EXPECT_FALSE(r.prompt.VerifyAccess());
        // Filled in by the second script and compared after the prompt has returned. It stays
        // empty if that script never runs, so the comparison also proves that the second showing
        // took place.
        std::string focused;
        r.d.modalScripts.push_back([&](SimForm& f) {
            focused = f.Focused();
            EXPECT_EQ(f.GetText("Password"), "");
            // Unlike Type, TypeKeys names no control; the text arrives only if the focus is where
            // it should be.
            f.TypeKeys("s3cret");
            f.PressEnter();
        });
        EXPECT_TRUE(r.prompt.VerifyAccess());
        r.prompt.AccessDone();
        EXPECT_EQ(focused, "Password");
    }
}

TEST(PasswordForm, AWaitThatEndsWhileThePromptIsUpGivesTheBoxTheKeyboardBack) {
    Rig r("s3cret");
    // Uses up the free tries directly, so that the wait is already running when the prompt first
    // opens and its box comes up disabled.
    for (int i = 0; i < GuessGuard::FreeTries; ++i) {
        r.guesses.Wrong();
    }
    r.d.modalScripts.push_back([&](SimForm& f) {
        EXPECT_FALSE(f.Enabled("Password"));
        f.TypeKeys("s3cret");
        EXPECT_EQ(f.GetText("Password"), "") << "a shut box takes no keys";
        // The clock moves before the timer fires, so the countdown finds the wait over. That tick
        // must both enable the box and focus it, or the keys typed next would be lost.
        r.d.Advance(GuessGuard::FirstWaitMs);
        r.d.FireTimer(f.hWnd(), PasswordForm::CountdownTimerId);
        EXPECT_EQ(f.Focused(), "Password");
        f.TypeKeys("s3cret");
        f.PressEnter();
    });
    EXPECT_TRUE(r.prompt.VerifyAccess());
}

// The second typing is compared with the text passed to AskAgain and not with the password in
// force. Cancel and Esc mean Cancelled here even when the text is the same, whereas VerifyAccess
// would check it.
TEST(PasswordForm, AskAgainComparesWithTheFirstTypingAndCountsNothing) {
    using Again = AccessGate::Again;
    struct Case {
        const char* what;
        std::function<void(SimForm&)> answer;
        Again again;
    };
    // Builds a script that types a text and then ends the wait. Both arguments are captured by
    // value, because the returned script runs long after this call is over.
    const auto typed = [](const char* text, std::function<void(SimForm&)> end) {
        return [text, end](SimForm& f) {
            f.TypeKeys(text);
            end(f);
        };
    };
    const auto enter = [](SimForm& f) { f.PressEnter(); };
    const Case cases[] = {
        {"the same, Enter", typed("n3w", enter), Again::Same},
        {"the same, OK", typed("n3w", [](SimForm& f) { f.ClickButton("OKButton"); }), Again::Same},
        {"another text", typed("n3W", enter), Again::Different},
        {"the password in force", typed("s3cret", enter), Again::Different},
        {"the same, Cancel", typed("n3w", [](SimForm& f) { f.ClickButton("CancelButton"); }),
         Again::Cancelled},
        {"the same, Esc", typed("n3w", [](SimForm& f) { f.PressEscape(); }), Again::Cancelled},
        {"the same, close box", typed("n3w", [](SimForm& f) { f.CloseByUser(); }), Again::Cancelled},
        {"nothing, OK", enter, Again::Cancelled},
    };
    Rig r("s3cret");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.d.modalScripts.push_back([&](SimForm& f) {
            EXPECT_EQ(f.GetText("Label1"), "Type the new password again");
            EXPECT_EQ(f.Focused(), "Password");
            // Whatever is in the box now answers only this question.
            f.TypeKeys("s3cret");
            // The box holds the password in force at this moment, yet a request to unlock must be
            // refused: the user is answering another question, and that text must not open a
            // window.
            EXPECT_FALSE(r.prompt.VerifyAccess());
            // Clears the keys typed above, so that the case's own text starts in an empty box.
            f.WipeText("Password");
            c.answer(f);
        });
        EXPECT_EQ(r.prompt.AskAgain("n3w"), c.again);
        ASSERT_NE(r.Dialog(), nullptr);
        EXPECT_FALSE(r.Dialog()->Visible());
        EXPECT_EQ(r.Dialog()->GetText("Password"), "");
    }
    // Checked after all cases on one Rig, so neither the differing answers nor the refused inner
    // requests may have added to the count of wrong passwords.
    EXPECT_EQ(r.guesses.WaitLeftMs(), 0u);
    EXPECT_FALSE(r.d.settings.Get("Velmora", "", "WrongPasswords")) << "no answer was a guess";
    // An ordinary prompt on the same dialog must show its own question again, not the one AskAgain
    // put there.
    r.d.modalScripts.push_back([](SimForm& f) {
        EXPECT_EQ(f.GetText("Label1"), "Enter password to unlock window");
        f.TypeKeys("s3cret");
        f.PressEnter();
    });
    EXPECT_TRUE(r.prompt.VerifyAccess());
}

TEST(PasswordForm, OneDialogBuiltOnFirstUseTopmostWithIconsAndRebuiltAfterAClose) {
    Rig r("pw");
    EXPECT_EQ(r.d.formsBuilt("PasswordForm"), 0);
    // Asking for the handle must not build the dialog; before the first prompt it is simply 0.
    EXPECT_EQ(r.prompt.hWnd(), 0u);

    int shown = 0;
    // Returns a script that checks the dialog while it is showing. The build number is captured by
    // value because it is a parameter; the Rig and the counter are captured by reference and
    // outlive the scripts.
    const auto expectReady = [&](int build) {
        return [&r, &shown, build](SimForm& f) {
            ++shown;
            EXPECT_EQ(f.buildSerial, build);
            EXPECT_EQ(r.prompt.hWnd(), f.hWnd());
            const sim::SimWindow& w = r.d.Get(f.hWnd());
            EXPECT_TRUE(w.topMost) << "put above all windows before it shows";
            EXPECT_EQ(w.bigIcon, 0xABC00020u);
            EXPECT_EQ(w.smallIcon, 0xABC00010u);
            // The box is empty and the password is "pw", so each of these prompts is refused, as
            // the loop below expects.
            f.ClickButton("OKButton");
        };
    };
    r.d.modalScripts.push_back(expectReady(1));
    r.d.modalScripts.push_back(expectReady(1));
    // Closes the first dialog without counting it. Four prompts therefore give three checks, two
    // on build 1 and one on build 2.
    r.d.modalScripts.push_back([](SimForm& f) { f.CloseByUser(); });
    r.d.modalScripts.push_back(expectReady(2));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(r.prompt.VerifyAccess());
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(r.d.formsBuilt("PasswordForm"), 2);
    // The count belongs to the form, and the second one has been shown once. A 0 would mean that
    // it was built but not used.
    EXPECT_EQ(r.Dialog()->showModalCalls, 1) << "the rebuilt dialog served the next prompt";
}

TEST(PasswordForm, ARequestWhileThePromptIsUpAnswersForTheTextTypedSoFar) {
    struct Case {
        const char* what;
        const char* typedSoFar;
        bool inner;
    };
    const Case cases[] = {{"right so far", "pw", true}, {"wrong so far", "p", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r("pw");
        // Starts as the opposite of what is expected, so the test fails if the script never sets
        // it.
        bool inner = !c.inner;
        r.d.modalScripts.push_back([&](SimForm& f) {
            f.Type("Password", c.typedSoFar);
            // A second request from inside the first one's wait. It does not wait for more typing
            // but is answered from the text in the box, "pw" or "p", and leaves the box empty for
            // the first request.
            inner = r.prompt.VerifyAccess();
            EXPECT_TRUE(f.Visible()) << "the open prompt stays up for the first request";
            EXPECT_EQ(f.GetText("Password"), "");
            f.Type("Password", "pw");
            f.ClickButton("OKButton");
        });
        EXPECT_TRUE(r.prompt.VerifyAccess());
        EXPECT_EQ(inner, c.inner);
        EXPECT_EQ(r.d.formsBuilt("PasswordForm"), 1);
        // The inner request goes through ShowModal as well, on the same form; one dialog is
        // therefore shown twice.
        EXPECT_EQ(r.Dialog()->showModalCalls, 2);
    }
}

TEST(PasswordForm, ThePromptNamesTheWindowItWasOpenedFor) {
    Rig r("pw");
    std::vector<std::string> lines;
    // Records the window line and checks that the question itself stays the same whatever the
    // title is.
    const auto note = [&](SimForm& f) {
        lines.push_back(f.GetText("WindowLabel"));
        EXPECT_EQ(f.GetText("Label1"), "Enter password to unlock window");
    };
    r.d.modalScripts.push_back([&](SimForm& f) {
        note(f);
        // A second request while it is up does not rename the question the user is answering.
        r.prompt.VerifyAccess(u"Другое окно");
        note(f);
        f.CloseByUser();
    });
    r.d.modalScripts.push_back(note);
    r.d.modalScripts.push_back(note);
    r.prompt.VerifyAccess(u"Отчёт.docx - Word");
    r.prompt.VerifyAccess(u"文档 - 记事本"); // the dialog rebuilt after the close
    // An empty title must blank the line. Otherwise the title of the previous window would still
    // stand there, as the dialog is the same one.
    r.prompt.VerifyAccess(u"");
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Отчёт.docx - Word", "Отчёт.docx - Word", "文档 - 记事本", ""}));
}

TEST(PasswordForm, ANoteShowsInEveryPromptUntilItIsEmptied) {
    Rig r("pw");
    std::vector<std::string> notes;
    const auto read = [&](SimForm& f) { notes.push_back(f.GetText("Note")); };
    r.d.modalScripts = {read,
                        [&](SimForm& f) {
                            read(f);
                            f.CloseByUser();
                        },
                        read, read};
    // Set before there is a dialog, since the first prompt builds it. The prompt has to keep the
    // note itself and put it into the dialog later, which is also how it survives the rebuild.
    r.prompt.SetNote(u"Velmora is closing: window 1 of 2.");
    r.prompt.VerifyAccess(u"One");
    r.prompt.SetNote(u"Velmora is closing: window 2 of 2.");
    r.prompt.VerifyAccess(u"Two");
    r.prompt.VerifyAccess(u"Two"); // the dialog rebuilt after the close
    // An empty note clears the line in the dialog that is already built, hence the "" at the end
    // of the expected list.
    r.prompt.SetNote({});
    r.prompt.VerifyAccess(u"Three");
    EXPECT_EQ(notes, (std::vector<std::string>{"Velmora is closing: window 1 of 2.",
                                               "Velmora is closing: window 2 of 2.",
                                               "Velmora is closing: window 2 of 2.", ""}));
}

// Two waits are nested here: the first script closes its dialog and asks again before its own wait
// has returned. The second script then serves the inner request on build 2, and the two answers
// must not mix.
TEST(PasswordForm, ARequestRightAfterACloseGetsARebuiltPromptOfItsOwn) {
    Rig r("pw");
    bool inner = false;
    r.d.modalScripts.push_back([&](SimForm& f) {
        f.Type("Password", "pw");
        f.CloseByUser();
        // The hook dispatches the next double-click before the closed dialog's wait unwinds.
        inner = r.prompt.VerifyAccess();
    });
    r.d.modalScripts.push_back([](SimForm& f) {
        EXPECT_EQ(f.buildSerial, 2);
        f.Type("Password", "pw");
        f.ClickButton("OKButton");
    });
    // "pw" was right but went with the closed dialog. The inner grant must not be passed on to the
    // outer request.
    EXPECT_FALSE(r.prompt.VerifyAccess()) << "the closed dialog's text is gone";
    EXPECT_TRUE(inner);
    EXPECT_EQ(r.d.formsBuilt("PasswordForm"), 2);
}

} // namespace
} // namespace velmora
