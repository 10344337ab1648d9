#include "app/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

namespace velmora::app {

namespace {

bool HasSwitch(const wchar_t* name) {
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr) {
        return false;
    }
    bool found = false;
    for (int i = 1; i < count; ++i) {
        const wchar_t* arg = args[i];
        if ((arg[0] == L'/' || arg[0] == L'-') && ::lstrcmpiW(arg + 1, name) == 0) {
            found = true;
        }
    }
    ::LocalFree(args);
    return found;
}

} // namespace

bool StartInTray() {
    return HasSwitch(L"tray");
}

bool StoreInitialPasswordRequested() {
    return HasSwitch(L"initial-password");
}

} // namespace velmora::app
