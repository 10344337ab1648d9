#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::e2e {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // top row first, three bytes a pixel
};

// The folder the harness names in VELMORA_SCREENSHOT_DIR, as a Windows path; the current
// folder when the test runs without the harness.
std::wstring ScreenshotDir();

// What the screen shows in the rectangle, clipped to the screen; nothing when it lies off it.
std::optional<Image> CaptureScreen(const RECT& screenRect);

// Saves what the screen shows in the rectangle as <ScreenshotDir()>/<name>.png and returns the
// file's path, or an empty string when nothing could be saved. It waits, with a bound, until
// two captures in a row agree, so that a window still painting is not caught half drawn.
std::wstring SaveScreenshot(const RECT& screenRect, std::wstring_view name);

// The window as a person sees it: its outer rectangle, frame and title bar included.
std::wstring SaveWindowScreenshot(HWND window, std::wstring_view name);

} // namespace velmora::e2e
