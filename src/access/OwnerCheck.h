#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmora {

class AccessGate;
class Form;
class LockPassword;
class System;
struct WrongTries;

// What only the password's owner may change: the main window's password box, the hotkey, the
// lock rules. The box is open only while the owner is at it: from a right answer to the
// question until the main window loses the foreground, is hidden or locked, any window is
// locked, or two minutes pass without a change. While it is closed, the forms runtime takes
// back every change typed into it, and the change asks for the password in force instead.
class OwnerCheck {
public:
    static constexpr std::uint32_t BoxTimerId = 0x40;
    static constexpr std::uint32_t BoxOpenMs = 2 * 60'000;
    static constexpr std::u16string_view ChangePasswordReason = u"to change the password";
    static constexpr std::u16string_view ChangeHotKeyReason = u"to change the hotkey";

    OwnerCheck(AccessGate& gate, LockPassword& password, System& system)
        : gate_(gate), password_(password), system_(system) {}

    // The main window is built and its box emptied: from here on it is watched.
    // refreshCaption puts the frame's usual caption back once a notice has gone.
    void Attach(Form& mainWindow, std::function<void()> refreshCaption);
    // Asks for the password in force, naming reason; true when it was given, or when no
    // password is in force (nothing could be asked for then).
    bool AskOwner(std::u16string_view reason);
    // The closed box took back a change: the password is asked for, and a right answer opens it.
    void BoxRefused();
    // The open box took a change: the two minutes begin again.
    void BoxChanged();
    // Enter in the box: the new password it holds is asked for again in the prompt, and stored
    // only when it was typed the same. The keyboard is back in the box afterwards.
    void BoxEnter();
    // The owner may be gone: the next change asks again, and a new password typed so far but
    // not set is dropped.
    void CloseBox();
    bool BoxOpen() const { return open_; }

    void Timer(std::uint32_t id);
    void Activate(bool active);

    // Wrong passwords were given before the right one: the frame says so until the owner has
    // had the main window in front.
    void TellWrongTries(const WrongTries& tries);
    // The words of that notice; the last try's time is shown on the local clock.
    static std::string WrongTriesText(const WrongTries& tries, std::uint64_t localLast,
                                      std::uint64_t localNow);
    // What the frame shows for it, or empty.
    const std::string& Notice() const { return notice_; }

private:
    void Open();
    void DropNotice();

    AccessGate& gate_;
    LockPassword& password_;
    System& system_;
    Form* main_ = nullptr;
    std::function<void()> refreshCaption_;
    bool open_ = false;
    bool asking_ = false;
    // The prompt asks for the new password again: it takes the activation, and that is not the
    // owner leaving.
    bool askingAgain_ = false;
    // Counts CloseBox calls, so that a new password whose box closed while it was asked for
    // again (a lock, the two minutes) is not stored after all.
    std::uint32_t closes_ = 0;
    bool noticeSeen_ = false;
    std::string notice_;
};

} // namespace velmora
