#include "shell/ModBalloon.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/NotifyIconData.h"
#include "platform/Shell.h"
#include "platform/VersionInfo.h"
#include "platform/WindowManager.h"

namespace velmora {

namespace {

constexpr std::uint32_t AddFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;

// VS_FIXEDFILEINFO: dwSignature, dwStrucVersion, then dwFileVersionMS, whose high word is the
// major version.
constexpr std::size_t MajorVersionOffset = 10;

// A real version block is a few kilobytes; anything far larger is no version block at all, and
// allocating it could fail on a 32-bit address space.
constexpr std::uint32_t MaxVersionBlock = 16u * 1024 * 1024;

void CopyTip(char16_t (&tip)[128], std::u16string_view title) {
    const std::size_t n = std::min(title.size(), MaxTipLength);
    std::copy_n(title.data(), n, tip);
    tip[n] = u'\0';
}

} // namespace

void ModBalloon::DetectNotifyIconDataSize() {
    std::int16_t major = 0;
    std::uint32_t unusedHandle = 0;
    // No path: the system's own search decides which shell32 is asked, which is the one the
    // shell itself loaded.
    const std::uint32_t size = version_.GetFileVersionInfoSizeA("shell32.dll", &unusedHandle);
    if (static_cast<std::int32_t>(size) > 0 && size <= MaxVersionBlock) {
        std::vector<std::uint8_t> block(size);
        version_.GetFileVersionInfoA("shell32.dll", 0, size, block.data());
        const void* fixed = nullptr;
        std::uint32_t fixedLength = 0;
        if (version_.VerQueryValueA(block.data(), "\\", &fixed, &fixedLength) && fixed != nullptr &&
            fixedLength >= MajorVersionOffset + sizeof major) {
            std::memcpy(&major, static_cast<const std::uint8_t*>(fixed) + MajorVersionOffset, sizeof major);
        }
    }
    // Shell32 6 reads the layout up to guidItem and 5 the one up to dwInfoFlags, both in UTF-16;
    // a later shell would take the larger layouts too, but the first one, in ANSI, is what every
    // shell accepts.
    switch (major) {
    case 6:
        NotifyIconDataSize = static_cast<std::int32_t>(NOTIFYICONDATAW_V3_SIZE);
        break;
    case 5:
        NotifyIconDataSize = static_cast<std::int32_t>(NOTIFYICONDATAW_V2_SIZE);
        break;
    default:
        NotifyIconDataSize = static_cast<std::int32_t>(NOTIFYICONDATAA_V1_SIZE);
        break;
    }
}

// Every request starts zeroed and names its icon by the main window and the slot.
template <class Data>
Data ModBalloon::Addressed(std::int32_t id) const {
    Data data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = static_cast<std::uint32_t>(NotifyIconDataSize);
    data.hWnd = mainWindow_;
    data.uID = static_cast<std::uint32_t>(id);
    return data;
}

bool ModBalloon::UnicodeTips() {
    if (NotifyIconDataSize == 0) {
        DetectNotifyIconDataSize();
    }
    return NotifyIconDataSize != static_cast<std::int32_t>(NOTIFYICONDATAA_V1_SIZE);
}

NotifyIconDataA ModBalloon::AddRequestA(const TrayEntry& entry) {
    auto data = Addressed<NotifyIconDataA>(entry.Id);
    data.uFlags = AddFlags;
    data.uCallbackMessage = TrayCallbackMessage;
    data.hIcon = entry.hIcon;
    // The title keeps the NULs behind a short title; the spaces after its own NUL are what the
    // shell of the first layout was always given, and it stops reading at that NUL.
    static_assert(sizeof entry.Title + 1 <= sizeof data.szTip);
    std::memcpy(data.szTip, entry.Title, sizeof entry.Title);
    data.szTip[sizeof entry.Title] = '\0';
    std::memset(data.szTip + sizeof entry.Title + 1, ' ', sizeof data.szTip - sizeof entry.Title - 1);
    data.uVersion = win::NOTIFYICON_VERSION;
    return data;
}

NotifyIconDataW ModBalloon::AddRequestW(const TrayEntry& entry) {
    auto data = Addressed<NotifyIconDataW>(entry.Id);
    data.uFlags = AddFlags;
    data.uCallbackMessage = TrayCallbackMessage;
    data.hIcon = entry.hIcon;
    CopyTip(data.szTip, entry.WideTitle);
    data.uVersion = win::NOTIFYICON_VERSION;
    return data;
}

bool ModBalloon::Request(std::uint32_t message, const TrayEntry& entry) {
    if (UnicodeTips()) {
        return shell_.Shell_NotifyIconW(message, AddRequestW(entry));
    }
    return shell_.Shell_NotifyIconA(message, AddRequestA(entry));
}

bool ModBalloon::AddIcon(const TrayEntry& entry) {
    if (!Request(win::NIM_ADD, entry)) {
        return false;
    }
    // Version 3 keeps the identifier in wParam and the mouse message in lParam, the shape the
    // hook reads; a shell that does not know the request sends the same shape anyway. The icon
    // is there either way; what the answer changes is how a right click is reported.
    if (Request(win::NIM_SETVERSION, entry)) {
        versionRefused_.erase(entry.Id);
    } else {
        versionRefused_.insert(entry.Id);
    }
    return true;
}

void ModBalloon::DeleteIcon(std::int32_t id) {
    versionRefused_.erase(id);
    if (UnicodeTips()) {
        auto data = Addressed<NotifyIconDataW>(id);
        shell_.Shell_NotifyIconW(win::NIM_DELETE, data);
        return;
    }
    auto data = Addressed<NotifyIconDataA>(id);
    shell_.Shell_NotifyIconA(win::NIM_DELETE, data);
}

std::u16string GatheredTip(std::size_t locked, bool more) {
    std::u16string tip = u"Velmora: ";
    for (const char c : std::to_string(locked)) {
        tip += static_cast<char16_t>(c);
    }
    if (more) {
        tip += u" more";
    }
    tip += locked == 1 ? u" window locked" : u" windows locked";
    return tip;
}

bool ModBalloon::UnderPadlock(std::int32_t id) const {
    return gathered_ || id > GatheredIconId;
}

TrayEntry ModBalloon::Padlock() const {
    TrayEntry entry{};
    // Beside an icon each, the padlock stands only for the locks beyond them.
    entry.WideTitle = GatheredTip(underPadlock_.size(), !gathered_);
    // The count is plain ASCII, and short enough for the oldest shell's field.
    std::size_t n = 0;
    for (; n < entry.WideTitle.size() && n + 1 < sizeof entry.Title; ++n) {
        entry.Title[n] = static_cast<char>(entry.WideTitle[n]);
    }
    entry.Title[n] = '\0';
    entry.Id = GatheredIconId;
    entry.hIcon = padlockIcon_;
    return entry;
}

bool ModBalloon::ShowPadlock(bool again) {
    const TrayEntry padlock = Padlock();
    if (!padlockShown_ || again) {
        // Anyone can broadcast "TaskbarCreated"; a shell that did not restart still has the
        // padlock and refuses a second add of it.
        padlockShown_ = AddIcon(padlock) || (padlockShown_ && Request(win::NIM_MODIFY, padlock));
    } else {
        ModifyTip(padlock);
    }
    return padlockShown_;
}

void ModBalloon::UpdatePadlock() {
    if (!padlockShown_) {
        return;
    }
    if (underPadlock_.empty()) {
        DeleteIcon(GatheredIconId);
        padlockShown_ = false;
    } else {
        ModifyTip(Padlock());
    }
}

bool ModBalloon::AddTrayIcon(const TrayEntry& entry) {
    if (UnderPadlock(entry.Id)) {
        underPadlock_.insert(entry.Id);
        if (ShowPadlock(false)) {
            return true;
        }
        underPadlock_.erase(entry.Id);
        return false;
    }
    if (!AddIcon(entry)) {
        return false;
    }
    own_.insert(entry.Id);
    return true;
}

bool ModBalloon::ReAddTrayIcon(const TrayEntry& entry) {
    if (UnderPadlock(entry.Id)) {
        underPadlock_.insert(entry.Id);
        return ShowPadlock(true);
    }
    if (AddTrayIcon(entry)) {
        return true;
    }
    // Anyone can broadcast "TaskbarCreated"; a shell that did not restart still has the icon and
    // refuses a second add of it.
    if (!Request(win::NIM_MODIFY, entry)) {
        return false;
    }
    own_.insert(entry.Id);
    return true;
}

void ModBalloon::ModifyTip(const TrayEntry& entry) {
    // Under the padlock a slot's title is in no tip: the padlock's tip is the count.
    if (!UnicodeTips() || (entry.Id != GatheredIconId && UnderPadlock(entry.Id))) {
        return;
    }
    auto data = Addressed<NotifyIconDataW>(entry.Id);
    data.uFlags = win::NIF_TIP;
    CopyTip(data.szTip, entry.WideTitle);
    shell_.Shell_NotifyIconW(win::NIM_MODIFY, data);
}

void ModBalloon::RemoveTrayIcon(std::int32_t id) {
    if (underPadlock_.erase(id) != 0) {
        UpdatePadlock();
        return;
    }
    own_.erase(id);
    if (!UnderPadlock(id)) {
        DeleteIcon(id);
    }
}

void ModBalloon::GatherIcons(bool gather, Hicon padlock) {
    padlockIcon_ = padlock;
    if (gather == gathered_) {
        return;
    }
    gathered_ = gather;
    if (gather) {
        for (const std::int32_t id : own_) {
            DeleteIcon(id);
            underPadlock_.insert(id);
        }
        own_.clear();
        if (!underPadlock_.empty()) {
            ShowPadlock(false);
        }
        return;
    }
    // The slots with an icon of their own leave the padlock; the caller gives them their icons
    // again. Those beyond the icons stay under it.
    for (auto it = underPadlock_.begin(); it != underPadlock_.end();) {
        it = *it < GatheredIconId ? underPadlock_.erase(it) : std::next(it);
    }
    UpdatePadlock();
}

bool ModBalloon::ShowBalloon(std::int32_t id, std::string_view title, std::string_view text,
                             std::uint32_t picture) {
    if (!UnicodeTips()) {
        return false;
    }
    if (UnderPadlock(id)) {
        if (!padlockShown_) {
            return false;
        }
        id = GatheredIconId;
    }
    auto data = Addressed<NotifyIconDataW>(id);
    data.uFlags = win::NIF_INFO;
    data.dwInfoFlags = picture;
    // The notices are plain ASCII; each field keeps its NUL.
    const auto copy = [](char16_t* field, std::size_t size, std::string_view from) {
        const std::size_t n = std::min(from.size(), size - 1);
        for (std::size_t i = 0; i < n; ++i) {
            field[i] = static_cast<unsigned char>(from[i]);
        }
        field[n] = u'\0';
    };
    copy(data.szInfo, std::size(data.szInfo), text);
    copy(data.szInfoTitle, std::size(data.szInfoTitle), title);
    return shell_.Shell_NotifyIconW(win::NIM_MODIFY, data);
}

Hicon ModBalloon::ProgramFileIcon(std::u16string_view path) {
    return shell_.ProgramFileIcon(path);
}

void ModBalloon::SetTopMost(Hwnd window, bool topMost) {
    // Without SWP_NOACTIVATE: the prompt that goes into the band is also meant to take the
    // keyboard at once.
    wm_.SetWindowPos(window, topMost ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                     win::SWP_NOMOVE | win::SWP_NOSIZE);
}

} // namespace velmora
