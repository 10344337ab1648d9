/*
 * Tests the lock hotkey from its text form up to the running program. The first tests call plain
 * functions: text to key and back, the refusals with their reasons, and the packing of a hotkey
 * control's word. The later ones run a whole Program on the simulated desktop: settings and keys
 * held elsewhere are set up, Start() reads them, and the registered combinations, the stored text,
 * the hint and the frame's caption are compared. The dialog is modal, so what the user does in it
 * is queued as a script before the menu item that opens it is chosen.
 */
#include "LockRoadFixture.h"

#include "access/LockPassword.h"
#include "hook/HotKey.h"

namespace velmora::test {
namespace {

// The same bits as RegisterHotKey's MOD_ALT, MOD_CONTROL, MOD_SHIFT and MOD_WIN, so combinations
// the desktop has registered can be compared with them directly: Ctrl | Alt is 3.
constexpr unsigned Alt = 1;
constexpr unsigned Ctrl = 2;
constexpr unsigned Shift = 4;
constexpr unsigned Win = 8;

// HOTKEYF_ flags in the high byte of a hotkey control's word.
constexpr std::uint16_t Keys(unsigned hotkeyf, unsigned vk) {
    // The key must stay below 0x100, or it would spill into the flags. Keys(FCtrl | FAlt, 'L') is
    // 0x0600 | 0x4C, which is 0x064C.
    return static_cast<std::uint16_t>((hotkeyf << 8) | vk);
}
// Shift and Alt trade values against the modifier bits above: 1 is Shift here and Alt there, 4 the
// reverse. Passing Alt to Keys() would still compile, but press Shift.
constexpr unsigned FShift = 1;
constexpr unsigned FCtrl = 2;
constexpr unsigned FAlt = 4;

const std::string Welcome = "Welcome to Velmora";
// The two spaces after the plus belong to the expected text; the hints for other keys have one.
const std::string DefaultHint = "Press CTRL +  SPACE on the window that you want to lock";

TEST(HotKeyText, WritesWhatAPersonReadsAndReadsItBack) {
    struct Case {
        HotKey key;
        const char* text;
    };
    // Modifiers are written as Ctrl, Alt, Shift, Win, however they were combined. Function keys
    // count up from 0x70 for F1, so 0x87 is F24. The last two rows matter for reading back: a
    // key's name may itself be a sign such as "-", or a hexadecimal code.
    const Case cases[] = {
        {{Ctrl, 0x20}, "Ctrl+Space"},
        {{Ctrl | Alt, 'L'}, "Ctrl+Alt+L"},
        {{Win | Shift | Alt | Ctrl, '7'}, "Ctrl+Alt+Shift+Win+7"},
        {{Alt, 0x24}, "Alt+Home"},
        {{Ctrl | Shift, 0x87}, "Ctrl+Shift+F24"},
        {{Ctrl, 0x65}, "Ctrl+Num5"},
        {{Ctrl, 0xBD}, "Ctrl+-"},
        {{Ctrl, 0xE2}, "Ctrl+0xE2"}, // a key without a common name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeyToText(c.key), c.text);
        EXPECT_EQ(TextToHotKey(c.text), c.key) << c.text;
    }
}

TEST(HotKeyText, ReadsAPersonsOwnSpellingAndNothingThatIsNoSingleCombination) {
    // Order, case, blanks around the plus and the longer or shorter name of a key make no
    // difference: all these spellings give this one value.
    const HotKey ctrlAltDel{Ctrl | Alt, 0x2E};
    EXPECT_EQ(TextToHotKey("control + alt + del"), ctrlAltDel);
    EXPECT_EQ(TextToHotKey("ALT+CTRL+Delete"), ctrlAltDel);
    EXPECT_EQ(TextToHotKey("ctrl+f5"), (HotKey{Ctrl, 0x74}));
    // A text is refused as a whole, not read as far as it makes sense: "Ctrl+Space+Alt" does not
    // become Ctrl+Space, and a modifier given twice is not folded into one. F0 and F25 lie just
    // outside F1 to F24, and F012 is not taken for F12.
    for (const char* bad :
         {"", "+", "Ctrl+", "+Space", "Ctrl+Ctrl+A", "Ctrl+AB", "Hyper+A", "Ctrl+F0", "Ctrl+F25", "Ctrl+F012",
          "Ctrl+0x00", "Ctrl+0xG1", "Ctrl+Space+Alt", "Ctrl\tSpace",
          "Ctrl+Alt+Shift+Win+Ctrl+Alt+Shift+Win+Ctrl+Alt+Shift+Win+Ctrl+Alt+Sp"}) {
        EXPECT_EQ(TextToHotKey(bad), std::nullopt) << bad;
    }
}

TEST(HotKeyRules, RefusesTheKeysThatCannotWorkAndSaysWhy) {
    struct Case {
        HotKey key;
        const char* reasonPart; // nullptr: accepted
    };
    // Win is enough without Ctrl or Alt, as Win+Shift+S shows, while Shift alone is not. F11 and
    // F12 sit side by side to pin the limit. An added Shift does not rescue Ctrl+Alt+Del or
    // Alt+Tab.
    const Case cases[] = {
        {{Ctrl, 0x20}, nullptr},
        {{Ctrl | Alt, 'L'}, nullptr},
        {{Alt, 0x24}, nullptr},
        {{Win | Shift, 'S'}, nullptr},
        {{Ctrl, 0x7A}, nullptr}, // F11
        {{0, 'A'}, "no Ctrl or Alt"},
        {{Shift, 0x70}, "no Ctrl or Alt"},
        {{Ctrl, 0}, "whole combination"},
        {{Ctrl, 0x10}, "whole combination"}, // Shift itself as the key
        {{Ctrl | Shift, 0x1B}, "Esc"},
        {{Ctrl, 0x7B}, "F12"},
        {{Ctrl | Alt, 0x2E}, "Ctrl+Alt+Del"},
        {{Ctrl | Alt | Shift, 0x2E}, "Ctrl+Alt+Del"},
        {{Alt, 0x09}, "Alt+Tab"},
        {{Alt | Shift, 0x09}, "Alt+Tab"},
        {{Win, 'L'}, "Win+L"},
        {{Alt, 0x73}, "Alt+F4"},
        {{Alt, 0x20}, "Alt+Space"},
        {{Ctrl | 0x4000, 'A'}, "cannot be a hotkey"}, // MOD_NOREPEAT is no key
    };
    for (const Case& c : cases) {
        const auto reason = RefuseHotKey(c.key);
        if (c.reasonPart == nullptr) {
            EXPECT_EQ(reason, std::nullopt) << HotKeyToText(c.key);
        } else {
            // Must be ASSERT: the next line dereferences the reason, which is undefined when there
            // is none.
            ASSERT_TRUE(reason) << HotKeyToText(c.key);
            EXPECT_NE(reason->find(c.reasonPart), std::string::npos) << *reason;
        }
    }
}

TEST(HotKeyControlWord, CarriesTheModifiersAndMarksTheKeysTheNumberPadShares) {
    EXPECT_EQ(ToHotKeyControl({Ctrl, 0x20}), Keys(FCtrl, 0x20));
    EXPECT_EQ(ToHotKeyControl({Ctrl | Alt | Shift, 'L'}), Keys(FCtrl | FAlt | FShift, 'L'));
    // Without the extended flag the control would draw Delete as the number pad's Del.
    EXPECT_EQ(ToHotKeyControl({Ctrl, 0x2E}), Keys(FCtrl | 8, 0x2E));
    // The extended flag, 8, is dropped on the way back: 0x0A2E gives Ctrl and Delete, with no
    // fourth modifier. Taken over as it is, it would read as Win, which is also 8.
    EXPECT_EQ(FromHotKeyControl(Keys(FCtrl | 8, 0x2E)), (HotKey{Ctrl, 0x2E}));
    EXPECT_EQ(FromHotKeyControl(Keys(FAlt | FShift, 'Q')), (HotKey{Alt | Shift, 'Q'}));
    EXPECT_EQ(FromHotKeyControl(0), (HotKey{0, 0}));
}

// SetUp only puts a password in force; no program runs until the test calls Start(). Whatever
// Start() has to find, such as a stored key or one held elsewhere, must be set before that call.
class HotKeyRoad : public LockRoad {
protected:
    // Installed, as in LockRoad; each test sets the rest of the desktop up before the start.
    void SetUp() override { d.settings.machineValues[{"Velmora", "InitialPassword"}] = "123"; }

    // Empty when nothing is stored, which the tests tell apart from a stored "Ctrl+Space".
    std::optional<std::string> Stored() const { return d.settings.Get("Velmora", "", "Hotkey"); }
    void Store(const std::string& text) { d.settings.values[{"Velmora", "", "Hotkey"}] = text; }
    std::string Frame() { return mainForm().GetText("Frame1"); }
    std::string Hint() { return mainForm().GetText("Label2"); }
    bool Retrying() const { return d.timers.count({mainHwnd_, ModMain::HotKeyRetryTimerId}) != 0; }

    void Start(bool inTray = false) {
        // The assignment builds the new Program before it destroys the old one. A test that starts
        // a second time therefore calls program.reset() first, so that the two do not overlap on
        // the same desktop.
        program = std::make_unique<Program>(d.platform(), gate, [this] { return promptWindow; });
        program->Start(inTray);
        // Held() and Retrying() look things up by this handle, so it has to be taken anew after
        // each start.
        mainHwnd_ = main();
    }

    // The combinations the main window holds, whatever their identifiers.
    std::set<std::pair<unsigned, unsigned>> Held() const {
        // A set, so the same combination registered under two identifiers would show once. A
        // second combination left registered by mistake does show, and fails the comparison.
        std::set<std::pair<unsigned, unsigned>> held;
        for (const auto& [key, combination] : d.hotkeys) {
            if (key.first == mainHwnd_) {
                held.insert(combination);
            }
        }
        return held;
    }

    // Opens Hotkey... and, while the dialog is up, presses each combination in turn in its
    // hotkey control and then OK; returns the reason the dialog shows after the last.
    std::string Choose(std::vector<std::uint16_t> presses) {
        // Stays as it is if the script never runs, so a dialog that failed to open is not mistaken
        // for an accepted key, which gives an empty reason.
        std::string reason = "(no dialog)";
        d.modalScripts.push_back([&](sim::SimForm& dialog) {
            for (const std::uint16_t keys : presses) {
                dialog.PressKeysIn("HotKey", keys);
                dialog.ClickButton("OKButton");
                // OK closes the dialog only for a key that was taken. A dialog still up has
                // refused it, and its reason is read before the next attempt.
                if (!dialog.Visible()) {
                    reason = "";
                    return;
                }
                reason = dialog.GetText("Reason");
            }
            // Reached when the last combination was refused too: the dialog has to be closed for
            // the menu call below to return.
            dialog.ClickButton("CancelButton");
        });
        EXPECT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
        return reason;
    }

    Hwnd mainHwnd_ = 0;
};

using Combination = std::set<std::pair<unsigned, unsigned>>;
const Combination CtrlSpace{{Ctrl, 0x20}};

// The hotkey control has no Win: the dialog keeps it, with the keys in the control or with new
// ones, and says so.
TEST_F(HotKeyRoad, TheDialogKeepsTheWinKeyItCannotShow) {
    Store("Ctrl+Win+K");
    Start();
    std::string note;
    d.modalScripts.push_back([&](sim::SimForm& dialog) {
        note = dialog.GetText("Reason");
        dialog.ClickButton("OKButton");
    });
    EXPECT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_NE(note.find("Win stays part of the hotkey"), std::string::npos) << note;
    EXPECT_EQ(Held(), (Combination{{Ctrl | 0x8, 'K'}}));
    EXPECT_EQ(Stored(), "Ctrl+Win+K");

    // The word pressed has no Win in it, yet Win is expected back from the key in force: 2 | 4
    // from the control and 8 kept make 14.
    EXPECT_EQ(Choose({Keys(FCtrl | FShift, 'J')}), "");
    EXPECT_EQ(Held(), (Combination{{Ctrl | 0x4 | 0x8, 'J'}}));
    EXPECT_EQ(Stored(), "Ctrl+Shift+Win+J");
}

TEST_F(HotKeyRoad, TheStoredHotKeyIsRegisteredAndNamedAndAnythingElseMeansCtrlSpace) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        bool wrongType;
        Combination held;
        std::string hint;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, false, CtrlSpace, DefaultHint},
        {"Ctrl+Space stored", "Ctrl+Space", false, CtrlSpace, DefaultHint},
        {"another key",
         "ctrl + alt + l",
         false,
         {{Ctrl | Alt, 'L'}},
         "Press CTRL + ALT + L on the window that you want to lock"},
        {"text that names no key", "Ctrl+Banana", false, CtrlSpace, DefaultHint},
        {"a key that cannot work", "Ctrl+Alt+Del", false, CtrlSpace, DefaultHint},
        {"a key without modifier", "F5", false, CtrlSpace, DefaultHint},
        {"empty", "", false, CtrlSpace, DefaultHint},
        {"not text", "Ctrl+Q", true, CtrlSpace, DefaultHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The program ends before its settings are cleared, so each case starts afresh. The
        // password survives the clearing because it lies in machineValues, and so the frame can
        // show the welcome.
        program.reset();
        d.settings.values.clear();
        d.settings.wrongType.clear();
        if (c.stored) {
            Store(*c.stored);
        }
        if (c.wrongType) {
            // The text alone would name a usable key; it is the value's type that makes it count
            // as nothing stored.
            d.settings.wrongType.insert({"Velmora", "", "Hotkey"});
        }
        Start();
        EXPECT_EQ(Held(), c.held);
        EXPECT_EQ(Hint(), c.hint);
        EXPECT_EQ(Frame(), Welcome);
        EXPECT_TRUE(d.messageBoxes.empty());
        EXPECT_EQ(Stored(), c.stored); // a bad value is left for the user to see, not rewritten
        const Hwnd target = NewTarget();
        d.foreground = target;
        EXPECT_TRUE(d.PressHotKey(c.held.begin()->first, c.held.begin()->second));
        EXPECT_EQ(SlotOf(target), 0);
    }
}

TEST_F(HotKeyRoad, AKeyHeldElsewhereIsToldOnceShownInTheFrameAndTakenWhenFreed) {
    // Set before Start(), so that the first attempt to register fails and the retry timer is set.
    d.hotkeysHeldElsewhere.insert({Ctrl, 0x20});
    Start();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("Ctrl+Space is in use by another program", 0), 0u) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("Hotkey..."), std::string::npos);
    EXPECT_EQ(d.messageBoxes[0].style, win::MB_ICONWARNING | win::MB_OK);
    EXPECT_EQ(Frame(), "Hotkey Ctrl+Space in use elsewhere");
    EXPECT_EQ(Hint(), DefaultHint);
    EXPECT_TRUE(Held().empty());
    ASSERT_TRUE(Retrying());
    EXPECT_EQ(d.timers.at({main(), ModMain::HotKeyRetryTimerId}), ModMain::HotKeyRetryIntervalMs);

    // Still held: the retry says nothing more.
    d.FireTimer(main(), ModMain::HotKeyRetryTimerId);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Retrying());
    EXPECT_EQ(Frame(), "Hotkey Ctrl+Space in use elsewhere");

    d.ReleaseHeldHotKey(Ctrl, 0x20);
    d.FireTimer(main(), ModMain::HotKeyRetryTimerId);
    EXPECT_EQ(Held(), CtrlSpace);
    // The timer must end with the success, or it would go on trying for a key already held.
    EXPECT_FALSE(Retrying());
    EXPECT_EQ(Frame(), Welcome);
    EXPECT_EQ(Boxes().size(), 1u);
    const Hwnd target = NewTarget();
    LockByHotKey(target);
    EXPECT_EQ(SlotOf(target), 0);
}

TEST_F(HotKeyRoad, AnUnstoredPasswordAndAHeldKeyShareTheFrameThePasswordFirst) {
    d.hotkeysHeldElsewhere.insert({Ctrl, 0x20});
    Start();
    OpenPasswordBox();
    mainForm().Type("Password", "a");
    EXPECT_EQ(Frame(), PendingCaption);
    d.settings.failWrites = true;
    // The answer for when the password is asked for again; it has to match the one typed, so that
    // the failed write is what is left to report.
    gate.again.push_back([] { return std::string("a"); });
    mainForm().PressEnter();
    EXPECT_EQ(Frame(), NotSavedCaption);

    // Freed while the password is unstored: the frame keeps asking to type again.
    d.ReleaseHeldHotKey(Ctrl, 0x20);
    d.FireTimer(main(), ModMain::HotKeyRetryTimerId);
    EXPECT_EQ(Frame(), NotSavedCaption);
    d.settings.failWrites = false;
    TypeNewPassword("abcd");
    EXPECT_EQ(Frame(), SetCaption);
    // The note that the password is set stays in the frame until the caption is worked out again.
    // This call does that, and with nothing left to report the welcome returns.
    form1().HotKeyChanged();
    EXPECT_EQ(Frame(), Welcome);
}

TEST_F(HotKeyRoad, WithoutAnyPasswordTheFrameAsksForOneFirstAndThenTellsOfTheHeldKey) {
    // Takes away the password that SetUp put in force.
    d.settings.machineValues.clear();
    d.hotkeysHeldElsewhere.insert({Ctrl, 0x20});
    Start();
    EXPECT_EQ(Frame(), "Type a password first");
    TypeNewPassword("pw");
    form1().HotKeyChanged();
    EXPECT_EQ(Frame(), "Hotkey Ctrl+Space in use elsewhere");
    d.ReleaseHeldHotKey(Ctrl, 0x20);
    d.FireTimer(main(), ModMain::HotKeyRetryTimerId);
    EXPECT_EQ(Frame(), Welcome);

    // Taken once freed, while still no password is in force: the frame keeps asking for one.
    program.reset();
    // Together with machineValues, emptied at the top, this leaves the new run without a password.
    d.settings.values.clear();
    d.hotkeysHeldElsewhere.insert({Ctrl, 0x20});
    Start();
    d.ReleaseHeldHotKey(Ctrl, 0x20);
    d.FireTimer(main(), ModMain::HotKeyRetryTimerId);
    EXPECT_EQ(Held(), CtrlSpace);
    EXPECT_EQ(Frame(), "Type a password first");
}

TEST_F(HotKeyRoad, AChosenKeyLocksAtOnceIsStoredAndTheOldOneIsLetGo) {
    Start();
    EXPECT_EQ(Choose({Keys(FCtrl | FAlt, 'L')}), "");
    EXPECT_EQ(Held(), (Combination{{Ctrl | Alt, 'L'}}));
    EXPECT_EQ(Stored(), "Ctrl+Alt+L");
    EXPECT_EQ(Hint(), "Press CTRL + ALT + L on the window that you want to lock");
    // False means that nobody holds Ctrl+Space any longer: the old key was unregistered, not
    // merely joined by the new one.
    EXPECT_FALSE(d.PressHotKey(Ctrl, 0x20));
    const Hwnd target = NewTarget();
    d.foreground = target;
    EXPECT_TRUE(d.PressHotKey(Ctrl | Alt, 'L'));
    EXPECT_EQ(SlotOf(target), 0);

    // And back: Ctrl+Space reads as it always did.
    EXPECT_EQ(Choose({Keys(FCtrl, 0x20)}), "");
    EXPECT_EQ(Held(), CtrlSpace);
    EXPECT_EQ(Stored(), "Ctrl+Space");
    EXPECT_EQ(Hint(), DefaultHint);

    // The key in force frees when Velmora ends, whatever identifier it has by now.
    program->Hook().RemoveHook(main());
    EXPECT_TRUE(Held().empty());
}

TEST_F(HotKeyRoad, TheDialogRefusesKeysThatCannotWorkAndKeysHeldElsewhereAndTheOldKeyStays) {
    Start();
    d.hotkeysHeldElsewhere.insert({Ctrl | Alt, 'K'});
    struct Case {
        std::uint16_t keys;
        const char* reasonPart;
    };
    const Case cases[] = {
        {Keys(FCtrl, 0x7B), "F12"},
        {Keys(FCtrl | FShift, 0x1B), "Esc"},
        {Keys(FCtrl | FAlt, 0x2E), "Ctrl+Alt+Del"},
        {Keys(FAlt, 0x73), "Alt+F4"},
        {0, "whole combination"},
        {Keys(FCtrl | FAlt, 'K'), "Ctrl+Alt+K is in use by another program"},
    };
    // The cases share one running program, so a refusal that let go of the old key or stored
    // something would show at once in the checks below.
    for (const Case& c : cases) {
        const std::string reason = Choose({c.keys});
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        EXPECT_EQ(Held(), CtrlSpace);
        EXPECT_EQ(Stored(), std::nullopt);
        EXPECT_EQ(Hint(), DefaultHint);
    }
    // Refused first, then a key that works, in one showing of the dialog; no box on the way.
    EXPECT_EQ(Choose({Keys(FCtrl, 0x7B), Keys(FCtrl | FShift, 'K')}), "");
    EXPECT_EQ(Held(), (Combination{{Ctrl | Shift, 'K'}}));
    EXPECT_TRUE(d.messageBoxes.empty());
}

TEST_F(HotKeyRoad, TheControlPutsCtrlAltToAKeyPressedAloneOrWithShift) {
    Start();
    // A key alone or with Shift would be refused for want of Ctrl or Alt, so the control replaces
    // the modifiers. Shift+Q becomes Ctrl+Alt+Q, 1 | 2, with the Shift gone.
    EXPECT_EQ(Choose({Keys(0, 'P')}), "");
    EXPECT_EQ(Held(), (Combination{{Ctrl | Alt, 'P'}}));
    EXPECT_EQ(Choose({Keys(FShift, 'Q')}), "");
    EXPECT_EQ(Held(), (Combination{{Ctrl | Alt, 'Q'}}));
}

TEST_F(HotKeyRoad, AChosenKeyEndsTheWaitForAHeldOneAndTheDialogShowsTheKeyInForceAndThePadlock) {
    d.hotkeysHeldElsewhere.insert({Ctrl, 0x20});
    Start();
    std::uint16_t shown = 0;
    std::pair<Hicon, Hicon> icons;
    d.modalScripts.push_back([&](sim::SimForm& dialog) {
        // Read while the dialog is up and compared after it has closed. The key shown is the one
        // wanted, Ctrl+Space, although another program holds it.
        shown = dialog.GetHotKey("HotKey");
        icons = {d.Get(dialog.hWnd()).bigIcon, d.Get(dialog.hWnd()).smallIcon};
        dialog.PressKeysIn("HotKey", Keys(FCtrl | FShift, 0x20));
        dialog.PressEnter();
    });
    ASSERT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_EQ(shown, Keys(FCtrl, 0x20));
    EXPECT_EQ(icons, (std::pair{d.iconResources[{"ABC", 32}], d.iconResources[{"ABC", 16}]}));
    EXPECT_EQ(Held(), (Combination{{Ctrl | Shift, 0x20}}));
    EXPECT_FALSE(Retrying());
    EXPECT_EQ(Frame(), Welcome);
    // Ctrl+Space, freed later, is another program's business now.
    d.ReleaseHeldHotKey(Ctrl, 0x20);
    // False because the timer is gone: choosing another key ended the wait, so freeing the old one
    // must not bring it back.
    EXPECT_FALSE(d.FireTimer(main(), ModMain::HotKeyRetryTimerId));
    EXPECT_EQ(Held(), (Combination{{Ctrl | Shift, 0x20}}));
}

TEST_F(HotKeyRoad, AKeyThatCannotBeStoredWorksForThisRunAndTheUserIsTold) {
    Start();
    d.settings.failWrites = true;
    std::string hintWhileTold;
    // Catches the hint at the moment the box is up: the new key must already be in force and named
    // when the user is told that it was not stored.
    d.msgBoxScripts.push_back([&] { hintWhileTold = Hint(); });
    EXPECT_EQ(Choose({Keys(FCtrl | FAlt, 'L')}), "");
    EXPECT_EQ(Held(), (Combination{{Ctrl | Alt, 'L'}}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("could not be stored"), std::string::npos);
    EXPECT_EQ(hintWhileTold, "Press CTRL + ALT + L on the window that you want to lock");
}

TEST_F(HotKeyRoad, TheKeyInForcePressedInTheDialogLocksNothing) {
    Start();
    d.modalScripts.push_back([&](sim::SimForm& dialog) {
        // The hotkey acts on the window in front, so the dialog is put there first. It stays
        // registered meanwhile; the press must simply take no slot and show no box.
        d.foreground = dialog.hWnd();
        d.PressHotKey(Ctrl, 0x20);
        dialog.ClickButton("CancelButton");
    });
    ASSERT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_TRUE(d.messageBoxes.empty());
    EXPECT_EQ(form1().FreeSlot, 0);
    EXPECT_EQ(Held(), CtrlSpace);
}

TEST_F(HotKeyRoad, InTrayTheMainWindowStartsLockedBehindItsPadlock) {
    Start(true);
    EXPECT_FALSE(mainForm().Visible());
    EXPECT_EQ(SlotOf(main()), 0);
    ASSERT_NE(d.Icon(main(), 0), nullptr);
    EXPECT_EQ(d.Icon(main(), 0)->tip, "Velmora");
    EXPECT_TRUE(d.messageBoxes.empty());
    // Only a program could choose the system menu of the hidden window: nothing opens.
    EXPECT_TRUE(mainForm().ChooseSystemMenu("&Hotkey..."));
    EXPECT_EQ(d.formsBuilt("HotKeyForm"), 0);
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_TRUE(mainForm().Visible());
    EXPECT_EQ(Choose({Keys(FCtrl | FAlt, 'L')}), "");
    EXPECT_EQ(Held(), (Combination{{Ctrl | Alt, 'L'}}));

    // At sign-in the task bar may not be there yet: the window stays hidden, and its padlock
    // comes as soon as the shell takes it.
    program.reset();
    // Set between the two runs, so that the very first attempt to add the icon fails and the retry
    // timer has to bring it.
    d.shellRefusesAdds = true;
    Start(true);
    EXPECT_FALSE(mainForm().Visible());
    EXPECT_EQ(d.Icon(main(), 0), nullptr);
    d.shellRefusesAdds = false;
    ASSERT_TRUE(d.FireTimer(main(), ModMain::IconRetryTimerId));
    ASSERT_NE(d.Icon(main(), 0), nullptr);
    d.DoubleClickTrayIcon(main(), 0);
    EXPECT_TRUE(mainForm().Visible());

    // Without any password in force nothing could bring the window back: it starts as usual.
    program.reset();
    d.shellRefusesAdds = false;
    // With no password the request to start in the tray is overruled: the window is visible, holds
    // no slot (-1) and has no icon.
    d.settings.machineValues.clear();
    Start(true);
    EXPECT_TRUE(mainForm().Visible());
    EXPECT_EQ(SlotOf(main()), -1);
    EXPECT_EQ(d.Icon(main(), 0), nullptr);
}

} // namespace
} // namespace velmora::test
