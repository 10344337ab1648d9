#include <windows.h>

#include <cstdio>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "support/App.h"
#include "support/Screenshot.h"
#include "support/Text.h"
#include "support/Wait.h"
#include "support/WindowQuery.h"
#include "target/CloakColours.h"

namespace {

using namespace velmora::e2e;
using namespace std::chrono_literals;

int CountColour(COLORREF colour) {
    const auto image = CaptureScreen({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    if (!image) {
        return -1;
    }
    int n = 0;
    for (std::size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        if (image->rgb[i] == GetRValue(colour) && image->rgb[i + 1] == GetGValue(colour) &&
            image->rgb[i + 2] == GetBValue(colour)) {
            ++n;
        }
    }
    return n;
}

class Cloak : public testing::Test {};

TEST_F(Cloak, Experiment) {
    AppProcess target;
    ASSERT_TRUE(target.Start(TargetPath(), L"--palette"));
    HWND w = target.WaitForWindow(L"Cloak Target");
    ASSERT_NE(w, nullptr);
    Sleep(500);
    std::printf("before: %d\n", CountColour(velmora::e2e::cloak::MainColour));
    SetLastError(0);
    LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    std::printf("ex %lx err %lu\n", (long)ex, GetLastError());
    LONG_PTR old = SetWindowLongPtrW(w, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    std::printf("set old %lx err %lu now %lx\n", (long)old, GetLastError(),
                (long)GetWindowLongPtrW(w, GWL_EXSTYLE));
    BOOL ok = SetLayeredWindowAttributes(w, 0, 0, LWA_ALPHA);
    std::printf("slwa %d err %lu\n", ok, GetLastError());
    COLORREF key = 0;
    BYTE a = 9;
    DWORD fl = 0;
    ok = GetLayeredWindowAttributes(w, &key, &a, &fl);
    std::printf("glwa %d a %u fl %lu\n", ok, a, fl);
    Sleep(500);
    std::printf("layered shown: %d\n", CountColour(velmora::e2e::cloak::MainColour));
    SaveScreenshot({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, L"layered-shown");
    ShowWindowAsync(w, SW_HIDE);
    Sleep(500);
    std::printf("hidden: %d vis %d\n", CountColour(velmora::e2e::cloak::MainColour), IsWindowVisible(w));
    AppProcess second;
    ASSERT_TRUE(second.Start(TargetPath()));
    second.WaitForExit();
    Sleep(800);
    std::printf("shown again: %d vis %d\n", CountColour(velmora::e2e::cloak::MainColour), IsWindowVisible(w));
    SaveScreenshot({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, L"shown-again");
    InvalidateRect(w, nullptr, TRUE);
    Sleep(800);
    std::printf("after invalidate: %d\n", CountColour(velmora::e2e::cloak::MainColour));
    SetWindowLongPtrW(w, GWL_EXSTYLE, ex);
    Sleep(800);
    std::printf("restored: %d ex %lx\n", CountColour(velmora::e2e::cloak::MainColour),
                (long)GetWindowLongPtrW(w, GWL_EXSTYLE));
    SaveScreenshot({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, L"restored");
    HWND p = FindTopLevel({.caption = L"Cloak Target Palette"});
    std::printf("palette %p owner %p rootowner %p ancestor-root %p\n", (void*)p,
                (void*)GetWindow(p, GW_OWNER), (void*)GetAncestor(p, GA_ROOTOWNER),
                (void*)GetAncestor(p, GA_ROOT));
}

} // namespace
