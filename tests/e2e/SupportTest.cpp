// The end-to-end support library against real Windows behaviour under Wine: a window of
// another process (the target program) found, typed into, double-clicked, sent the hotkey,
// its notification-area icons found by place, the registry and a screenshot read back.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/App.h"
#include "support/Input.h"
#include "support/Png.h"
#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"

namespace {

using namespace velmora::e2e;
using namespace std::chrono_literals;

// The result only borrows the text, so the characters must outlive the span; the string literals
// used in this file do.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The most significant byte comes first, as PNG and the Adler-32 trailer store numbers: 00 00 01
// 00 gives 256. Widening each byte before its shift keeps a first byte of 0x80 or more out of the
// sign bit of an int. The caller must supply at least four bytes.
std::uint32_t BigEndian(std::span<const std::uint8_t> b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Reads back what EncodePng writes, checking every CRC, the stored blocks and the Adler-32, so
// that a fault shows as the first thing a viewer would choke on.
struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Works in three passes: the chunks are checked and their IDAT data joined, the stored blocks are
// unpacked into raw, and the rows are copied to rgb without their filter bytes. The first problem
// met is named in fault and ends the decoding with nullopt; on success fault is left untouched.
std::optional<DecodedPng> DecodeStoredPng(std::span<const std::uint8_t> png, std::string& fault) {
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
        fault = "no PNG signature";
        return std::nullopt;
    }
    DecodedPng image;
    std::vector<std::uint8_t> zlib;
    bool ended = false;
    // Each turn starts at a chunk's length field. Reading stops at IEND, so bytes after it are not
    // looked at.
    for (std::size_t at = 8; at < png.size() && !ended;) {
        // Twelve bytes are the least a chunk can take: four each for length, type and CRC.
        if (png.size() - at < 12) {
            fault = "chunk cut short";
            return std::nullopt;
        }
        const std::uint32_t length = BigEndian(png.subspan(at));
        // The check above keeps this subtraction from wrapping, and it must come before the
        // subspans below, which rely on the whole chunk being there.
        if (png.size() - at - 12 < length) {
            fault = "chunk longer than the file";
            return std::nullopt;
        }
        // A chunk's CRC covers its type and data but not its length field, hence the start at
        // offset 4.
        const auto typeAndData = png.subspan(at + 4, 4 + length);
        if (Crc32(typeAndData) != BigEndian(png.subspan(at + 8 + length))) {
            fault = "bad chunk CRC";
            return std::nullopt;
        }
        const std::string type(typeAndData.begin(), typeAndData.begin() + 4);
        const auto data = typeAndData.subspan(4);
        if (type == "IHDR") {
            image.width = static_cast<int>(BigEndian(data));
            image.height = static_cast<int>(BigEndian(data.subspan(4)));
            if (data[8] != 8 || data[9] != 2) {
                fault = "not 8-bit RGB";
                return std::nullopt;
            }
        } else if (type == "IDAT") {
            // The compressed stream may be split over several IDAT chunks at any byte, so it is
            // joined before being read.
            zlib.insert(zlib.end(), data.begin(), data.end());
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // Six bytes are the two of the zlib header plus the four of the Adler-32. The header read as
    // one big-endian number must be a multiple of 31: 0x7801 is 30721, or 31 * 991.
    if (!ended || zlib.size() < 6 || zlib[0] != 0x78 || ((zlib[0] << 8) | zlib[1]) % 31 != 0) {
        fault = "no IEND or a bad zlib header";
        return std::nullopt;
    }
    std::vector<std::uint8_t> raw;
    std::size_t at = 2;
    for (bool last = false; !last;) {
        // A stored block opens with one header byte and two 16-bit lengths, five bytes in all.
        // Bits 1 and 2 of the header byte hold the block type, 0 for stored; since stored data
        // ends on a byte boundary, the next header starts on a whole byte too.
        if (zlib.size() - at < 5 || (zlib[at] & 0x06) != 0) {
            fault = "not a stored block";
            return std::nullopt;
        }
        // Bit 0 marks the final block and is what ends the loop.
        last = (zlib[at] & 1) != 0;
        // Deflate stores these lengths low byte first, unlike the big-endian numbers of PNG and
        // zlib around them.
        const unsigned length = zlib[at + 1] | (zlib[at + 2] << 8);
        const unsigned complement = zlib[at + 3] | (zlib[at + 4] << 8);
        // The second length is the bitwise complement of the first: 5 goes with 0xFFFA, 65535 with
        // 0. The bytes left after the five of the header must hold the whole block.
        if ((length ^ 0xFFFFu) != complement || zlib.size() - at - 5 < length) {
            fault = "bad stored block length";
            return std::nullopt;
        }
        raw.insert(raw.end(), zlib.begin() + static_cast<std::ptrdiff_t>(at + 5),
                   zlib.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
        at += 5 + length;
    }
    // Exactly the checksum must remain after the final block. It is taken over the unpacked bytes,
    // row filter bytes included.
    if (zlib.size() - at != 4 || Adler32(raw) != BigEndian(std::span(zlib).subspan(at))) {
        fault = "bad Adler-32";
        return std::nullopt;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    // Each row is one filter byte followed by three bytes per pixel: a 3 x 2 image has a stride of
    // 9 and needs (9 + 1) * 2 = 20 bytes. The row loop indexes raw on the strength of this check.
    if (raw.size() != (stride + 1) * static_cast<std::size_t>(image.height)) {
        fault = "pixel data of the wrong size";
        return std::nullopt;
    }
    for (std::size_t row = 0; row < static_cast<std::size_t>(image.height); ++row) {
        // Filter 0 means the row's bytes are the pixels themselves, so they can be copied without
        // undoing a prediction. With a stride of 9, row 1 has its filter byte at 10 and its pixels
        // at 11 to 19.
        if (raw[row * (stride + 1)] != 0) {
            fault = "a row filter other than None";
            return std::nullopt;
        }
        const auto begin = raw.begin() + static_cast<std::ptrdiff_t>(row * (stride + 1) + 1);
        image.rgb.insert(image.rgb.end(), begin, begin + static_cast<std::ptrdiff_t>(stride));
    }
    return image;
}

// A file that cannot be opened gives an empty vector, which DecodeStoredPng then reports as a
// missing signature.
std::vector<std::uint8_t> ReadFile(const std::wstring& path) {
    std::vector<std::uint8_t> bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return bytes;
    }
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(file);
    return bytes;
}

TEST(Png, ChecksumsMatchTheirPublishedCheckValues) {
    struct Case {
        std::string_view input;
        std::uint32_t crc32;
        std::uint32_t adler32;
    };
    // The low half of an Adler-32 is one plus the sum of the bytes: the digits 1 to 9 add up to
    // 477, so it is 478, or 0x01DE. The value for IEND is the CRC that closes a PNG file, as that
    // chunk has no data.
    const Case cases[] = {
        {"", 0x00000000u, 0x00000001u},
        {"123456789", 0xCBF43926u, 0x091E01DEu},
        {"IEND", 0xAE426082u, 0x02D70121u},
        {"Wikipedia", 0xADAAC02Eu, 0x11E60398u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crc32(Bytes(c.input)), c.crc32) << c.input;
        EXPECT_EQ(Adler32(Bytes(c.input)), c.adler32) << c.input;
    }
    // The second argument is the CRC of what came before, so two parts must give the same value as
    // the whole.
    EXPECT_EQ(Crc32(Bytes("6789"), Crc32(Bytes("12345"))), 0xCBF43926u) << "continued over two parts";
}

TEST(Png, EncodesPixelsThatReadBack) {
    // 200 x 120 pixels need more than one stored block of 65535 bytes.
    struct Case {
        int width;
        int height;
    };
    // The largest case gives (200 * 3 + 1) * 120 = 72120 raw bytes, which exercises the step from
    // one stored block to the next.
    for (const Case c : {Case{1, 1}, Case{3, 2}, Case{200, 120}}) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(c.width * c.height * 3));
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            // Neighbouring bytes differ, so swapped channels or shifted rows show up. The cast
            // keeps the value modulo 256: index 100 gives 700 + 33 = 733, stored as 221.
            rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
        }
        std::string fault;
        const std::optional<DecodedPng> decoded = DecodeStoredPng(EncodePng(c.width, c.height, rgb), fault);
        ASSERT_TRUE(decoded) << c.width << "x" << c.height << ": " << fault;
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_EQ(decoded->rgb, rgb);
    }
    // Four pixels need 12 bytes; one too few must give an empty result rather than a picture.
    EXPECT_TRUE(EncodePng(2, 2, std::vector<std::uint8_t>(11)).empty()) << "pixels that do not fit the size";
}

TEST(Wait, AnswersWhetherTheConditionCameTrueWithinTheBound) {
    int polls = 0;
    // The condition comes true on the third poll, and the count checked next shows that it is not
    // asked again afterwards.
    EXPECT_TRUE(WaitUntil([&] { return ++polls == 3; }));
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(WaitUntil([] { return false; }, 50ms));
    // WaitFor hands back the value itself: a zero when the bound runs out, otherwise the first
    // value that is not zero, here 42 on the second call.
    EXPECT_EQ(WaitFor([] { return 0; }, 50ms), 0);
    EXPECT_EQ(WaitFor([n = 0]() mutable { return ++n == 2 ? 42 : 0; }), 42);
}

TEST(Registry, TellsAMissingValueFromAnEmptyOne) {
    const std::wstring key = L"Software\\Velmora E2E\\Support";
    // Clears what an aborted run may have left, since the checks for absence below would fail on
    // it.
    ASSERT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora E2E"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, key));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, L"Text"), std::nullopt);

    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, key, L"Empty", L""));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, key, L"Text", L"Grüße, 1 2 3"));
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, key, L"Number", 0xDEADBEEF));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, key));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, L"Empty"), L"");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, L"Text"), L"Grüße, 1 2 3");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, key, L"Number"), 0xDEADBEEFu);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, L"Number"), std::nullopt) << "a DWORD is no string";

    EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, key, L"Text"));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, L"Text"), std::nullopt);
    // Deleting the parent must take the Support key below it along, as the next check shows.
    EXPECT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora E2E"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, key));
}

TEST(App, ReportsTheExitCodeOfTheProgram) {
    AppProcess app;
    ASSERT_TRUE(app.Start(TargetPath(), L"--exit-code=3")) << Narrow(app.Error());
    // The target ends by itself here; a wait that ran out would give nullopt, which differs from
    // every exit code.
    EXPECT_EQ(app.WaitForExit(), 3u);

    AppProcess missing;
    EXPECT_FALSE(missing.Start(L"Z:\\no\\such\\program.exe"));
    EXPECT_FALSE(missing.Error().empty());
}

TEST(App, TranslatesUnixPathsToDriveZ) {
    EXPECT_EQ(WindowsPath(L"/work/build/Velmora.exe"), L"Z:\\work\\build\\Velmora.exe");
    EXPECT_EQ(WindowsPath(L"C:\\Program Files\\x.exe"), L"C:\\Program Files\\x.exe");
}

// One target program per test, ended by the fixture even when the test fails.
class TargetWindow : public testing::Test {
protected:
    // These numbers must match the identifiers the target program gives its controls.
    static constexpr int EditId = 100;
    static constexpr int LogId = 101;

    // Must return void, because the ASSERT macros leave a function with a plain return. The window
    // is waited for first, as the controls are looked up among its children.
    void Start(std::wstring_view arguments = {}) {
        ASSERT_TRUE(app.Start(TargetPath(), arguments)) << Narrow(app.Error());
        window = app.WaitForWindow(L"Velmora E2E Target");
        ASSERT_NE(window, nullptr) << "the target's window did not show";
        edit = FindChildById(window, EditId);
        log = FindChildById(window, LogId);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(log, nullptr);
    }

    // Polls because the target writes its log in its own time after the input was sent. The line
    // may stand anywhere in the log, and a part of a line matches too.
    bool Logged(std::wstring_view line) {
        return WaitUntil([&] { return WindowText(log).find(line) != std::wstring::npos; });
    }

    std::string LogText() { return Narrow(WindowText(log)); }

    AppProcess app;
    HWND window = nullptr;
    HWND edit = nullptr;
    HWND log = nullptr;
};

TEST_F(TargetWindow, IsFoundWithItsControlsInAnotherProcess) {
    Start();
    EXPECT_EQ(FindTopLevel({.className = L"velmorae2etarget", .processId = app.Pid()}), window)
        << "class names compare without case";
    EXPECT_EQ(WindowProcessId(window), app.Pid());
    EXPECT_NE(app.Pid(), GetCurrentProcessId());
    EXPECT_TRUE(SameClass(edit, L"Edit"));
    EXPECT_TRUE(SameClass(log, L"Static"));
    EXPECT_EQ(FindChildById(window, 4711), nullptr);

    // Measured from the window's client area, so the position on the screen and the frame's
    // thickness do not matter.
    const RECT editRect = RectInClientOf(edit, window);
    EXPECT_EQ(editRect.left, 10);
    EXPECT_EQ(editRect.top, 10);
    EXPECT_EQ(Width(editRect), 360);
    EXPECT_EQ(Height(editRect), 80);
    EXPECT_TRUE(Responds(window));

    app.End();
    // The old handle is polled, since the window may vanish slightly later than the process.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window); })) << "ending the process takes its window";
}

TEST_F(TargetWindow, TypedTextAndEnterReachTheFocusedBox) {
    Start();
    // Injected keys go to whichever window has the keyboard, so the target has to be in front
    // before anything is typed.
    ASSERT_TRUE(BringToForeground(window));
    ASSERT_TRUE(TypeText(L"Hello, Wine 8!"));
    ASSERT_TRUE(PressEnter());
    ASSERT_TRUE(TypeText(L"ok"));
    // Enter shows up in the box as a carriage return and a line feed. The keys are handled after
    // the sending calls return, hence the poll.
    EXPECT_TRUE(WaitUntil([&] { return WindowText(edit) == L"Hello, Wine 8!\r\nok"; }))
        << Narrow(WindowText(edit));
}

TEST_F(TargetWindow, CtrlSpaceFiresTheHotkey) {
    Start(L"--hotkey");
    // As every test presses it: again where a loaded Wine dropped the Ctrl and typed the space.
    EXPECT_TRUE(PressChordOn(
        window, {VK_CONTROL, VK_SPACE},
        [&] { return WindowText(log).find(L"hotkey 1") != std::wstring::npos; }, "Ctrl+Space"))
        << LogText();
}

TEST_F(TargetWindow, DoubleClickArrivesAtThePointInClientCoordinates) {
    Start();
    const RECT client = ClientScreenRect(window);
    // The point is given on the screen and the target logs it in its own client coordinates, so
    // 200,220 coming back proves both conversions. It lies below the edit box, which ends at 90.
    ASSERT_TRUE(DoubleClickAt({client.left + 200, client.top + 220}));
    EXPECT_TRUE(Logged(L"dblclk 200,220")) << LogText();
}

TEST_F(TargetWindow, TrayIconsAreFoundByTheirPlaceOldestRightmost) {
    Start(L"--tray");
    // Icon places mean something only once the target has added its icons.
    ASSERT_TRUE(Logged(L"tray added")) << LogText();
    HWND taskbar = FindTaskbar();
    ASSERT_NE(taskbar, nullptr) << "no virtual desktop with a task bar";
    const std::optional<POINT> oldest = TrayIconPoint(0);
    const std::optional<POINT> next = TrayIconPoint(1);
    ASSERT_TRUE(oldest && next);
    // Place 0 is the rightmost, so the next icon lies one pitch to its left and the difference is
    // positive.
    EXPECT_EQ(oldest->x - next->x, TrayIconPitch);

    // The log tells the icons apart: 7 is the oldest one, at place 0, and 8 the one at place 1.
    ASSERT_TRUE(DoubleClickAt(*next));
    EXPECT_TRUE(Logged(L"tray 8 dblclk")) << LogText();
    ASSERT_TRUE(DoubleClickAt(*oldest));
    EXPECT_TRUE(Logged(L"tray 7 dblclk")) << LogText();
    SaveWindowScreenshot(taskbar, L"taskbar");
}

TEST_F(TargetWindow, ScreenshotIsAPngOfTheWindowAsShown) {
    Start();
    ASSERT_TRUE(Responds(window));
    const std::wstring path = SaveWindowScreenshot(window, L"target");
    ASSERT_FALSE(path.empty());
    std::string fault;
    const std::optional<DecodedPng> png = DecodeStoredPng(ReadFile(path), fault);
    ASSERT_TRUE(png) << fault;
    // The picture is compared with the whole window, frame and caption included, not just its
    // client area.
    const RECT outer = ScreenRect(window);
    EXPECT_EQ(png->width, Width(outer));
    EXPECT_EQ(png->height, Height(outer));
    // A frame, a caption and white boxes: a capture of nothing would be one colour.
    std::set<std::uint32_t> colours;
    // Each pixel is packed into one number, so white is 0xFFFFFF. The scan ends at the third
    // colour, which is all the check below needs.
    for (std::size_t i = 0; i + 2 < png->rgb.size() && colours.size() < 3; i += 3) {
        colours.insert((std::uint32_t{png->rgb[i]} << 16) | (std::uint32_t{png->rgb[i + 1]} << 8) |
                       png->rgb[i + 2]);
    }
    EXPECT_GE(colours.size(), 3u);
}

} // namespace
