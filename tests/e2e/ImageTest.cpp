// The running Velmora.exe as the loader placed it: a process of the build's own architecture, at
// the base the loader gave it (above 4 GB in the x86-64 build, whose image is relocatable with
// high-entropy addresses), with version 6 of the common controls that its manifest names.
#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/App.h"
#include "support/Registry.h"
#include "support/Text.h"
#include "ui/Layout.h"

namespace {

using namespace velmora;
using namespace velmora::e2e;
using namespace std::chrono_literals;

struct Module {
    std::uintptr_t base = 0;
    std::wstring path;
};

std::vector<Module> Modules(HANDLE process) {
    std::vector<HMODULE> handles(512);
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process, handles.data(), static_cast<DWORD>(handles.size() * sizeof(HMODULE)),
                              &needed, LIST_MODULES_ALL)) {
        return {};
    }
    handles.resize(std::min<std::size_t>(handles.size(), needed / sizeof(HMODULE)));
    std::vector<Module> modules;
    for (HMODULE h : handles) {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameExW(process, h, path, MAX_PATH);
        modules.push_back({reinterpret_cast<std::uintptr_t>(h), path});
    }
    return modules;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(towlower(c));
    }
    return text;
}

TEST(RunningImage, IsOfItsBuildAtTheLoadersBaseWithVersionSixControls) {
    ASSERT_FALSE(AppPath().empty()) << "pass --app=PATH of Velmora.exe, or set VELMORA_EXE";
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, L"Software\\Velmora", L"InitialPassword", L"123"));
    AppProcess app;
    ASSERT_TRUE(app.Start(AppPath())) << Narrow(app.Error());
    ASSERT_NE(app.WaitForWindow(Wide(ui::MainWindowLayout().caption), 30s), nullptr);

    const std::vector<Module> modules = Modules(app.Handle());
    ASSERT_FALSE(modules.empty()) << "EnumProcessModulesEx: error " << GetLastError();
    // The first module is the exe itself.
    const std::uintptr_t base = modules.front().base;
    std::printf("Velmora.exe ran at 0x%llx\n", static_cast<unsigned long long>(base));
    BOOL wow64 = TRUE;
    ASSERT_TRUE(IsWow64Process(app.Handle(), &wow64));
#ifdef _WIN64
    EXPECT_FALSE(wow64) << "a 64-bit process";
    EXPECT_GT(base, std::uintptr_t{0xFFFFFFFF}) << "the x86-64 image sits above 4 GB";
#endif

    // The image's own header, as the loader read it in Velmora's memory.
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS nt{};
    SIZE_T got = 0;
    ASSERT_TRUE(ReadProcessMemory(app.Handle(), reinterpret_cast<LPCVOID>(base), &dos, sizeof dos, &got));
    ASSERT_TRUE(ReadProcessMemory(app.Handle(),
                                  reinterpret_cast<LPCVOID>(base + static_cast<std::uintptr_t>(dos.e_lfanew)),
                                  &nt, sizeof nt, &got));
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR_MAGIC) << "the header of the build's own width";
    const WORD wanted = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT
#ifdef _WIN64
                        | IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA
#endif
        ;
    EXPECT_EQ(nt.OptionalHeader.DllCharacteristics & wanted, wanted)
        << "DllCharacteristics 0x" << std::hex << nt.OptionalHeader.DllCharacteristics;
    EXPECT_EQ(nt.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED, 0) << "the loader may move it";

    // The common controls of the manifest's architecture, version 6, from the side-by-side store
    // (whose folder names the assembly: Wine's file says 5.80 inside whichever it is).
#ifdef _WIN64
    const std::wstring assembly = L"\\amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0.";
#else
    const std::wstring assembly = L"\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0.";
#endif
    std::wstring comctl;
    for (const Module& m : modules) {
        const std::wstring lower = Lower(m.path);
        if (lower.size() >= 12 && lower.compare(lower.size() - 12, 12, L"comctl32.dll") == 0) {
            comctl = lower;
        }
    }
    ASSERT_FALSE(comctl.empty()) << "comctl32.dll is not loaded";
    EXPECT_NE(comctl.find(assembly), std::wstring::npos) << Narrow(comctl);
    app.End();
}

} // namespace
