#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Handles.h"

namespace velmora {

// The few kernel32 services the program needs beyond the window manager.
class System {
public:
    virtual ~System() = default;
    virtual std::uint32_t GetTickCount() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    virtual std::uint32_t GetCurrentThreadId() = 0;
    virtual std::uint32_t GetCurrentProcessId() = 0;
    // A failure the user is not told of, for whoever watches the program's diagnostics. Never
    // a secret or a typed text: the program's own words only.
    virtual void Diagnose(std::string_view what) = 0;
    // The wall clock, in 100 ns units since 1601 (UTC), as a FILETIME holds it.
    virtual std::uint64_t GetSystemTimeAsFileTime() = 0;
    // The same moment on the local clock; unchanged when it cannot be converted.
    virtual std::uint64_t FileTimeToLocalFileTime(std::uint64_t fileTime) = 0;

    // OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION) and QueryFullProcessImageNameW: the full
    // path of the process's image. Answers 0, or the error (GetLastError) of the step that
    // failed: ERROR_ACCESS_DENIED for a process this one may not look at.
    virtual std::uint32_t QueryProcessImageName(std::uint32_t processId, std::u16string& path) = 0;
    // GetLongPathNameW: the path with every 8.3 short name in it (C:\PROGRA~1) as the file
    // system names it; false, and path as it was, when it cannot say (no such file, no access).
    virtual bool GetLongPathNameW(std::u16string& path) = 0;
    // CompareStringOrdinal and FindStringOrdinal with case ignored: the file system's own rule
    // for names (each code unit through the system's upper-case table, no locale).
    virtual bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) = 0;
    // Where value first stands in source, case ignored, or -1.
    virtual int FindIgnoringCase(std::u16string_view source, std::u16string_view value) = 0;
    virtual bool ProcessIdToSessionId(std::uint32_t processId, std::uint32_t* sessionId) = 0;
    // OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION): a handle that keeps the
    // process's id from being given to another process while it is held; 0 when refused.
    virtual std::uintptr_t OpenProcessToWatch(std::uint32_t processId) = 0;
    // WaitForSingleObject(process, 0): whether it has ended (also when the wait itself fails).
    virtual bool ProcessEnded(std::uintptr_t process) = 0;
    virtual void CloseProcess(std::uintptr_t process) = 0;
    // wtsapi32: WM_WTSSESSION_CHANGE to hwnd for this session (NOTIFY_FOR_THIS_SESSION).
    virtual bool WTSRegisterSessionNotification(Hwnd hwnd, std::uint32_t flags) = 0;
    virtual bool WTSUnRegisterSessionNotification(Hwnd hwnd) = 0;

    // CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS), Process32FirstW and Process32NextW: every
    // process with the process that started it. False when the snapshot failed.
    struct ProcessEntry {
        std::uint32_t processId = 0;
        std::uint32_t parentProcessId = 0;
    };
    virtual bool ProcessSnapshot(std::vector<ProcessEntry>& processes) = 0;
};

} // namespace velmora
