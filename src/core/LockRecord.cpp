/*
 * Keeps a stored line for each locked slot, so that a later start can find the windows again. The
 * slot's number is the key, and the value holds handle, process id and class name with a space
 * between them. Format and Parse are two halves of one format and must change together. Load
 * passes what it reads through Parse and deletes entries that fail, so stored text is checked
 * before it is used.
 */
#include "core/LockRecord.h"

#include <charconv>

#include "core/HandleText.h"
#include "platform/Digits.h"
#include "platform/SettingsStore.h"
#include "platform/WindowManager.h"

namespace velmora {

namespace {

// A class name is at most 256 characters, as RegisterClass allows.
constexpr std::size_t MaxClassName = 256;

// The whole text must be a number that fits T. "12x" stops early and "4294967296" overflows a
// 32-bit id, and both give nullopt; maxDigits also turns away long runs of leading zeros.
template <typename T>
std::optional<T> Number(std::string_view text, int base, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// A lookup that fails leaves the process id at 0 or the class name empty. Parse refuses both, so
// such a record does not survive the next Load.
LockedWindow IdentifyWindow(WindowManager& wm, std::int32_t slot, Hwnd hwnd) {
    LockedWindow window{slot, hwnd, 0, {}};
    wm.GetWindowThreadProcessId(hwnd, &window.processId);
    char name[MaxClassName + 1] = {};
    const int n = wm.GetClassNameA(hwnd, name, static_cast<int>(sizeof name));
    window.className.assign(name, n > 0 ? static_cast<std::size_t>(n) : 0);
    return window;
}

std::string LockRecord::Format(const LockedWindow& window) {
    // Ten digits are the most a 32-bit id needs, so to_chars cannot run out of room here.
    char process[16] = {};
    const auto p = std::to_chars(process, process + sizeof process, window.processId, 10);
    std::string text = HandleToText(window.hwnd);
    text += ' ';
    text.append(process, p.ptr);
    text += ' ';
    text += window.className;
    return text;
}

std::optional<LockedWindow> LockRecord::Parse(std::string_view key, std::string_view value,
                                              std::int32_t slotCount) {
    // The key is the slot's number as Format's caller wrote it: no sign, no leading zero.
    if (!IsDecimal(key) || (key.size() > 1 && key.front() == '0')) {
        return std::nullopt;
    }
    // Two digits at most, and below slotCount: with ten slots "9" passes and "10" does not.
    // Callers may therefore index the slots with the result.
    const auto slot = Number<std::int32_t>(key, 10, 2);
    if (!slot || *slot >= slotCount) {
        return std::nullopt;
    }
    const std::size_t first = value.find(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // Only the first two spaces separate fields, since a class name may contain spaces itself:
    // "1A2B 4120 My Class" gives handle 1A2B, process 4120 and class "My Class".
    const std::size_t second = value.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view handleText = value.substr(0, first);
    const std::string_view processText = value.substr(first + 1, second - first - 1);
    const std::string_view className = value.substr(second + 1);
    // Upper case and at most eight digits, as HandleToText writes them.
    if (!IsUpperHex(handleText) || handleText.size() > 8 || !IsDecimal(processText) || className.empty() ||
        className.size() > MaxClassName) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> hwnd = TextToHandle(handleText);
    const auto processId = Number<std::uint32_t>(processText, 10, 10);
    // Zero is no window and no process id a record may carry, though both read as valid numbers.
    if (!hwnd || *hwnd == 0 || !processId || *processId == 0) {
        return std::nullopt;
    }
    return LockedWindow{*slot, HwndFromSignificant(static_cast<std::uint32_t>(*hwnd)), *processId,
                        std::string(className)};
}

bool LockRecord::Save(const LockedWindow& window) {
    return store_.SaveSetting(App, Section, std::to_string(window.slot), Format(window));
}

void LockRecord::Erase(std::int32_t slot) {
    store_.DeleteSetting(App, Section, std::to_string(slot));
}

// Returns the records in the order the store lists their keys. It checks only their form; whether
// a window still exists and is the same one is for the caller to find out.
std::vector<LockedWindow> LockRecord::Load(std::int32_t slotCount) {
    std::vector<LockedWindow> windows;
    for (const std::string& key : store_.GetSettingKeys(App, Section)) {
        const SettingRead read = store_.GetSetting(App, Section, key);
        // A value the store cannot read now may read tomorrow; only text that is no record
        // is gone for good.
        if (!read.HasValue()) {
            continue;
        }
        if (std::optional<LockedWindow> window = Parse(key, read.text, slotCount)) {
            windows.push_back(std::move(*window));
        } else {
            store_.DeleteSetting(App, Section, key);
        }
    }
    return windows;
}

} // namespace velmora
