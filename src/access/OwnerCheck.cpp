#include "access/OwnerCheck.h"

#include <chrono>

#include "access/AccessGate.h"
#include "access/GuessGuard.h"
#include "access/LockPassword.h"
#include "platform/Forms.h"
#include "platform/Secret.h"
#include "platform/System.h"

namespace velmora {

namespace {

constexpr std::string_view Box = "Password";
constexpr std::uint64_t FileTimePerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t FileTimeEpochSeconds = 11'644'473'600;

// n in at least width digits, zeros in front: what "%0*d" would give, without the printf family
// and its 39 KiB in the exe.
void AppendPadded(std::string& text, int n, int width) {
    const std::string digits = std::to_string(n);
    text.append(digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, '0');
    text += digits;
}

std::chrono::sys_seconds ToSysSeconds(std::uint64_t fileTime) {
    return std::chrono::sys_seconds(
        std::chrono::seconds(static_cast<std::int64_t>(fileTime / FileTimePerSecond) - FileTimeEpochSeconds));
}

// The gate answers and never throws; the flag goes down however its wait ends.
struct Raised {
    bool& flag;
    explicit Raised(bool& f) : flag(f) { flag = true; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;
    ~Raised() { flag = false; }
};

} // namespace

std::string OwnerCheck::WrongTriesText(const WrongTries& tries, std::uint64_t localLast,
                                       std::uint64_t localNow) {
    std::string text =
        std::to_string(tries.count) + (tries.count == 1 ? " wrong password" : " wrong passwords");
    if (tries.lastFileTime == 0) {
        return text + " tried";
    }
    // The frame's caption is one line across the window: the longest of these must fit there
    // at every DPI, so the date drops what the day and the year already say.
    using namespace std::chrono;
    const sys_seconds last = ToSysSeconds(localLast);
    const sys_days lastDay = floor<days>(last);
    const sys_days today = floor<days>(ToSysSeconds(localNow));
    const hh_mm_ss<seconds> clock(last - lastDay);
    const year_month_day date(lastDay);
    const bool thisYear = date.year() == year_month_day(today).year();
    text += ", last ";
    if (lastDay == today) {
        text += "at ";
    } else {
        if (!thisYear) {
            AppendPadded(text, static_cast<int>(date.year()), 4);
            text += '-';
        }
        AppendPadded(text, static_cast<int>(static_cast<unsigned>(date.month())), 2);
        text += '-';
        AppendPadded(text, static_cast<int>(static_cast<unsigned>(date.day())), 2);
        if (!thisYear) {
            return text;
        }
        text += ' ';
    }
    AppendPadded(text, static_cast<int>(clock.hours().count()), 2);
    text += ':';
    AppendPadded(text, static_cast<int>(clock.minutes().count()), 2);
    return text;
}

void OwnerCheck::Attach(Form& mainWindow, std::function<void()> refreshCaption) {
    main_ = &mainWindow;
    refreshCaption_ = std::move(refreshCaption);
    CloseBox();
}

bool OwnerCheck::AskOwner(std::u16string_view reason) {
    if (!password_.PasswordInForce()) {
        return true;
    }
    // One question at a time: the prompt's modal wait lets other commands in.
    if (asking_) {
        return false;
    }
    const Raised asking(asking_);
    return gate_.VerifyOwner(reason);
}

void OwnerCheck::BoxRefused() {
    if (main_ == nullptr || open_) {
        return;
    }
    if (AskOwner(ChangePasswordReason)) {
        Open();
    }
    // Right or not, the owner was typing here, and here the keys go next.
    if (main_ != nullptr) {
        main_->TakeFocus(Box);
    }
}

void OwnerCheck::BoxEnter() {
    // The box is the owner's only while it is open, or while no password is in force yet.
    if (main_ == nullptr || askingAgain_ || asking_ || (!open_ && password_.PasswordInForce())) {
        return;
    }
    SecretText first;
    if (!main_->GetSecretText(Box, first.value) || first.value.empty()) {
        return;
    }
    const std::uint32_t closesBefore = closes_;
    AccessGate::Again again = AccessGate::Again::Cancelled;
    {
        const Raised askingAgain(askingAgain_);
        again = gate_.AskAgain(first.value);
    }
    // Closed meanwhile: the edit is gone already, and nothing is stored on its behalf.
    if (closes_ == closesBefore) {
        switch (again) {
        case AccessGate::Again::Same:
            if (password_.SetNewPassword(*main_, first.value)) {
                // The next change is asked for with the password just set.
                CloseBox();
            }
            break;
        case AccessGate::Again::Different:
            password_.DropNewPassword(*main_, DifferentCaption);
            BoxChanged();
            break;
        case AccessGate::Again::Cancelled:
            password_.DropNewPassword(*main_, NotSetCaption);
            BoxChanged();
            break;
        }
    }
    main_->TakeFocus(Box);
}

void OwnerCheck::Open() {
    open_ = true;
    main_->GuardText(Box, false);
    main_->SetTimer(BoxTimerId, BoxOpenMs);
    // The owner is at the window: they have seen what the frame said.
    DropNotice();
}

void OwnerCheck::BoxChanged() {
    if (main_ != nullptr) {
        // SetTimer with the same identifier starts the interval again.
        main_->SetTimer(BoxTimerId, BoxOpenMs);
    }
}

void OwnerCheck::CloseBox() {
    if (main_ == nullptr) {
        return;
    }
    open_ = false;
    ++closes_;
    main_->KillTimer(BoxTimerId);
    // A new password typed so far but not set goes with the owner: the one in force stays.
    SecretText typed;
    if (!main_->GetSecretText(Box, typed.value) || !typed.value.empty()) {
        password_.DropNewPassword(*main_, {});
        if (refreshCaption_) {
            refreshCaption_();
        }
    }
    // While no password is in force there is nothing to ask for, and the box sets the first.
    // A store that cannot be read counts as holding one.
    main_->GuardText(Box, password_.PasswordInForce());
}

void OwnerCheck::Timer(std::uint32_t id) {
    if (id == BoxTimerId) {
        CloseBox();
    }
}

void OwnerCheck::Activate(bool active) {
    if (main_ == nullptr) {
        return;
    }
    if (active) {
        noticeSeen_ = !notice_.empty() && main_->Visible();
        return;
    }
    if (askingAgain_) {
        return;
    }
    CloseBox();
    if (noticeSeen_) {
        DropNotice();
    }
}

void OwnerCheck::TellWrongTries(const WrongTries& tries) {
    if (main_ == nullptr || tries.count <= 0) {
        return;
    }
    notice_ = WrongTriesText(tries, system_.FileTimeToLocalFileTime(tries.lastFileTime),
                             system_.FileTimeToLocalFileTime(system_.GetSystemTimeAsFileTime()));
    noticeSeen_ = false;
    main_->SetText("Frame1", notice_);
}

void OwnerCheck::DropNotice() {
    noticeSeen_ = false;
    if (notice_.empty()) {
        return;
    }
    notice_.clear();
    if (refreshCaption_) {
        refreshCaption_();
    }
}

} // namespace velmora
