/*
 * Wipes a setting's text on destruction; each copy wipes its own.
 */
#include "platform/SettingsStore.h"

#include "platform/Secret.h"

namespace velmora {

SettingRead::~SettingRead() {
    WipeSecret(text);
}

} // namespace velmora
