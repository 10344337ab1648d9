#include "app/CommandLine.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "app/SingleInstance.h"
#include "platform/CopyData.h"

namespace velmora::app {

namespace {

static_assert(sizeof(win::CopyDataStruct) == sizeof(COPYDATASTRUCT));
static_assert(offsetof(win::CopyDataStruct, dwData) == offsetof(COPYDATASTRUCT, dwData));
static_assert(offsetof(win::CopyDataStruct, cbData) == offsetof(COPYDATASTRUCT, cbData));
static_assert(offsetof(win::CopyDataStruct, lpData) == offsetof(COPYDATASTRUCT, lpData));
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Long enough for a command that locks eleven windows, each given the hide's bound.
constexpr UINT AnswerTimeoutMs = 30000;
// A Velmora just started needs a moment before its window takes commands.
constexpr DWORD ReachBoundMs = 10000;
constexpr DWORD AskAgainMs = 100;

const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

bool Attached() {
    static const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
    return attached;
}

// The window the command comes from: the console it was typed in (whose title holds the
// command, so never a window it locks), or a message-only window of this process.
HWND SenderWindow() {
    static HWND sender = nullptr;
    if (sender == nullptr && Attached()) {
        sender = ::GetConsoleWindow();
    }
    if (sender == nullptr) {
        sender = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    }
    return sender;
}

bool StartTrayCopy() {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) {
            return false;
        }
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    std::wstring line = L"\"" + exe + L"\" /tray";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info)) {
        return false;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

// Sends the command until the running copy answers it, starting one if none runs. Busy and a
// window that does not take commands yet are asked again until the bound; nothing when no
// Velmora answered within it.
std::optional<ExitCode> Send(const Command& command) {
    const std::u16string text = EncodeCommand(command);
    COPYDATASTRUCT copy{};
    copy.dwData = CommandTag;
    copy.cbData = static_cast<DWORD>(text.size() * sizeof(char16_t));
    copy.lpData = const_cast<char16_t*>(text.data());
    const HWND sender = SenderWindow();
    const DWORD start = ::GetTickCount();
    bool started = false;
    for (;;) {
        HWND target = FindRunningCopy();
        if (target == nullptr && !started) {
            started = StartTrayCopy();
            if (!started) {
                return std::nullopt;
            }
        }
        if (target != nullptr) {
            DWORD_PTR result = 0;
            if (::SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                      reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, AnswerTimeoutMs,
                                      &result) != 0) {
                const auto answer = static_cast<std::intptr_t>(result) - AnswerBase;
                if (answer >= 0 && answer < 0x20 && answer != static_cast<std::intptr_t>(ExitCode::Busy)) {
                    return static_cast<ExitCode>(answer);
                }
            }
        }
        if (::GetTickCount() - start >= ReachBoundMs) {
            return std::nullopt;
        }
        ::Sleep(AskAgainMs);
    }
}

} // namespace

Invocation ReadCommandLine() {
    return ParseCommandLine(reinterpret_cast<const char16_t*>(::GetCommandLineW()));
}

int ShowUsage(const Invocation& invocation) {
    const bool bad = invocation.kind == Invocation::Kind::BadUsage;
    const std::u16string text = (bad ? invocation.problem + u"\r\n\r\n" : u"") + UsageText();
    if (Attached()) {
        // Redirected, the standard output is a file or a pipe; otherwise the console itself.
        HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        HANDLE console = INVALID_HANDLE_VALUE;
        if (out == nullptr || out == INVALID_HANDLE_VALUE) {
            console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
            out = console;
        }
        // The prompt came back the moment a windowed program started: the text starts below it.
        const std::u16string shown = u"\r\n" + text;
        DWORD written = 0;
        bool ok =
            ::WriteConsoleW(out, Wide(shown), static_cast<DWORD>(shown.size()), &written, nullptr) != FALSE;
        if (!ok && out != INVALID_HANDLE_VALUE) {
            const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, Wide(text), static_cast<int>(text.size()),
                                                    nullptr, 0, nullptr, nullptr);
            std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, Wide(text), static_cast<int>(text.size()), utf8.data(), bytes,
                                  nullptr, nullptr);
            ok = ::WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) != FALSE;
        }
        if (console != INVALID_HANDLE_VALUE) {
            ::CloseHandle(console);
        }
        if (ok) {
            return bad ? 2 : 0;
        }
    }
    ::MessageBoxW(nullptr, Wide(text), L"Velmora", MB_OK | (bad ? MB_ICONWARNING : MB_ICONINFORMATION));
    return bad ? 2 : 0;
}

int SendToRunningCopy(const Command& command) {
    return static_cast<int>(Send(command).value_or(ExitCode::Refused));
}

int StartLocked(const Invocation& invocation) {
    // A Velmora to watch it first: a program started before would be on the screen unlocked.
    Command probe;
    probe.verb = CommandVerb::Status;
    probe.processId = ::GetCurrentProcessId();
    if (!Send(probe)) {
        return static_cast<int>(ExitCode::Refused);
    }
    // The program runs in this command's folder, with its environment, as if started here;
    // it is held suspended until the running copy watches it, so no window of it can come first.
    std::u16string line = invocation.programCommandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE,
                          CREATE_SUSPENDED, nullptr, nullptr, &startup, &info)) {
        return static_cast<int>(ExitCode::Refused);
    }
    Command watch;
    watch.verb = CommandVerb::StartLocked;
    watch.processId = info.dwProcessId;
    const ExitCode accepted = Send(watch).value_or(ExitCode::Refused);
    if (accepted != ExitCode::Done) {
        // It never ran a line: ended rather than shown unlocked.
        ::TerminateProcess(info.hProcess, 1);
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        return static_cast<int>(accepted);
    }
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    Command status;
    status.verb = CommandVerb::Status;
    status.processId = info.dwProcessId;
    const DWORD start = ::GetTickCount();
    for (;;) {
        const ExitCode now = Send(status).value_or(ExitCode::Refused);
        if (now != ExitCode::Pending) {
            return static_cast<int>(now);
        }
        if (::GetTickCount() - start >= StartLockedWaitMs) {
            return static_cast<int>(ExitCode::Refused);
        }
        ::Sleep(AskAgainMs);
    }
}

} // namespace velmora::app
