#pragma once

#include <utility>

#include <windows.h>

namespace velmora::win32 {

// Owns one handle that the program created and must give back: its type, the function that
// closes it, and the value that means none. Closing keeps the thread's last error as it was, so
// that an owner going out of scope between a failed call and its GetLastError changes nothing.
// Handles of other programs (their windows, the shared icons the system owns) are never put in
// one of these.
template <typename Handle, auto Close, Handle Empty = Handle{}>
class UniqueAny {
public:
    UniqueAny() = default;
    explicit UniqueAny(Handle h) : handle_(h) {}
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : handle_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueAny() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Empty; }

    // Gives up ownership without closing, for a handle that something else has already
    // closed (a window Windows destroyed on its own).
    Handle release() { return std::exchange(handle_, Empty); }

    void reset(Handle h = Empty) {
        const Handle old = std::exchange(handle_, h);
        if (old != Empty) {
            const DWORD lastError = ::GetLastError();
            Close(old);
            ::SetLastError(lastError);
        }
    }

    // For out-parameters such as RegOpenKeyExW's: closes what is held first.
    Handle* put() {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Empty;
};

// The closes whose Windows function takes another type, or another argument, than the handle.
inline void DeleteGdiObject(HGDIOBJ object) {
    ::DeleteObject(object);
}
inline void ReleaseScreenDc(HDC dc) {
    ::ReleaseDC(nullptr, dc);
}

using UniqueRegKey = UniqueAny<HKEY, &::RegCloseKey>;
using UniqueMenu = UniqueAny<HMENU, &::DestroyMenu>;
using UniqueFont = UniqueAny<HFONT, &DeleteGdiObject>;
using UniqueBitmap = UniqueAny<HBITMAP, &DeleteGdiObject>;
using UniqueWindow = UniqueAny<HWND, &::DestroyWindow>;
// The screen's device context, as GetDC(nullptr) lends it.
using UniqueScreenDc = UniqueAny<HDC, &ReleaseScreenDc>;
// A memory device context of CreateCompatibleDC.
using UniqueDc = UniqueAny<HDC, &::DeleteDC>;
// A kernel object: a process, a thread, a mutex, an event. (Not a file: that one's empty value
// is INVALID_HANDLE_VALUE.)
using UniqueKernelHandle = UniqueAny<HANDLE, &::CloseHandle>;

} // namespace velmora::win32
