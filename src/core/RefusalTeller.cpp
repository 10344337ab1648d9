#include "core/RefusalTeller.h"

#include <utility>

#include "core/UnderWay.h"
#include "platform/Forms.h"
#include "platform/WinConst.h"
#include "shell/ModBalloon.h"

namespace velmora {

namespace {

constexpr std::string_view QuotaFull = "Sorry, quota full!!";
constexpr std::string_view NotValid = "Not Valid window";
constexpr std::string_view NoIcon =
    "The window was not locked: the notification area did not take its icon, and without one "
    "it could not be brought back.\n\nTry again in a moment.";
constexpr std::string_view NoPassword =
    "Type a password first: nothing is locked before there is a password to unlock it with.\n\n"
    "Type one into the box in Velmora's window, then lock again.";

} // namespace

RefusalTeller::RefusalTeller(FormsRuntime& forms, ModBalloon& balloon, const LockRoads& roads,
                             UnderWay& underWay, std::function<void()> captionChanged)
    : forms_(forms), balloon_(balloon), roads_(roads), underWay_(underWay),
      captionChanged_(std::move(captionChanged)) {}

void RefusalTeller::Tell(LockReason reason, Refusal refusal) {
    switch (reason) {
    case LockReason::Start:
    case LockReason::Command:
        return;
    case LockReason::HotKey:
    case LockReason::HideMe:
        switch (refusal) {
        case Refusal::TableFull:
            forms_.MsgBox(QuotaFull, win::MB_ICONWARNING | win::MB_OK);
            break;
        case Refusal::NoWindow:
        case Refusal::WouldNotHide:
        case Refusal::NoAnswer:
            forms_.MsgBox(NotValid, win::MB_ICONERROR | win::MB_OK);
            break;
        case Refusal::NoIcon:
            forms_.MsgBox(NoIcon, win::MB_ICONWARNING | win::MB_OK);
            break;
        case Refusal::NoPassword:
            // One box at a time: a held key repeats its hotkey while the box is up.
            if (underWay_.Allows(UnderWay::Command::TellNoPassword)) {
                const UnderWay::Scope telling(underWay_, UnderWay::Activity::TellingNoPassword);
                forms_.MsgBox(NoPassword, win::MB_ICONWARNING | win::MB_OK);
            }
            break;
        }
        return;
    case LockReason::Rule:
    case LockReason::Idle:
    case LockReason::Session:
    case LockReason::LockNow:
        break;
    }
    // A lock that no one asked for at this moment has nobody waiting for a box: the owner is
    // told once, by a balloon or in the frame.
    switch (refusal) {
    case Refusal::TableFull:
        Notify("quota",
               "Sorry, quota full!! All eleven slots hold a locked window, so a window of a ruled program "
               "stays in view. Unlock a window to free a slot.",
               "Table full: a ruled window stays in view");
        break;
    case Refusal::WouldNotHide:
        Notify("elevated",
               "A window of a ruled program could not be hidden. A program that runs as administrator "
               "cannot be locked by Velmora, which does not.",
               "A ruled window could not be hidden");
        break;
    case Refusal::NoAnswer:
        // Not the administrator's: a busy or hung program. The rules try such a window again
        // once it answers; the other locks do not come back to it on their own.
        if (reason == LockReason::Rule) {
            Notify("hung",
                   "A window of a ruled program did not answer, so it could not be hidden yet. Its program "
                   "is busy or hung; the window is locked as soon as it answers.",
                   "Ruled window not answering: locked later");
        } else {
            Notify("hung",
                   "A window of a ruled program did not answer, so it could not be hidden. Its program is "
                   "busy or hung.",
                   "A ruled window hung: it is still in view");
        }
        break;
    case Refusal::NoIcon:
        Notify("icon", NoIcon, "A ruled window could not be locked");
        break;
    case Refusal::NoPassword:
        Notify("password", NoPassword, "A ruled window could not be locked");
        break;
    case Refusal::NoWindow:
        // The window closed before its lock: nothing the owner could mend.
        break;
    }
}

void RefusalTeller::Locked(LockReason reason) {
    if ((reason == LockReason::Rule || reason == LockReason::Command) && !caption_.empty()) {
        // What the frame said no longer holds: a ruled window was locked after it.
        SetCaption("");
    }
}

void RefusalTeller::RulesChanged() {
    SetCaption("");
}

void RefusalTeller::Notify(std::string_view key, std::string_view balloon, std::string_view caption) {
    // Once a run: a refusal that repeats for every window that opens would bury the owner.
    if (!told_.emplace(key).second) {
        return;
    }
    // A balloon from the padlock does not take the foreground from what the owner is doing;
    // without the padlock in the notification area, the main window's frame says it.
    for (const LockedSlot& slot : roads_.Locked()) {
        if (slot.hwnd == main_ && slot.iconShown && balloon_.ShowBalloon(slot.slot, "Velmora", balloon)) {
            return;
        }
    }
    SetCaption(std::string(caption));
}

void RefusalTeller::SetCaption(std::string text) {
    if (text == caption_) {
        return;
    }
    caption_ = std::move(text);
    captionChanged_();
}

} // namespace velmora
