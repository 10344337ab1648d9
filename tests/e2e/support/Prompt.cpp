#include "support/Prompt.h"

#include <chrono>
#include <optional>

#include "support/Input.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"

namespace velmora::e2e {

HWND PromptShown(DWORD pid) {
    return FindTopLevel({.caption = L"Enter Password", .processId = pid, .visibleOnly = true});
}

HWND OpenPromptByIcon(int place, DWORD pid, HWND mainWindow) {
    // Wine's tray draws a new icon a moment after the add; a double-click before that lands on
    // the bare task bar. Wine 10 may leave the row undrawn once an icon before it has gone,
    // though its icons still take their clicks at their new places: after a while the click is
    // made all the same.
    WaitUntil([&] { return IconDrawnAt(place); }, std::chrono::seconds(10));
    const std::optional<POINT> icon = TrayIconPoint(place);
    if (!icon ||
        !PressUntil([&] { return DoubleClickAt(*icon); }, [&] { return PromptShown(pid) != nullptr; },
                    mainWindow, "the double click on the icon")) {
        return nullptr;
    }
    return WaitFor([&] { return PromptShown(pid); });
}

HWND OpenPromptBySlot(std::uint32_t slot, DWORD pid, HWND mainWindow) {
    for (const UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
        if (!PostMessageW(mainWindow, IconCallbackMessage, slot, mouse)) {
            return nullptr;
        }
    }
    return WaitFor([&] { return PromptShown(pid); });
}

bool AnswerPrompt(HWND prompt, std::wstring_view typed) {
    return BringToForeground(prompt) && TypeText(typed) && PressEnter();
}

bool UnlockByIcon(int place, DWORD pid, HWND mainWindow, std::wstring_view password) {
    const HWND prompt = OpenPromptByIcon(place, pid, mainWindow);
    return prompt != nullptr && AnswerPrompt(prompt, password);
}

} // namespace velmora::e2e
