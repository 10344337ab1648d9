/*
 * Converts in two passes: one Windows call measures the result, a second fills a string of exactly
 * that size, and a failed second pass wipes what it wrote.
 */
#include "platform/win32/TextConvert.h"

#include <climits>

#include <windows.h>

namespace velmora::win32 {

bool Utf8ToWide(std::string_view in, std::wstring& out) {
    WipeSecret(out);
    // MultiByteToWideChar fails on a length of zero, so empty text has to succeed here.
    if (in.empty()) {
        return true;
    }
    if (in.size() > INT_MAX) {
        return false;
    }
    const int length = static_cast<int>(in.size());
    // With an explicit length the view needs no terminator and none is counted: the two bytes of
    // U+00E9 give 1.
    const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), length, nullptr, 0);
    if (needed <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(needed));
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), length, out.data(), needed) !=
        needed) {
        WipeSecret(out);
        return false;
    }
    return true;
}

bool WideToUtf8(std::wstring_view in, std::string& out) {
    WipeSecret(out);
    if (in.empty()) {
        return true;
    }
    // One UTF-16 unit becomes at most three UTF-8 bytes, so below this limit the byte count fits
    // an int.
    if (in.size() > INT_MAX / 4) {
        return false;
    }
    const int length = static_cast<int>(in.size());
    const int needed =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(needed));
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), length, out.data(), needed, nullptr,
                              nullptr) != needed) {
        WipeSecret(out);
        return false;
    }
    return true;
}

} // namespace velmora::win32
