#pragma once

#include <string>
#include <string_view>

namespace velmora::win32 {

// UTF-8 <-> UTF-16 for the W calls. Both refuse ill-formed input instead of replacing it, so
// a password never silently turns into a different one.
bool Utf8ToWide(std::string_view in, std::wstring& out);
bool WideToUtf8(std::wstring_view in, std::string& out);

// Overwrites every byte the string owns, spare capacity included, and leaves it empty.
void Wipe(std::string& s);
void Wipe(std::wstring& s);

// A string that held a secret and is wiped when it goes out of scope, whichever way that is.
template <class S>
class Wiped {
public:
    Wiped() = default;
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    ~Wiped() { Wipe(value); }

    S value;
};

} // namespace velmora::win32
