// Starts a program, waits for its window, saves a screenshot of it and ends the program again:
// how tools/run.sh shows the main window on a machine without a display.
//
//   velmora_e2e_snapshot.exe --app=PATH [--caption=TEXT] [--name=NAME]
//
// The screenshot goes to <VELMORA_SCREENSHOT_DIR>/<NAME>.png (default name "main-window",
// default caption "Velmora"); its path is printed. Exit code 0 once it is saved.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "support/App.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/WindowQuery.h"

int main(int argc, char** argv) {
    using namespace velmora::e2e;
    std::wstring app;
    std::wstring caption = L"Velmora";
    std::wstring name = L"main-window";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--app=")) {
            app = Wide(arg.substr(6));
        } else if (arg.starts_with("--caption=")) {
            caption = Wide(arg.substr(10));
        } else if (arg.starts_with("--name=")) {
            name = Wide(arg.substr(7));
        } else {
            std::fprintf(stderr, "usage: %s --app=PATH [--caption=TEXT] [--name=NAME]\n", argv[0]);
            return 2;
        }
    }

    AppProcess process;
    if (!process.Start(app)) {
        std::fprintf(stderr, "snapshot: %s\n", Narrow(process.Error()).c_str());
        return 1;
    }
    HWND window = process.WaitForWindow(caption, std::chrono::seconds(60));
    if (window == nullptr) {
        std::fprintf(stderr, "snapshot: no window \"%s\" showed within a minute\n", Narrow(caption).c_str());
        return 1;
    }
    Responds(window);
    // A program just started on a busy machine may not have drawn its controls yet: they are
    // asked to draw now, and the picture waits until the program has answered behind that.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Responds(window);
    const std::wstring path = SaveWindowScreenshot(window, name);
    if (path.empty()) {
        std::fprintf(stderr, "snapshot: could not save the screenshot\n");
        return 1;
    }
    std::printf("snapshot: %s\n", Narrow(path).c_str());
    return 0;
}
