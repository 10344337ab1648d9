/*
 * Finds windows of any process and reads their text, class, style and place. A search passes a
 * pointer to a local collector through the enumeration's LPARAM, and the callbacks fill it before
 * the enumeration returns. The handles are a snapshot: a window may be gone by the time it is
 * used. Text and liveness need an answer from the window's own thread, so those messages carry a
 * time limit.
 */
#include "support/WindowQuery.h"

#include <cwctype>

namespace velmora::e2e {

namespace {

struct TopLevelSearch {
    const TopLevelFilter* filter;
    std::vector<HWND> found;
};

// The caption comes last because WindowText sends messages and may wait on a busy program; windows
// ruled out earlier are never asked.
bool Matches(HWND window, const TopLevelFilter& filter) {
    if (filter.visibleOnly && !IsWindowVisible(window)) {
        return false;
    }
    if (filter.processId != 0 && WindowProcessId(window) != filter.processId) {
        return false;
    }
    if (!filter.className.empty() && !SameClass(window, filter.className)) {
        return false;
    }
    return filter.caption.empty() || WindowText(window) == filter.caption;
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<TopLevelSearch*>(context);
    if (Matches(window, *search->filter)) {
        search->found.push_back(window);
    }
    // TRUE keeps the enumeration going, past a match as well.
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

// Applies to each message separately, so one WindowText call can take up to about twice this.
constexpr UINT TextBoundMs = 5000;

} // namespace

std::vector<HWND> TopLevelWindows(const TopLevelFilter& filter) {
    TopLevelSearch search{&filter, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindTopLevel(const TopLevelFilter& filter) {
    const std::vector<HWND> found = TopLevelWindows(filter);
    return found.empty() ? nullptr : found.front();
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FindChildById(HWND parent, int controlId) {
    for (HWND child : Descendants(parent)) {
        if (GetDlgCtrlID(child) == controlId) {
            return child;
        }
    }
    return nullptr;
}

// Empty when a request fails or times out, just as for a window without text.
std::wstring WindowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, TextBoundMs, &length)) {
        return {};
    }
    // The length leaves out the terminator but WM_GETTEXT's size counts it: "Lock" reports 4,
    // needs 5 and copies 4.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, TextBoundMs, &copied)) {
        return {};
    }
    text.resize(copied < text.size() ? copied : 0);
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? length : 0);
}

bool SameClass(HWND window, std::wstring_view className) {
    const std::wstring actual = ClassName(window);
    if (actual.size() != className.size()) {
        return false;
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::towlower(actual[i]) != std::towlower(className[i])) {
            return false;
        }
    }
    return true;
}

// Stays 0 when the handle is no longer valid, which no filter with a process id matches.
DWORD WindowProcessId(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

DWORD WindowStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}
DWORD WindowExStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
}

RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT ClientScreenRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    // A RECT is laid out as two POINTs, so both corners are converted in one call.
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE ClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

RECT RectInClientOf(HWND window, HWND reference) {
    RECT r = ScreenRect(window);
    MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Responds(HWND window, UINT boundMs) {
    DWORD_PTR ignored = 0;
    // The return value tells whether the thread answered; WM_NULL's own result may be 0 even then.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, boundMs, &ignored) != 0;
}

} // namespace velmora::e2e
