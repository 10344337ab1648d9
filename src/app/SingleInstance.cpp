#include "app/SingleInstance.h"

#include <string>

#include "hook/ModMain.h"
#include "platform/Forms.h"
#include "platform/win32/Win32Form.h"

namespace velmora::app {

namespace {

// Local\ is the session's own namespace: under fast user switching and Remote Desktop each
// session has its own Velmora. The user's name keeps two accounts apart where a namespace is
// shared (a service session, a runas in the same session).
std::wstring MutexName() {
    wchar_t user[257] = {};
    DWORD length = static_cast<DWORD>(sizeof user / sizeof user[0]);
    std::wstring name = L"Local\\Velmora-";
    if (::GetUserNameW(user, &length) && length > 0) {
        // Backslashes would name a folder of the namespace; a user name has none, but a domain
        // form might.
        for (wchar_t* c = user; *c != L'\0'; ++c) {
            if (*c == L'\\') {
                *c = L'_';
            }
        }
        name += user;
    }
    return name;
}

} // namespace

bool SingleInstance::Acquire() {
    const std::wstring name = MutexName();
    mutex_.reset(::CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!mutex_) {
        // Someone made the name ours cannot open (another kind of object, or one we may not
        // use): no second lock table is started beside whatever runs.
        return false;
    }
    return ::GetLastError() != ERROR_ALREADY_EXISTS;
}

HWND FindRunningCopy() {
    const std::string caption(AppTitle);
    HWND window = nullptr;
    while ((window = ::FindWindowExA(nullptr, window, win32::FormClassName, caption.c_str())) != nullptr) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        if (pid != 0 && pid != ::GetCurrentProcessId()) {
            return window;
        }
    }
    return nullptr;
}

void HandOverToRunningCopy() {
    const UINT message = ::RegisterWindowMessageA(ModMain::AnotherStartMessage);
    const HWND window = FindRunningCopy();
    if (message == 0 || window == nullptr) {
        return;
    }
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // The start the user just made may pass the foreground on; the running copy uses it only
    // when its window is in view.
    ::AllowSetForegroundWindow(pid);
    ::PostMessageA(window, message, 0, 0);
}

} // namespace velmora::app
