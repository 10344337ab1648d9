#pragma once

#include <vector>

#include <windows.h>

#include "platform/Forms.h"
#include "platform/win32/UniqueHandle.h"

namespace velmora::win32 {

class Win32Form;

// The forms runtime on real windows. One per process, on the GUI thread; it must outlive the
// forms it loads.
class Win32FormsRuntime final : public FormsRuntime {
public:
    Win32FormsRuntime(HINSTANCE instance, SettingsStore& settings);
    ~Win32FormsRuntime() override;
    Win32FormsRuntime(const Win32FormsRuntime&) = delete;
    Win32FormsRuntime& operator=(const Win32FormsRuntime&) = delete;

    std::unique_ptr<Form> BuildForm(const ui::FormLayout& layout, FormEvents& events) override;
    // Owned by the main window while it is visible and enabled, so that the box stays above it
    // and the window takes no input meanwhile. A hidden main window would make an owned box
    // lose its task-bar button; a disabled one (a prompt is up) would be enabled again by
    // MessageBox when the box closes, breaking the prompt's modality.
    int MsgBox(std::string_view prompt, std::uint32_t style) override;
    // The way the shell expects it: the owner comes to the foreground first, or the menu would
    // not close when the user clicks elsewhere, and a message after it, or the next right-click
    // would open a menu that vanishes at once.
    int PopupMenu(Hwnd owner, std::span<const std::string_view> items, int defaultItem) override;
    Hinstance AppInstance() const override;
    SettingsStore& Settings() override;
    [[noreturn]] void End() override;
    bool ChooseProgramFile(Hwnd owner, std::u16string& path) override;
    void CancelProgramFile() override;

    // The program's message loop; returns the exit code of WM_QUIT.
    int RunMessageLoop();

    // The main window (the form with a task-bar button), or null before it is built or after
    // it is gone.
    HWND MainWindow() const;

    // For the forms: one message through the dialog manager (Tab, Enter, Esc) or to its window.
    void Dispatch(MSG& msg);
    // The hidden top-level window that owns every form without a task-bar button.
    HWND OwnerWindow();
    HINSTANCE Instance() const { return instance_; }
    HICON ClassIcon() const { return classIcon_; }
    void Register(Win32Form* form);
    void Unregister(Win32Form* form);

private:
    HINSTANCE instance_;
    SettingsStore& settings_;
    HICON classIcon_ = nullptr;
    std::vector<Win32Form*> forms_;
    UniqueWindow owner_;
    // The owner of the open-file dialog while one is up.
    HWND fileDialogOwner_ = nullptr;
};

} // namespace velmora::win32
