#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/Handles.h"
#include "platform/SettingsStore.h"
#include "ui/Layout.h"

namespace velmora {

enum class ChangeOrigin {
    User,    // typing, deleting, pasting or cutting in the box
    Program, // the program's own SetText
    // A change the user made in a guarded box (GuardText): the runtime has already put the
    // text back as it was, and nothing of the change is left in the control.
    Refused,
};

// The handlers a form's code provides. The runtime raises them on the GUI thread, under the
// names the form's code gives them.
class FormEvents {
public:
    virtual ~FormEvents() = default;
    // Raised by Form::Load: the window exists (hidden), and the form is already where its
    // caller keeps it, so the handler can reach it there.
    virtual void Form_Load() {}
    // The user closed the window through its title bar (close box, system menu, Alt+F4).
    // For the main window this is the unload; a dialog is destroyed right after it returns.
    virtual void Form_Unload() {}
    virtual void Click(std::string_view control) { (void)control; }
    virtual void Change(std::string_view control, ChangeOrigin origin) {
        (void)control;
        (void)origin;
    }
    // The user chose an entry the program added to the window's system menu (WM_SYSCOMMAND).
    virtual void SystemCommand(std::uint32_t id) { (void)id; }
    // Windows is ending the session (WM_QUERYENDSESSION); answer whether it may.
    virtual bool QueryEndSession() { return true; }
    // Windows is ending the session now (WM_ENDSESSION with TRUE).
    virtual void EndSession() {}
    // A timer of the form's (Form::SetTimer) is due (WM_TIMER).
    virtual void Timer(std::uint32_t id) { (void)id; }
    // The window became the active one, or stopped being it (WM_ACTIVATE).
    virtual void Activate(bool active) { (void)active; }
    // Enter was pressed in a box of a form that has no default button to take it.
    virtual void Enter(std::string_view control) { (void)control; }
};

enum class ModalResult {
    Hidden,       // the dialog was hidden by the program (OK, Cancel, Enter)
    Destroyed,    // the user closed it through its title bar
    AlreadyShown, // it was already up; nothing was shown
    Failed,       // it could not be shown
};

// One window built from a layout. The object outlives its window: once the user has closed
// a dialog through its title bar, Destroyed() is true and every call is harmless.
class Form {
public:
    virtual ~Form() = default;
    // Raises the handlers' Form_Load; the caller does it once, as soon as it holds the form.
    virtual void Load() = 0;
    virtual Hwnd hWnd() const = 0;
    virtual bool Destroyed() const = 0;
    virtual bool Visible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Shows the window modally, with no owner, while the program's other windows take no
    // input, and runs a nested message loop until it is hidden or destroyed.
    virtual ModalResult ShowModal() = 0;
    // Ends the modal wait of ShowModal but leaves the window in view and the other windows
    // enabled again; the caller hides it once it is done with what was typed.
    virtual void EndModal() = 0;

    // Text of a box or caption of a control, in the system's ANSI code page.
    virtual std::string GetText(std::string_view control) const = 0;
    // The program's own change; raises Change with ChangeOrigin::Program.
    virtual void SetText(std::string_view control, std::string_view text) = 0;
    // The same for a control that shows text in any script (Style::TextLine).
    virtual void SetUnicodeText(std::string_view control, std::u16string_view text) = 0;
    // Reads a masked (Unicode) box as UTF-8 into out; false when it could not be read.
    // The caller wipes out once done with it.
    virtual bool GetSecretText(std::string_view control, std::string& out) const = 0;
    // Empties a box that held a secret so that nothing of it stays behind in the control: its
    // text is overwritten in place first, and its undo buffer is dropped.
    virtual void WipeText(std::string_view control) = 0;
    virtual void SetEnabled(std::string_view control, bool enabled) = 0;
    virtual bool Enabled(std::string_view control) const = 0;
    // Puts the keyboard into control, and makes the default button the default again, whatever
    // the user last clicked: at once, bringing the window forward, while the window is in view
    // and takes input; else when it is next activated.
    virtual void TakeFocus(std::string_view control) = 0;

    // AppendMenuA on the window's system menu (GetSystemMenu), after a separator: an entry
    // that raises SystemCommand(id). id must be below 0xF000 with its low four bits clear, as
    // the system keeps those for itself.
    virtual bool AppendSystemMenu(std::uint32_t id, std::string_view text) = 0;
    // A hotkey control's HKM_GETHOTKEY / HKM_SETHOTKEY word: the virtual key in the low byte,
    // HOTKEYF_ flags in the high byte; 0 when it holds no key.
    virtual std::uint16_t GetHotKey(std::string_view control) const = 0;
    virtual void SetHotKey(std::string_view control, std::uint16_t value) = 0;
    // HKM_SETRULES: the HKCOMB_ combinations the control refuses, and the HOTKEYF_ modifiers
    // it puts in their place.
    virtual void SetHotKeyRules(std::string_view control, std::uint16_t invalid, std::uint16_t modifiers) = 0;

    // The icon the window is defined with (the program's icon group 1), whatever WM_SETICON
    // later gave it.
    virtual Hicon FormIcon() const = 0;

    // While a box is guarded, every change the user makes in it (typing, deleting, pasting,
    // cutting, Undo) is taken back at once: the text and the caret as they were, and the undo
    // buffer emptied, so that nothing typed stays in the control. The change is then raised
    // with ChangeOrigin::Refused. The program's own SetText still changes it.
    virtual void GuardText(std::string_view control, bool guarded) = 0;
    // SetTimer on the form's window: FormEvents::Timer(id) every elapseMs; false on failure.
    // id must be below 0x100: the runtime keeps the others for its own.
    virtual bool SetTimer(std::uint32_t id, std::uint32_t elapseMs) = 0;
    virtual void KillTimer(std::uint32_t id) = 0;
    // A dialog that goes while it is in front gives the foreground back to the window that had
    // it before its modal show. After this, its next Hide leaves the foreground alone: what the
    // dialog was answered for brought a window forward of its own (an unlocked window).
    virtual void KeepForegroundAtHide() {}
    // List boxes and list views: entries in any script; an icon (another window's, copied in)
    // shows in a list view only. Indexes count from 0; -1 is no entry.
    virtual void ClearList(std::string_view control) = 0;
    virtual int AddListItem(std::string_view control, std::u16string_view text, Hicon icon) = 0;
    virtual void RemoveListItem(std::string_view control, int index) = 0;
    virtual int ListCount(std::string_view control) const = 0;
    virtual int SelectedListItem(std::string_view control) const = 0;
    virtual void SelectListItem(std::string_view control, int index) = 0;
    // Check boxes.
    virtual bool Checked(std::string_view control) const = 0;
    virtual void SetChecked(std::string_view control, bool checked) = 0;
};

// The forms runtime: windows from layouts, events, message boxes, the settings store, the
// module instance, and ending the program.
class FormsRuntime {
public:
    virtual ~FormsRuntime() = default;
    // Builds the window hidden, centred on the screen. Its Form_Load waits for the caller's
    // Load: raised from in here, it would come before the caller (or a runtime wrapped around
    // this one) holds the form the handler works on.
    virtual std::unique_ptr<Form> BuildForm(const ui::FormLayout& layout, FormEvents& events) = 0;
    // A message box with a single OK button, the given icon style and the application title
    // "Velmora"; it runs a nested message loop until the user answers.
    virtual int MsgBox(std::string_view prompt, std::uint32_t style) = 0;
    // A shortcut menu at the mouse pointer for a notification-area icon of owner's, with
    // defaultItem in bold; it runs a nested message loop until the user chooses or leaves it.
    // Answers the index of the item chosen, or -1.
    virtual int PopupMenu(Hwnd owner, std::span<const std::string_view> items, int defaultItem) = 0;
    virtual Hinstance AppInstance() const = 0;
    virtual SettingsStore& Settings() = 0;
    // Ends the program at once: no further events run. (A test runtime only records it.)
    virtual void End() = 0;
    // The standard open-file dialog for a program (.exe) owned by owner; false when the user
    // cancelled it. It runs a nested message loop.
    virtual bool ChooseProgramFile(Hwnd owner, std::u16string& path) = 0;
    // Ends an open-file dialog of ChooseProgramFile that is up, as its Cancel does.
    virtual void CancelProgramFile() = 0;
};

inline constexpr std::string_view AppTitle = "Velmora";

} // namespace velmora
