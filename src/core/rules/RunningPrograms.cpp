#include "core/rules/RunningPrograms.h"

#include <algorithm>
#include <utility>

#include "core/rules/LockRules.h"
#include "platform/System.h"
#include "platform/WinConst.h"
#include "platform/WindowManager.h"

namespace velmora {

std::vector<Hwnd> RunningPrograms::TopLevelWindows() const {
    std::vector<Hwnd> windows;
    // A few hundred on a busy desktop; one allocation instead of a dozen on each scan.
    windows.reserve(256);
    wm_.EnumWindows([&](Hwnd hwnd) {
        windows.push_back(hwnd);
        return true;
    });
    return windows;
}

bool RunningPrograms::ImageName(Hwnd hwnd, std::u16string& name) const {
    std::uint32_t process = 0;
    wm_.GetWindowThreadProcessId(hwnd, &process);
    std::u16string path;
    if (process == 0 || system_.QueryProcessImageName(process, path) != 0) {
        // Gone, or a process even the limited right is refused for: no name to rule by.
        return false;
    }
    name = ProgramFileName(system_, std::move(path));
    return !name.empty();
}

std::u16string RunningPrograms::Title(Hwnd hwnd) const {
    char16_t buffer[256] = {};
    const int n = wm_.GetWindowTextW(hwnd, buffer, static_cast<int>(std::size(buffer)));
    return std::u16string(buffer, static_cast<std::size_t>(std::clamp(n, 0, 255)));
}

std::vector<RunningProgram> RunningPrograms::List() const {
    std::vector<RunningProgram> programs;
    WindowManager& wm = wm_;
    for (const Hwnd hwnd : TopLevelWindows()) {
        if (!wm.IsWindowVisible(hwnd) || !Candidate(hwnd)) {
            continue;
        }
        RunningProgram program;
        if (!ImageName(hwnd, program.image)) {
            continue;
        }
        const bool listed = std::any_of(programs.begin(), programs.end(), [&](const RunningProgram& p) {
            return SameProgram(system_, p.image, program.image);
        });
        if (listed) {
            continue;
        }
        program.title = Title(hwnd);
        // Asked of the window's own thread: a hung one gets a moment, then the class's icon.
        for (const std::uint32_t which : {win::ICON_SMALL, win::ICON_BIG}) {
            std::uintptr_t icon = 0;
            if (program.icon == 0 &&
                wm.SendMessageTimeoutA(hwnd, win::WM_GETICON, which, 0, win::SMTO_ABORTIFHUNG, 100, &icon)) {
                program.icon = icon;
            }
        }
        // A class registered with its big icon only has no small one to give.
        for (const int index : {win::GCLP_HICONSM, win::GCLP_HICON}) {
            if (program.icon == 0) {
                program.icon = wm.GetClassLongPtrA(hwnd, index);
            }
        }
        programs.push_back(std::move(program));
    }
    return programs;
}

} // namespace velmora
