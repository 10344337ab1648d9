/*
 * Copies a part of the screen into memory and saves it as a PNG file. CaptureScreen clips the
 * rectangle, copies the pixels through a Capture and reorders them into an Image; SaveScreenshot
 * repeats that until the picture holds still, then encodes and writes it. Failures come back as an
 * empty optional or an empty path, and the GDI objects live only as long as one capture.
 */
#include "support/Screenshot.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/UniqueHandle.h"
#include "support/App.h"
#include "support/Png.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"

namespace velmora::e2e {

namespace {

// Owns the screen DC, a memory DC and a bitmap for one capture.
class Capture {
public:
    // The bitmap is made to match the screen DC, since one made to match a new memory DC would be
    // monochrome. previous_ is set only when both objects exist and the select worked, so Ready()
    // answers for the whole setup.
    Capture(int width, int height)
        : screen_(GetDC(nullptr)), memory_(CreateCompatibleDC(screen_.get())),
          bitmap_(CreateCompatibleBitmap(screen_.get(), width, height)) {
        if (memory_ && bitmap_) {
            previous_ = SelectObject(memory_.get(), bitmap_.get());
        }
    }
    // The bitmap leaves the memory DC before either goes; the owners then go in reverse order.
    ~Capture() { Deselect(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Also false after Deselect(), so it has to be asked before.
    bool Ready() const { return previous_ != nullptr; }
    // GetDIBits wants the bitmap out of every DC while it reads it.
    void Deselect() {
        // Clearing previous_ makes a second call do nothing, as when the destructor follows an
        // explicit Deselect().
        if (previous_ != nullptr) {
            SelectObject(memory_.get(), previous_);
            previous_ = nullptr;
        }
    }
    HDC Screen() const { return screen_.get(); }
    HDC Memory() const { return memory_.get(); }
    HBITMAP Bitmap() const { return bitmap_.get(); }

private:
    // The order matters: members are built from the top down, and the two below are made from
    // screen_.
    win32::UniqueScreenDc screen_;
    win32::UniqueDc memory_;
    win32::UniqueBitmap bitmap_;
    HGDIOBJ previous_ = nullptr;
};

// How long a screenshot waits for the screen to stop changing before it saves what it has.
constexpr std::chrono::milliseconds SettleBound{3000};

} // namespace

std::wstring ScreenshotDir() {
    const std::wstring dir = Environment(L"VELMORA_SCREENSHOT_DIR");
    return dir.empty() ? L"." : WindowsPath(dir);
}

std::optional<Image> CaptureScreen(const RECT& screenRect) {
    // The primary monitor only, whose corner is at 0,0. A rectangle from x = -10 to 90 is cut to
    // 90 pixels wide, so an image can be smaller than what was asked for.
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT area{};
    if (!IntersectRect(&area, &screenRect, &screen)) {
        return std::nullopt;
    }
    const int width = Width(area);
    const int height = Height(area);
    Capture capture(width, height);
    if (!capture.Ready() ||
        !BitBlt(capture.Memory(), 0, 0, width, height, capture.Screen(), area.left, area.top, SRCCOPY)) {
        return std::nullopt;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    // With four bytes a pixel the rows need no padding to a multiple of four, so the buffer can be
    // walked as one run of pixels.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    capture.Deselect();
    // Returns the number of rows copied; fewer than height would leave part of the buffer
    // unfilled.
    if (GetDIBits(capture.Screen(), capture.Bitmap(), 0, static_cast<UINT>(height), bgrx.data(), &info,
                  DIB_RGB_COLORS) != height) {
        return std::nullopt;
    }
    Image image{width, height, {}};
    image.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < bgrx.size(); i += 4) {
        // GDI stores blue, green, red and an unused byte; the image wants red first and drops the
        // fourth.
        image.rgb.push_back(bgrx[i + 2]);
        image.rgb.push_back(bgrx[i + 1]);
        image.rgb.push_back(bgrx[i]);
    }
    return image;
}

std::wstring SaveScreenshot(const RECT& screenRect, std::wstring_view name) {
    std::optional<Image> last = CaptureScreen(screenRect);
    // The outcome of the wait is not looked at: a screen that never settles is saved as last seen.
    // A failed capture empties last, so two good ones in a row are needed again.
    WaitUntil(
        [&] {
            std::optional<Image> next = CaptureScreen(screenRect);
            const bool settled = next && last && next->rgb == last->rgb;
            last = std::move(next);
            return settled;
        },
        SettleBound);
    if (!last) {
        return {};
    }
    const std::vector<std::uint8_t> png = EncodePng(last->width, last->height, last->rgb);
    const std::wstring path = ScreenshotDir() + L"\\" + std::wstring(name) + L".png";
    // Binary mode, as text mode would put a carriage return before each newline byte of the PNG.
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) {
        return {};
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Closed even after a short write, and checked, because buffered bytes may reach the disk only
    // now.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? path : std::wstring{};
}

std::wstring SaveWindowScreenshot(HWND window, std::wstring_view name) {
    return SaveScreenshot(ScreenRect(window), name);
}

} // namespace velmora::e2e
