// Velmora.exe only: where a container or a string of the standard library is asked for more
// than it can give (a length past its maximum, an index out of range, an empty std::function
// called), libstdc++ throws through these helpers. Its own versions build std::logic_error and
// its kin, whose messages are kept in the library's older reference-counted string, and that
// string's whole implementation, its random_device and its error categories come with them:
// some 35 KiB of Velmora.exe for errors that no code of Velmora's tells apart (every callback
// catches everything alike, and names the callback, never the exception's text). These throw
// one small exception type that keeps the library's message, as what() answers it; an
// allocation that fails is still std::bad_alloc. The tests keep the library's own.

#include <exception>
#include <new>

namespace {

class LibraryError final : public std::exception {
public:
    explicit LibraryError(const char* what) noexcept : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

[[noreturn]] void Throw(const char* what) {
    throw LibraryError(what);
}

} // namespace

namespace std {

void __throw_bad_alloc() {
    throw std::bad_alloc();
}

void __throw_bad_array_new_length() {
    throw std::bad_array_new_length();
}

void __throw_length_error(const char* what) {
    Throw(what);
}

void __throw_logic_error(const char* what) {
    Throw(what);
}

void __throw_out_of_range(const char* what) {
    Throw(what);
}

// The library fills in the numbers of its message; the pattern says which check it was.
void __throw_out_of_range_fmt(const char* pattern, ...) {
    Throw(pattern);
}

void __throw_invalid_argument(const char* what) {
    Throw(what);
}

void __throw_bad_function_call() {
    Throw("bad_function_call");
}

void __throw_system_error(int) {
    Throw("system_error");
}

} // namespace std
