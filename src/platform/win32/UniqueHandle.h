#pragma once

#include <utility>

#include <windows.h>

namespace velmora::win32 {

// Owns one handle that the program created and must give back. Traits name the handle type,
// its empty value and how to close it. Handles of other programs (their windows, the shared
// icons the system owns) are never put in one of these.
template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : handle_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueHandle() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Traits::Empty(); }

    // Gives up ownership without closing, for a handle that something else has already
    // closed (a window Windows destroyed on its own).
    Handle release() { return std::exchange(handle_, Traits::Empty()); }

    void reset(Handle h = Traits::Empty()) {
        const Handle old = std::exchange(handle_, h);
        if (old != Traits::Empty()) {
            Traits::Close(old);
        }
    }

    // For out-parameters such as RegOpenKeyExW's: closes what is held first.
    Handle* put() {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Empty();
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ::RegCloseKey(h); }
};

struct GdiFontTraits {
    using Handle = HFONT;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};

struct WindowTraits {
    using Handle = HWND;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ::DestroyWindow(h); }
};

// The screen's device context, as GetDC(nullptr) lends it.
struct ScreenDcTraits {
    using Handle = HDC;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ::ReleaseDC(nullptr, h); }
};

struct MenuTraits {
    using Handle = HMENU;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ::DestroyMenu(h); }
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { ::CloseHandle(h); }
};

using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueFont = UniqueHandle<GdiFontTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;
using UniqueScreenDc = UniqueHandle<ScreenDcTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

} // namespace velmora::win32
