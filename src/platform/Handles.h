#pragma once

#include <cstdint>

namespace velmora {

// The program's own handle types, as wide as a pointer like the Windows types they stand for:
// 32 bits in the 32-bit build, 64 in the x86-64 one (and on the host that runs the unit tests).
// The Win32 layer converts at the seam. Window handles are 32-bit significant on every
// Windows (a 64-bit process sees the 32-bit value sign-extended), which is what lets both
// builds read each other's lock record.
using Hwnd = std::uintptr_t;
using Hicon = std::uintptr_t;
using Hinstance = std::uintptr_t;

// A window handle kept as its 32-bit significant value (in the lock record, in Text1), and
// widened again as Windows widens a handle that a 32-bit process hands to a 64-bit one:
// sign-extended, so 80001234 is 0xFFFFFFFF80001234 to the x86-64 build. The 32-bit build gets
// the same 32 bits back either way.
constexpr std::uint32_t HwndToSignificant(Hwnd hwnd) {
    return static_cast<std::uint32_t>(hwnd);
}
constexpr Hwnd HwndFromSignificant(std::uint32_t value) {
    return static_cast<Hwnd>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}

// WPARAM, LPARAM and LRESULT: pointer-sized, LPARAM and LRESULT signed, as in <windows.h>.
using Wparam = std::uintptr_t;
using Lparam = std::intptr_t;
using Lresult = std::intptr_t;

// A window procedure as the platform-free code writes one. The Win32 layer wraps it into a
// real WNDPROC; the value that stands for a procedure (what SetWindowLongPtrA returns for
// GWLP_WNDPROC) is an opaque pointer-sized number.
using WndProc = Lresult (*)(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam);
using WndProcValue = std::uintptr_t;

// A WinEvent hook and the procedure it calls, with the arguments of a WINEVENTPROC.
using Hhook = std::uintptr_t;
using WinEventProc = void (*)(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                              std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs);

} // namespace velmora
