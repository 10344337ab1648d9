#pragma once

// What every target program (and the bench's bare window) does the same way: reads its
// arguments, registers its window class, and runs its message loop until WM_QUIT.

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::target {

// The program's arguments after its name: "--name=value" and bare "--flag".
class Arguments {
public:
    Arguments() {
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        for (int i = 1; argv != nullptr && i < argc; ++i) {
            args_.emplace_back(argv[i]);
        }
        if (argv != nullptr) {
            LocalFree(argv);
        }
    }

    bool Flag(std::wstring_view name) const {
        for (const std::wstring& arg : args_) {
            if (arg == name) {
                return true;
            }
        }
        return false;
    }

    // The text after "name=", for the last one given.
    std::optional<std::wstring> Text(std::wstring_view name) const {
        std::optional<std::wstring> found;
        for (const std::wstring& arg : args_) {
            if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == L'=') {
                found = arg.substr(name.size() + 1);
            }
        }
        return found;
    }

    std::wstring Text(std::wstring_view name, std::wstring_view fallback) const {
        return Text(name).value_or(std::wstring(fallback));
    }

    // A number in decimal; what strtol reads of a text that is none.
    long Number(std::wstring_view name, long fallback) const {
        const std::optional<std::wstring> text = Text(name);
        return text ? std::wcstol(text->c_str(), nullptr, 10) : fallback;
    }

private:
    std::vector<std::wstring> args_;
};

// A window class with the arrow cursor and the application's icon; false if refused.
inline bool RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT style = 0,
                                int backgroundColour = COLOR_WINDOW) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = style;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = backgroundColour < 0 ? nullptr : GetSysColorBrush(backgroundColour);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0;
}

// Until WM_QUIT; its exit code.
inline int RunMessageLoop() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace velmora::target
