/*
 * Gathers standard input in a fixed buffer until it ends or fills, drops trailing line ends, and
 * passes what is left to LockPassword only if it is three characters long.
 */
#include "app/InitialPassword.h"

#include <windows.h>

#include <string>

#include "access/LockPassword.h"
#include "platform/Secret.h"
#include "platform/win32/RegistrySettingsStore.h"

namespace velmora::app {

int StoreInitialPasswordFromInput() {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return 2;
    }
    // Three digits and an end of line fit; anything longer is no initial password.
    SecretText typed;
    char buffer[16] = {};
    DWORD total = 0;
    // A pipe may deliver the input in pieces, "12" and then "3\r\n", so each read appends after
    // the last one.
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(input, buffer + total, sizeof buffer - total, &got, nullptr) || got == 0) {
            break;
        }
        total += got;
        // With the buffer full, the next read would ask for zero bytes.
        if (total == sizeof buffer) {
            break;
        }
    }
    typed.value.assign(buffer, total);
    WipeBytes(buffer, sizeof buffer);
    while (!typed.value.empty() && (typed.value.back() == '\n' || typed.value.back() == '\r')) {
        typed.value.pop_back();
    }
    win32::RegistrySettingsStore store;
    LockPassword password(store);
    if (typed.value.size() != 3) {
        return 2;
    }
    return password.SaveInitialPassword(typed.value) ? 0 : 1;
}

} // namespace velmora::app
