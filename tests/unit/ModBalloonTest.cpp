/*
 * Runs ModBalloon on a simulated desktop and checks, field by field, the notification requests it
 * sends to the shell. A helper sets the simulated shell32 major version and builds the balloon
 * over the same desktop; a call such as AddTrayIcon then leaves its request in trayRequests,
 * readable as raw bytes, as the ANSI structure or as the Unicode one. The structure size chosen
 * from the version runs through most of the tests, because it also decides between ANSI and
 * Unicode. The last tests cover SetTopMost and a source of version information that gives bad
 * answers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/WinConst.h"
#include "shell/ModBalloon.h"
#include "sim/SimDesktop.h"

namespace velmora {
namespace {

constexpr Hwnd MainWindow = 0x00120034;

// The narrow title is cut to the array and gets no terminator of its own; a shorter one is
// followed by zeros from the memset. The wide title is kept whole, so a test can tell which of the
// two a request was made from.
TrayEntry Entry(std::int32_t id, std::string_view title, Hicon icon = 0x1C0) {
    TrayEntry e;
    std::memset(e.Title, 0, sizeof e.Title);
    std::memcpy(e.Title, title.data(), std::min(title.size(), sizeof e.Title));
    e.WideTitle = sim::Utf16(title);
    e.Id = id;
    e.hIcon = icon;
    return e;
}

// n counts bytes, not elements, so callers scale by the element size for UTF-16 fields. An n of 0
// gives true.
bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::all_of(b, b + n, [](std::uint8_t x) { return x == 0; });
}

// The desktop is declared before the balloon because the balloon is built from its parts. The
// constructor body sets the major version after the balloon exists, so the tests pass only if the
// version is read later than construction. No value stands for a shell without version
// information.
struct BalloonOnSim {
    explicit BalloonOnSim(std::optional<int> major) {
        d.shell32Major = major;
        balloon.SetMainWindow(MainWindow);
    }
    sim::SimDesktop d;
    ModBalloon balloon{d.shell, d.version, d.wm};
};

TEST(ModBalloon, EveryRequestOfARunHasTheSizeOfTheShellsMajorVersionReadOnce) {
    struct Case {
        std::optional<int> major;
        std::uint32_t size;
    };
    // This build's sizes: 952, 936 and 88 bytes in the 32-bit one, 968, 952 and 104 in the x86-64 one.
    const std::uint32_t w3 = NOTIFYICONDATAW_V3_SIZE, w2 = NOTIFYICONDATAW_V2_SIZE,
                        a1 = NOTIFYICONDATAA_V1_SIZE;
    // The match is exact, not "at least": 6 gives the third layout, 5 the second, and 7 and 10
    // fall back to the first just as 4, 0 and no version do.
    const Case cases[] = {{6, w3}, {5, w2}, {4, a1}, {7, a1}, {10, a1}, {0, a1}, {std::nullopt, a1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major ? std::to_string(*c.major) : "no version information");
        // A fresh desktop and balloon for each case, as the size is kept after the first reading
        // and the query count must start at 0.
        BalloonOnSim s(c.major);
        s.balloon.AddTrayIcon(Entry(0, "a"));
        s.balloon.AddTrayIcon(Entry(1, "b"));
        s.balloon.RemoveTrayIcon(0);
        std::vector<std::uint32_t> messages;
        for (const sim::TrayRequest& r : s.d.trayRequests) {
            messages.push_back(r.message);
            EXPECT_EQ(r.cbSize(), c.size);
            EXPECT_EQ(r.bytes.size(), c.size);
            // Unicode wherever the shell has it; ANSI only for the first layout.
            EXPECT_EQ(r.wide, c.size != a1);
        }
        // Each add is followed at once by its version request, while a delete goes alone: two adds
        // and one delete make five requests.
        EXPECT_EQ(messages, (std::vector<std::uint32_t>{win::NIM_ADD, win::NIM_SETVERSION, win::NIM_ADD,
                                                        win::NIM_SETVERSION, win::NIM_DELETE}));
        // Five requests but one query: the size is worked out for the first and reused for the
        // rest.
        EXPECT_EQ(s.d.versionSizeQueries, 1);
        EXPECT_EQ(s.balloon.NotifyIconDataSize, static_cast<std::int32_t>(c.size));
    }
}

TEST(ModBalloon, TheAddRequestCarriesTheEntryTheTipAndVersionThreeAndNothingElse) {
    BalloonOnSim s(6);
    s.balloon.AddTrayIcon(Entry(7, "Untitled - Notepad", 0xABCD));
    ASSERT_EQ(s.d.trayRequests.size(), 2u);
    ASSERT_TRUE(s.d.trayRequests[0].wide);
    const NotifyIconDataW& r = s.d.trayRequests[0].wdata;
    EXPECT_EQ(r.hWnd, MainWindow);
    EXPECT_EQ(r.uID, 7u);
    // 7 is message (1), icon (2) and tip (4) together, so the shell takes the callback number, the
    // picture and the text from this one request.
    EXPECT_EQ(r.uFlags, 7u);
    EXPECT_EQ(r.uCallbackMessage, TrayCallbackMessage);
    EXPECT_EQ(r.hIcon, 0xABCDu);
    EXPECT_EQ(r.uVersion, 3u);
    EXPECT_EQ(std::u16string(r.szTip, 18), u"Untitled - Notepad");
    // The title is 18 UTF-16 units, so the rest of the tip starts at unit 18; the length is in
    // bytes, hence the 18 units taken off as 36.
    EXPECT_TRUE(AllZero(r.szTip + 18, sizeof r.szTip - 18 * sizeof(char16_t)));
    // uVersion, which is 3, lies between the two zeroed stretches, so the check runs from dwState
    // up to it and the next one starts at szInfoTitle, just after it.
    EXPECT_TRUE(
        AllZero(&r.dwState, offsetof(NotifyIconDataW, uVersion) - offsetof(NotifyIconDataW, dwState)));
    EXPECT_TRUE(AllZero(r.szInfoTitle, sizeof(NotifyIconDataW) - offsetof(NotifyIconDataW, szInfoTitle)));
    // The version request is the add request again, byte for byte.
    EXPECT_EQ(s.d.trayRequests[1].bytes, s.d.trayRequests[0].bytes);
}

TEST(ModBalloon, TheAnsiAddRequestOfAnOldShellPadsTheTipWithSpaces) {
    BalloonOnSim s(4);
    s.balloon.AddTrayIcon(Entry(7, "Untitled - Notepad", 0xABCD));
    ASSERT_EQ(s.d.trayRequests.size(), 2u);
    ASSERT_FALSE(s.d.trayRequests[0].wide);
    const NotifyIconDataA& r = s.d.trayRequests[0].data;
    EXPECT_EQ(r.uID, 7u);
    EXPECT_EQ(r.uFlags, 7u);
    EXPECT_EQ(r.uCallbackMessage, TrayCallbackMessage);
    EXPECT_EQ(r.hIcon, 0xABCDu);
    EXPECT_EQ(r.uVersion, 3u);
    EXPECT_EQ(std::string(r.szTip, 18), "Untitled - Notepad");
    EXPECT_TRUE(AllZero(r.szTip + 18, 51 - 18)); // the title's own NULs, then one more
    // 18 characters, 33 zeros and 77 spaces make up the 128 bytes of szTip. A reader that stops at
    // the first NUL sees the title alone.
    EXPECT_EQ(std::string(r.szTip + 51, 77), std::string(77, ' '));
    EXPECT_TRUE(AllZero(r.szInfoTitle, sizeof(NotifyIconDataA) - offsetof(NotifyIconDataA, szInfoTitle)));
    EXPECT_EQ(s.d.trayRequests[1].bytes, s.d.trayRequests[0].bytes);
}

TEST(ModBalloon, TheUnicodeTipKeepsEveryScriptAndIsCutAt127) {
    // Longer than szTip by design: its 128 units leave room for 127 and the terminator, so 130
    // loses its last three.
    const std::u16string long130(130, u'x');
    struct Case {
        std::u16string title;
        std::u16string tip;
    };
    const Case cases[] = {
        {u"Документ — Блокнот", u"Документ — Блокнот"},
        {u"文档 - 记事本", u"文档 - 记事本"},
        {u"Notes \U0001F4DD", u"Notes \U0001F4DD"},
        {long130, long130.substr(0, 127)},
        {u"", u""},
    };
    for (const Case& c : cases) {
        BalloonOnSim s(5);
        // The narrow title is left empty, so a right tip can come only from WideTitle.
        TrayEntry e = Entry(3, "");
        e.WideTitle = c.title;
        s.balloon.AddTrayIcon(e);
        ASSERT_NE(s.d.Icon(MainWindow, 3), nullptr);
        EXPECT_EQ(s.d.Icon(MainWindow, 3)->wideTip, c.tip) << sim::Utf8(c.title);
    }
}

TEST(ModBalloon, ModifyTipChangesOnlyTheTipOfThatIcon) {
    BalloonOnSim s(6);
    s.balloon.AddTrayIcon(Entry(2, "Inbox - Mail", 0xABCD));
    // Drops the add and its version request, so that the first entry below is the modify.
    s.d.trayRequests.clear();
    TrayEntry e = Entry(2, "");
    e.WideTitle = u"Inbox (1) - Mail";
    s.balloon.ModifyTip(e);
    ASSERT_EQ(s.d.trayRequests.size(), 1u);
    const sim::TrayRequest& r = s.d.trayRequests[0];
    EXPECT_EQ(r.message, win::NIM_MODIFY);
    EXPECT_EQ(r.wdata.uFlags, win::NIF_TIP);
    EXPECT_EQ(r.wdata.uID, 2u);
    EXPECT_EQ(s.d.Icon(MainWindow, 2)->tip, "Inbox (1) - Mail");
    // The flags name the tip alone, so the shell keeps the picture from the add although this
    // entry carries the helper's default icon.
    EXPECT_EQ(s.d.Icon(MainWindow, 2)->hIcon, 0xABCDu);
}

TEST(ModBalloon, TheDeleteRequestNamesOnlyTheIcon) {
    BalloonOnSim s(5);
    // No icon 9 was added: the request goes out all the same, without a check against earlier
    // adds.
    s.balloon.RemoveTrayIcon(9);
    ASSERT_EQ(s.d.trayRequests.size(), 1u);
    // cbSize, hWnd and uID sit at the same offsets in both structures, so the ANSI view reads them
    // correctly from a Unicode request too. The fields after them are checked through the wide
    // view.
    const NotifyIconDataA& r = s.d.trayRequests[0].data;
    EXPECT_EQ(s.d.trayRequests[0].message, win::NIM_DELETE);
    EXPECT_EQ(r.cbSize, NOTIFYICONDATAW_V2_SIZE);
    EXPECT_EQ(r.hWnd, MainWindow);
    EXPECT_EQ(r.uID, 9u);
    const NotifyIconDataW& w = s.d.trayRequests[0].wdata;
    EXPECT_TRUE(AllZero(&w.uFlags, sizeof w - offsetof(NotifyIconDataW, uFlags)));
}

TEST(ModBalloon, SetTopMostMovesIntoOrOutOfTheBandAndActivates) {
    sim::SimDesktop d;
    ModBalloon balloon(d.shell, d.version, d.wm);
    const Hwnd w = d.AddWindow("Prompt").hwnd;
    // Into the band first, then out of it, so the second pass starts from a window that really is
    // topmost.
    for (const bool topMost : {true, false}) {
        d.setWindowPosCalls.clear();
        // Cleared on each pass; otherwise the second would find the window in front from the first
        // and prove nothing.
        d.foreground = 0;
        balloon.SetTopMost(w, topMost);
        ASSERT_EQ(d.setWindowPosCalls.size(), 1u);
        const sim::SetWindowPosCall& c = d.setWindowPosCalls[0];
        // -1 is HWND_TOPMOST and -2 is HWND_NOTOPMOST.
        EXPECT_EQ(c.insertAfter, topMost ? -1 : -2);
        EXPECT_TRUE(c.x == 0 && c.y == 0 && c.cx == 0 && c.cy == 0);
        // 3 is SWP_NOSIZE with SWP_NOMOVE: the zero position and size above are ignored and the
        // window stays where it is.
        EXPECT_EQ(c.flags, 3u);
        EXPECT_EQ(d.Get(w).topMost, topMost);
        EXPECT_EQ(d.foreground, w);
    }
}

// Version information that does not hold what it should.
class OddVersionInfo final : public VersionInfo {
public:
    std::uint32_t size = 256;
    bool answers = true;
    std::uint32_t fixedLength = 52;
    bool nullFixed = false;
    // In the fixed file information the high half of the file version starts at byte 8, low word
    // first. The major number is therefore bytes 10 and 11, and 6, 0 reads as 6 in little-endian
    // order.
    std::uint8_t fixed[52] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0}; // major 6

    std::uint32_t GetFileVersionInfoSizeA(const char*, std::uint32_t*) override { return size; }
    // Reports success but writes nothing into the caller's buffer; the answer comes from
    // VerQueryValueA, which hands out its own array.
    bool GetFileVersionInfoA(const char*, std::uint32_t, std::uint32_t, void*) override { return true; }
    // Pointer and length are filled in even when the call reports failure, so a caller that
    // ignored the result would still read major 6 and fail the "root block refused" case.
    bool VerQueryValueA(const void*, const char*, const void** buffer, std::uint32_t* length) override {
        *buffer = nullFixed ? nullptr : fixed;
        *length = fixedLength;
        return answers;
    }
    std::string OwnFileVersion() override { return {}; }
};

TEST(ModBalloon, VersionInformationThatMakesNoSenseCountsAsNone) {
    struct Case {
        const char* name;
        std::uint32_t size;
        bool answers;
        std::uint32_t fixedLength;
        bool nullFixed;
        std::uint32_t expected;
    };
    // The first row gives the third layout; each later row spoils one thing, so its fallback to
    // the first layout is due to that alone. 0x80000000 is negative as a signed number, while
    // 0x7FFFFFFF stays positive and gets past a check of the sign.
    const Case cases[] = {
        {"sound", 256, true, 52, false, NOTIFYICONDATAW_V3_SIZE},
        {"negative size", 0x80000000u, true, 52, false, NOTIFYICONDATAA_V1_SIZE},
        {"absurd size", 0x7FFFFFFFu, true, 52, false, NOTIFYICONDATAA_V1_SIZE},
        {"root block refused", 256, false, 52, false, NOTIFYICONDATAA_V1_SIZE},
        {"root block too short", 256, true, 4, false, NOTIFYICONDATAA_V1_SIZE},
        {"no root block", 256, true, 52, true, NOTIFYICONDATAA_V1_SIZE},
    };
    for (const Case& c : cases) {
        sim::SimDesktop d;
        OddVersionInfo v;
        v.size = c.size;
        v.answers = c.answers;
        v.fixedLength = c.fixedLength;
        v.nullFixed = c.nullFixed;
        ModBalloon balloon(d.shell, v, d.wm);
        // Any request makes the balloon read the version; a delete needs no entry.
        balloon.RemoveTrayIcon(0);
        EXPECT_EQ(balloon.NotifyIconDataSize, static_cast<std::int32_t>(c.expected)) << c.name;
    }
}

} // namespace
} // namespace velmora
