// What std::terminate does when an exception escapes everything. libstdc++'s default handler
// prints the exception's demangled type to stderr, which a GUI program does not have, and
// brings the demangler and the printf family with it, some 75 KiB of Velmora.exe. Ending at
// once is what the user sees in either case; the windows a crash leaves hidden come back at
// the next start.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    std::abort();
}

} // namespace __gnu_cxx
