#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/Wait.h"

namespace velmora::e2e {

// The program under test: the test program's --app=PATH argument, else the VELMORA_EXE
// environment variable; empty when neither is given.
std::wstring AppPath();
void SetAppPath(std::wstring path);

// Another program the test drives, from --target=PATH or VELMORA_TARGET_EXE.
std::wstring TargetPath();
void SetTargetPath(std::wstring path);

// CMake and the harness write Unix paths; under Wine the Unix root is drive Z:. A path that is
// already a Windows path comes back unchanged.
std::wstring WindowsPath(std::wstring_view path);

// The value of an environment variable; empty when it is not set.
std::wstring Environment(const wchar_t* name);

// One program started by the test and ended by it: the destructor terminates the process
// through its handle if it still runs, so a failing test never leaves it behind.
class AppProcess {
public:
    AppProcess() = default;
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Starts the program (a Unix or Windows path) with the given command-line arguments.
    // False when it could not be started; Error() tells why.
    bool Start(std::wstring_view exePath, std::wstring_view arguments = {});

    // Terminates the process if it still runs, waits for it with a bound, and lets go of it.
    void End();

    bool Running() const;
    // The exit code once the process has ended within the bound.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds bound = DefaultBound) const;

    // A visible top-level window of this process with exactly this caption, once it exists.
    HWND WaitForWindow(std::wstring_view caption, std::chrono::milliseconds bound = DefaultBound) const;
    // A visible message box (the dialog class) of this process with this caption, once it exists.
    HWND WaitForMessageBox(std::wstring_view caption, std::chrono::milliseconds bound = DefaultBound) const;

    DWORD Pid() const { return info_.dwProcessId; }
    HANDLE Handle() const { return info_.hProcess; }
    const std::wstring& Error() const { return error_; }

private:
    PROCESS_INFORMATION info_{};
    std::wstring error_;
};

} // namespace velmora::e2e
