#include "platform/win32/Diagnostics.h"

#include <string>

namespace velmora::win32 {

void Diagnose(std::string_view what, DWORD error) {
    const DWORD lastError = ::GetLastError();
    std::wstring line = L"Velmora: ";
    // Plain ASCII by construction: the program's own words and numbers, never user text.
    for (const char c : what) {
        line.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'?');
    }
    if (error != ERROR_SUCCESS) {
        // By hand: std::to_wstring is swprintf, and would bring the printf family into the exe
        // for this one number.
        wchar_t digits[10];
        int n = 0;
        for (DWORD rest = error; rest != 0 || n == 0; rest /= 10) {
            digits[n++] = static_cast<wchar_t>(L'0' + rest % 10);
        }
        line += L" (error ";
        while (n > 0) {
            line.push_back(digits[--n]);
        }
        line += L")";
    }
    line += L"\n";
    ::OutputDebugStringW(line.c_str());
    ::SetLastError(lastError);
}

void DiagnoseLastError(std::string_view what) {
    Diagnose(what, ::GetLastError());
}

void DiagnoseCallbackFailure(const char* callback) {
    Diagnose(std::string("an error stopped in ") + callback + "; it got its safe answer", ERROR_SUCCESS);
}

} // namespace velmora::win32
