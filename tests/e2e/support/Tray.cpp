#include "support/Tray.h"

#include <commctrl.h>

#include <cstdint>
#include <set>

#include "support/Screenshot.h"
#include "support/WindowQuery.h"

namespace velmora::e2e {

HWND FindTaskbar() {
    return FindWindowW(L"Shell_TrayWnd", nullptr);
}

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
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        colours.insert((std::uint32_t{image->rgb[i]} << 16) | (std::uint32_t{image->rgb[i + 1]} << 8) |
                       image->rgb[i + 2]);
    }
    // The bare task bar is one colour, two with an edge; an icon brings more.
    return colours.size() >= 3;
}

namespace {

// Memory in another process, given back when done.
class RemoteBlock {
public:
    RemoteBlock(HANDLE process, SIZE_T size)
        : process_(process),
          address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteBlock() {
        if (address_ != nullptr) {
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        }
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    void* get() const { return address_; }
    std::uintptr_t at(SIZE_T offset) const { return reinterpret_cast<std::uintptr_t>(address_) + offset; }

private:
    HANDLE process_;
    void* address_;
};

struct ProcessHandle {
    explicit ProcessHandle(DWORD pid)
        : handle(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid)) {}
    ~ProcessHandle() {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    HANDLE handle;
};

} // namespace

std::vector<std::wstring> TrayTipTexts() {
    std::vector<std::wstring> texts;
    HWND taskbar = FindTaskbar();
    if (taskbar == nullptr) {
        return texts;
    }
    const DWORD shell = WindowProcessId(taskbar);
    ProcessHandle process(shell);
    if (process.handle == nullptr) {
        return texts;
    }
    constexpr SIZE_T TextChars = 256;
    RemoteBlock block(process.handle, sizeof(TTTOOLINFOW) + TextChars * sizeof(wchar_t));
    if (block.get() == nullptr) {
        return texts;
    }
    for (HWND tip : TopLevelWindows({.className = L"tooltips_class32", .processId = shell})) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        SIZE_T moved = 0;
        if (!WriteProcessMemory(process.handle, block.get(), &info, sizeof info, &moved) ||
            SendMessageW(tip, TTM_ENUMTOOLSW, 0, static_cast<LPARAM>(block.at(0))) == FALSE ||
            !ReadProcessMemory(process.handle, block.get(), &info, sizeof info, &moved)) {
            continue;
        }
        info.lpszText = reinterpret_cast<wchar_t*>(block.at(sizeof info));
        const wchar_t empty[1] = {L'\0'};
        wchar_t text[TextChars] = {};
        if (!WriteProcessMemory(process.handle, block.get(), &info, sizeof info, &moved) ||
            !WriteProcessMemory(process.handle, info.lpszText, empty, sizeof empty, &moved)) {
            continue;
        }
        SendMessageW(tip, TTM_GETTEXTW, TextChars, static_cast<LPARAM>(block.at(0)));
        if (ReadProcessMemory(process.handle, info.lpszText, text, sizeof text, &moved)) {
            text[TextChars - 1] = L'\0';
            texts.emplace_back(text);
        }
    }
    return texts;
}

} // namespace velmora::e2e
