#include "support/Input.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/Wait.h"
#include "support/WindowQuery.h"

namespace velmora::e2e {

namespace {

constexpr DWORD PointerSettleMs = 60;

INPUT Key(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT UnicodeChar(wchar_t c, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = c;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return input;
}

INPUT MouseButton(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

bool Send(std::vector<INPUT>& inputs) {
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Absolute coordinates run from 0 to 65535 across the primary screen; aiming at the middle of
// the pixel keeps the rounding on the way back from landing on its neighbour.
LONG Normalise(LONG pixel, int extent) {
    return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + 32768) / extent);
}

} // namespace

bool PressKey(WORD virtualKey) {
    return PressChord({virtualKey});
}

bool PressChord(std::initializer_list<WORD> virtualKeys) {
    return PressChord(std::vector<WORD>(virtualKeys));
}

bool PressChord(const std::vector<WORD>& virtualKeys) {
    std::vector<INPUT> inputs;
    for (WORD key : virtualKeys) {
        inputs.push_back(Key(key, false));
    }
    for (auto it = virtualKeys.rbegin(); it != virtualKeys.rend(); ++it) {
        inputs.push_back(Key(*it, true));
    }
    return Send(inputs);
}

bool HoldChord(std::initializer_list<WORD> virtualKeys, int repeats, DWORD gapMs) {
    std::vector<INPUT> down;
    for (WORD key : virtualKeys) {
        down.push_back(Key(key, false));
    }
    bool sent = Send(down);
    std::vector<INPUT> repeat{Key(*(std::rbegin(virtualKeys)), false)};
    for (int i = 0; i < repeats; ++i) {
        // The pace of a keyboard's repeat; nothing waits on it.
        Sleep(gapMs);
        sent = Send(repeat) && sent;
    }
    std::vector<INPUT> up;
    for (auto it = std::rbegin(virtualKeys); it != std::rend(virtualKeys); ++it) {
        up.push_back(Key(*it, true));
    }
    return Send(up) && sent;
}

bool SendCtrlSpace() {
    return PressChord({VK_CONTROL, VK_SPACE});
}

bool PressEnter() {
    return PressKey(VK_RETURN);
}

bool TypeText(std::wstring_view text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        const SHORT scan = VkKeyScanW(c);
        const WORD key = LOBYTE(scan);
        const BYTE shifts = HIBYTE(scan);
        // Only Shift is pressed for the user; a character that needs Ctrl or Alt goes as Unicode.
        if (scan == -1 || (shifts & ~1u) != 0) {
            inputs.push_back(UnicodeChar(c, false));
            inputs.push_back(UnicodeChar(c, true));
            continue;
        }
        if (shifts & 1u) {
            inputs.push_back(Key(VK_SHIFT, false));
        }
        inputs.push_back(Key(key, false));
        inputs.push_back(Key(key, true));
        if (shifts & 1u) {
            inputs.push_back(Key(VK_SHIFT, true));
        }
    }
    return inputs.empty() || Send(inputs);
}

bool MoveMouseTo(POINT screen) {
    std::vector<INPUT> inputs{MouseButton(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE)};
    inputs[0].mi.dx = Normalise(screen.x, GetSystemMetrics(SM_CXSCREEN));
    inputs[0].mi.dy = Normalise(screen.y, GetSystemMetrics(SM_CYSCREEN));
    // A hand comes to rest with more than one move. Under Wine the second one matters: the
    // window a click goes to is the one found under the pointer when it last moved, and a
    // program that was just started may have put its window there after the first move (seen
    // as a lost first click into a program started after another was ended).
    for (int move = 0; move < 2; ++move) {
        if (!Send(inputs) || !WaitUntil([&] {
                POINT at{};
                return GetCursorPos(&at) && at.x == screen.x && at.y == screen.y;
            })) {
            return false;
        }
        Sleep(PointerSettleMs);
    }
    return true;
}

bool ClickAt(POINT screen) {
    if (!MoveMouseTo(screen)) {
        return false;
    }
    std::vector<INPUT> inputs{MouseButton(MOUSEEVENTF_LEFTDOWN), MouseButton(MOUSEEVENTF_LEFTUP)};
    return Send(inputs);
}

bool RightClickAt(POINT screen) {
    if (!MoveMouseTo(screen)) {
        return false;
    }
    std::vector<INPUT> inputs{MouseButton(MOUSEEVENTF_RIGHTDOWN), MouseButton(MOUSEEVENTF_RIGHTUP)};
    return Send(inputs);
}

bool DoubleClickAt(POINT screen) {
    if (!MoveMouseTo(screen)) {
        return false;
    }
    std::vector<INPUT> inputs{MouseButton(MOUSEEVENTF_LEFTDOWN), MouseButton(MOUSEEVENTF_LEFTUP),
                              MouseButton(MOUSEEVENTF_LEFTDOWN), MouseButton(MOUSEEVENTF_LEFTUP)};
    return Send(inputs);
}

bool BringToForeground(HWND window) {
    // Windows refuses the foreground to a process that is not in front; sharing the input
    // state with the thread that is in front lifts that for the moment of the call. A window
    // that activates itself late (one whose box was just closed, on a loaded machine) can take
    // the foreground back after the call, so the request is made again until it holds.
    const auto request = [window] {
        if (GetForegroundWindow() == window) {
            return;
        }
        if (!SetForegroundWindow(window)) {
            const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
            const DWORD self = GetCurrentThreadId();
            const bool attached = front != 0 && front != self && AttachThreadInput(self, front, TRUE);
            SetForegroundWindow(window);
            if (attached) {
                AttachThreadInput(self, front, FALSE);
            }
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + DefaultBound;
    do {
        request();
        if (WaitUntil([window] { return GetForegroundWindow() == window; }, std::chrono::milliseconds(500))) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < deadline && IsWindow(window));
    return GetForegroundWindow() == window;
}

bool DismissWithEnter(HWND box) {
    return BringToForeground(box) && PressEnter() &&
           WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
}

bool PressUntil(const std::function<bool()>& press, const std::function<bool()>& done, HWND answering,
                std::string_view what, const std::function<bool()>& taken) {
    using namespace std::chrono_literals;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (!press()) {
            return false;
        }
        if (WaitUntil(done, 15s)) {
            // Done once the program has answered behind it too: what it does after the state the
            // test sees (the keyboard handed on after a lock) must not land on the next step.
            Responds(answering, 10000);
            return true;
        }
        if (!Responds(answering, 10000) || WaitUntil(done, 2s)) {
            return done();
        }
        if (taken && taken()) {
            return WaitUntil(done, 30s);
        }
        std::fprintf(stderr, "note: press %d of %s was never seen; pressing again\n", attempt,
                     std::string(what).c_str());
    }
    return false;
}

bool ClickUntil(HWND control, const std::function<bool()>& done, HWND answering, std::string_view what) {
    return PressUntil(
        [control] {
            RECT place{};
            return GetWindowRect(control, &place) &&
                   ClickAt({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
        },
        done, answering, what);
}

bool PressChordOn(HWND window, std::initializer_list<WORD> virtualKeys, const std::function<bool()>& done,
                  std::string_view what) {
    using namespace std::chrono_literals;
    const std::vector<WORD> keys(virtualKeys);
    const auto focusOf = [window] {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) ? gui.hwndFocus : nullptr;
    };
    if (!BringToForeground(window)) {
        return false;
    }
    const HWND focus = focusOf();
    const std::wstring before = focus != nullptr ? WindowText(focus) : std::wstring();
    const auto typedAndTakenOut = [&] {
        if (focus == nullptr || !IsWindow(focus) || WindowText(focus) == before) {
            return false;
        }
        std::fprintf(stderr, "note: %s came without its modifier and was typed; taking it out\n",
                     std::string(what).c_str());
        if (!BringToForeground(window)) {
            return false;
        }
        // One character per press that came so: never more than the box gained.
        for (std::size_t n = WindowText(focus).size(); n > before.size(); --n) {
            PressKey(VK_BACK);
        }
        return WaitUntil([&] { return WindowText(focus) == before; }, 5s);
    };
    return PressUntil([&] { return BringToForeground(window) && PressChord(keys); }, done, window, what,
                      [&] {
                          // A character taken out is a press never seen; anything else the program began on.
                          return !typedAndTakenOut() && focusOf() != focus;
                      });
}

bool PressMnemonic(HWND dialog, WORD letter, const std::function<bool()>& done, std::string_view what) {
    return PressChordOn(dialog, {VK_MENU, letter}, done, what);
}

} // namespace velmora::e2e
