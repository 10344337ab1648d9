#include "core/lock/LockRecord.h"

#include <charconv>

#include "core/lock/HandleText.h"
#include "platform/Digits.h"
#include "platform/SettingsStore.h"
#include "platform/WindowManager.h"

namespace velmora {

namespace {

// A class name is at most 256 characters, as RegisterClass allows.
constexpr std::size_t MaxClassName = 256;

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

void AppendHex(std::string& text, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text += UpperHexDigits[(value >> shift) & 0xFu];
    }
}

std::optional<std::uint32_t> FixedHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits || !IsUpperHex(text)) {
        return std::nullopt;
    }
    return Number<std::uint32_t>(text, 16, digits);
}

// "X<style>" or "X<style>:<alpha>:<key>:<flags>", exactly as Format writes it.
std::optional<WindowLook> ParseLook(std::string_view text) {
    if (text.size() < 9 || text.front() != 'X') {
        return std::nullopt;
    }
    WindowLook look;
    const auto style = FixedHex(text.substr(1, 8), 8);
    if (!style) {
        return std::nullopt;
    }
    look.exStyle = *style;
    if (text.size() == 9) {
        return look;
    }
    // ":AA:KKKKKKKK:FFFFFFFF"
    if (text.size() != 9 + 1 + 2 + 1 + 8 + 1 + 8 || text[9] != ':' || text[12] != ':' || text[21] != ':') {
        return std::nullopt;
    }
    const auto alpha = FixedHex(text.substr(10, 2), 2);
    const auto key = FixedHex(text.substr(13, 8), 8);
    const auto flags = FixedHex(text.substr(22, 8), 8);
    if (!alpha || !key || !flags) {
        return std::nullopt;
    }
    look.hasAttributes = true;
    look.alpha = static_cast<std::uint8_t>(*alpha);
    look.colorKey = *key;
    look.flags = *flags;
    return look;
}

// "M<id>[,<id>...]", decimal, as Format writes it; a planted list is read no further than this.
constexpr std::size_t MaxMuted = 64;

// "M-" is the empty list: written only before a class name whose first word would itself read
// as a list ("M1 Panel"), so that the name comes back whole.
constexpr std::string_view NothingMuted = "M-";

std::optional<std::vector<std::uint32_t>> ParseMuted(std::string_view text) {
    if (text == NothingMuted) {
        return std::vector<std::uint32_t>{};
    }
    if (text.size() < 2 || text.front() != 'M') {
        return std::nullopt;
    }
    std::vector<std::uint32_t> ids;
    text.remove_prefix(1);
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view digits = text.substr(0, comma);
        const auto id = IsDecimal(digits) ? Number<std::uint32_t>(digits, 10, 10) : std::nullopt;
        if (!id || *id == 0 || ids.size() == MaxMuted) {
            return std::nullopt;
        }
        ids.push_back(*id);
        if (comma == std::string_view::npos) {
            return ids;
        }
        text.remove_prefix(comma + 1);
    }
}

// Whether the class name's first word would be read as the M field.
bool ReadsAsMuted(std::string_view className) {
    const std::size_t space = className.find(' ');
    return space != std::string_view::npos && ParseMuted(className.substr(0, space)).has_value();
}

} // namespace

LockedWindow IdentifyWindow(WindowManager& wm, std::int32_t slot, Hwnd hwnd) {
    LockedWindow window{slot, hwnd, 0, {}, std::nullopt, {}};
    wm.GetWindowThreadProcessId(hwnd, &window.processId);
    char name[MaxClassName + 1] = {};
    const int n = wm.GetClassNameA(hwnd, name, static_cast<int>(sizeof name));
    window.className.assign(name, n > 0 ? static_cast<std::size_t>(n) : 0);
    return window;
}

std::string LockRecord::Format(const LockedWindow& window) {
    char process[16] = {};
    const auto p = std::to_chars(process, process + sizeof process, window.processId, 10);
    std::string text = HandleToText(window.hwnd);
    text += ' ';
    text.append(process, p.ptr);
    text += ' ';
    if (window.look) {
        text += 'X';
        AppendHex(text, window.look->exStyle, 8);
        if (window.look->hasAttributes) {
            text += ':';
            AppendHex(text, window.look->alpha, 2);
            text += ':';
            AppendHex(text, window.look->colorKey, 8);
            text += ':';
            AppendHex(text, window.look->flags, 8);
        }
        text += ' ';
    }
    if (!window.muted.empty()) {
        char id[16] = {};
        char separator = 'M';
        for (const std::uint32_t each : window.muted) {
            text += separator;
            text.append(id, std::to_chars(id, id + sizeof id, each, 10).ptr);
            separator = ',';
        }
        text += ' ';
    } else if (ReadsAsMuted(window.className)) {
        text += NothingMuted;
        text += ' ';
    }
    text += window.className;
    return text;
}

std::optional<LockedWindow> LockRecord::Parse(std::string_view key, std::string_view value,
                                              std::int32_t slotCount) {
    // The key is the slot's number as Format's caller wrote it: no sign, no leading zero.
    if (!IsDecimal(key) || (key.size() > 1 && key.front() == '0')) {
        return std::nullopt;
    }
    const auto slot = Number<std::int32_t>(key, 10, 2);
    if (!slot || *slot >= slotCount) {
        return std::nullopt;
    }
    const std::size_t first = value.find(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t second = value.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view handleText = value.substr(0, first);
    const std::string_view processText = value.substr(first + 1, second - first - 1);
    std::string_view className = value.substr(second + 1);
    // The look comes before the class name when this Velmora wrote the record. A class name of
    // an older record that happens to read as one loses its first word; no program names its
    // classes so.
    std::optional<WindowLook> look;
    if (const std::size_t third = className.find(' '); third != std::string_view::npos) {
        look = ParseLook(className.substr(0, third));
        if (look) {
            className = className.substr(third + 1);
        }
    }
    std::vector<std::uint32_t> muted;
    if (const std::size_t next = className.find(' '); next != std::string_view::npos) {
        if (std::optional<std::vector<std::uint32_t>> ids = ParseMuted(className.substr(0, next))) {
            muted = std::move(*ids);
            className = className.substr(next + 1);
        }
    }
    // Upper case and at most eight digits, as HandleToText writes them.
    if (!IsUpperHex(handleText) || handleText.size() > 8 || !IsDecimal(processText) || className.empty() ||
        className.size() > MaxClassName) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> hwnd = TextToHandle(handleText);
    const auto processId = Number<std::uint32_t>(processText, 10, 10);
    if (!hwnd || *hwnd == 0 || !processId || *processId == 0) {
        return std::nullopt;
    }
    return LockedWindow{*slot,      HwndFromSignificant(static_cast<std::uint32_t>(*hwnd)),
                        *processId, std::string(className),
                        look,       std::move(muted)};
}

bool LockRecord::Save(const LockedWindow& window) {
    return store_.SaveSetting(App, Section, std::to_string(window.slot), Format(window));
}

void LockRecord::Erase(std::int32_t slot) {
    store_.DeleteSetting(App, Section, std::to_string(slot));
}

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
