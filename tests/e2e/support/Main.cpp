// main() of every end-to-end test program: GoogleTest's own flags, plus where the programs
// under test are, so that CTest can pass the paths of the targets it just built.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/App.h"
#include "support/FailureReport.h"

namespace {

std::wstring Widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    velmora::e2e::ReportFailuresWithScreenAndState();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--app=")) {
            velmora::e2e::SetAppPath(Widen(arg.substr(6)));
        } else if (arg.starts_with("--target=")) {
            velmora::e2e::SetTargetPath(Widen(arg.substr(9)));
        } else {
            std::fprintf(stderr, "unknown argument: %s (expected --app=PATH or --target=PATH)\n", argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
