#pragma once

#include <string>
#include <string_view>

namespace velmora {

// UTF-8 <-> UTF-16, the one pair the program and the simulated desktop both use: the stored
// rules are UTF-8, the window manager's texts UTF-16. Ill-formed UTF-8 (overlong forms, encoded
// surrogates, values past U+10FFFF, a sequence cut short or a stray continuation byte) is no
// text: false, and out left empty.
bool Utf8ToUtf16(std::string_view in, std::u16string& out);
// Half a surrogate pair, which another program's title can hold, becomes U+FFFD, as the window
// manager shows it; everything else converts.
std::string Utf16ToUtf8(std::u16string_view in);

} // namespace velmora
