/*
 * Builds one line of debugger output from a phrase and an optional error code; the other two
 * functions end in Diagnose.
 */
#include "platform/win32/Diagnostics.h"

#include "platform/win32/WideDecimal.h"

#include <string>

namespace velmora::win32 {

void Diagnose(std::string_view what, DWORD error) {
    // Read first, because building the string may allocate and change the thread's last error.
    const DWORD lastError = ::GetLastError();
    std::wstring line = L"Velmora: ";
    // Plain ASCII by construction: the program's own words and numbers, never user text.
    for (const char c : what) {
        line.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'?');
    }
    // ERROR_SUCCESS means no code to show; error 5 adds " (error 5)".
    if (error != ERROR_SUCCESS) {
        line += L" (error ";
        AppendDecimal(line, error);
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
