#pragma once

#include <string>

namespace velmora::e2e {

// What Velmora had when a check failed: its windows (class, caption, shown, enabled, where),
// the window in front and the one with the keyboard, its icons in the tray and its lock record.
std::string DescribeVelmora();

// Installs a GoogleTest listener that, at the first failed check of each test (and at most a
// few more), saves the whole screen as failure-<test>-<n>.png and prints DescribeVelmora().
void ReportFailuresWithScreenAndState();

} // namespace velmora::e2e
