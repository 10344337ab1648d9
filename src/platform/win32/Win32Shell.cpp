#include "platform/win32/Win32Shell.h"

#include <climits>
#include <cstddef>
#include <string>

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/Diagnostics.h"
#include "platform/win32/HandleCast.h"

namespace velmora::win32 {

// The SDK's struct grew past the program's (hBalloonIcon), but the fields the program fills sit
// at the same offsets; the shell goes by cbSize, not by the declared type.
static_assert(offsetof(NOTIFYICONDATAA, szTip) == offsetof(NotifyIconDataA, szTip));
static_assert(offsetof(NOTIFYICONDATAA, szInfo) == offsetof(NotifyIconDataA, szInfo));
static_assert(offsetof(NOTIFYICONDATAA, uVersion) == offsetof(NotifyIconDataA, uVersion));
static_assert(offsetof(NOTIFYICONDATAA, guidItem) == offsetof(NotifyIconDataA, guidItem));
static_assert(sizeof(NOTIFYICONDATAA) >= sizeof(NotifyIconDataA));
static_assert(offsetof(NOTIFYICONDATAW, szTip) == offsetof(NotifyIconDataW, szTip));
static_assert(offsetof(NOTIFYICONDATAW, szInfo) == offsetof(NotifyIconDataW, szInfo));
static_assert(offsetof(NOTIFYICONDATAW, uVersion) == offsetof(NotifyIconDataW, uVersion));
static_assert(offsetof(NOTIFYICONDATAW, guidItem) == offsetof(NotifyIconDataW, guidItem));
static_assert(sizeof(NOTIFYICONDATAW) >= sizeof(NotifyIconDataW));
static_assert(sizeof(WCHAR) == sizeof(char16_t));
// The sizes the shell tells the versions by are this architecture's, as the SDK computes them
// (after <shellapi.h> the names below are its macros, not the program's constants).
static_assert(NotifyIconDataSizesHere.a1 == NOTIFYICONDATAA_V1_SIZE &&
              NotifyIconDataSizesHere.a2 == NOTIFYICONDATAA_V2_SIZE &&
              NotifyIconDataSizesHere.a3 == NOTIFYICONDATAA_V3_SIZE);
static_assert(NotifyIconDataSizesHere.w1 == NOTIFYICONDATAW_V1_SIZE &&
              NotifyIconDataSizesHere.w2 == NOTIFYICONDATAW_V2_SIZE &&
              NotifyIconDataSizesHere.w3 == NOTIFYICONDATAW_V3_SIZE);
#ifdef _WIN64
static_assert(sizeof(NOTIFYICONDATAW) == 976 && NOTIFYICONDATAW_V3_SIZE == 968);
#else
static_assert(sizeof(NOTIFYICONDATAW) == 956 && NOTIFYICONDATAW_V3_SIZE == 952);
#endif

bool Win32Shell::Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA& data) {
    // A larger cbSize would make the shell read past the end of the program's struct.
    if (data.cbSize > sizeof(NotifyIconDataA)) {
        return false;
    }
    auto* request = reinterpret_cast<NOTIFYICONDATAA*>(const_cast<NotifyIconDataA*>(&data));
    if (::Shell_NotifyIconA(message, request) == FALSE) {
        DiagnoseLastError("Shell_NotifyIconA refused request " + std::to_string(message) + " for icon " +
                          std::to_string(data.uID));
        return false;
    }
    return true;
}

bool Win32Shell::Shell_NotifyIconW(std::uint32_t message, const NotifyIconDataW& data) {
    if (data.cbSize > sizeof(NotifyIconDataW)) {
        return false;
    }
    auto* request = reinterpret_cast<NOTIFYICONDATAW*>(const_cast<NotifyIconDataW*>(&data));
    if (::Shell_NotifyIconW(message, request) == FALSE) {
        DiagnoseLastError("Shell_NotifyIconW refused request " + std::to_string(message) + " for icon " +
                          std::to_string(data.uID));
        return false;
    }
    return true;
}

Win32Shell::~Win32Shell() {
    for (const auto& [path, icon] : fileIcons_) {
        if (icon != 0) {
            ::DestroyIcon(ToNative<HICON>(icon));
        }
    }
}

Hicon Win32Shell::ProgramFileIcon(std::u16string_view path) {
    if (path.empty()) {
        return 0;
    }
    if (const auto known = fileIcons_.find(path); known != fileIcons_.end()) {
        return known->second;
    }
    const std::wstring file(path.begin(), path.end());
    HICON small = nullptr;
    // The first group, as Explorer shows the file; a file without icons answers 0 (or, for
    // a file that is no image at all, UINT_MAX) and no handle.
    const UINT extracted = ::ExtractIconExW(file.c_str(), 0, nullptr, &small, 1);
    const Hicon icon = extracted != 0 && extracted != UINT_MAX && small != nullptr ? FromNative(small) : 0;
    fileIcons_.emplace(std::u16string(path), icon);
    return icon;
}

} // namespace velmora::win32
