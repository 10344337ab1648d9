#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <windows.h>

#include "platform/Forms.h"
#include "platform/Secret.h"
#include "platform/SharedNumbers.h"
#include "platform/win32/UniqueHandle.h"

namespace velmora::win32 {

class Win32FormsRuntime;

inline constexpr char FormClassName[] = "Velmora.Form";
using velmora::FirstControlId;

// One window built from a layout. Win32Form.cpp holds its life, its window's state and its
// controls' contents; the building (Build, the window class) is in Win32FormBuild.cpp, the modal
// show (ShowModal, EndModal) in Win32FormModal.cpp, and the private members below are grouped
// by the file that defines them.
class Win32Form final : public Form {
public:
    Win32Form(Win32FormsRuntime& runtime, const ui::FormLayout& layout, FormEvents& events);
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    // Creates the window and its controls hidden; false when Windows refused.
    bool Build();

    void Load() override;
    Hwnd hWnd() const override;
    bool Destroyed() const override;
    bool Visible() const override;
    void Show() override;
    void Hide() override;
    ModalResult ShowModal() override;
    void EndModal() override;
    std::string GetText(std::string_view control) const override;
    void SetText(std::string_view control, std::string_view text) override;
    void SetUnicodeText(std::string_view control, std::u16string_view text) override;
    bool GetSecretText(std::string_view control, std::string& out) const override;
    void WipeText(std::string_view control) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    bool Enabled(std::string_view control) const override;
    void TakeFocus(std::string_view control) override;
    Hicon FormIcon() const override;
    bool AppendSystemMenu(std::uint32_t id, std::string_view text) override;
    std::uint16_t GetHotKey(std::string_view control) const override;
    void SetHotKey(std::string_view control, std::uint16_t value) override;
    void SetHotKeyRules(std::string_view control, std::uint16_t invalid, std::uint16_t modifiers) override;
    void GuardText(std::string_view control, bool guarded) override;
    bool SetTimer(std::uint32_t id, std::uint32_t elapseMs) override;
    void KillTimer(std::uint32_t id) override;
    void KeepForegroundAtHide() override { foregroundBefore_ = nullptr; }
    void ClearList(std::string_view control) override;
    int AddListItem(std::string_view control, std::u16string_view text, Hicon icon) override;
    void RemoveListItem(std::string_view control, int index) override;
    int ListCount(std::string_view control) const override;
    int SelectedListItem(std::string_view control) const override;
    void SelectListItem(std::string_view control, int index) override;
    bool Checked(std::string_view control) const override;
    void SetChecked(std::string_view control, bool checked) override;

    HWND Window() const { return window_.get(); }
    bool IsMainWindow() const { return layout_.showInTaskbar; }

    static bool RegisterWindowClass(HINSTANCE instance, HICON icon);
    static void UnregisterWindowClass(HINSTANCE instance);

private:
    struct Control {
        const ui::ControlLayout* layout;
        int id;
        HWND hwnd;
    };

    const Control* Find(std::string_view name) const;
    // The window's height follows the notes that show (Style::Note).
    void FitNotes();

    // Win32FormBuild.cpp
    HFONT FontFor(const ui::ControlLayout& layout);
    bool CreateControl(std::size_t index, int dpiX, int dpiY);
    void ApplyTabOrder();

    // Win32FormLists.cpp
    static void PrepareListView(HWND list);

    // Win32FormFocus.cpp
    bool CanTakeFocus(HWND control) const;
    HWND FirstTextBox() const;
    // The control the caret belongs in, and putting it there: where it was when the user left
    // the window, else the first box.
    HWND FocusTarget();
    void FocusControl();
    void OnActivate(WPARAM wParam);
    // Clicking a button makes it the default while it has the focus; this gives the layout's
    // default button its frame back.
    void RestoreDefaultButton();
    // Enter in a box of a form without a default button: the dialog manager's IDOK.
    void OnEnterWithoutDefault();

    // Win32FormModal.cpp
    // Brings the dialog to the front and the caret into its box, where something else took them.
    void TakeKeyboard();
    static constexpr UINT_PTR KeepKeyboardTimerId = 0x5645;
    static constexpr UINT KeepKeyboardPollMs = 20;
    static constexpr DWORD KeepKeyboardMs = 600;
    void DisableOtherWindows();
    void EnableOtherWindows();
    // The dialog is going while it is still in front: the window that was in front before it
    // showed takes the foreground back, instead of whatever Windows would activate next.
    void ReturnForeground();

    // Win32FormMessages.cpp
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnClose();
    LRESULT DefaultButtonId() const;
    const Control* CancelButton() const;
    void OnDestroyed();

    // Win32FormGuard.cpp
    // The guarded box: what it held when the user last could not change it, and where its
    // caret was before the message now being handled.
    struct TextGuard {
        HWND box = nullptr;
        std::string_view name;
        Wiped<std::wstring> text;
        DWORD selStart = 0;
        DWORD selEnd = 0;
        int depth = 0;
        bool refused = false;
        // Putting the text back is no change for anyone to hear of.
        bool takingBack = false;
    };
    static LRESULT CALLBACK GuardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
    void KeepGuardedText();
    void TakeBackChange();
    void Unguard();

    Win32FormsRuntime& runtime_;
    const ui::FormLayout& layout_;
    FormEvents& events_;
    std::vector<Control> controls_;
    std::vector<std::uint32_t> systemMenuIds_;
    // Indexed by the Bold and Underline bits of a control's style.
    std::array<UniqueFont, 4> fonts_;
    std::vector<HWND> disabledByModal_;
    bool modalEnded_ = false;
    HWND foregroundBefore_ = nullptr;
    HWND focus_ = nullptr;
    HWND settingText_ = nullptr;
    bool built_ = false;
    bool unloading_ = false;
    TextGuard guard_;
    // Destroyed by the destructor's body, while the form can still answer the window's last
    // messages, and so before the fonts its controls draw with.
    UniqueWindow window_;
};

} // namespace velmora::win32
