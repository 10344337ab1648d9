#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace velmora::e2e {

// Keyboard and mouse input as a person gives it: SendInput puts it into the system's input
// stream, where hotkeys, focus and the foreground window decide who gets it. Each call sends
// its events in one batch, so no other input can come between them. False when Windows took
// fewer events than were sent (for example when a secure desktop blocks input).

bool PressKey(WORD virtualKey);
// Presses the keys in order and releases them in reverse, as for Ctrl+Space.
bool PressChord(std::initializer_list<WORD> virtualKeys);
bool PressChord(const std::vector<WORD>& virtualKeys);
bool SendCtrlSpace();
// Holds the keys down as a person holds a chord a moment too long: the keys pressed in order,
// then the last one's key-down sent again `repeats` times, gapMs apart, as the keyboard's
// repeat sends it, then every key released in reverse.
bool HoldChord(std::initializer_list<WORD> virtualKeys, int repeats, DWORD gapMs);
bool PressEnter();
// Types each character with the key (and Shift) that produces it on the current keyboard
// layout, and as a Unicode character where no key does.
bool TypeText(std::wstring_view text);

// Moves the pointer and waits, with a bound, until it is there.
bool MoveMouseTo(POINT screen);
bool ClickAt(POINT screen);
bool RightClickAt(POINT screen);
// Two clicks at one point within the double-click time, as Windows needs for WM_LBUTTONDBLCLK.
bool DoubleClickAt(POINT screen);

// Brings the window to the foreground and waits, with a bound, until it is there.
bool BringToForeground(HWND window);

// Answers a message box with Enter and waits, with a bound, until it is gone.
bool DismissWithEnter(HWND box);

// Under a CPU hog Wine 8 drops a key press now and then. press() is made again, three times at
// most, only while nothing of it can have arrived: done() still does not hold once `answering`
// has answered a message sent behind it, and taken() (when given) says the program has not begun
// on it either. A press that was taken up gets a longer wait instead. `what` names it in the note.
// Once done() holds, it also waits until `answering` has answered, so that the rest of what the
// press set off is over before the test goes on.
bool PressUntil(const std::function<bool()>& press, const std::function<bool()>& done, HWND answering,
                std::string_view what, const std::function<bool()>& taken = {});

// A click in the middle of control, made again (as PressUntil does) while done() does not hold:
// a loaded Wine loses a click now and then, as it drops a key.
bool ClickUntil(HWND control, const std::function<bool()>& done, HWND answering, std::string_view what);

// A chord with window in front, pressed again (as PressUntil does) while done() does not hold.
// Where a modifier was dropped on the way, what is left may be typed into the box with the
// keyboard (a space, a letter): it is taken out again with Backspace before the next press, as a
// person would.
bool PressChordOn(HWND window, std::initializer_list<WORD> virtualKeys, const std::function<bool()>& done,
                  std::string_view what);

// Alt+letter on a dialog, pressed again (as PressUntil does) while done() does not hold. Where the
// Alt was dropped on the way, the bare letter went to the control with the keyboard: typed into a
// box it is taken out again with Backspace before the next press, as a person would.
bool PressMnemonic(HWND dialog, WORD letter, const std::function<bool()>& done, std::string_view what);

} // namespace velmora::e2e
