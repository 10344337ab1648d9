#include "app/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

namespace velmora::app {

bool StartInTray() {
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr) {
        return false;
    }
    bool tray = false;
    for (int i = 1; i < count; ++i) {
        const wchar_t* arg = args[i];
        if ((arg[0] == L'/' || arg[0] == L'-') && ::lstrcmpiW(arg + 1, L"tray") == 0) {
            tray = true;
        }
    }
    ::LocalFree(args);
    return tray;
}

} // namespace velmora::app
