// Velmora.exe's resources as Windows itself reads them: the icon groups in the order the shell
// meets them, every icon image a bitmap rather than PNG, the version strings and the manifest.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/App.h"

namespace {

using namespace velmora::e2e;

// The directory of an icon group as it sits in the file: GRPICONDIR then one 14-byte entry an
// image, whose last field names the RT_ICON resource that holds it.
#pragma pack(push, 2)
struct GroupIconEntry {
    // A byte holds at most 255, and the icon format writes 256 as 0. The sizes expected here stop
    // at 128, so they can be compared with the field directly.
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)
// The fields end at offset 14, but the DWORD would otherwise give the struct 4-byte alignment and
// pad it to 16. Every entry after the first would then be read from the wrong place.
static_assert(sizeof(GroupIconEntry) == 14);

// The resource types for the wide calls; the <windows.h> names follow the ANSI build.
const LPCWSTR kIconType = MAKEINTRESOURCEW(3);
const LPCWSTR kGroupIconType = MAKEINTRESOURCEW(14);
const LPCWSTR kManifestType = MAKEINTRESOURCEW(24);

// One image of a group. The size serves as both width and height, and the bit count is checked in
// the directory and in the image's own header.
struct ImageExpectation {
    int size;
    int bitCount;
};

// A resource name is either a string pointer or a small integer carried in the pointer value,
// which must not be dereferenced. Integers become "#" and the number, so 1 gives "#1".
std::wstring ResourceName(LPCWSTR name) {
    return IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                : std::wstring(name);
}

// Makes wide text printable in test messages. Anything outside ASCII becomes '?', so the result is
// not fit for opening files or comparing names.
std::string Narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// A lambda would not do: the callback must be __stdcall on x86.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
    // The name is copied into a string of its own, so the list doesn't depend on the pointer
    // passed to the callback. Returning TRUE keeps the enumeration going.
    reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(ResourceName(name));
    return TRUE;
}

// The module is loaded once for the suite and shared by its tests, which only read from it.
class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        path_ = WindowsPath(AppPath());
        // As a data file: nothing of the program runs, and its resources read the same as the
        // shell reads them for the file's picture.
        module_ =
            LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
            module_ = nullptr;
        }
    }
    // A fatal failure here keeps the test body from running, so the tests can use the path and the
    // module without checking them again.
    void SetUp() override {
        ASSERT_FALSE(path_.empty()) << "pass --app=PATH to Velmora.exe";
        ASSERT_NE(module_, nullptr) << "cannot load " << Narrow(path_) << " as a data file, error "
                                    << GetLastError();
    }

    // Returns a view into the loaded module, not a copy: it needs no freeing but must not be used
    // after TearDownTestSuite. A resource that cannot be found or loaded gives an empty span,
    // which callers catch by checking the size.
    static std::span<const std::uint8_t> Resource(LPCWSTR name, LPCWSTR type) {
        HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr) {
            return {};
        }
        HGLOBAL loaded = LoadResource(module_, found);
        const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (data == nullptr) {
            return {};
        }
        return {static_cast<const std::uint8_t*>(data), SizeofResource(module_, found)};
    }

    static std::vector<std::wstring> GroupIconNames() {
        std::vector<std::wstring> names;
        // The enumeration finishes before the call returns, so passing the address of a local
        // vector is sound. The order of the callbacks is the order of the result.
        EnumResourceNamesW(module_, kGroupIconType, CollectName, reinterpret_cast<LONG_PTR>(&names));
        return names;
    }

    // Checks the group's directory against the expected images, in order, and each image's own
    // bytes: a DIB header that agrees with the directory, and no PNG.
    static void CheckGroup(LPCWSTR group, const std::vector<ImageExpectation>& expected) {
        const std::span<const std::uint8_t> dir = Resource(group, kGroupIconType);
        // The directory opens with three WORDs: a reserved one, the type and the image count.
        // These 6 bytes must exist before they are copied out.
        ASSERT_GE(dir.size(), 6u);
        WORD header[3];
        std::memcpy(header, dir.data(), sizeof header);
        EXPECT_EQ(header[1], 1) << "an icon group, not a cursor group";
        // This and the next check are fatal because the loop relies on them to stay inside the
        // directory. Seven images, for example, need 6 + 7 * 14 = 104 bytes.
        ASSERT_EQ(header[2], expected.size());
        ASSERT_EQ(dir.size(), 6 + expected.size() * sizeof(GroupIconEntry));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "image " << i + 1);
            GroupIconEntry entry;
            // Entries start at offsets 6, 20, 34 and so on, which are not all multiples of 4, so
            // each is copied out rather than read through a cast pointer.
            std::memcpy(&entry, dir.data() + 6 + i * sizeof entry, sizeof entry);
            const int size = expected[i].size;
            EXPECT_EQ(entry.width, size);
            EXPECT_EQ(entry.height, size);
            EXPECT_EQ(entry.bitCount, expected[i].bitCount);

            const std::span<const std::uint8_t> image = Resource(MAKEINTRESOURCEW(entry.id), kIconType);
            ASSERT_EQ(image.size(), entry.bytesInRes);
            // Guards both the signature comparison and the header copy below. It also stops a
            // missing image whose directory entry claims zero bytes, which would pass the check
            // above.
            ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
            const std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G'};
            EXPECT_NE(std::memcmp(image.data(), pngSignature, sizeof pngSignature), 0) << "stored as PNG";
            BITMAPINFOHEADER bih;
            std::memcpy(&bih, image.data(), sizeof bih);
            EXPECT_EQ(bih.biSize, sizeof(BITMAPINFOHEADER));
            EXPECT_EQ(bih.biWidth, size);
            EXPECT_EQ(bih.biHeight, 2 * size) << "the colour bitmap and its AND mask";
            EXPECT_EQ(bih.biBitCount, expected[i].bitCount);
            EXPECT_EQ(bih.biCompression, static_cast<DWORD>(BI_RGB));
            // Images of 8 bits or fewer carry a full colour table of 4 bytes a colour: 8 bytes at
            // 1 bit, 64 at 4 bits. A 32-bit image has none.
            const std::size_t palette = bih.biBitCount <= 8 ? (std::size_t{1} << bih.biBitCount) * 4 : 0;
            // Bytes in one bitmap row, rounded up to a multiple of 4. A 16-pixel row at 1 bit
            // needs 2 bytes but takes (16 + 31) / 32 * 4 = 4.
            const auto stride = [](int width, int bits) {
                return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
            };
            // Header, palette, colour rows and mask rows must account for every byte. For 32 px at
            // 4 bits that is 40 + 64 + (16 + 4) * 32 = 744.
            EXPECT_EQ(image.size(),
                      sizeof bih + palette + (stride(size, bih.biBitCount) + stride(size, 1)) * size);
        }
    }

    static std::wstring path_;
    static HMODULE module_;
};

std::wstring Resources::path_;
HMODULE Resources::module_ = nullptr;

TEST_F(Resources, ThePadlockIsTheFirstIconGroupAndTheWindowPictureTheOther) {
    // Named groups sort before numbered ones, so "ABC" is what Explorer shows for the file.
    EXPECT_EQ(GroupIconNames(), (std::vector<std::wstring>{L"ABC", L"#1"}));
}

// 20 and 24 px are the small icon at 120 and 144 DPI.
TEST_F(Resources, ThePadlockHasSevenSizesOfBitmapsWithAlpha) {
    CheckGroup(L"ABC", {{16, 32}, {20, 32}, {24, 32}, {32, 32}, {48, 32}, {64, 32}, {128, 32}});
}

TEST_F(Resources, ThePadlockStandsOnATransparentBackground) {
    // Read through the image Windows builds, so that what counts is what a window would show.
    for (int size : {16, 20, 24, 32, 48, 64, 128}) {
        SCOPED_TRACE(::testing::Message() << size << " px");
        // Without LR_SHARED the icon belongs to the test, which must destroy it.
        HICON icon = static_cast<HICON>(LoadImageW(module_, L"ABC", IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        // GetIconInfo makes new colour and mask bitmaps that the caller must delete, separately
        // from the icon.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAPINFO bmi{};
        // The negative height asks for rows from the top down, so that pixel (x, y) is at y * size
        // + x. At 32 bits a row needs no padding.
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
        HDC dc = GetDC(nullptr);
        const int rows =
            GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &bmi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
        // Checked only after everything has been released, so a failed read leaks no handles.
        ASSERT_EQ(rows, size);
        // Each pixel reads as 0xAARRGGBB, so the shift leaves the alpha.
        const auto alpha = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * size + x)] >> 24; };
        EXPECT_EQ(alpha(0, 0), 0u) << "top-left corner";
        EXPECT_EQ(alpha(size - 1, 0), 0u) << "top-right corner";
        // At 16 px this is the pixel (8, 12).
        EXPECT_EQ(alpha(size / 2, size * 3 / 4), 255u) << "middle of the body";
    }
}

TEST_F(Resources, TheWindowPictureHasItsThreeClassicImages) {
    CheckGroup(MAKEINTRESOURCEW(1), {{32, 1}, {32, 4}, {16, 4}});
}

TEST_F(Resources, TheVersionBlockNamesTheProgram) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, block.data()));

    void* value = nullptr;
    UINT length = 0;
    // The root query yields the fixed part of the version block. The pointers returned here and
    // below lead into the block, so it must stay alive and unchanged while they are used.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major number and the low word the minor, so with the zero below this
    // reads 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // Four bytes are exactly one language and code page pair.
    ASSERT_EQ(length, 4u);
    WORD translation[2];
    std::memcpy(translation, value, sizeof translation);
    EXPECT_EQ(translation[0], 0x0409) << "US English";
    EXPECT_EQ(translation[1], 1200) << "Unicode";

    const std::map<std::wstring, std::wstring> strings = {
        {L"Comments", L"Velmora"},     {L"FileDescription", L"Velmora"},      {L"ProductName", L"Velmora"},
        {L"InternalName", L"Velmora"}, {L"OriginalFilename", L"Velmora.exe"}, {L"FileVersion", L"1.00"},
        {L"ProductVersion", L"1.00"},
    };
    for (const auto& [key, expected] : strings) {
        // The table's name is the pair checked above in hexadecimal: language 0409, then code page
        // 1200, which is 04B0.
        const std::wstring query = L"\\StringFileInfo\\040904B0\\" + key;
        value = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), &value, &length)) << Narrow(key);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), expected) << Narrow(key);
    }
}

// The attributes of every <assemblyIdentity> element of the manifest, in order.
std::vector<std::map<std::string, std::string>> AssemblyIdentities(std::string_view xml) {
    std::vector<std::map<std::string, std::string>> result;
    constexpr std::string_view tag = "<assemblyIdentity";
    // Closing tags do not match, because their '<' is followed by '/'.
    for (std::size_t at = xml.find(tag); at != std::string_view::npos; at = xml.find(tag, at + 1)) {
        const std::size_t end = xml.find('>', at);
        std::string_view element = xml.substr(at + tag.size(), end - at - tag.size());
        std::map<std::string, std::string> attributes;
        // Each pass takes one attribute and drops the text through its closing quote, so an '='
        // inside a value is never taken for another attribute. Values must be in double quotes,
        // with no space before the '='. The '/' of a self-closing element is left over and
        // ignored.
        for (std::size_t eq = element.find('='); eq != std::string_view::npos; eq = element.find('=')) {
            std::size_t nameStart = element.find_last_of(" \t\r\n", eq) + 1;
            const std::string name(element.substr(nameStart, eq - nameStart));
            const std::size_t open = element.find('"', eq);
            const std::size_t close = element.find('"', open + 1);
            attributes[name] = std::string(element.substr(open + 1, close - open - 1));
            element.remove_prefix(close + 1);
        }
        result.push_back(std::move(attributes));
    }
    return result;
}

TEST_F(Resources, TheManifestAsksForVersionSixOfTheCommonControls) {
    // Number 1 is the manifest that Windows applies to the process an executable starts.
    const std::span<const std::uint8_t> manifest = Resource(MAKEINTRESOURCEW(1), kManifestType);
    ASSERT_FALSE(manifest.empty());
    // The view takes its length from the resource, as the text need not end in a null.
    const std::string_view xml(reinterpret_cast<const char*>(manifest.data()), manifest.size());
    const auto identities = AssemblyIdentities(xml);
    // Fatal, since both elements are indexed below.
    ASSERT_EQ(identities.size(), 2u) << xml;

    // The program's own identity comes first, then the one it depends on, both of the build's
    // architecture.
#ifdef _WIN64
    const std::string arch = "amd64";
#else
    const std::string arch = "x86";
#endif
    const std::map<std::string, std::string> own = {{"version", "1.0.0.0"},
                                                    {"processorArchitecture", arch},
                                                    {"name", "Velmora.Velmora"},
                                                    {"type", "win32"}};
    // Whole maps are compared, so an extra attribute fails as surely as a missing or different
    // one, while their order in the XML does not matter.
    EXPECT_EQ(identities[0], own);
    const std::map<std::string, std::string> controls = {
        {"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", arch},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"},
    };
    EXPECT_EQ(identities[1], controls);
    EXPECT_NE(xml.find("<dependentAssembly>"), std::string_view::npos);
}

} // namespace
