// The real Velmora.exe timed from outside, as a person meets it: a keystroke in the main
// window's Password box until the registry holds its hash, Ctrl+Space until the window in front
// is gone behind an icon, a double-click on that icon until the prompt is up, Enter in the
// prompt until the window is back, and a start until the main window shows. Beside them the
// program's private memory, the exe's size and imports, and the hash it pays for each key.
//
//   VelmoraBench.exe --app=Velmora.exe --target=velmora_e2e_lock_target.exe [--runs=N] [--out=FILE]
//
// Under Wine it runs through tools/wine/run-test.sh (tools/bench.sh does that), which gives it a
// display and a prefix of its own. Every figure is the spread of N runs, timed with
// QueryPerformanceCounter. FILE gets one tab-separated line a figure: name, median, p10, p90,
// min, max, runs, unit, limit (0 for none), label; and one line "imports" with the DLL names.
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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "access/LockPassword.h"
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

constexpr wchar_t UserKey[] = L"Software\\Velmora\\Password";
constexpr wchar_t TargetCaption[] = L"Velmora Bench Target";
constexpr double BoundMs = 10000;
// Idle is some time after the main window shows, once start-up's last messages are handled.
constexpr DWORD IdleSettleMs = 500;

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

struct Figure {
    std::string name;
    std::string label;
    std::string unit;
    double limit; // 0: none
    std::vector<double> samples;
};

double Rank(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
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

// The DLLs named by the import directory of a 32-bit PE file, as the loader reads them.
std::optional<std::vector<std::string>> ImportedDlls(const std::vector<unsigned char>& image) {
    auto at = [&](std::size_t offset, std::size_t size) -> const unsigned char* {
        return offset <= image.size() && size <= image.size() - offset ? image.data() + offset : nullptr;
    };
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    const unsigned char* p = at(0, sizeof dos);
    if (p == nullptr) {
        return std::nullopt;
    }
    std::memcpy(&dos, p, sizeof dos);
    p = at(static_cast<std::size_t>(dos.e_lfanew), sizeof nt);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || p == nullptr) {
        return std::nullopt;
    }
    std::memcpy(&nt, p, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        return std::nullopt;
    }
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    const std::size_t sectionTable = static_cast<std::size_t>(dos.e_lfanew) +
                                     offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                     nt.FileHeader.SizeOfOptionalHeader;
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
    const IMAGE_DATA_DIRECTORY& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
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

class Bench {
public:
    Bench(std::wstring app, std::wstring target, int runs)
        : app_(std::move(app)), target_(std::move(target)), runs_(runs) {}

    void ExeFile();
    void Hash();
    void Start();
    void Session();

    bool Write(const std::wstring& path) const;
    void Print() const;
    bool Complete() const;

private:
    Figure& Add(std::string name, std::string label, std::string unit, double limit) {
        return figures_.emplace_back(Figure{std::move(name), std::move(label), std::move(unit), limit, {}});
    }
    void Fail(const char* what) {
        std::fprintf(stderr, "VelmoraBench: %s\n", what);
        failed_ = true;
    }
    void Keystrokes(AppProcess& velmora, HWND mainWindow);
    void TrayFloor();
    void LockCycles(AppProcess& velmora, HWND target);

    std::wstring app_;
    std::wstring target_;
    int runs_;
    std::deque<Figure> figures_; // the figures being filled are held by reference
    std::vector<std::string> imports_;
    std::wstring typed_; // the lock password once the keystrokes have typed it
    bool failed_ = false;
};

void Bench::ExeFile() {
    const std::optional<std::vector<unsigned char>> image = ReadWholeFile(WindowsPath(app_));
    if (!image) {
        Fail("cannot read the exe");
        return;
    }
    Add("exe_size", "Velmora.exe size", "KiB", 512).samples.push_back(KiB(image->size()));
    if (const auto names = ImportedDlls(*image)) {
        imports_ = *names;
    } else {
        Fail("cannot read the exe's import directory");
    }
}

// The hash every keystroke and every check pays for, in this 32-bit process, against the floor
// under it: Argon2id passes over all m KiB t times, so a copy of m KiB, t times over, is the
// least it can take.
void Bench::Hash() {
    const std::string cost =
        "m=" + std::to_string(StoredCost.memoryKiB) + " KiB t=" + std::to_string(StoredCost.passes);
    Figure& hash = Add("hash", "Argon2id store at " + cost + ", 32-bit", "ms", 0);
    Figure& floor = Add("hash_floor", "memory floor: copy of m KiB, t passes", "ms", 0);
    const std::size_t bytes = std::size_t{StoredCost.memoryKiB} * 1024;
    std::vector<unsigned char> from(bytes, 0x5A);
    std::vector<unsigned char> to(bytes, 0);
    const char sample[] = "correct horse";
    char out[crypto_pwhash_STRBYTES];
    for (int i = 0; i < runs_; ++i) {
        double start = NowMs();
        if (crypto_pwhash_str_alg(out, sample, sizeof sample - 1, StoredCost.passes, bytes,
                                  crypto_pwhash_ALG_ARGON2ID13) != 0) {
            Fail("the hash ran out of memory");
            return;
        }
        hash.samples.push_back(NowMs() - start);
        start = NowMs();
        for (std::uint64_t pass = 0; pass < StoredCost.passes; ++pass) {
            from[pass] ^= 1; // each pass copies what the last one did not
            std::memcpy(to.data(), from.data(), bytes);
            asm volatile("" : : "r"(to.data()) : "memory");
        }
        floor.samples.push_back(NowMs() - start);
    }
}

// Each start is a process of its own; after it, the same process at rest for the idle memory.
void Bench::Start() {
    Figure& start = Add("start", "start until the main window shows", "ms", 250);
    Figure& idle = Add("idle_private", "private memory at idle", "KiB", 4096);
    for (int i = 0; i < runs_; ++i) {
        AppProcess velmora;
        const double t0 = NowMs();
        if (!velmora.Start(app_)) {
            Fail("Velmora.exe did not start");
            return;
        }
        const std::optional<double> shown = Until(t0, [&] {
            return FindTopLevel({.caption = L"Velmora", .processId = velmora.Pid(), .visibleOnly = true}) !=
                   nullptr;
        });
        if (!shown) {
            Fail("the main window did not show");
            return;
        }
        start.samples.push_back(*shown);
        Sleep(IdleSettleMs);
        if (const auto memory = Memory(velmora.Handle())) {
            idle.samples.push_back(KiB(Private(*memory)));
        }
    }
}

void Bench::Session() {
    // A user who never set a password, on a machine without an initial one.
    DeleteRegistryKey(HKEY_CURRENT_USER, L"Software\\Velmora");
    DeleteRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Velmora");
    AppProcess velmora;
    AppProcess target;
    if (!velmora.Start(app_) ||
        !target.Start(target_, std::wstring(L"\"--caption=") + TargetCaption + L"\"")) {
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
    // What Wine itself keeps in a process: a program of one plain window, at rest.
    Sleep(IdleSettleMs);
    if (const auto memory = Memory(target.Handle())) {
        Add("target_private", "private memory at idle of a one-window program", "KiB", 0)
            .samples.push_back(KiB(Private(*memory)));
    }
    Keystrokes(velmora, mainWindow);
    if (!failed_) {
        TrayFloor();
    }
    if (!failed_) {
        LockCycles(velmora, targetWindow);
    }
}

// The notification area's own share of a lock: an icon this process adds, from the request
// until the task bar shows it at the place Velmora's icon takes.
void Bench::TrayFloor() {
    Figure& drawn = Add("tray_floor", "Shell_NotifyIcon add (by this bench) until drawn", "ms", 0);
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = LoadIconA(nullptr, IDI_APPLICATION); // the lock target's icon too
    wcscpy(data.szTip, L"bench");
    for (int i = 0; i < runs_ && owner != nullptr; ++i) {
        const double t0 = NowMs();
        const std::optional<double> shown =
            Shell_NotifyIconW(NIM_ADD, &data) ? Until(t0, [] { return IconDrawnAt(0); }) : std::nullopt;
        Shell_NotifyIconW(NIM_DELETE, &data);
        if (!shown || !WaitUntil([] { return !IconDrawnAt(0); })) {
            Fail("the bench's own icon did not come and go");
            break;
        }
        drawn.samples.push_back(*shown);
    }
    if (owner != nullptr) {
        DestroyWindow(owner);
    }
}

// Each key is one change of the box, which stores the hash of the whole text typed so far.
void Bench::Keystrokes(AppProcess& velmora, HWND mainWindow) {
    Figure& store = Add("keystroke", "keystroke until its hash is in the registry", "ms", 50);
    Figure& peak = Add("hash_private", "private memory, peak during a keystroke's hash", "KiB", 0);
    const HWND box = FindControl(mainWindow, ui::MainWindowLayout(), "Password");
    if (box == nullptr || !BringToForeground(mainWindow) || !ClickAt(Centre(ScreenRect(box))) ||
        !Responds(mainWindow)) {
        Fail("could not put the focus into the Password box");
        return;
    }
    for (int i = 0; i < runs_; ++i) {
        const wchar_t key = static_cast<wchar_t>(L'a' + i % 26);
        const std::optional<std::wstring> before = Stored();
        SIZE_T highest = 0;
        const double t0 = NowMs();
        if (!TypeText(std::wstring(1, key))) {
            Fail("the keystroke was not taken");
            return;
        }
        const std::optional<double> stored = Until(t0, [&] {
            if (const auto memory = Memory(velmora.Handle())) {
                highest = std::max(highest, Private(*memory));
            }
            return Stored() != before;
        });
        if (!stored) {
            Fail("the keystroke stored nothing");
            return;
        }
        typed_ += key;
        store.samples.push_back(*stored);
        peak.samples.push_back(KiB(highest));
        // The change handler goes on after the write; the next key waits for it.
        Responds(mainWindow);
    }
}

// Lock, ask and unlock, over and over: the icon comes and goes at the same place.
void Bench::LockCycles(AppProcess& velmora, HWND target) {
    Figure& hidden = Add("lock_hidden", "Ctrl+Space until the window is hidden", "ms", 0);
    Figure& lock = Add("lock", "Ctrl+Space until hidden and its icon drawn", "ms", 16);
    Figure& prompt = Add("prompt", "double-click on the icon until \"Enter Password\" shows", "ms", 50);
    Figure& unlock = Add("unlock", "Enter in the prompt until the window shows", "ms", 0);
    const POINT away{GetSystemMetrics(SM_CXSCREEN) / 2, 8};
    auto promptWindow = [&] {
        return FindTopLevel({.caption = L"Enter Password", .processId = velmora.Pid(), .visibleOnly = true});
    };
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
    }
}

bool Bench::Complete() const {
    return !failed_;
}

void Bench::Print() const {
    std::printf("%-58s %10s %21s %8s %8s\n", "figure", "median", "p10 .. p90", "limit", "ratio");
    for (const Figure& f : figures_) {
        if (f.samples.empty()) {
            continue;
        }
        std::vector<double> s = f.samples;
        std::sort(s.begin(), s.end());
        const double median = Rank(s, 0.5);
        char limit[16] = "-";
        char ratio[16] = "-";
        if (f.limit > 0) {
            std::snprintf(limit, sizeof limit, "%.0f", f.limit);
            std::snprintf(ratio, sizeof ratio, "%.2f", median / f.limit);
        }
        std::printf("%-58s %7.1f %-3s %9.1f .. %-8.1f %8s %8s\n", f.label.c_str(), median, f.unit.c_str(),
                    Rank(s, 0.1), Rank(s, 0.9), limit, ratio);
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
        std::fprintf(out, "%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%zu\t%s\t%g\t%s\n", f.name.c_str(), Rank(s, 0.5),
                     Rank(s, 0.1), Rank(s, 0.9), s.front(), s.back(), s.size(), f.unit.c_str(), f.limit,
                     f.label.c_str());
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
    std::wstring app;
    std::wstring target;
    std::wstring out;
    int runs = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--app=")) {
            app = Wide(arg.substr(6));
        } else if (arg.starts_with("--target=")) {
            target = Wide(arg.substr(9));
        } else if (arg.starts_with("--out=")) {
            out = Wide(arg.substr(6));
        } else if (arg.starts_with("--runs=")) {
            runs = std::max(3, std::atoi(argv[i] + 7));
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    if (app.empty() || target.empty() || sodium_init() < 0) {
        std::fprintf(stderr, "usage: VelmoraBench --app=Velmora.exe --target=LOCK_TARGET.exe [--runs=N] "
                             "[--out=FILE]\n");
        return 2;
    }
    Bench bench(app, target, runs);
    bench.ExeFile();
    bench.Hash();
    bench.Start();
    bench.Session();
    bench.Print();
    if (!out.empty() && !bench.Write(out)) {
        std::fprintf(stderr, "VelmoraBench: cannot write %s\n", Narrow(out).c_str());
        return 1;
    }
    return bench.Complete() ? 0 : 1;
}
