// The owner's dialogs (Hotkey..., Lock rules...) close unchanged once nobody is at them: two
// minutes without input, or another program in front.
#include "LockRoadFixture.h"

#include "hook/HotKey.h"
#include "platform/UnattendedClose.h"

namespace velmora::test {
namespace {

struct Dialog {
    const char* menu;
    const char* layout;
    // Makes a change in the dialog that OK would keep.
    std::function<void(sim::SimForm&)> edit;
};

class UnattendedDialogs : public LockRoad {
protected:
    std::vector<Dialog> Dialogs() {
        return {
            {"&Hotkey...", "HotKeyForm", [](sim::SimForm& f) { f.PressKeysIn("HotKey", 0x0200 | 'K'); }},
            {"&Lock rules...", "RulesForm",
             [this](sim::SimForm& f) {
                 d.fileDialogScripts.push_back([] { return std::optional<std::string>("C:\\a.exe"); });
                 f.ClickButton("AddFile");
             }},
        };
    }
    // Nothing the dialog could have changed has changed.
    void ExpectUnchanged() {
        EXPECT_EQ(program->Hook().CurrentHotKey(), (HotKey{win::MOD_CONTROL, win::VK_SPACE}));
        EXPECT_TRUE(d.settings.lists.empty());
        EXPECT_FALSE(d.settings.Get("Velmora", "", "Hotkey"));
        EXPECT_EQ(d.modalLeftOpen, 0);
    }
    bool Idle(sim::SimForm& f, std::uint32_t ms) {
        d.tick = d.lastInputTick + ms;
        return d.FireTimer(f.hWnd(), UnattendedClose::TimerId);
    }
};

TEST_F(UnattendedDialogs, TwoMinutesWithoutInputCloseTheDialogUnchanged) {
    for (const Dialog& dialog : Dialogs()) {
        SCOPED_TRACE(dialog.menu);
        d.modalScripts.push_back([&](sim::SimForm& f) {
            dialog.edit(f);
            // Input 90 s after the dialog came up: the two minutes start again from it.
            d.lastInputTick = d.tick + 90'000;
            ASSERT_TRUE(Idle(f, 119'000));
            EXPECT_TRUE(f.Visible());
            EXPECT_EQ((d.timers[{f.hWnd(), UnattendedClose::TimerId}]), 1000u);
            ASSERT_TRUE(Idle(f, 120'000));
            EXPECT_FALSE(f.Visible());
            // The timer ends with the dialog.
            EXPECT_EQ(d.timers.count({f.hWnd(), UnattendedClose::TimerId}), 0u);
        });
        ASSERT_TRUE(mainForm().ChooseSystemMenu(dialog.menu));
        ExpectUnchanged();
    }
}

TEST_F(UnattendedDialogs, AnotherProgramInFrontClosesTheDialogAVelmoraWindowDoesNot) {
    const Hwnd other = NewTarget("Another program");
    for (const Dialog& dialog : Dialogs()) {
        SCOPED_TRACE(dialog.menu);
        d.modalScripts.push_back([&](sim::SimForm& f) {
            dialog.edit(f);
            d.Activate(f.hWnd());
            // Velmora's own main window in front (and back) is no one else.
            d.Activate(main());
            d.Activate(f.hWnd());
            EXPECT_TRUE(f.Visible());
            d.Activate(other);
            EXPECT_FALSE(f.Visible());
        });
        ASSERT_TRUE(mainForm().ChooseSystemMenu(dialog.menu));
        ExpectUnchanged();
        EXPECT_EQ(d.formsBuilt(dialog.layout), 1);
    }
}

} // namespace
} // namespace velmora::test
