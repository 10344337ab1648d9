#include "platform/SettingsStore.h"

#include <sodium.h>

namespace velmora {

SettingRead::~SettingRead() {
    if (!text.empty()) {
        sodium_memzero(text.data(), text.size());
    }
}

} // namespace velmora
