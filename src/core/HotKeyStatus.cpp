/*
 * Turns the hotkeys' registration state into text for the user. Show writes the hint and then the
 * frame, taking the frame's words from SettledCaption, which picks one message by rank; Report
 * puts the same trouble into message boxes. All of it is read afresh from modMain_, owner_ and
 * password_, so a caller only has to call again after a change.
 */
#include "core/HotKeyStatus.h"

#include "access/LockPassword.h"
#include "access/OwnerCheck.h"
#include "hook/HotKey.h"
#include "hook/ModMain.h"
#include "platform/Forms.h"
#include "platform/WinConst.h"
#include "ui/Layout.h"

namespace velmora {

namespace {

// "Press CTRL + ALT + L on the window...", as the layout writes Ctrl+Space.
std::string HotKeyHint(HotKey key) {
    if (key == DefaultHotKey) {
        return std::string(ui::MainWindowLayout().Find("Label2")->caption);
    }
    // A plus becomes a spaced separator only after a key name. One that follows a separator is the
    // key itself, so "Ctrl++" gives "CTRL + +".
    std::string keys;
    for (const char c : HotKeyToText(key)) {
        if (c == '+' && !keys.empty() && keys.back() != ' ') {
            keys += " + ";
        } else {
            keys += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return "Press " + keys + " on the window that you want to lock";
}

} // namespace

// The first message that applies wins: the owner's notice, then a hotkey that is not registered,
// then the lock rules' words, then the layout's own caption. Registration counts only once
// OldWindowProc is set.
std::string HotKeyStatus::SettledCaption() const {
    if (!owner_.Notice().empty()) {
        return owner_.Notice();
    }
    if (modMain_.OldWindowProc != 0) {
        for (const HotKeyRoleInfo& info : HotKeyRoles) {
            if (!modMain_.HotKeyRegistered(info.role)) {
                return "Hotkey " + HotKeyToText(modMain_.CurrentHotKey(info.role)) + " in use elsewhere";
            }
        }
    }
    if (std::string rules = rulesCaption_ ? rulesCaption_() : std::string(); !rules.empty()) {
        return rules;
    }
    return std::string(ui::MainWindowLayout().Find("Frame1")->caption);
}

void HotKeyStatus::Show(Form& mainWindow) {
    mainWindow.SetText("Label2", HotKeyHint(modMain_.CurrentHotKey()));
    // The password speaks first (none yet, or a change not stored): without it nothing can be
    // unlocked, and the user is typing right there. It has put its own words into the frame.
    if (password_.Unsaved() || !password_.PasswordInForce()) {
        return;
    }
    const std::string caption = SettledCaption();
    // An unchanged caption is not written again.
    if (mainWindow.GetText("Frame1") != caption) {
        mainWindow.SetText("Frame1", caption);
    }
}

void HotKeyStatus::Report() {
    if (modMain_.OldWindowProc == 0) {
        return;
    }
    // One box for each role without its hotkey, so two failed roles give two boxes in turn.
    for (const HotKeyRoleInfo& info : HotKeyRoles) {
        if (modMain_.HotKeyRegistered(info.role)) {
            continue;
        }
        const std::string key = HotKeyToText(modMain_.CurrentHotKey(info.role));
        forms_.MsgBox(key + " is in use by another program, so it cannot " + std::string(info.purpose) +
                          " now.\n\nVelmora keeps trying and takes " + key +
                          " as soon as that program lets go of it. To use another hotkey, open "
                          "Velmora's window and choose Hotkey... from the menu at the top left of "
                          "its title bar.",
                      win::MB_ICONWARNING | win::MB_OK);
    }
}

} // namespace velmora
