#pragma once

#include <cstdint>

namespace velmora {

// The program's own 32-bit handle types. Velmora is a 32-bit program, so every handle it
// sees from Windows fits these; the Win32 layer converts at the seam.
using Hwnd = std::uint32_t;
using Hicon = std::uint32_t;
using Hinstance = std::uint32_t;

// A window procedure as the platform-free code writes one. The Win32 layer wraps it into a
// real WNDPROC; the value that stands for a procedure (what SetWindowLongA returns for
// GWL_WNDPROC) is an opaque 32-bit number.
using WndProc = std::int32_t (*)(Hwnd hwnd, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);
using WndProcValue = std::uint32_t;

// A WinEvent hook and the procedure it calls, with the arguments of a WINEVENTPROC.
using Hhook = std::uint32_t;
using WinEventProc = void (*)(Hhook hook, std::uint32_t event, Hwnd hwnd, std::int32_t idObject,
                              std::int32_t idChild, std::uint32_t eventThread, std::uint32_t eventTimeMs);

} // namespace velmora
