/*
 * Starts a program for a test, finds its windows and makes sure it is ended. Paths come from a
 * setting made at run time, else from the environment, and are turned into Windows form just
 * before the process is created. The process handles kept by Start are the state the other methods
 * work on: waiting and window lookup read them, and End closes and clears them. Start calls End
 * first, so one object holds at most one process at a time.
 */
#include "support/App.h"

#include <utility>

#include "support/WindowQuery.h"

namespace velmora::e2e {

namespace {

// A local static is built on first use, so the setting can be written or read however early the
// call comes.
std::wstring& AppPathSetting() {
    static std::wstring path;
    return path;
}

std::wstring& TargetPathSetting() {
    static std::wstring path;
    return path;
}

// How long a terminated process may take to be gone; Wine needs a moment to tear it down.
constexpr DWORD EndBoundMs = 10000;

} // namespace

std::wstring Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    // The first call counts the terminating null and the second does not: for "abc" size is 4 and
    // length 3. A length that is not below size means the value grew between the calls, and the
    // result is then empty.
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

std::wstring AppPath() {
    const std::wstring& path = AppPathSetting();
    return path.empty() ? Environment(L"VELMORA_EXE") : path;
}

void SetAppPath(std::wstring path) {
    AppPathSetting() = std::move(path);
}

std::wstring TargetPath() {
    const std::wstring& path = TargetPathSetting();
    return path.empty() ? Environment(L"VELMORA_TARGET_EXE") : path;
}

void SetTargetPath(std::wstring path) {
    TargetPathSetting() = std::move(path);
}

std::wstring WindowsPath(std::wstring_view path) {
    std::wstring result(path);
    // Only a leading slash marks a Unix path, so C:/x keeps its slashes.
    if (!result.empty() && result.front() == L'/') {
        for (wchar_t& c : result) {
            if (c == L'/') {
                c = L'\\';
            }
        }
        result.insert(0, L"Z:");
    }
    return result;
}

AppProcess::~AppProcess() {
    End();
}

bool AppProcess::Start(std::wstring_view exePath, std::wstring_view arguments) {
    End();
    error_.clear();
    if (exePath.empty()) {
        error_ = L"no program path given";
        return false;
    }
    const std::wstring exe = WindowsPath(exePath);
    // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
    // to this buffer, so it has to be a modifiable string.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) {
        commandLine += L" ";
        commandLine += arguments;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_)) {
        error_ = L"CreateProcess failed for " + exe + L" with error " + std::to_wstring(GetLastError());
        // Cleared so that Running and End see no process after a failed start.
        info_ = {};
        return false;
    }
    return true;
}

void AppProcess::End() {
    if (info_.hProcess == nullptr) {
        return;
    }
    // A wait of zero only asks whether the process still runs. Termination is merely begun by the
    // call, hence the bounded second wait.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, EndBoundMs);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
    info_ = {};
}

bool AppProcess::Running() const {
    return info_.hProcess != nullptr && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> AppProcess::WaitForExit(std::chrono::milliseconds bound) const {
    if (info_.hProcess == nullptr) {
        return std::nullopt;
    }
    if (!WaitUntil([this] { return !Running(); }, bound)) {
        return std::nullopt;
    }
    // Read only after the process has ended, because a running one reports the placeholder
    // STILL_ACTIVE (259). The handle stays open, so the code can be asked for again.
    DWORD code = 0;
    if (!GetExitCodeProcess(info_.hProcess, &code)) {
        return std::nullopt;
    }
    return code;
}

HWND AppProcess::WaitForWindow(std::wstring_view caption, std::chrono::milliseconds bound) const {
    return WaitFor(
        [&] { return FindTopLevel({.caption = caption, .processId = Pid(), .visibleOnly = true}); }, bound);
}

HWND AppProcess::WaitForMessageBox(std::wstring_view caption, std::chrono::milliseconds bound) const {
    return WaitFor(
        [&] {
            // The process id keeps out a box with the same caption that belongs to another
            // program.
            return FindTopLevel(
                {.caption = caption, .className = L"#32770", .processId = Pid(), .visibleOnly = true});
        },
        bound);
}

} // namespace velmora::e2e
