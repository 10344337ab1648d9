#pragma once

#include <cstdint>

#include "platform/Handles.h"

namespace velmora {

class Form1;
class WindowManager;

// The hotkey and the main window's replacement procedure, which turn Ctrl+Space and a double
// click on an icon into the lock and restore commands.
class ModMain {
public:
    static constexpr int HotKeyId = 1;

    ModMain(WindowManager& wm, Form1& form1) : wm_(wm), form1_(form1) {}
    ~ModMain();
    ModMain(const ModMain&) = delete;
    ModMain& operator=(const ModMain&) = delete;

    void InstallHook(Hwnd hwnd);
    void RemoveHook(Hwnd hwnd);
    static std::int32_t HookWindowProc(Hwnd hwnd, std::uint32_t msg, std::uint32_t wParam,
                                       std::int32_t lParam);

    WndProcValue OldWindowProc = 0;

private:
    void HotKey();
    void Dispatch(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);

    // A window procedure gets no context argument, so the hook finds its program here.
    static ModMain* program_;

    WindowManager& wm_;
    Form1& form1_;
    std::uint32_t taskbarCreated_ = 0;
};

} // namespace velmora
