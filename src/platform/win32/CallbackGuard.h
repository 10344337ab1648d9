#pragma once

#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/win32/Diagnostics.h"

namespace velmora::win32 {

// The Win32 layer's thunks: the guard of platform/CallbackGuard.h, told to the diagnostics.
template <typename Result, typename Body>
Result Guarded(const char* callback, Result safe, Body&& body) noexcept {
    return GuardCallback(callback, safe, &DiagnoseCallbackFailure, std::forward<Body>(body));
}

template <typename Body>
void Guarded(const char* callback, Body&& body) noexcept {
    GuardCallback(callback, &DiagnoseCallbackFailure, std::forward<Body>(body));
}

} // namespace velmora::win32
