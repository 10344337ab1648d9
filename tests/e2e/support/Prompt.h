#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace velmora::e2e {

// Velmora's password prompt, as the Velmora of process pid shows it; nullptr while none is up.
HWND PromptShown(DWORD pid);

// The unlock by the icon in `place` of the notification area, up to the prompt: a double click
// on the icon, then the wait for the prompt. A loaded machine can read the double click as two
// single ones, which open nothing: it is made again (as PressUntil does, `mainWindow` being
// Velmora's, whose answer shows the clicks were taken) only while no prompt came of it. The
// prompt, or nullptr.
HWND OpenPromptByIcon(int place, DWORD pid, HWND mainWindow);

// The same for an icon whose place is not known: the slot's callbacks exactly as the shell
// sends them to `mainWindow` for a double click.
HWND OpenPromptBySlot(std::uint32_t slot, DWORD pid, HWND mainWindow);

// Brings the prompt to the front, types `typed` into it and presses Enter.
bool AnswerPrompt(HWND prompt, std::wstring_view typed);

// Both: the icon double-clicked, its prompt answered with `password`. What the answer shows
// (the window back, the prompt gone) is the caller's to wait for.
bool UnlockByIcon(int place, DWORD pid, HWND mainWindow, std::wstring_view password);

} // namespace velmora::e2e
