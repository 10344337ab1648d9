#pragma once

#include <string>

#include <windows.h>

namespace velmora::win32 {

// A function of a system DLL that a start does not need (the rules dialog's file box, a
// window's cloaked state, the session's notifications), looked up the first time it is called:
// every DLL of the import table is loaded and initialised before WinMain runs, and these three
// are a part of what a start pays over a bare window. Loaded from the system folder by its full
// path, never from wherever the search order would find a DLL of that name. Nothing when the
// DLL or the function is not there.
template <class Function>
Function* LazyProc(const wchar_t* dll, const char* name) {
    HMODULE module = ::GetModuleHandleW(dll);
    if (module == nullptr) {
        wchar_t folder[MAX_PATH];
        const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            return nullptr;
        }
        const std::wstring path = std::wstring(folder, n) + L"\\" + dll;
        module = ::LoadLibraryW(path.c_str());
    }
    if (module == nullptr) {
        return nullptr;
    }
    // By way of void*: FARPROC is a placeholder type that every real signature is cast from.
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

} // namespace velmora::win32
