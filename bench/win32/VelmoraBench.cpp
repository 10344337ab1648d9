// The real Velmora.exe timed from outside, as a person meets it: a new password typed twice in
// the main window's Password box and the prompt, from the last Enter until the registry holds
// its hash, Ctrl+Space until the window in front is gone behind an icon, a double-click on that
// icon until the prompt is up, Enter in the prompt until the window is back, and a start until
// the main window shows. Beside them the program's private memory, the exe's size and imports,
// and the hash it pays for each new password and each check.
//
// Each figure is taken beside its floor, the least any program could take for the same thing,
// one run of the figure and one of its floor in turn, so that a busy machine slows both alike:
// the start and the idle memory beside a bare program of one window with the same manifest, the
// lock beside the hide and Velmora's tray requests made from here, the unlock beside a verify
// and a show made from here, the new password beside the same store made from here, and the build's
// hash (x86-64 or 32-bit, as this program is built) beside the x86-64 one of this machine's own
// libsodium.
//
//   VelmoraBench.exe --app=Velmora.exe --target=velmora_e2e_lock_target.exe --bare=VelmoraBareWindow.exe
//                    --native-hash=velmora_native_hash --scratch=FILE [--runs=N] [--out=FILE]
//
// Under Wine it runs through tools/wine/run-test.sh (tools/bench.sh does that), which gives it a
// display and a prefix of its own; --native-hash is a Linux program, which Wine starts as it is,
// and --scratch a Linux path where that program leaves its time. Every figure is the spread of
// N runs, timed with QueryPerformanceCounter. FILE gets one tab-separated line a figure: name,
// median, p10, p90, min, max, runs, unit, rule, limit, floor's name, floor's median, judged,
// label; and one line "imports" with the DLL names. The rule is "most" (the median is at most
// the limit), "ratio" (figure / floor) or "over" (figure - floor); judged is that quotient or
// difference, the median of the pairs taken in turn.
#include <windows.h>

#include <psapi.h>
#include <shellapi.h>
#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/LockPassword.h"
#include "platform/win32/UniqueHandle.h"
#include "support/App.h"
#include "support/Controls.h"
#include "support/Input.h"
#include "support/Registry.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/Tray.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"
#include "ui/Layout.h"

namespace {

using namespace velmora;
using namespace velmora::e2e;
using namespace std::chrono_literals;

#ifdef _WIN64
constexpr const char* BuildName = "x86-64";
constexpr double HashLimit = 1.05;
#else
constexpr const char* BuildName = "32-bit";
constexpr double HashLimit = 1.15;
#endif

constexpr wchar_t UserKey[] = L"Software\\Velmora\\Password";
// Where the keystroke's floor stores its hash: the same kind of value, out of Velmora's way.
constexpr wchar_t FloorKey[] = L"Software\\Velmora Bench\\Password";
constexpr wchar_t TargetCaption[] = L"Velmora Bench Target";
constexpr wchar_t BareCaption[] = L"Velmora Bench Bare";
constexpr double BoundMs = 10000;
// Idle is some time after the main window shows, once start-up's last messages are handled.
constexpr DWORD IdleSettleMs = 500;
// The CPU Velmora uses at rest is read over windows of this length, and given per minute.
constexpr DWORD IdleCpuWindowMs = 15000;

double NowMs() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

// Checks the condition about once a millisecond, which is the resolution of every time below;
// a tighter loop would compete with Velmora for the wineserver it is being timed against.
// The milliseconds from start until it held, or nothing once the bound has passed.
std::optional<double> Until(double start, const std::function<bool()>& holds, double boundMs = BoundMs) {
    for (;;) {
        if (holds()) {
            return NowMs() - start;
        }
        if (NowMs() - start > boundMs) {
            return std::nullopt;
        }
        Sleep(1);
    }
}

// Quotient is a ratio shown without a limit: a figure that explains another one.
enum class Rule { None, Most, Ratio, Over, Quotient };

const char* RuleName(Rule rule) {
    switch (rule) {
    case Rule::Most:
        return "most";
    case Rule::Ratio:
        return "ratio";
    case Rule::Over:
        return "over";
    case Rule::Quotient:
        return "quotient";
    case Rule::None:
        break;
    }
    return "-";
}

struct Figure {
    std::string name;
    std::string label;
    std::string unit;
    Rule rule = Rule::None;
    double limit = 0;
    const Figure* floor = nullptr; // for Ratio, Quotient and Over
    std::vector<double> samples;
};

double Rank(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return Rank(samples, 0.5);
}

// The figure against its floor, pair by pair where they were taken in turn: a pair shares the
// machine's load of its moment, which a quotient of two medians would not.
std::optional<double> Judged(const Figure& f) {
    if (f.samples.empty() || f.rule == Rule::None) {
        return std::nullopt;
    }
    if (f.rule == Rule::Most) {
        return Median(f.samples);
    }
    if (f.floor == nullptr || f.floor->samples.empty()) {
        return std::nullopt;
    }
    auto judge = [&](double figure, double floor) {
        return f.rule == Rule::Over ? figure - floor : figure / floor;
    };
    if (f.samples.size() != f.floor->samples.size()) {
        return judge(Median(f.samples), Median(f.floor->samples));
    }
    std::vector<double> pairs;
    for (std::size_t i = 0; i < f.samples.size(); ++i) {
        pairs.push_back(judge(f.samples[i], f.floor->samples[i]));
    }
    return Median(pairs);
}

std::optional<PROCESS_MEMORY_COUNTERS_EX> Memory(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters)) {
        return std::nullopt;
    }
    return counters;
}

// Windows counts a process's commit charge twice, as PrivateUsage and as PagefileUsage; Wine
// fills in only the second for a process other than the caller.
SIZE_T Private(const PROCESS_MEMORY_COUNTERS_EX& counters) {
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

double KiB(SIZE_T bytes) {
    return static_cast<double>(bytes) / 1024.0;
}

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    std::vector<unsigned char> bytes;
    DWORD read = 0;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
             read == bytes.size();
    }
    CloseHandle(file);
    return ok ? std::optional(std::move(bytes)) : std::nullopt;
}

// The import directory of a PE file of either width: the two optional headers differ in size
// and in where their data directories sit, and the magic says which one follows.
template <class Headers>
std::optional<std::pair<IMAGE_FILE_HEADER, IMAGE_DATA_DIRECTORY>> ImportDirectory(const unsigned char* p,
                                                                                  std::size_t available) {
    Headers nt;
    if (available < sizeof nt) {
        return std::nullopt;
    }
    std::memcpy(&nt, p, sizeof nt);
    return std::pair(nt.FileHeader, nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT]);
}

// The DLLs named by the import directory of a 32- or 64-bit PE file, as the loader reads them.
std::optional<std::vector<std::string>> ImportedDlls(const std::vector<unsigned char>& image) {
    auto at = [&](std::size_t offset, std::size_t size) -> const unsigned char* {
        return offset <= image.size() && size <= image.size() - offset ? image.data() + offset : nullptr;
    };
    IMAGE_DOS_HEADER dos;
    const unsigned char* p = at(0, sizeof dos);
    if (p == nullptr) {
        return std::nullopt;
    }
    std::memcpy(&dos, p, sizeof dos);
    const auto ntAt = static_cast<std::size_t>(dos.e_lfanew);
    constexpr std::size_t MagicAt = offsetof(IMAGE_NT_HEADERS32, OptionalHeader.Magic);
    static_assert(MagicAt == offsetof(IMAGE_NT_HEADERS64, OptionalHeader.Magic));
    p = at(ntAt, MagicAt + sizeof(WORD));
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || p == nullptr) {
        return std::nullopt;
    }
    DWORD signature = 0;
    WORD magic = 0;
    std::memcpy(&signature, p, sizeof signature);
    std::memcpy(&magic, p + MagicAt, sizeof magic);
    const std::size_t available = image.size() - ntAt;
    std::optional<std::pair<IMAGE_FILE_HEADER, IMAGE_DATA_DIRECTORY>> headers;
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        headers = ImportDirectory<IMAGE_NT_HEADERS32>(p, available);
    } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        headers = ImportDirectory<IMAGE_NT_HEADERS64>(p, available);
    }
    if (signature != IMAGE_NT_SIGNATURE || !headers) {
        return std::nullopt;
    }
    const auto& [fileHeader, directory] = *headers;
    std::vector<IMAGE_SECTION_HEADER> sections(fileHeader.NumberOfSections);
    static_assert(offsetof(IMAGE_NT_HEADERS32, OptionalHeader) ==
                  offsetof(IMAGE_NT_HEADERS64, OptionalHeader));
    const std::size_t sectionTable =
        ntAt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + fileHeader.SizeOfOptionalHeader;
    p = at(sectionTable, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    if (p == nullptr) {
        return std::nullopt;
    }
    std::memcpy(sections.data(), p, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    auto fileOffset = [&](DWORD rva) -> std::optional<std::size_t> {
        for (const IMAGE_SECTION_HEADER& s : sections) {
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData) {
                return std::size_t{s.PointerToRawData} + (rva - s.VirtualAddress);
            }
        }
        return std::nullopt;
    };
    std::optional<std::size_t> offset = fileOffset(directory.VirtualAddress);
    if (!offset) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (;; *offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        p = at(*offset, sizeof descriptor);
        if (p == nullptr) {
            return std::nullopt;
        }
        std::memcpy(&descriptor, p, sizeof descriptor);
        if (descriptor.Name == 0) {
            return names;
        }
        const std::optional<std::size_t> name = fileOffset(descriptor.Name);
        const unsigned char* text = name ? at(*name, 1) : nullptr;
        if (text == nullptr) {
            return std::nullopt;
        }
        names.emplace_back(reinterpret_cast<const char*>(text),
                           strnlen(reinterpret_cast<const char*>(text), image.size() - *name));
    }
}

// A masked box keeps its text from other processes; the "*" it draws for each character is
// what there is to go by. An empty box shows at most its caret.
bool ShowsText(HWND box) {
    const std::optional<Image> image = CaptureScreen(ClientScreenRect(box));
    if (!image) {
        return false;
    }
    int dark = 0;
    for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        dark += image->rgb[i] + image->rgb[i + 1] + image->rgb[i + 2] < 3 * 128 ? 1 : 0;
    }
    return dark > ClientSize(box).cy;
}

std::optional<std::wstring> Stored() {
    return ReadRegistryString(HKEY_CURRENT_USER, UserKey, L"Password");
}

// The two clicks alone; DoubleClickAt would also move the pointer and let it rest first.
bool SendDoubleClick() {
    INPUT inputs[4] = {};
    const DWORD flags[4] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN,
                            MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_MOUSE;
        inputs[i].mi.dwFlags = flags[i];
    }
    return SendInput(4, inputs, sizeof(INPUT)) == 4;
}

// The icon Velmora puts in the tray for a window, as it asks for it: the window's own icons, its
// class's small one, else the system's plain one.
HICON IconOf(HWND window) {
    for (const WPARAM which : {ICON_BIG, ICON_SMALL}) {
        DWORD_PTR icon = 0;
        if (SendMessageTimeoutW(window, WM_GETICON, which, 0, SMTO_ABORTIFHUNG, 500, &icon) != 0 &&
            icon != 0) {
            return reinterpret_cast<HICON>(icon);
        }
    }
    if (const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM))) {
        return icon;
    }
    return LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
}

// A window of this process for the tray requests to name; the shell would send it the icon's
// callbacks.
win32::UniqueWindow OwnWindow() {
    return win32::UniqueWindow(
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

class Bench {
public:
    struct Programs {
        std::wstring app;
        std::wstring target;
        std::wstring bare;
        std::wstring nativeHash; // a Linux program
        std::wstring scratch;    // a Linux path
        std::wstring before;     // another Velmora.exe to set beside this one in the growth table
        // A Linux folder: the growth table leaves there Velmora's /proc smaps and status at each
        // rest and after each lock, for tools/smaps-diff.py.
        std::wstring trace;
        bool noMute = false; // the growth table's Velmora with MuteLockedPrograms = 0
    };
    Bench(Programs programs, int runs) : p_(std::move(programs)), runs_(runs) {}

    void ExeFile();
    void Hash();
    void Start();
    void Session();
    void IdleCost();
    void RuleLock();
    void RuleOnScreen();
    void Growth();

    bool Write(const std::wstring& path) const;
    void Print() const;
    bool Complete() const;

private:
    Figure& Add(std::string name, std::string label, std::string unit, Rule rule = Rule::None,
                double limit = 0, const Figure* floor = nullptr) {
        return figures_.emplace_back(
            Figure{std::move(name), std::move(label), std::move(unit), rule, limit, floor, {}});
    }
    void Fail(const char* what) {
        std::fprintf(stderr, "VelmoraBench: %s\n", what);
        failed_ = true;
    }
    std::optional<double> NativeHash(HashCost cost);
    bool StartOnce(const std::wstring& exe, const wchar_t* caption, Figure& start, Figure& idle);
    void Keystrokes(AppProcess& velmora, HWND mainWindow);
    void LockCycles(AppProcess& velmora, HWND target);
    bool UnlockFloor(HWND target, Figure& floor);
    bool LockFloor(HWND target, HWND owner, Figure& floor);
    bool HotKeyWayIn(HWND target, Figure& wayIn);
    struct GrowthFigures;
    void GrowthOnce(const std::wstring& app, const std::string& tag, int others, const std::string& prefix,
                    GrowthFigures& f);
    void TraceMemory(const std::string& prefix, const std::string& name);

    Programs p_;
    int runs_;
    std::deque<Figure> figures_; // the figures being filled, and the floors, are held by reference
    std::vector<std::string> imports_;
    std::wstring typed_; // the lock password the runs have set
    bool failed_ = false;
};

void Bench::ExeFile() {
    const std::optional<std::vector<unsigned char>> image = ReadWholeFile(WindowsPath(p_.app));
    if (!image) {
        Fail("cannot read the exe");
        return;
    }
    Add("exe_size", "Velmora.exe size", "KiB", Rule::Most, 512).samples.push_back(KiB(image->size()));
    if (const auto names = ImportedDlls(*image)) {
        imports_ = *names;
    } else {
        Fail("cannot read the exe's import directory");
    }
}

// One store at the given cost by the x86-64 program, which writes its own time: Wine starts a
// Linux program without a process to wait for, so its file is what tells that it is done.
std::optional<double> Bench::NativeHash(HashCost cost) {
    const std::wstring result = WindowsPath(p_.scratch);
    DeleteFileW(result.c_str());
    std::wstring command = L"\"" + WindowsPath(p_.nativeHash) + L"\" \"" + p_.scratch + L"\" " +
                           std::to_wstring(cost.memoryKiB) + L" " + std::to_wstring(cost.passes);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return std::nullopt;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    if (!Until(
            NowMs(), [&] { return GetFileAttributesW(result.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30000)) {
        return std::nullopt;
    }
    const std::optional<std::vector<unsigned char>> text = ReadWholeFile(result);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const std::string number(text->begin(), text->end());
    char* end = nullptr;
    const double ms = std::strtod(number.c_str(), &end);
    return end != number.c_str() && ms > 0 ? std::optional(ms) : std::nullopt;
}

// The hash every keystroke and every check pays for, in this process of the build's width,
// beside the same hash in native x86-64 code: the floor of both builds. The 32-bit build's block
// code has 8 vector registers where the x86-64 one has 16, hence its wider limit.
// Beside them, without a limit, the same number of blocks over memory that stays in the cache
// (1 MiB, 38 passes): the quotient of the block code alone, without the pages the system has to
// give the hash's memory, so the table tells which of the two a gap comes from.
void Bench::Hash() {
    const auto name = [](HashCost cost) {
        return "m=" + std::to_string(cost.memoryKiB) + " KiB t=" + std::to_string(cost.passes);
    };
    constexpr HashCost cached{38, 1024};
    static_assert(cached.memoryKiB * cached.passes >= StoredCost.memoryKiB * StoredCost.passes);
    Figure& native = Add("hash_native", "Argon2id store, x86-64 libsodium on Linux", "ms");
    Figure& hash = Add("hash", "Argon2id store at " + name(StoredCost) + ", " + BuildName + " under Wine",
                       "ms", Rule::Ratio, HashLimit, &native);
    Figure& cachedNative =
        Add("hash_cached_native", "Argon2id in the cache, x86-64 libsodium on Linux", "ms");
    Figure& cachedHash =
        Add("hash_cached", "the same blocks in the cache (" + name(cached) + "), " + BuildName, "ms",
            Rule::Quotient, 0, &cachedNative);
    const char sample[] = "correct horse";
    char out[crypto_pwhash_STRBYTES];
    struct Pair {
        HashCost cost;
        Figure& figure;
        Figure& floor;
    };
    const Pair pairs[] = {{StoredCost, hash, native}, {cached, cachedHash, cachedNative}};
    for (int i = 0; i < runs_; ++i) {
        for (const Pair& pair : pairs) {
            const HashCost cost = pair.cost;
            const std::optional<double> floor = NativeHash(cost);
            if (!floor) {
                Fail("the x86-64 hash left no time");
                return;
            }
            pair.floor.samples.push_back(*floor);
            const double start = NowMs();
            if (crypto_pwhash_str_alg(out, sample, sizeof sample - 1, cost.passes,
                                      std::size_t{cost.memoryKiB} * 1024,
                                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
                Fail("the hash ran out of memory");
                return;
            }
            pair.figure.samples.push_back(NowMs() - start);
        }
    }
}

// A start of a fresh process until its window shows; then the same process at rest.
bool Bench::StartOnce(const std::wstring& exe, const wchar_t* caption, Figure& start, Figure& idle) {
    AppProcess process;
    const double t0 = NowMs();
    if (!process.Start(exe)) {
        Fail("a program to time did not start");
        return false;
    }
    const std::optional<double> shown = Until(t0, [&] {
        return FindTopLevel({.caption = caption, .processId = process.Pid(), .visibleOnly = true}) != nullptr;
    });
    if (!shown) {
        Fail("a started program's window did not show");
        return false;
    }
    start.samples.push_back(*shown);
    Sleep(IdleSettleMs);
    if (const auto memory = Memory(process.Handle())) {
        idle.samples.push_back(KiB(Private(*memory)));
    }
    return true;
}

void Bench::Start() {
    Figure& bareStart = Add("start_bare", "start of a bare one-window program, same manifest", "ms");
    Figure& bareIdle = Add("idle_bare", "private memory at idle, the bare program", "KiB");
    Figure& dllsStart =
        Add("start_bare_dlls", "start of the bare program with Velmora's system DLLs and hook thread", "ms");
    Figure& dllsIdle =
        Add("idle_bare_dlls", "private memory at idle, the bare program with Velmora's DLLs and hook thread",
            "KiB");
    Figure& start = Add("start", "start until the main window shows", "ms", Rule::Ratio, 1.2, &bareStart);
    // The memory's floor loads the same DLLs and starts the same hook thread: their pages are
    // Wine's, not Velmora's.
    Figure& idle = Add("idle_private", "private memory at idle", "KiB", Rule::Over, 512, &dllsIdle);
    (void)bareIdle;
    std::wstring bareDlls = p_.bare;
    if (const std::size_t at = bareDlls.rfind(L"VelmoraBareWindow.exe"); at != std::wstring::npos) {
        bareDlls.replace(at, std::wstring(L"VelmoraBareWindow.exe").size(), L"VelmoraBareDlls.exe");
    }
    for (int i = 0; i < runs_; ++i) {
        if (!StartOnce(p_.app, L"Velmora", start, idle) ||
            !StartOnce(p_.bare, BareCaption, bareStart, bareIdle) ||
            !StartOnce(bareDlls, BareCaption, dllsStart, dllsIdle)) {
            return;
        }
    }
}

// A file of /proc: it tells no size, so it is read until it ends.
std::optional<std::string> ReadText(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0 && text.size() < (16u << 20)) {
        text.append(buffer, got);
    }
    CloseHandle(file);
    return text;
}

// The /proc folder (Z:\\proc\\PID\\) of every Linux process whose first argument ends with
// `program` and, when `prefix` is given, whose environment names that WINEPREFIX: this run's, not
// another run's on the same machine.
std::vector<std::wstring> LinuxProcessDirs(std::string_view program, const std::string& prefix = {}) {
    std::vector<std::wstring> dirs;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        return dirs;
    }
    do {
        const std::wstring pid = found.cFileName;
        if (pid.empty() || pid.find_first_not_of(L"0123456789") != std::wstring::npos) {
            continue;
        }
        const std::wstring dir = L"Z:\\proc\\" + pid + L"\\";
        const std::optional<std::string> cmdline = ReadText(dir + L"cmdline");
        if (!cmdline) {
            continue;
        }
        const std::string first = cmdline->substr(0, cmdline->find('\0'));
        if (first.size() < program.size() ||
            first.compare(first.size() - program.size(), program.size(), program) != 0) {
            continue;
        }
        if (!prefix.empty()) {
            const std::optional<std::string> environment = ReadText(dir + L"environ");
            if (!environment || environment->find("WINEPREFIX=" + prefix + '\0') == std::string::npos) {
                continue;
            }
        }
        dirs.push_back(dir);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return dirs;
}

// Wine reports no process times for another process, so they are read where Linux keeps them:
// /proc, which Wine shows on drive Z:. The CPU (user and system, in ms) so far of the processes
// of those folders; none when none is there.
std::optional<double> LinuxCpuMsOf(const std::vector<std::wstring>& dirs) {
    double total = 0;
    bool any = false;
    for (const std::wstring& dir : dirs) {
        const std::optional<std::string> stat = ReadText(dir + L"stat");
        const std::size_t name = stat ? stat->rfind(')') : std::string::npos;
        if (name == std::string::npos) {
            continue;
        }
        // After the name: state is field 3; utime and stime are fields 14 and 15, in ticks of
        // 10 ms (USER_HZ).
        const char* p = stat->c_str() + name + 1;
        char* next = nullptr;
        double ticks = 0;
        for (int field = 3; field <= 15; ++field) {
            while (*p == ' ') {
                ++p;
            }
            if (field >= 14) {
                ticks += std::strtod(p, &next);
                p = next;
            } else {
                while (*p != ' ' && *p != '\0') {
                    ++p;
                }
            }
        }
        total += ticks * 10.0;
        any = true;
    }
    return any ? std::optional(total) : std::nullopt;
}

// The CPU (user and system, in ms) so far of the processes of LinuxProcessDirs.
std::optional<double> LinuxCpuMs(std::string_view program, const std::string& prefix = {}) {
    return LinuxCpuMsOf(LinuxProcessDirs(program, prefix));
}

// The wineserver of this prefix, whichever loader's it is. Found once: each look through /proc
// opens every process's files through Wine, and so asks the server itself hundreds of times.
std::vector<std::wstring> ServerDirs(const std::string& prefix) {
    std::vector<std::wstring> dirs = LinuxProcessDirs("wineserver64", prefix);
    const std::vector<std::wstring> other = LinuxProcessDirs("wineserver", prefix);
    dirs.insert(dirs.end(), other.begin(), other.end());
    return dirs;
}

std::optional<double> ServerCpuMs(const std::string& prefix) {
    return LinuxCpuMsOf(ServerDirs(prefix));
}

// What Velmora costs at rest: CPU time per minute and private memory, without lock rules (its
// message loop alone, nothing watched) and with one rule for a program that does not run, so
// that its watch's timer looks at the top-level windows, as it must where the window manager
// reports none of them (Wine 8). The CPU is Velmora's own: the wineserver's part of each question
// it asks is not in it. The two are taken in turn, a fresh Velmora each.
void Bench::IdleCost() {
    Figure& cpu = Add("idle_cpu", "CPU at idle, no lock rules", "ms/min", Rule::Most, 60);
    Figure& cpuRules = Add("idle_cpu_rules", "CPU at idle, with a lock rule (the watch's scan)", "ms/min",
                           Rule::Over, 600, &cpu);
    Figure& memory = Add("idle_private_plain", "private memory at idle, no lock rules", "KiB");
    Figure& memoryRules =
        Add("idle_private_rules", "private memory at idle, with a lock rule", "KiB", Rule::Over, 64, &memory);
    wchar_t prefixBuffer[1024] = {};
    GetEnvironmentVariableW(L"WINEPREFIX", prefixBuffer, 1024);
    const std::string prefix = Narrow(prefixBuffer);
    if (prefix.empty()) {
        // Without it every Velmora on the machine would count.
        Fail("no WINEPREFIX to tell this run's Velmora by");
        return;
    }
    // A password in force, as rules apply only then.
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123");
    // A sample is some 40 s of each build at each size: one for each seven runs asked for.
    const int samples = std::max(1, runs_ / 7);
    for (int i = 0; i < samples && !failed_; ++i) {
        for (const bool rules : {false, true}) {
            if (rules) {
                WriteRegistryStrings(HKEY_CURRENT_USER, L"Software\\Velmora", L"LockRules",
                                     {L"velmora-bench-nothing.exe"});
            } else {
                DeleteRegistryValue(HKEY_CURRENT_USER, L"Software\\Velmora", L"LockRules");
            }
            AppProcess velmora;
            if (!velmora.Start(p_.app) || velmora.WaitForWindow(L"Velmora", 30s) == nullptr) {
                Fail("Velmora did not start for its idle cost");
                break;
            }
            Sleep(IdleSettleMs);
            const std::optional<double> before = LinuxCpuMs("Velmora.exe", prefix);
            Sleep(IdleCpuWindowMs);
            const std::optional<double> after = LinuxCpuMs("Velmora.exe", prefix);
            const auto counters = Memory(velmora.Handle());
            if (!before || !after || !counters) {
                Fail("cannot read Velmora's process times or memory");
                break;
            }
            const double perMinute = 60000.0 / IdleCpuWindowMs;
            (rules ? cpuRules : cpu).samples.push_back((*after - *before) * perMinute);
            (rules ? memoryRules : memory).samples.push_back(KiB(Private(*counters)));
        }
    }
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Velmora");
}

// A window of a ruled program, shown, until Velmora has hidden it and its icon is drawn. The
// ruled program is the bench itself: its window is shown at a moment the bench knows, and its
// thread answers Velmora's questions (the icon, the title) while it waits. Each run shows a new
// window, which takes the next slot, so a run is at most ten windows.
void Bench::RuleLock() {
    Figure& rule =
        Add("rule_lock", "a ruled window shown until hidden and its icon drawn", "ms", Rule::Most, 300);
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring image(own);
    image = image.substr(image.find_last_of(L"\\/") + 1);
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123");
    WriteRegistryStrings(HKEY_CURRENT_USER, L"Software\\Velmora", L"LockRules", {image});
    AppProcess velmora;
    if (!velmora.Start(p_.app) || velmora.WaitForWindow(L"Velmora", 30s) == nullptr) {
        Fail("Velmora did not start for the rule's lock");
        return;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VelmoraBenchRuled";
    RegisterClassW(&windowClass);
    std::vector<HWND> windows;
    const int runs = std::min(runs_, 10);
    for (int i = 0; i < runs; ++i) {
        HWND window =
            CreateWindowExW(0, windowClass.lpszClassName, L"Velmora Bench Ruled", WS_OVERLAPPEDWINDOW, 400,
                            100, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window == nullptr) {
            Fail("could not make a window to rule");
            break;
        }
        windows.push_back(window);
        const double t0 = NowMs();
        ShowWindow(window, SW_SHOW);
        const std::optional<double> locked = Until(t0, [&] {
            PumpMessages();
            return !IsWindowVisible(window) && IconDrawnAt(i);
        });
        if (!locked) {
            Fail("the ruled window was not locked");
            break;
        }
        rule.samples.push_back(*locked);
    }
    velmora.End();
    for (HWND window : windows) {
        DestroyWindow(window);
    }
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Velmora");
}

// Other programs' windows: top-level windows of a thread of the bench's own that answers
// whatever is asked of them, hidden as most of a desktop's windows are (a browser keeps hundreds).
class OtherWindows {
public:
    explicit OtherWindows(int count) : count_(count) {
        if (count_ == 0) {
            return;
        }
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &OtherWindows::Run, this, 0, &threadId_);
        if (thread_ != nullptr) {
            WaitForSingleObject(ready_, 30000);
        }
    }
    ~OtherWindows() {
        if (thread_ != nullptr) {
            PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
            WaitForSingleObject(thread_, 10000);
            CloseHandle(thread_);
        }
        if (ready_ != nullptr) {
            CloseHandle(ready_);
        }
    }
    OtherWindows(const OtherWindows&) = delete;
    OtherWindows& operator=(const OtherWindows&) = delete;
    int Made() const { return made_; }

private:
    static DWORD WINAPI Run(void* self) {
        auto& me = *static_cast<OtherWindows*>(self);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VelmoraBenchOther";
        RegisterClassW(&windowClass);
        std::vector<HWND> windows;
        for (int i = 0; i < me.count_; ++i) {
            if (HWND w = CreateWindowExW(0, windowClass.lpszClassName, L"Other", WS_OVERLAPPEDWINDOW, 0, 0,
                                         100, 100, nullptr, nullptr, windowClass.hInstance, nullptr)) {
                windows.push_back(w);
            }
        }
        me.made_ = static_cast<int>(windows.size());
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the queue, for the WM_QUIT to come
        SetEvent(me.ready_);
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        for (HWND w : windows) {
            DestroyWindow(w);
        }
        return 0;
    }

    int count_;
    int made_ = 0;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};

// One build's figures in the growth table, for 0 and for 500 other windows.
struct Bench::GrowthFigures {
    Figure* idle[2];
    Figure* idleLocked[2];
    Figure* server[2];
    Figure* serverLocked[2];
    Figure* memory[2];
    Figure* memoryLocked[2];
    Figure* firstLock[2];
    Figure* lastLock[2];
    Figure* settle[2];
    Figure* settleLocked[2];
    Figure* rePresses[2];
};

constexpr int GrowthOthers[2] = {0, 500};
constexpr int GrowthLocks = 11;
constexpr double GrowthBoundMs = 60000;
// Presses of Ctrl+Space for one lock at most, and how long the first sign of a lock may take
// before Velmora is asked whether it is busy with one.
constexpr int GrowthPresses = 4;
constexpr double GrowthBeginMs = 3000;
// The desktop is at rest once the wineserver has worked no more than this in each of two
// seconds in a row (two ticks of 10 ms), and it is given this long to get there.
constexpr double QuietServerMsPerSecond = 20;
constexpr double GrowthSettleBoundMs = 120000;

// A fresh Velmora at rest beside the same Velmora with eleven windows locked, with so many other
// windows open: its CPU, the wineserver's, its private memory, and the time of each lock.
void Bench::GrowthOnce(const std::wstring& app, const std::string& tag, int others, const std::string& prefix,
                       GrowthFigures& f) {
    const int at = others == 0 ? 0 : 1;
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123");
    if (p_.noMute) {
        WriteRegistryDword(HKEY_CURRENT_USER, L"Software\\Velmora", L"MuteLockedPrograms", 0);
    }
    const std::string traceName = tag + "growth" + std::to_string(others) + "_";
    OtherWindows desktop(others);
    if (desktop.Made() != others) {
        Fail("could not make the other windows");
        return;
    }
    std::vector<std::unique_ptr<AppProcess>> targets;
    std::vector<HWND> windows;
    for (int k = 0; k < GrowthLocks; ++k) {
        const std::wstring caption = L"Velmora Bench Locked " + std::to_wstring(k);
        auto& target = targets.emplace_back(std::make_unique<AppProcess>());
        HWND w = target->Start(p_.target, L"\"--caption=" + caption + L"\"") ? target->WaitForWindow(caption)
                                                                             : nullptr;
        if (w == nullptr) {
            Fail("a lock target did not start");
            return;
        }
        windows.push_back(w);
    }
    AppProcess velmora;
    if (!velmora.Start(app) || velmora.WaitForWindow(L"Velmora", 30s) == nullptr) {
        Fail("Velmora did not start for the growth table");
        return;
    }
    // Wine's task bar makes a button for every top-level window, hidden or not, and lays all of
    // them out again at every icon request and every window shown or hidden: 500 new windows
    // keep it and the wineserver busy for seconds. The rest is measured once that is over.
    auto settle = [&](Figure& settled) {
        const double t0 = NowMs();
        const std::vector<std::wstring> server = ServerDirs(prefix);
        std::optional<double> last = LinuxCpuMsOf(server);
        for (int quiet = 0; quiet < 2 && NowMs() - t0 < GrowthSettleBoundMs;) {
            Sleep(1000);
            const std::optional<double> now = LinuxCpuMsOf(server);
            quiet = now && last && *now - *last <= QuietServerMsPerSecond ? quiet + 1 : 0;
            last = now;
        }
        settled.samples.push_back(NowMs() - t0);
    };
    auto rest = [&](Figure& cpu, Figure& server, Figure& memory) {
        Sleep(IdleSettleMs);
        const std::optional<double> before = LinuxCpuMs("Velmora.exe", prefix);
        const std::optional<double> serverBefore = ServerCpuMs(prefix);
        Sleep(IdleCpuWindowMs);
        const std::optional<double> after = LinuxCpuMs("Velmora.exe", prefix);
        const std::optional<double> serverAfter = ServerCpuMs(prefix);
        const auto counters = Memory(velmora.Handle());
        if (!before || !after || !serverBefore || !serverAfter || !counters) {
            Fail("cannot read the process times or memory");
            return false;
        }
        const double perMinute = 60000.0 / IdleCpuWindowMs;
        cpu.samples.push_back((*after - *before) * perMinute);
        server.samples.push_back((*serverAfter - *serverBefore) * perMinute);
        memory.samples.push_back(KiB(Private(*counters)));
        return true;
    };
    settle(*f.settle[at]);
    if (!rest(*f.idle[at], *f.server[at], *f.memory[at])) {
        return;
    }
    TraceMemory(prefix, traceName + "idle");
    const HWND main = velmora.WaitForWindow(L"Velmora", 1s);
    int rePresses = 0;
    for (int k = 0; k < GrowthLocks; ++k) {
        const HWND w = windows[k];
        // A lock has begun once its window is see-through or hidden. Not by the icon's place, once
        // seen drawn before any lock: while Wine's task bar holds no icon, its buttons (a dozen
        // here) stretch to its right edge.
        const auto begun = [&] {
            return !IsWindowVisible(w) || (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        };
        std::optional<double> locked;
        for (int press = 0; press < GrowthPresses && !locked; ++press) {
            if (press > 0) {
                std::fprintf(
                    stderr,
                    "VelmoraBench: Ctrl+Space %d of the growth table was never seen; pressing again\n",
                    k + 1);
                ++rePresses;
            }
            if (!BringToForeground(w)) {
                Fail("a lock target did not come to the front");
                return;
            }
            const double t0 = NowMs();
            if (!SendCtrlSpace()) {
                continue;
            }
            // A press that came to nothing (the window in view and opaque, Velmora answering all
            // the same) is made again; a lock begun is waited for, however long hundreds of other
            // windows hold it up.
            if (Until(t0, begun, GrowthBeginMs) || main == nullptr || !Responds(main, 10000) ||
                WaitUntil(begun, 1s)) {
                locked = Until(
                    t0, [&] { return !IsWindowVisible(w) && IconDrawnAt(k); }, GrowthBoundMs);
                if (!locked) {
                    break;
                }
            }
        }
        if (!locked) {
            std::fprintf(stderr,
                         "VelmoraBench: lock %d of the growth table: window %s, %s, icon %s, Velmora %s\n",
                         k + 1, IsWindowVisible(w) ? "in view" : "hidden",
                         (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 ? "layered" : "opaque",
                         IconDrawnAt(k) ? "drawn" : "not drawn",
                         main != nullptr && Responds(main, 10000) ? "answering" : "not answering");
            Fail("Ctrl+Space did not lock a window of the growth table");
            return;
        }
        // What Velmora does behind the state seen (the keyboard handed on once the keys are up)
        // is over before the next press, which would otherwise find the keyboard moved under it.
        if (main != nullptr) {
            Responds(main, 10000);
        }
        if (k == 0) {
            f.firstLock[at]->samples.push_back(*locked);
        } else if (k == GrowthLocks - 1) {
            f.lastLock[at]->samples.push_back(*locked);
        }
        if (!p_.trace.empty()) {
            // What the lock left once its own work is done.
            Sleep(IdleSettleMs);
            TraceMemory(prefix, traceName + "lock" + std::to_string(k + 1));
        }
    }
    f.rePresses[at]->samples.push_back(rePresses);
    settle(*f.settleLocked[at]);
    if (rest(*f.idleLocked[at], *f.serverLocked[at], *f.memoryLocked[at])) {
        TraceMemory(prefix, traceName + "locks");
    }
    velmora.End();
    for (auto& target : targets) {
        target->End();
    }
    // The shell lets go of the icons of windows that are gone; the next run's first place is free.
    WaitUntil([] { return !IconDrawnAt(0); });
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Velmora");
}

// Velmora's Linux process as the kernel counts its memory (what Wine reads for another process's
// counters is its status), mapping by mapping; one sample each, the last one kept.
void Bench::TraceMemory(const std::string& prefix, const std::string& name) {
    if (p_.trace.empty()) {
        return;
    }
    const std::vector<std::wstring> dirs = LinuxProcessDirs("Velmora.exe", prefix);
    if (dirs.size() != 1) {
        Fail("no single Velmora process to trace");
        return;
    }
    for (const wchar_t* file : {L"smaps", L"status"}) {
        const std::optional<std::string> text = ReadText(dirs[0] + file);
        const std::wstring path = WindowsPath(p_.trace + L"/" + Wide(name) + L"." + file);
        FILE* out = _wfopen(path.c_str(), L"wb");
        if (!text || out == nullptr || std::fwrite(text->data(), 1, text->size(), out) != text->size()) {
            Fail("cannot write the memory trace");
        }
        if (out != nullptr) {
            std::fclose(out);
        }
    }
}

// What Velmora costs as the desktop grows: at rest with eleven locks, and the first and the
// eleventh lock, with no other windows and with 500, each beside the same Velmora with nothing
// locked or its first lock with none; and the same for another build when one is given, taken
// in turn with this one.
void Bench::Growth() {
    wchar_t prefixBuffer[1024] = {};
    GetEnvironmentVariableW(L"WINEPREFIX", prefixBuffer, 1024);
    const std::string prefix = Narrow(prefixBuffer);
    if (prefix.empty()) {
        Fail("no WINEPREFIX to tell this run's Velmora by");
        return;
    }
    if (FindTaskbar() == nullptr) {
        Fail("no virtual desktop with a task bar");
        return;
    }
    struct Build {
        std::wstring app;
        std::string tag;
        GrowthFigures f{};
    };
    std::vector<Build> builds{{p_.app, "", {}}};
    if (!p_.before.empty()) {
        builds.push_back({p_.before, "before_", {}});
    }
    for (Build& b : builds) {
        const std::string who = b.tag.empty() ? "" : " (the build before)";
        for (int at = 0; at < 2; ++at) {
            const std::string n = std::to_string(GrowthOthers[at]);
            const std::string name = b.tag + "growth" + n;
            const std::string with = ", " + n + " other windows" + who;
            GrowthFigures& f = b.f;
            f.idle[at] = &Add(name + "_idle_cpu", "CPU at idle, nothing locked" + with, "ms/min");
            f.idleLocked[at] = &Add(name + "_idle_cpu_locks", "CPU at idle, 11 locks" + with, "ms/min",
                                    at == 1 ? Rule::Over : Rule::None, 100, f.idle[at]);
            f.server[at] =
                &Add(name + "_server_cpu", "wineserver CPU, Velmora with nothing locked" + with, "ms/min");
            f.serverLocked[at] =
                &Add(name + "_server_cpu_locks", "wineserver CPU, Velmora with 11 locks" + with, "ms/min",
                     Rule::None, 0, f.server[at]);
            f.memory[at] =
                &Add(name + "_idle_private", "private memory at idle, nothing locked" + with, "KiB");
            f.memoryLocked[at] = &Add(name + "_idle_private_locks", "private memory at idle, 11 locks" + with,
                                      "KiB", Rule::Over, 64, f.memory[at]);
        }
        for (int at = 0; at < 2; ++at) {
            const std::string n = std::to_string(GrowthOthers[at]);
            const std::string name = b.tag + "growth" + n;
            const std::string with = ", " + n + " other windows" + who;
            GrowthFigures& f = b.f;
            f.firstLock[at] = &Add(name + "_lock1", "the 1st lock" + with, "ms",
                                   at == 0 ? Rule::None : Rule::Ratio, 1.1, f.firstLock[0]);
            f.lastLock[at] =
                &Add(name + "_lock11", "the 11th lock" + with, "ms", Rule::Ratio, 1.1, f.firstLock[0]);
            f.rePresses[at] = &Add(name + "_represses", "Ctrl+Space pressed again, of 11" + with, "presses");
            f.settle[at] =
                &Add(name + "_settle", "the desktop's settling before the rest, nothing locked" + with, "ms");
            f.settleLocked[at] =
                &Add(name + "_settle_locks", "the desktop's settling before the rest, 11 locks" + with, "ms");
        }
    }
    // A sample is some 40 s of each build at each size: one for each seven runs asked for.
    const int samples = std::max(1, runs_ / 7);
    for (int i = 0; i < samples && !failed_; ++i) {
        for (int at = 0; at < 2 && !failed_; ++at) {
            for (Build& b : builds) {
                GrowthOnce(b.app, b.tag, GrowthOthers[at], prefix, b.f);
            }
        }
    }
}

// The lock target's window painted one colour all over, at the place the target gives its first
// window, and its middle.
constexpr COLORREF RuledColour = RGB(0x2B, 0xD9, 0x1C);
constexpr POINT RuledMiddle{20 + 360 / 2, 20 + 200 / 2};

// How long a ruled program's content is on the screen as it opens: the screen's pixel at the
// middle of its window read about once a millisecond, from the start of its process until
// Velmora has hidden the window and drawn its icon; the time from the first read that showed
// its colour to the last (0 where none did). A new process each run, a slot each, so at most ten
// runs. No limit: the figure says what a person could see of it.
void Bench::RuleOnScreen() {
    const RECT middle{RuledMiddle.x, RuledMiddle.y, RuledMiddle.x + 1, RuledMiddle.y + 1};
    const auto colourShown = [&] {
        const std::optional<Image> pixel = CaptureScreen(middle);
        return pixel && pixel->rgb.size() >= 3 && pixel->rgb[0] == GetRValue(RuledColour) &&
               pixel->rgb[1] == GetGValue(RuledColour) && pixel->rgb[2] == GetBValue(RuledColour);
    };
    const std::wstring path = WindowsPath(p_.target);
    const std::wstring image = path.substr(path.find_last_of(L"\\/") + 1);
    for (const DWORD showAfterMs : {DWORD{0}, DWORD{300}}) {
        Figure& figure =
            Add(showAfterMs == 0 ? "ruled_on_screen" : "ruled_on_screen_later",
                showAfterMs == 0 ? "a ruled program's colour on the screen, shown as it is created"
                                 : "a ruled program's colour on the screen, shown 300 ms after it is created",
                "ms");
        Figure& until = Add(showAfterMs == 0 ? "ruled_on_screen_lock" : "ruled_on_screen_later_lock",
                            "  the same program started until hidden and its icon drawn", "ms");
        DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
        WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123");
        WriteRegistryStrings(HKEY_CURRENT_USER, L"Software\\Velmora", L"LockRules", {image});
        AppProcess velmora;
        if (!velmora.Start(p_.app) || velmora.WaitForWindow(L"Velmora", 30s) == nullptr) {
            Fail("Velmora did not start for the ruled program's colour");
            break;
        }
        std::vector<std::unique_ptr<AppProcess>> targets;
        const int runs = std::min(runs_, 10);
        for (int i = 0; i < runs && !failed_; ++i) {
            // What the last run's window left behind goes once the desktop under it is drawn again.
            if (!Until(
                    NowMs(), [&] { return !colourShown(); }, 5000)) {
                Fail("the ruled program's colour is on the screen before it starts");
                break;
            }
            auto& target = *targets.emplace_back(std::make_unique<AppProcess>());
            const double t0 = NowMs();
            if (!target.Start(p_.target, L"\"--caption=Velmora Bench Colour\" --colour=2BD91C --show-after=" +
                                             std::to_wstring(showAfterMs))) {
                Fail("could not start the ruled program of one colour");
                break;
            }
            std::optional<double> firstSeen;
            double lastSeen = 0;
            const std::optional<double> locked = Until(t0, [&] {
                if (colourShown()) {
                    lastSeen = NowMs();
                    firstSeen = firstSeen.value_or(lastSeen);
                }
                const HWND window =
                    FindTopLevel({.caption = L"Velmora Bench Colour", .processId = target.Pid()});
                return window != nullptr && !IsWindowVisible(window) && IconDrawnAt(i);
            });
            if (!locked) {
                Fail("the ruled program of one colour was not locked");
                break;
            }
            figure.samples.push_back(firstSeen ? lastSeen - *firstSeen : 0.0);
            until.samples.push_back(*locked);
        }
        velmora.End();
        for (auto& target : targets) {
            target->End();
        }
        // The shell lets go of the icons of windows that are gone; the next run's first place is free.
        WaitUntil([] { return !IconDrawnAt(0); });
        if (failed_) {
            break;
        }
    }
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Velmora");
}

void Bench::Session() {
    // A user who never set a password, on a machine without an initial one.
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Velmora");
    AppProcess velmora;
    AppProcess target;
    if (!velmora.Start(p_.app) ||
        !target.Start(p_.target, std::wstring(L"\"--caption=") + TargetCaption + L"\"")) {
        Fail("could not start Velmora.exe and the lock target");
        return;
    }
    const HWND mainWindow = velmora.WaitForWindow(L"Velmora", 30s);
    const HWND targetWindow = target.WaitForWindow(TargetCaption);
    if (mainWindow == nullptr || targetWindow == nullptr || !Responds(mainWindow)) {
        Fail("the main window or the lock target did not show");
        return;
    }
    if (FindTaskbar() == nullptr) {
        Fail("no virtual desktop with a task bar");
        return;
    }
    Keystrokes(velmora, mainWindow);
    if (!failed_) {
        LockCycles(velmora, targetWindow);
    }
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora Bench");
}

// Each run sets a password one key longer, as the owner does: the password in force given to the
// box's question (from the second run on), the new text typed into the box and Enter, the same
// text again in the prompt, and its Enter timed until the registry holds the hash. After it the
// same store made from here: the hash of the same text with a fresh salt, written to a value of
// the same kind.
void Bench::Keystrokes(AppProcess& velmora, HWND mainWindow) {
    Figure& floor = Add("keystroke_floor", "the same store made by another program", "ms");
    Figure& store = Add("keystroke", "Enter of a new password typed again until its hash is in the registry",
                        "ms", Rule::Ratio, 1.05, &floor);
    Figure& peak = Add("hash_private", "private memory, peak during a new password's hash", "KiB");
    const HWND box = FindControl(mainWindow, ui::MainWindowLayout(), "Password");
    const auto prompt = [&] {
        return WaitFor([&] {
            return FindTopLevel(
                {.caption = L"Enter Password", .processId = velmora.Pid(), .visibleOnly = true});
        });
    };
    // Types into the prompt once it is in front and presses Enter; false when it could not.
    const auto answer = [&](HWND shown, const std::wstring& text, bool timed) -> std::optional<double> {
        const HWND promptBox = FindControl(shown, ui::PasswordFormLayout(), "Password");
        if (shown == nullptr || promptBox == nullptr ||
            !WaitUntil([&] { return GetForegroundWindow() == shown; }) || !TypeText(text) ||
            !WaitUntil([&] { return ShowsText(promptBox); })) {
            return std::nullopt;
        }
        const std::optional<std::wstring> before = Stored();
        SIZE_T highest = 0;
        const double t0 = NowMs();
        if (!PressEnter()) {
            return std::nullopt;
        }
        if (!timed) {
            return WaitUntil([&] { return !IsWindowVisible(shown); }) && Responds(mainWindow)
                       ? std::optional<double>(0.0)
                       : std::nullopt;
        }
        const std::optional<double> stored = Until(t0, [&] {
            if (const auto memory = Memory(velmora.Handle())) {
                highest = std::max(highest, Private(*memory));
            }
            return Stored() != before;
        });
        if (stored) {
            peak.samples.push_back(KiB(highest));
        }
        return stored;
    };
    for (int i = 0; i < runs_; ++i) {
        // The first is five keys, not one: a single star in the prompt is too few dark pixels for
        // ShowsText to see, and a run that begins here (--only=lock) has set nothing before.
        const std::wstring next =
            (typed_.empty() ? std::wstring(L"Bench") : typed_) + static_cast<wchar_t>(L'a' + i % 26);
        if (box == nullptr || !BringToForeground(mainWindow) || !ClickAt(Centre(ScreenRect(box))) ||
            !Responds(mainWindow)) {
            Fail("could not put the focus into the Password box");
            return;
        }
        // Once a password is in force, the first key asks for it and is not typed.
        if (!typed_.empty() && (!TypeText(L"x") || !answer(prompt(), typed_, false))) {
            Fail("the box's question was not answered");
            return;
        }
        if (!TypeText(next) || !Responds(mainWindow) || !PressEnter()) {
            Fail("the new password was not taken");
            return;
        }
        const std::optional<double> stored = answer(prompt(), next, true);
        if (!stored) {
            Fail("the new password typed again stored nothing");
            return;
        }
        typed_ = next;
        store.samples.push_back(*stored);
        // The handler goes on after the write; the next run waits for it.
        Responds(mainWindow);

        const std::string text = Narrow(typed_);
        const std::optional<std::wstring> floorBefore =
            ReadRegistryString(HKEY_CURRENT_USER, FloorKey, L"Password");
        char hashed[crypto_pwhash_STRBYTES];
        const double t0 = NowMs();
        if (crypto_pwhash_str_alg(hashed, text.data(), text.size(), StoredCost.passes,
                                  std::size_t{StoredCost.memoryKiB} * 1024,
                                  crypto_pwhash_ALG_ARGON2ID13) != 0 ||
            !WriteRegistryString(HKEY_CURRENT_USER, FloorKey, L"Password", Wide(hashed))) {
            Fail("the floor's store failed");
            return;
        }
        const std::optional<double> floorStored = Until(
            t0, [&] { return ReadRegistryString(HKEY_CURRENT_USER, FloorKey, L"Password") != floorBefore; });
        if (!floorStored) {
            Fail("the floor's store did not read back");
            return;
        }
        floor.samples.push_back(*floorStored);
    }
}

// The unlock's floor: the check of the stored value against the typed text, then the show of
// the window, both from here, until the window is seen again. The show is the request Velmora
// makes of another program's window, which returns without waiting for that program's thread.
bool Bench::UnlockFloor(HWND target, Figure& floor) {
    const std::optional<std::wstring> stored = Stored();
    ShowWindow(target, SW_HIDE);
    if (!stored || !WaitUntil([&] { return !IsWindowVisible(target); })) {
        Fail("the unlock's floor could not begin");
        return false;
    }
    const std::string phc = Narrow(*stored);
    const std::string text = Narrow(typed_);
    const double t0 = NowMs();
    const bool verified = crypto_pwhash_str_verify(phc.c_str(), text.data(), text.size()) == 0;
    ShowWindowAsync(target, SW_SHOW);
    const std::optional<double> back = Until(t0, [&] { return IsWindowVisible(target) != FALSE; });
    if (!verified || !back) {
        Fail("the unlock's floor did not verify and show");
        return false;
    }
    floor.samples.push_back(*back);
    return true;
}

// The lock's floor: the requests Velmora makes for a lock, in its order and made from here with
// the window's own icon (the add and the version request in Velmora's layout of the request,
// then the hide), until the window is gone and the icon drawn, as for Velmora's own lock.
bool Bench::LockFloor(HWND target, HWND owner, Figure& floor) {
    if (!BringToForeground(target)) {
        Fail("the lock target did not come to the front");
        return false;
    }
    // Velmora's own request to a shell of version 6: the wide layout at the size of version 3.
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    data.hWnd = owner;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_APP + 0x200;
    data.hIcon = IconOf(target);
    GetWindowTextW(target, data.szTip, static_cast<int>(std::size(data.szTip)));
    data.uVersion = NOTIFYICON_VERSION;
    double hiddenAt = -1;
    double drawnAt = -1;
    const double t0 = NowMs();
    const bool requested = Shell_NotifyIconW(NIM_ADD, &data) && Shell_NotifyIconW(NIM_SETVERSION, &data) &&
                           ShowWindowAsync(target, SW_HIDE) != FALSE;
    const bool seen = requested && Until(t0, [&] {
                          if (hiddenAt < 0 && !IsWindowVisible(target)) {
                              hiddenAt = NowMs() - t0;
                          }
                          if (drawnAt < 0 && IconDrawnAt(0)) {
                              drawnAt = NowMs() - t0;
                          }
                          return hiddenAt >= 0 && drawnAt >= 0;
                      });
    Shell_NotifyIconW(NIM_DELETE, &data);
    ShowWindow(target, SW_SHOW);
    if (!seen || !WaitUntil([&] { return !IconDrawnAt(0) && IsWindowVisible(target); })) {
        Fail("the lock's floor did not hide the window behind an icon and back");
        return false;
    }
    floor.samples.push_back(std::max(hiddenAt, drawnAt));
    return true;
}

// The part of a lock that no request of Velmora's can shorten: a chord of the same shape as
// Ctrl+Space, pressed with the target in front, until a hotkey of this program's own arrives.
bool Bench::HotKeyWayIn(HWND target, Figure& wayIn) {
    constexpr int Id = 0x2f0;
    if (!BringToForeground(target)) {
        Fail("the lock target did not come to the front");
        return false;
    }
    if (!RegisterHotKey(nullptr, Id, MOD_CONTROL | MOD_NOREPEAT, VK_F12)) {
        Fail("Ctrl+F12 could not be registered");
        return false;
    }
    std::optional<double> in;
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
        // one of an earlier run that came after its bound must not end this one
    }
    for (int press = 0; press < 3 && !in; ++press) { // a press Wine drops is made again
        const double t0 = NowMs();
        if (PressChord({VK_CONTROL, VK_F12})) {
            in = Until(
                t0, [&] { return PeekMessageW(&message, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE) != FALSE; },
                2000);
        }
    }
    UnregisterHotKey(nullptr, Id);
    if (!in) {
        Fail("Ctrl+F12 never arrived");
        return false;
    }
    wayIn.samples.push_back(*in);
    return true;
}

// Lock, ask and unlock, over and over, each beside its floor: the icon comes and goes at the
// same place.
void Bench::LockCycles(AppProcess& velmora, HWND target) {
    Figure& lockFloor =
        Add("lock_floor", "the hide and Velmora's tray requests made by another program", "ms");
    Figure& unlockFloor =
        Add("unlock_floor", "a verify of the stored hash and a show, by another program", "ms");
    Figure& hidden = Add("lock_hidden", "Ctrl+Space until the window is hidden", "ms");
    Figure& wayIn = Add("hotkey_way_in", "Ctrl+F12 until WM_HOTKEY, in a program of its own", "ms");
    Figure& lock =
        Add("lock", "Ctrl+Space until hidden and its icon drawn", "ms", Rule::Ratio, 1.1, &lockFloor);
    Figure& prompt =
        Add("prompt", "double-click on the icon until \"Enter Password\" shows", "ms", Rule::Most, 50);
    Figure& unlock =
        Add("unlock", "Enter in the prompt until the window shows", "ms", Rule::Ratio, 1.1, &unlockFloor);
    const win32::UniqueWindow owner = OwnWindow();
    if (owner.get() == nullptr) {
        Fail("no window of its own for the tray requests");
        return;
    }
    const POINT away{GetSystemMetrics(SM_CXSCREEN) / 2, 8};
    auto promptWindow = [&] {
        return FindTopLevel({.caption = L"Enter Password", .processId = velmora.Pid(), .visibleOnly = true});
    };
    int unseen = 0;
    for (int i = 0; i < runs_; ++i) {
        if (!BringToForeground(target)) {
            Fail("the lock target did not come to the front");
            return;
        }
        double hiddenAt = -1;
        double drawnAt = -1;
        double t0 = NowMs();
        if (!SendCtrlSpace() || !Until(t0, [&] {
                if (hiddenAt < 0 && !IsWindowVisible(target)) {
                    hiddenAt = NowMs() - t0;
                }
                if (drawnAt < 0 && IconDrawnAt(0)) {
                    drawnAt = NowMs() - t0;
                }
                return hiddenAt >= 0 && drawnAt >= 0;
            })) {
            // On a loaded machine Wine now and then drops a press: the target still in view,
            // nothing in the tray, Velmora answering. That run is taken again, a few times at most.
            const HWND main = FindTopLevel(
                {.caption = L"Velmora", .className = L"Velmora.Form", .processId = velmora.Pid()});
            if (hiddenAt < 0 && drawnAt < 0 && main != nullptr && Responds(main) && ++unseen <= 3) {
                std::fprintf(stderr, "VelmoraBench: a Ctrl+Space was never seen; that run is taken again\n");
                --i;
                continue;
            }
            Fail("Ctrl+Space did not lock the window behind an icon");
            return;
        }
        hidden.samples.push_back(hiddenAt);
        lock.samples.push_back(std::max(hiddenAt, drawnAt));

        // Wine's task bar has no size while it holds no icon, so the place is asked for now.
        const std::optional<POINT> icon = TrayIconPoint(0);
        if (!icon || !MoveMouseTo(*icon)) {
            Fail("the pointer did not reach the icon");
            return;
        }
        t0 = NowMs();
        std::optional<double> up;
        if (SendDoubleClick()) {
            up = Until(
                t0, [&] { return promptWindow() != nullptr; }, 3000);
        }
        if (!up) {
            Fail("the double-click brought no prompt");
            return;
        }
        prompt.samples.push_back(*up);

        const HWND shown = promptWindow();
        const HWND box = FindControl(shown, ui::PasswordFormLayout(), "Password");
        if (box == nullptr || !WaitUntil([&] { return GetForegroundWindow() == shown; }) ||
            !TypeText(typed_) || !WaitUntil([&] { return ShowsText(box); })) {
            Fail("could not type into the prompt");
            return;
        }
        t0 = NowMs();
        const std::optional<double> back =
            PressEnter() ? Until(t0, [&] { return IsWindowVisible(target) != FALSE; }) : std::nullopt;
        if (!back) {
            Fail("the password did not unlock the window");
            return;
        }
        unlock.samples.push_back(*back);
        if (!WaitUntil([] { return !IconDrawnAt(0); }) || !MoveMouseTo(away)) {
            Fail("the icon stayed after the unlock");
            return;
        }
        if (!UnlockFloor(target, unlockFloor) || !LockFloor(target, owner.get(), lockFloor) ||
            !HotKeyWayIn(target, wayIn)) {
            return;
        }
    }
}

bool Bench::Complete() const {
    return !failed_;
}

void Bench::Print() const {
    std::printf("%-62s %10s %19s %9s %8s %7s\n", "figure", "median", "p10 .. p90", "floor", "judged",
                "limit");
    for (const Figure& f : figures_) {
        if (f.samples.empty()) {
            continue;
        }
        std::vector<double> s = f.samples;
        std::sort(s.begin(), s.end());
        char floor[16] = "-";
        char judged[16] = "-";
        char limit[16] = "-";
        if (f.floor != nullptr && !f.floor->samples.empty()) {
            std::snprintf(floor, sizeof floor, "%.1f", Median(f.floor->samples));
        }
        if (const std::optional<double> j = Judged(f)) {
            const bool ratio = f.rule == Rule::Ratio || f.rule == Rule::Quotient;
            std::snprintf(judged, sizeof judged, ratio ? "%.2fx" : "%.0f", *j);
            if (f.rule != Rule::Quotient) {
                std::snprintf(limit, sizeof limit, ratio ? "%.2fx" : "%.0f", f.limit);
            }
        }
        std::printf("%-62s %7.1f %-3s %7.1f .. %-8.1f %9s %8s %7s\n", f.label.c_str(), Rank(s, 0.5),
                    f.unit.c_str(), Rank(s, 0.1), Rank(s, 0.9), floor, judged, limit);
    }
    std::printf("imports:");
    for (const std::string& name : imports_) {
        std::printf(" %s", name.c_str());
    }
    std::printf("\n");
}

bool Bench::Write(const std::wstring& path) const {
    FILE* out = _wfopen(WindowsPath(path).c_str(), L"w");
    if (out == nullptr) {
        return false;
    }
    for (const Figure& f : figures_) {
        if (f.samples.empty()) {
            continue;
        }
        std::vector<double> s = f.samples;
        std::sort(s.begin(), s.end());
        const bool floored = f.floor != nullptr && !f.floor->samples.empty();
        const std::optional<double> judged = Judged(f);
        // The 99th percentile last, for the two-core rows, which tell the worst of a loaded run.
        std::fprintf(out, "%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%zu\t%s\t%s\t%g\t%s\t%.3f\t%.4f\t%s\t%.3f\n",
                     f.name.c_str(), Rank(s, 0.5), Rank(s, 0.1), Rank(s, 0.9), s.front(), s.back(), s.size(),
                     f.unit.c_str(), RuleName(f.rule), f.limit, floored ? f.floor->name.c_str() : "-",
                     floored ? Median(f.floor->samples) : 0.0, judged.value_or(0.0), f.label.c_str(),
                     Rank(s, 0.99));
    }
    std::fprintf(out, "imports");
    for (const std::string& name : imports_) {
        std::fprintf(out, "\t%s", name.c_str());
    }
    std::fprintf(out, "\n");
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    Bench::Programs programs;
    std::wstring out;
    int runs = 21;
    bool onlyRules = false;
    bool onlyLock = false;
    bool onlyGrowth = false;
    bool onlyOnScreen = false;
    bool onlyStart = false;
    const std::pair<std::string_view, std::wstring*> paths[] = {
        {"--app=", &programs.app},         {"--target=", &programs.target},
        {"--bare=", &programs.bare},       {"--native-hash=", &programs.nativeHash},
        {"--scratch=", &programs.scratch}, {"--out=", &out},
        {"--before=", &programs.before},   {"--trace=", &programs.trace},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto path = std::find_if(std::begin(paths), std::end(paths),
                                       [&](const auto& p) { return arg.starts_with(p.first); });
        if (path != std::end(paths)) {
            *path->second = Wide(arg.substr(path->first.size()));
        } else if (arg == "--only=rules") {
            // The lock rules' figures alone: the idle cost with and without rules, the rule's lock.
            onlyRules = true;
        } else if (arg == "--only=onscreen") {
            // The ruled window's colour on the screen as it opens, alone.
            onlyOnScreen = true;
        } else if (arg == "--only=start") {
            // The start and the memory at rest alone, beside the bare programs.
            onlyStart = true;
        } else if (arg == "--only=lock") {
            // The password typed, then the lock cycles alone: the two-core rows, quiet and loaded.
            onlyLock = true;
        } else if (arg == "--only=growth") {
            // The growth table alone: idle and locks with 0 and 500 other windows, beside
            // --before=Velmora.exe of another build when given.
            onlyGrowth = true;
        } else if (arg == "--no-mute") {
            // The growth table's Velmora with muting off: what the audio stack adds, by difference.
            programs.noMute = true;
        } else if (arg.starts_with("--runs=")) {
            runs = std::max(3, std::atoi(argv[i] + 7));
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    if (programs.app.empty() || programs.target.empty() || programs.bare.empty() ||
        programs.nativeHash.empty() || programs.scratch.empty() || sodium_init() < 0) {
        std::fprintf(stderr, "usage: VelmoraBench --app=Velmora.exe --target=LOCK_TARGET.exe --bare=BARE.exe "
                             "--native-hash=PROGRAM --scratch=FILE [--runs=N] [--out=FILE] "
                             "[--only=rules|--only=lock|--only=growth|--only=onscreen|--only=start] "
                             "[--before=Velmora.exe] [--trace=DIR] [--no-mute]\n");
        return 2;
    }
    Bench bench(std::move(programs), runs);
    if (onlyLock) {
        bench.Session();
    } else if (onlyOnScreen) {
        bench.RuleOnScreen();
    } else if (onlyStart) {
        bench.Start();
    } else if (onlyGrowth) {
        bench.ExeFile();
        bench.Growth();
    } else {
        bench.ExeFile();
        if (!onlyRules) {
            bench.Hash();
            bench.Start();
            bench.Session();
        }
        bench.IdleCost();
        bench.RuleLock();
        bench.RuleOnScreen();
        if (!onlyRules) {
            bench.Growth();
        }
    }
    bench.Print();
    if (!out.empty() && !bench.Write(out)) {
        std::fprintf(stderr, "VelmoraBench: cannot write %s\n", Narrow(out).c_str());
        return 1;
    }
    return bench.Complete() ? 0 : 1;
}
