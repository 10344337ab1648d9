#include "platform/UnattendedClose.h"

#include <utility>

#include "platform/Forms.h"
#include "platform/System.h"
#include "platform/WindowManager.h"

namespace velmora {

void UnattendedClose::Watch(Form& dialog, std::function<void()> close) {
    dialog_ = &dialog;
    close_ = std::move(close);
    // Two minutes from now, then the rest of two minutes from the last input: one wake-up
    // while the owner is busy in the dialog, none each second.
    dialog_->SetTimer(TimerId, IdleMs);
}

void UnattendedClose::Stop() {
    if (dialog_ != nullptr) {
        dialog_->KillTimer(TimerId);
    }
    dialog_ = nullptr;
    close_ = nullptr;
}

void UnattendedClose::Timer(std::uint32_t id) {
    if (id != TimerId || dialog_ == nullptr) {
        return;
    }
    std::uint32_t lastInput = 0;
    // The input's tick before the clock, as the away lock reads them. Input that cannot be
    // read counts as none: the dialog goes, and the owner opens it again.
    if (!wm_.GetLastInputInfo(&lastInput)) {
        Close();
        return;
    }
    // Unsigned: right across the tick count's wrap; past half the range is an input stamped
    // after the clock was read, so just now.
    std::uint32_t idle = system_.GetTickCount() - lastInput;
    if (idle >= 0x80000000u) {
        idle = 0;
    }
    if (idle >= IdleMs) {
        Close();
        return;
    }
    // SetTimer with the same identifier starts the interval again.
    dialog_->SetTimer(TimerId, IdleMs - idle);
}

void UnattendedClose::ActivateApp(bool active) {
    if (!active) {
        Close();
    }
}

void UnattendedClose::Close() {
    if (dialog_ == nullptr) {
        return;
    }
    // Taken first: what Cancel does hides the dialog, and the hide can activate another
    // program's window, which comes back here.
    std::function<void()> close = std::move(close_);
    Stop();
    if (close) {
        close();
    }
}

} // namespace velmora
