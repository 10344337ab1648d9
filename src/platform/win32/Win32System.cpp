/*
 * Forwards the program's questions about time, processes, sessions and text to Win32, taking and
 * giving plain integers and UTF-16 strings instead of Windows types. Where a method reports
 * failure, it does so through its return value: false, 0, an error code or the input unchanged.
 * Watching a process is the one sequence to keep: OpenProcessToWatch yields a handle, ProcessEnded
 * polls it, and the caller must finally give it to CloseProcess. The other process queries close
 * their own handles before returning.
 */
#include "platform/win32/Win32System.h"

#include <windows.h>

#include <tlhelp32.h>
#include <wtsapi32.h>

#include "platform/win32/LazyProc.h"

#include "platform/win32/Diagnostics.h"
#include "platform/win32/HandleCast.h"
#include "platform/win32/UniqueHandle.h"

namespace velmora::win32 {

// Wraps to 0 after about 49.7 days, so measure spans by unsigned subtraction: from 0xFFFFFFF0 to
// 0x10 is still 0x20, 32 ms.
std::uint32_t Win32System::GetTickCount() {
    return ::GetTickCount();
}

void Win32System::Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

std::uint32_t Win32System::GetCurrentThreadId() {
    return ::GetCurrentThreadId();
}

std::uint32_t Win32System::GetCurrentProcessId() {
    return ::GetCurrentProcessId();
}

void Win32System::Diagnose(std::string_view what) {
    // Qualified because the bare name would find this method and not the namespace's function.
    win32::Diagnose(what, ERROR_SUCCESS);
}

namespace {

std::uint64_t FromFileTime(const FILETIME& ft) {
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 2
    // give 0x100000002.
    return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(std::uint64_t value) {
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

} // namespace

std::uint64_t Win32System::GetSystemTimeAsFileTime() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return FromFileTime(now);
}

std::uint64_t Win32System::FileTimeToLocalFileTime(std::uint64_t fileTime) {
    // Through SYSTEMTIME so that the moment gets the daylight saving rule of its own date.
    const FILETIME utc = ToFileTime(fileTime);
    SYSTEMTIME utcParts{};
    SYSTEMTIME localParts{};
    FILETIME local{};
    // Each call feeds the next, and the first failure leaves the value in UTC. SYSTEMTIME stops at
    // milliseconds, so 12,345,678 units of 100 ns go on as 12,340,000.
    if (!::FileTimeToSystemTime(&utc, &utcParts) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &localParts) ||
        !::SystemTimeToFileTime(&localParts, &local)) {
        return fileTime;
    }
    return FromFileTime(local);
}

// Returns 0 with the path filled in, or the Win32 error with the path empty.
std::uint32_t Win32System::QueryProcessImageName(std::uint32_t processId, std::u16string& path) {
    path.clear();
    // The limited right is granted even for an elevated process's image name; reading it
    // through the module list would fail from a 32-bit process for every 64-bit one.
    UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return ::GetLastError();
    }
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    // Nearly every path fits in MAX_PATH; the longest one Windows allows is asked for only when
    // it does not. A 64 KiB buffer at every call, zeroed, stayed in the heap's resident pages
    // long after it was freed.
    wchar_t small[MAX_PATH];
    DWORD length = MAX_PATH;
    // The length goes in as the buffer's capacity and comes back as the characters written,
    // without the terminator.
    if (::QueryFullProcessImageNameW(process.get(), 0, small, &length) != FALSE) {
        path.assign(reinterpret_cast<const char16_t*>(small), length);
        return 0;
    }
    if (const DWORD error = ::GetLastError(); error != ERROR_INSUFFICIENT_BUFFER) {
        return error;
    }
    std::u16string buffer(32768, u'\0');
    // Set again because the call reads it as the capacity of the new buffer.
    length = static_cast<DWORD>(buffer.size());
    if (::QueryFullProcessImageNameW(process.get(), 0, reinterpret_cast<wchar_t*>(buffer.data()), &length) ==
        FALSE) {
        return ::GetLastError();
    }
    path.assign(buffer, 0, length);
    return 0;
}

// The path is replaced only on success. An embedded null is refused because the call would stop
// there and answer for a shorter path.
bool Win32System::GetLongPathNameW(std::u16string& path) {
    if (path.empty() || path.find(u'\0') != std::u16string::npos) {
        return false;
    }
    const auto* in = reinterpret_cast<const wchar_t*>(path.c_str());
    std::u16string buffer(path.size() + MAX_PATH, u'\0');
    // A long form can be longer than the buffer: the call then answers the size it needs.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ::GetLongPathNameW(in, reinterpret_cast<wchar_t*>(buffer.data()),
                                                static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return false;
        }
        // Success counts no terminator, a buffer too small does: a 300-character result answers
        // 300 when it fits and 301 when it does not.
        if (length < buffer.size()) {
            buffer.resize(length);
            path = std::move(buffer);
            return true;
        }
        buffer.assign(length, u'\0');
    }
    return false;
}

bool Win32System::SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // Lengths past an int are no names; the call takes int counts.
    if (a.size() > 0x7FFFFFFF || b.size() > 0x7FFFFFFF) {
        return false;
    }
    // Ordinal, so the user's locale has no say in which names match; a failed call answers 0 and
    // counts as different.
    return ::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                                  reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

int Win32System::FindIgnoringCase(std::u16string_view source, std::u16string_view value) {
    // Tested before the source, so an empty value is found at 0 even in an empty source.
    if (value.empty()) {
        return 0;
    }
    if (source.empty() || source.size() > 0x7FFFFFFF || value.size() > 0x7FFFFFFF) {
        return -1;
    }
    // Zero-based, or -1 when absent: ".exe" in "Setup.EXE" is at 5.
    return ::FindStringOrdinal(
        FIND_FROMSTART, reinterpret_cast<const wchar_t*>(source.data()), static_cast<int>(source.size()),
        reinterpret_cast<const wchar_t*>(value.data()), static_cast<int>(value.size()), TRUE);
}

bool Win32System::ProcessIdToSessionId(std::uint32_t processId, std::uint32_t* sessionId) {
    DWORD id = 0;
    if (::ProcessIdToSessionId(processId, &id) == FALSE) {
        return false;
    }
    *sessionId = id;
    return true;
}

// Returns 0 when refused. SYNCHRONIZE is what lets ProcessEnded wait on the handle, and while it
// is open the process identifier cannot be reused.
std::uintptr_t Win32System::OpenProcessToWatch(std::uint32_t processId) {
    return reinterpret_cast<std::uintptr_t>(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
}

bool Win32System::ProcessEnded(std::uintptr_t process) {
    // A zero timeout only polls. A failed wait also counts as ended, so a bad handle is not
    // watched forever.
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(process), 0) != WAIT_TIMEOUT;
}

void Win32System::CloseProcess(std::uintptr_t process) {
    ::CloseHandle(reinterpret_cast<HANDLE>(process));
}

bool Win32System::WTSRegisterSessionNotification(Hwnd hwnd, std::uint32_t flags) {
    // Looked up on the first call and kept, null included; decltype borrows only the signature.
    static auto* const registerNotification = LazyProc<decltype(::WTSRegisterSessionNotification)>(
        L"wtsapi32.dll", "WTSRegisterSessionNotification");
    return registerNotification != nullptr && registerNotification(ToHwnd(hwnd), flags) != FALSE;
}

bool Win32System::WTSUnRegisterSessionNotification(Hwnd hwnd) {
    static auto* const unregisterNotification = LazyProc<decltype(::WTSUnRegisterSessionNotification)>(
        L"wtsapi32.dll", "WTSUnRegisterSessionNotification");
    return unregisterNotification != nullptr && unregisterNotification(ToHwnd(hwnd)) != FALSE;
}

bool Win32System::ProcessSnapshot(std::vector<ProcessEntry>& processes) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // A failed snapshot is INVALID_HANDLE_VALUE, not null; mapped to null so that the test below
    // sees it.
    const UniqueKernelHandle owner(snapshot == INVALID_HANDLE_VALUE ? nullptr : snapshot);
    if (!owner) {
        return false;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(owner.get(), &entry); more;
         more = ::Process32NextW(owner.get(), &entry)) {
        // Appends to what the caller passed in. The parent may have ended already, and its
        // identifier may belong to another process by now.
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    }
    return true;
}

} // namespace velmora::win32
