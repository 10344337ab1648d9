/*
 * Declares the Win32 side of the System interface: clocks, processes, sessions and case-blind text
 * matching. Only fixed-width integers, UTF-16 strings and the interface's own types appear in the
 * signatures, so including this header does not pull in windows.h by itself. A watched process is
 * passed around as an integer handle.
 */
#pragma once

#include "platform/System.h"

namespace velmora::win32 {

// kernel32, one call per method.
class Win32System final : public System {
public:
    // The 32-bit millisecond count wraps after about 49.7 days, so take intervals by unsigned
    // subtraction: 5 - 4294967290 gives 11.
    std::uint32_t GetTickCount() override;
    void Sleep(std::uint32_t milliseconds) override;
    std::uint32_t GetCurrentThreadId() override;
    std::uint32_t GetCurrentProcessId() override;
    void Diagnose(std::string_view what) override;
    std::uint64_t GetSystemTimeAsFileTime() override;
    std::uint64_t FileTimeToLocalFileTime(std::uint64_t fileTime) override;
    std::uint32_t QueryProcessImageName(std::uint32_t processId, std::u16string& path) override;
    bool GetLongPathNameW(std::u16string& path) override;
    bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) override;
    int FindIgnoringCase(std::u16string_view source, std::u16string_view value) override;
    bool ProcessIdToSessionId(std::uint32_t processId, std::uint32_t* sessionId) override;
    std::uintptr_t OpenProcessToWatch(std::uint32_t processId) override;
    bool ProcessEnded(std::uintptr_t process) override;
    void CloseProcess(std::uintptr_t process) override;
    bool WTSRegisterSessionNotification(Hwnd hwnd, std::uint32_t flags) override;
    bool WTSUnRegisterSessionNotification(Hwnd hwnd) override;
    bool ProcessSnapshot(std::vector<ProcessEntry>& processes) override;
};

} // namespace velmora::win32
