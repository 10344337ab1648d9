/*
 * Writes down what the desktop looked like at the moment a check fails, while the test's windows
 * may still be up. A GoogleTest listener hears of each check's result and, for a limited number of
 * failures per test, saves the screen and prints a textual description to stderr. That description
 * is built afresh from live windows, the tray and the registry, and can also be asked for on its
 * own.
 */
#include "support/FailureReport.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/Tray.h"
#include "support/WindowQuery.h"

namespace velmora::e2e {

namespace {

bool IsVelmoras(HWND window) {
    const std::wstring cls = ClassName(window);
    if (cls.starts_with(L"Velmora.")) {
        // Other programs' dialogs share this class, so the caption has to match exactly as well.
        return true;
    }
    // Message boxes carry the application title; their class is the dialog class.
    return cls == L"#32770" && WindowText(window) == L"Velmora";
}

std::string Describe(HWND window) {
    const RECT r = ScreenRect(window);
    // Only the short, numeric part goes through the fixed buffer; class and caption have no such
    // limit and are appended as strings.
    char line[160];
    std::snprintf(line, sizeof line, " %p pid %lu %s%s (%ld,%ld %dx%d) ", static_cast<void*>(window),
                  static_cast<unsigned long>(WindowProcessId(window)),
                  IsWindowVisible(window) ? "shown" : "hidden", IsWindowEnabled(window) ? "" : " disabled",
                  r.left, r.top, Width(r), Height(r));
    return std::string(line) + Narrow(ClassName(window)) + " \"" + Narrow(WindowText(window)) + "\"";
}

// Counts the reports of the current test in reported_, which starts again at zero with each test.
class ScreenAndState final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { reported_ = 0; }

    void OnTestPartResult(const testing::TestPartResult& result) override {
        // Successful checks arrive here too and must not use up a report.
        if (!result.failed() || reported_ >= MaxReports) {
            return;
        }
        ++reported_;
        // Null when a check fails outside a running test; the name is then just "failure" and the
        // number.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::wstring name = L"failure";
        if (test != nullptr) {
            name += L"-" + Wide(test->test_suite_name()) + L"." + Wide(test->name());
        }
        // The number keeps a second failure of the same test from sharing the first one's file
        // name.
        name += L"-" + std::to_wstring(reported_);
        const std::wstring path =
            SaveScreenshot({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, name);
        std::fprintf(stderr, "---- at this failure (%s:%d)\nscreen: %s\n%s----\n",
                     result.file_name() != nullptr ? result.file_name() : "?", result.line_number(),
                     path.empty() ? "(not saved)" : Narrow(path).c_str(), DescribeVelmora().c_str());
        std::fflush(stderr);
    }

private:
    // Bounds the time and output spent on a test whose checks fail one after another.
    static constexpr int MaxReports = 3;
    int reported_ = 0;
};

} // namespace

std::string DescribeVelmora() {
    std::string out = "Velmora's windows:\n";
    for (HWND window : TopLevelWindows()) {
        if (IsVelmoras(window)) {
            out += Describe(window) + "\n";
        }
    }
    // The front window is described whoever owns it, since a foreign window there can explain lost
    // input.
    const HWND front = GetForegroundWindow();
    out += "in front:" + (front != nullptr ? Describe(front) : std::string(" nothing")) + "\n";
    GUITHREADINFO gui{};
    // GetGUIThreadInfo fails unless the size is filled in first.
    gui.cbSize = sizeof gui;
    if (front != nullptr && GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &gui) &&
        gui.hwndFocus != nullptr) {
        out += "keyboard:" + Describe(gui.hwndFocus) + "\n";
    }
    out += "icons drawn at places:";
    // Places are probed one by one from 0 to 11, so gaps between icons show in the list.
    for (int place = 0; place < 12; ++place) {
        if (IconDrawnAt(place)) {
            out += " " + std::to_string(place);
        }
    }
    out += "\nlock record:";
    bool any = false;
    for (int slot = 0; slot < 11; ++slot) {
        // Slots without a value are skipped, so a record with holes is listed in full; "none"
        // appears only when all of slots 0 to 10 are absent.
        if (const auto value =
                ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Velmora\\Locked", std::to_wstring(slot))) {
            out += "\n  " + std::to_string(slot) + " = " + Narrow(*value);
            any = true;
        }
    }
    out += any ? "\n" : " none\n";
    return out;
}

void ReportFailuresWithScreenAndState() {
    // GoogleTest owns the listener from here on.
    testing::UnitTest::GetInstance()->listeners().Append(new ScreenAndState);
}

} // namespace velmora::e2e
