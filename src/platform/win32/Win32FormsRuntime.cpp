#include "platform/win32/Win32FormsRuntime.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/win32/FrameWindow.h"
#include "platform/win32/HandleCast.h"
#include "platform/win32/Win32Form.h"

namespace velmora::win32 {

namespace {

constexpr char OwnerClassName[] = "Velmora.Owner";

bool RegisterOwnerClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &::DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = OwnerClassName;
    return ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

Win32FormsRuntime::Win32FormsRuntime(HINSTANCE instance, SettingsStore& settings)
    : instance_(instance), settings_(settings) {
    // The hotkey control's class is registered by comctl32 on request only.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_HOTKEY_CLASS;
    ::InitCommonControlsEx(&controls);
    // Null until the resources carry icon group 1; windows then get the system's default.
    classIcon_ = ::LoadIconA(instance_, MAKEINTRESOURCEA(1));
    Win32Form::RegisterWindowClass(instance_, classIcon_);
    RegisterFrameClass(instance_);
    RegisterOwnerClass(instance_);
}

Win32FormsRuntime::~Win32FormsRuntime() {
    owner_.reset();
    ::UnregisterClassA(OwnerClassName, instance_);
    UnregisterFrameClass(instance_);
    Win32Form::UnregisterWindowClass(instance_);
}

std::unique_ptr<Form> Win32FormsRuntime::BuildForm(const ui::FormLayout& layout, FormEvents& events) {
    auto form = std::make_unique<Win32Form>(*this, layout, events);
    // A form Windows would not build is handed back destroyed: every call on it is harmless.
    if (!form->Build() && form->Window() != nullptr) {
        ::DestroyWindow(form->Window());
    }
    return form;
}

int Win32FormsRuntime::MsgBox(std::string_view prompt, std::uint32_t style) {
    HWND owner = MainWindow();
    if (owner != nullptr && (!::IsWindowVisible(owner) || !::IsWindowEnabled(owner))) {
        owner = nullptr;
    }
    const std::string text(prompt);
    const std::string caption(AppTitle);
    // The program is usually in the background when it reports (the hotkey was pressed over
    // another program's window), and a box behind that window would look like a hang.
    return ::MessageBoxA(owner, text.c_str(), caption.c_str(), style | MB_SETFOREGROUND);
}

int Win32FormsRuntime::PopupMenu(Hwnd owner, std::span<const std::string_view> items, int defaultItem) {
    UniqueMenu menu{::CreatePopupMenu()};
    if (!menu) {
        return -1;
    }
    // Command identifiers start at 1: TrackPopupMenuEx answers 0 when nothing was chosen.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string text(items[i]);
        if (text.empty()) {
            ::AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
        } else {
            ::AppendMenuA(menu.get(), MF_STRING, static_cast<UINT_PTR>(i + 1), text.c_str());
        }
    }
    if (defaultItem >= 0 && static_cast<std::size_t>(defaultItem) < items.size()) {
        ::SetMenuDefaultItem(menu.get(), static_cast<UINT>(defaultItem + 1), FALSE);
    }
    POINT at{};
    ::GetCursorPos(&at);
    HWND window = ToHwnd(owner);
    ::SetForegroundWindow(window);
    const UINT align = ::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const int chosen = static_cast<int>(::TrackPopupMenuEx(
        menu.get(), align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y,
        window, nullptr));
    ::PostMessageA(window, WM_NULL, 0, 0);
    return chosen > 0 && static_cast<std::size_t>(chosen) <= items.size() ? chosen - 1 : -1;
}

Hinstance Win32FormsRuntime::AppInstance() const {
    return FromHinstance(::GetModuleHandleA(nullptr));
}

SettingsStore& Win32FormsRuntime::Settings() {
    return settings_;
}

void Win32FormsRuntime::End() {
    ::ExitProcess(0);
}

int Win32FormsRuntime::RunMessageLoop() {
    MSG msg{};
    for (;;) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            return static_cast<int>(msg.wParam);
        }
        if (got == -1) {
            return 1;
        }
        Dispatch(msg);
    }
}

HWND Win32FormsRuntime::MainWindow() const {
    for (const Win32Form* form : forms_) {
        if (form->IsMainWindow() && form->Window() != nullptr) {
            return form->Window();
        }
    }
    return nullptr;
}

void Win32FormsRuntime::Dispatch(MSG& msg) {
    // W throughout: the masked boxes are Unicode windows, and a character that went through
    // GetMessageA would already have been squeezed into the ANSI code page.
    HWND root = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr) {
        const bool ours = std::any_of(forms_.begin(), forms_.end(),
                                      [root](const Win32Form* form) { return form->Window() == root; });
        if (ours && ::IsDialogMessageW(root, &msg)) {
            return;
        }
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

HWND Win32FormsRuntime::OwnerWindow() {
    if (!owner_) {
        // Never shown: it exists only to own the forms that have no task-bar button.
        const std::string caption(AppTitle);
        owner_.reset(::CreateWindowExA(0, OwnerClassName, caption.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                       nullptr, instance_, nullptr));
    }
    return owner_.get();
}

void Win32FormsRuntime::Register(Win32Form* form) {
    forms_.push_back(form);
}

void Win32FormsRuntime::Unregister(Win32Form* form) {
    std::erase(forms_, form);
}

} // namespace velmora::win32
