/*
 * Finds the notification area's icons on the screen and reads their tooltips. TrayIconPoint works
 * out where an icon sits from the task bar's rectangle, and IconDrawnAt captures the pixels there
 * to tell an icon from the bare bar. TrayTipTexts asks the tooltip windows of the process that
 * owns the task bar, by way of a block of memory allocated in that process.
 */
#include "support/Tray.h"

#include <commctrl.h>

#include <cstdint>
#include <set>

#include "platform/win32/UniqueHandle.h"
#include "support/Screenshot.h"
#include "support/WindowQuery.h"

namespace velmora::e2e {

HWND FindTaskbar() {
    return FindWindowW(L"Shell_TrayWnd", nullptr);
}

// Places count from the right edge, 0 being the rightmost, and the point is the middle of the
// icon. With a bar ending at 800 and a pitch of 24, place 0 would give x = 788 and place 2 x =
// 740.
std::optional<POINT> TrayIconPoint(int place) {
    HWND taskbar = FindTaskbar();
    if (taskbar == nullptr || place < 0) {
        return std::nullopt;
    }
    const RECT bar = ClientScreenRect(taskbar);
    if (Width(bar) <= 0 || Height(bar) <= 0) {
        return std::nullopt;
    }
    const POINT point{bar.right - TrayIconPitch * place - TrayIconPitch / 2, bar.top + Height(bar) / 2};
    // So many places do not fit on the bar.
    if (point.x < bar.left) {
        return std::nullopt;
    }
    return point;
}

bool IconDrawnAt(int place) {
    const std::optional<POINT> at = TrayIconPoint(place);
    const std::optional<Image> image =
        at ? CaptureScreen({at->x - 8, at->y - 8, at->x + 8, at->y + 8}) : std::nullopt;
    if (!image) {
        return false;
    }
    // Each pixel is packed into one number, so the set's size is the count of different colours in
    // the 16 by 16 square.
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        colours.insert((std::uint32_t{image->rgb[i]} << 16) | (std::uint32_t{image->rgb[i + 1]} << 8) |
                       image->rgb[i + 2]);
    }
    // The bare task bar is one colour, two with an edge; an icon brings more.
    return colours.size() >= 3;
}

namespace {

// Memory in another process, given back when done: what is held is the process and the address.
struct RemoteMemory {
    HANDLE process = nullptr;
    void* address = nullptr;
    bool operator==(const RemoteMemory&) const = default;
};
void FreeRemoteMemory(RemoteMemory memory) {
    // MEM_RELEASE demands a size of 0 and gives back the whole block. The process handle must
    // still be open here, so the owner of the handle has to outlive the owner of the memory.
    VirtualFreeEx(memory.process, memory.address, 0, MEM_RELEASE);
}
using UniqueRemoteMemory = win32::UniqueAny<RemoteMemory, &FreeRemoteMemory>;

UniqueRemoteMemory AllocateIn(HANDLE process, SIZE_T size) {
    void* address = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    return UniqueRemoteMemory(address != nullptr ? RemoteMemory{process, address} : RemoteMemory{});
}

} // namespace

// The tooltip messages carry a pointer that Windows does not translate between processes, so the
// structure and the text buffer must lie in the shell's own memory. For each tooltip window the
// structure is written there, filled by the shell and read back. A window that fails on the way is
// skipped, and only its first tool, index 0, is asked for.
std::vector<std::wstring> TrayTipTexts() {
    std::vector<std::wstring> texts;
    HWND taskbar = FindTaskbar();
    if (taskbar == nullptr) {
        return texts;
    }
    const DWORD shell = WindowProcessId(taskbar);
    const win32::UniqueKernelHandle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, shell));
    if (!process) {
        return texts;
    }
    constexpr SIZE_T TextChars = 256;
    // One block for both: the structure first, the text right behind it.
    const UniqueRemoteMemory block =
        AllocateIn(process.get(), sizeof(TTTOOLINFOW) + TextChars * sizeof(wchar_t));
    void* const remote = block.get().address;
    const auto at = [remote](SIZE_T offset) { return reinterpret_cast<std::uintptr_t>(remote) + offset; };
    if (!block) {
        return texts;
    }
    for (HWND tip : TopLevelWindows({.className = L"tooltips_class32", .processId = shell})) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        SIZE_T moved = 0;
        if (!WriteProcessMemory(process.get(), remote, &info, sizeof info, &moved) ||
            SendMessageW(tip, TTM_ENUMTOOLSW, 0, static_cast<LPARAM>(at(0))) == FALSE ||
            !ReadProcessMemory(process.get(), remote, &info, sizeof info, &moved)) {
            continue;
        }
        // An address in the shell's process, never to be dereferenced here.
        info.lpszText = reinterpret_cast<wchar_t*>(at(sizeof info));
        // The block is reused for every window, so the text is emptied first; otherwise a tool
        // without text could show the one before it.
        const wchar_t empty[1] = {L'\0'};
        wchar_t text[TextChars] = {};
        if (!WriteProcessMemory(process.get(), remote, &info, sizeof info, &moved) ||
            !WriteProcessMemory(process.get(), info.lpszText, empty, sizeof empty, &moved)) {
            continue;
        }
        SendMessageW(tip, TTM_GETTEXTW, TextChars, static_cast<LPARAM>(at(0)));
        if (ReadProcessMemory(process.get(), info.lpszText, text, sizeof text, &moved)) {
            // Ends the string whatever was read, so a text is at most 255 characters long.
            text[TextChars - 1] = L'\0';
            texts.emplace_back(text);
        }
    }
    return texts;
}

} // namespace velmora::e2e
