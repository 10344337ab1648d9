#include "LockRoadFixture.h"

#include "core/rules/AwayLock.h"
#include "core/rules/LockRules.h"
#include "core/rules/RuleWatch.h"
#include "core/rules/RulesForm.h"

namespace velmora::test {
namespace {

const sim::SimSettingsStore::Address RulesAt{"Velmora", "", "LockRules"};
const sim::SimSettingsStore::Address MinutesAt{"Velmora", "", "LockWhenIdleMinutes"};
const sim::SimSettingsStore::Address SessionAt{"Velmora", "", "LockOnSessionLock"};
const sim::SimSettingsStore::Address OneIconAt{"Velmora", "", "OneTrayIcon"};

class RulesDialog : public LockRoad {
protected:
    void SetUp() override {
        LockRoad::SetUp();
        d.processImages[NotepadPid] = "C:\\Windows\\notepad.exe";
        d.processImages[CalcPid] = "C:\\Windows\\System32\\calc.exe";
    }
    Hwnd Open(std::uint32_t pid, std::string title, Hicon icon = 0) {
        sim::SimWindow& w = d.AddWindow(std::move(title));
        w.processId = pid;
        w.smallIcon = icon;
        return w.hwnd;
    }
    // "Lock rules..." chosen; script runs while the dialog is up, then the next ones while the
    // dialogs it opens are.
    void OpenDialog(std::function<void(sim::SimForm&)> script,
                    std::vector<std::function<void(sim::SimForm&)>> then = {}) {
        d.modalScripts.push_back(std::move(script));
        for (auto& each : then) {
            d.modalScripts.push_back(std::move(each));
        }
        ASSERT_TRUE(mainForm().ChooseSystemMenu("&Lock rules..."));
    }
    std::vector<std::string> Stored() { return d.settings.lists[RulesAt]; }

    static constexpr std::uint32_t NotepadPid = 300;
    static constexpr std::uint32_t CalcPid = 301;
};

TEST_F(RulesDialog, AsksForThePasswordInForceFirst) {
    gate.defaultAnswer = false;
    OpenDialog([](sim::SimForm&) { FAIL() << "the dialog opened without the password"; });
    EXPECT_EQ(gate.calls, 1);
    EXPECT_EQ(gate.subjects.back(), u"to change the lock rules");
    EXPECT_EQ(d.formsBuilt("RulesForm"), 0);
    d.modalScripts.clear();

    // Behind the padlock the menu is out of reach: nothing is asked at all.
    gate.defaultAnswer = true;
    LockByHotKey(main());
    ASSERT_TRUE(form1().MainWindowLocked());
    mainForm().ChooseSystemMenu("&Lock rules...");
    EXPECT_EQ(gate.calls, 1);
}

TEST_F(RulesDialog, AddsARunningProgramAndAFileRemovesOneAndOkPutsThemInForce) {
    d.settings.lists[RulesAt] = {"old.exe"};
    // Offered in z-order from the top, each program by its topmost window: the last opened.
    d.Get(Open(CalcPid, "Calculator")).classIcon = 0x2C0; // a class with its big icon only
    Open(NotepadPid, "Second - Notepad");
    const Hwnd notepad = Open(NotepadPid, "Budget - Notepad", 0x1C0);
    sim::SimWindow& tool = d.AddWindow("palette");
    tool.processId = CalcPid + 1;
    tool.exStyle = win::WS_EX_TOOLWINDOW;
    d.processImages[CalcPid + 1] = "C:\\tool.exe";
    std::vector<std::string> offered;
    std::vector<Hicon> icons;
    // The running programs' list is the next dialog up.
    const auto pick = [&](sim::SimForm& picker) {
        offered = picker.ListItems("ProgramList");
        icons = picker.ListIcons("ProgramList");
        picker.UserSelect("ProgramList", 0);
        picker.ClickButton("OKButton");
    };
    d.fileDialogScripts.push_back([] { return std::optional<std::string>("D:\\Apps\\Tax Return.EXE"); });
    std::vector<std::string> shown;
    OpenDialog(
        [&](sim::SimForm& f) {
            EXPECT_EQ(f.ListItems("RuleList"), (std::vector<std::string>{"old.exe"}));
            EXPECT_FALSE(f.Enabled("Remove"));
            f.ClickButton("AddRunning");
            f.ClickButton("AddFile");
            f.UserSelect("RuleList", 0);
            EXPECT_TRUE(f.Enabled("Remove"));
            f.ClickButton("Remove");
            shown = f.ListItems("RuleList");
            f.ClickButton("OKButton");
        },
        {pick});
    // Only the dialog's own picker and list were modal; none was left open.
    EXPECT_EQ(d.modalLeftOpen, 0);
    // One entry per program, with its icon; no tool window, none of Velmora's.
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], "notepad.exe - Budget - Notepad");
    EXPECT_EQ(offered[1], "calc.exe - Calculator");
    EXPECT_EQ(icons, (std::vector<Hicon>{0x1C0, 0x2C0}));
    EXPECT_EQ(shown, (std::vector<std::string>{"notepad.exe", "Tax Return.EXE"}));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"notepad.exe", "Tax Return.EXE"}));
    // In force at once: the open window of the program just added is locked.
    EXPECT_GE(SlotOf(notepad), 0);
}

TEST_F(RulesDialog, CancelAndEscChangeNothingAndAProgramTwiceIsOneRule) {
    d.settings.lists[RulesAt] = {"notepad.exe|minimize"};
    d.fileDialogScripts.push_back([] { return std::optional<std::string>("C:\\x\\NOTEPAD.exe"); });
    d.fileDialogScripts.push_back([] { return std::optional<std::string>(); }); // cancelled
    OpenDialog([&](sim::SimForm& f) {
        f.ClickButton("AddFile");
        f.ClickButton("AddFile");
        EXPECT_EQ(f.ListItems("RuleList"), (std::vector<std::string>{"notepad.exe (minimized)"}));
        EXPECT_EQ(f.SelectedListItem("RuleList"), 0);
        f.ClickButton("Remove");
        f.PressEscape();
    });
    EXPECT_EQ(Stored(), (std::vector<std::string>{"notepad.exe|minimize"}));
    EXPECT_TRUE(form1().Rules().Rules().empty());
}

TEST_F(RulesDialog, TheAwayMinutesAreANumberFrom1To120) {
    for (const char* bad : {"0", "121", "abc", "", "5 "}) {
        OpenDialog([&](sim::SimForm& f) {
            f.UserCheck("IdleCheck", true);
            f.UserSetText("IdleMinutes", bad);
            f.ClickButton("OKButton");
            EXPECT_NE(f.GetText("Reason"), "") << bad;
            EXPECT_TRUE(f.Visible()) << bad;
            f.ClickButton("CancelButton");
        });
    }
    EXPECT_EQ(d.settings.numbers.count(MinutesAt), 0u);
    OpenDialog([&](sim::SimForm& f) {
        f.UserCheck("IdleCheck", true);
        f.UserSetText("IdleMinutes", "30");
        f.UserCheck("SessionCheck", true);
        f.ClickButton("OKButton");
    });
    EXPECT_EQ(d.settings.numbers[MinutesAt], 30u);
    EXPECT_EQ(d.settings.numbers[SessionAt], 1u);
    EXPECT_EQ(form1().Away().Settings(), (AwaySettings{30, true}));
    // Shown as stored the next time.
    OpenDialog([&](sim::SimForm& f) {
        EXPECT_TRUE(f.Checked("IdleCheck"));
        EXPECT_EQ(f.GetText("IdleMinutes"), "30");
        EXPECT_TRUE(f.Checked("SessionCheck"));
    });
}

TEST_F(RulesDialog, TheAwayLockClosesTheDialogWithoutItsChanges) {
    d.settings.numbers[MinutesAt] = 1;
    program.reset();
    StartProgram();
    // The owner leaves while the open-file dialog is up: it ends as cancelled, and so does the
    // rules dialog under it.
    d.fileDialogScripts.push_back([&] {
        d.tick = d.lastInputTick + 60000;
        EXPECT_TRUE(d.FireTimer(main(), AwayLock::TimerId));
        EXPECT_TRUE(d.fileDialogCancelled);
        return std::optional<std::string>("C:\\a.exe");
    });
    OpenDialog([&](sim::SimForm& f) {
        f.ClickButton("AddFile");
        EXPECT_FALSE(f.Visible());
        EXPECT_TRUE(f.ListItems("RuleList").empty());
        f.ClickButton("OKButton"); // too late: nothing is stored
    });
    EXPECT_TRUE(form1().MainWindowLocked());
    EXPECT_EQ(d.settings.lists.count(RulesAt), 0u);
}

// Each rule chosen in the list shows when it locks and which of its windows; the owner changes
// both there, and OK stores every form a rule can have.
TEST_F(RulesDialog, TheChosenRuleSaysWhenItLocksAndWhichTitleAndOkStoresEachForm) {
    d.settings.lists[RulesAt] = {"a.exe", "b.exe|minimize", "c.exe|both|Tax", "d.exe"};
    struct Case {
        bool open, minimize;
        const char* title; // UTF-8
        const char* stored;
    };
    const Case cases[] = {
        {true, true, "", "a.exe|both"},
        {true, false, "", "b.exe"},
        {false, true, "Budget \xd0\x9f", "c.exe|minimize|Budget \xd0\x9f"},
        {true, false, "", "d.exe"},
    };
    OpenDialog([&](sim::SimForm& f) {
        // Nothing chosen: nothing to set.
        EXPECT_FALSE(f.Enabled("OpenCheck"));
        EXPECT_FALSE(f.Enabled("TitleText"));
        f.UserSelect("RuleList", 2);
        EXPECT_TRUE(f.Checked("OpenCheck"));
        EXPECT_TRUE(f.Checked("MinimizeCheck"));
        EXPECT_EQ(f.GetText("TitleText"), "Tax");
        f.UserSelect("RuleList", 1);
        EXPECT_FALSE(f.Checked("OpenCheck"));
        EXPECT_EQ(f.GetText("TitleText"), "");
        // A rule that locks at no moment is none: the check stays, and the dialog says why.
        f.UserCheck("MinimizeCheck", false);
        EXPECT_TRUE(f.Checked("MinimizeCheck"));
        EXPECT_NE(f.GetText("Reason"), "");
        for (int i = 0; i < 4; ++i) {
            const Case& c = cases[i];
            f.UserSelect("RuleList", i);
            // Set in the order that never leaves both off.
            if (c.open != f.Checked("OpenCheck")) {
                f.UserCheck("OpenCheck", c.open);
            }
            if (c.minimize != f.Checked("MinimizeCheck")) {
                f.UserCheck("MinimizeCheck", c.minimize);
            }
            if (f.GetText("TitleText") != c.title) {
                f.Type("TitleText", c.title);
            }
            EXPECT_EQ(f.SelectedListItem("RuleList"), i);
        }
        EXPECT_EQ(f.ListItems("RuleList")[2], "c.exe (minimized; title with \"Budget \xd0\x9f\")");
        EXPECT_EQ(f.GetText("Reason"), "");
        f.ClickButton("OKButton");
    });
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        stored.push_back(c.stored);
    }
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(form1().Rules().Rules()[2],
              (LockRule{u"c.exe", LockWhen::Minimize, sim::Utf16("Budget \xd0\x9f")}));
}

TEST_F(RulesDialog, StoredStringsThatAreNoRuleAreNamedAndLeftOut) {
    d.settings.lists[RulesAt] = {"a.exe", "bad\xff.exe", "C:\\x\\b.exe"};
    OpenDialog([&](sim::SimForm& f) {
        EXPECT_EQ(f.ListItems("RuleList"), (std::vector<std::string>{"a.exe"}));
        EXPECT_EQ(f.GetText("Reason"),
                  "2 stored rules are no rule and left out. OK stores the rules shown here.");
        f.ClickButton("OKButton");
    });
    EXPECT_EQ(Stored(), (std::vector<std::string>{"a.exe"}));
}

TEST(RuleListText, SaysWhenAndWhichTitle) {
    EXPECT_EQ(RuleListText({u"a.exe", LockWhen::Open, u""}), u"a.exe");
    EXPECT_EQ(RuleListText({u"a.exe", LockWhen::Both, u""}), u"a.exe (opened or minimized)");
    EXPECT_EQ(RuleListText({u"a.exe", LockWhen::Open, u"Tax"}), u"a.exe (title with \"Tax\")");
    EXPECT_EQ(RuleListText({u"a.exe", LockWhen::Minimize, u"Tax"}), u"a.exe (minimized; title with \"Tax\")");
}

// The one-padlock choice sits in the dialog: stored on OK and in force at once, Cancel leaves it.
TEST_F(RulesDialog, OneIconIsStoredOnOkAndMovesTheIconsAtOnce) {
    const Hwnd report = Open(NotepadPid, "Report");
    LockByHotKey(report);
    const auto slot = static_cast<std::uint32_t>(SlotOf(report));
    OpenDialog([&](sim::SimForm& f) {
        EXPECT_FALSE(f.Checked("OneIconCheck"));
        f.UserCheck("OneIconCheck", true);
        f.ClickButton("CancelButton");
    });
    EXPECT_EQ(d.settings.numbers.count(OneIconAt), 0u);
    EXPECT_NE(d.Icon(main(), slot), nullptr);

    OpenDialog([&](sim::SimForm& f) {
        f.UserCheck("OneIconCheck", true);
        f.ClickButton("OKButton");
    });
    EXPECT_EQ(d.settings.numbers[OneIconAt], 1u);
    EXPECT_EQ(d.Icon(main(), slot), nullptr);
    EXPECT_NE(d.Icon(main(), static_cast<std::uint32_t>(GatheredIconId)), nullptr);
    OpenDialog([&](sim::SimForm& f) {
        EXPECT_TRUE(f.Checked("OneIconCheck")) << "shown as stored";
        f.UserCheck("OneIconCheck", false);
        f.ClickButton("OKButton");
    });
    EXPECT_EQ(d.settings.numbers[OneIconAt], 0u);
    EXPECT_NE(d.Icon(main(), slot), nullptr);
    EXPECT_EQ(d.Icon(main(), static_cast<std::uint32_t>(GatheredIconId)), nullptr);
}

} // namespace
} // namespace velmora::test
