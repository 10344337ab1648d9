// A locked program is silent: its audio sessions and its children's are muted by the lock and
// given back by the unlock, only where Velmora took them, across a kill, and never at the cost
// of the lock.
#include <algorithm>

#include "LockRoadFixture.h"

#include "core/lock/AudioMute.h"
#include "core/lock/LockRecord.h"

namespace velmora::test {
namespace {

// E_NOTIMPL does not fit a signed 32-bit number as written, so the cast turns it into the negative
// value an HRESULT holds.
constexpr std::int32_t NotImplemented = static_cast<std::int32_t>(0x80004001u);

bool Said(const sim::SimDesktop& d, std::string_view part) {
    return std::any_of(d.diagnostics.begin(), d.diagnostics.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(LockRecordMuted, ReadsBackWhatWasMutedAndStillReadsRecordsWithout) {
    LockedWindow window{3,           0x1A2B, 4242, "Some Class", WindowLook{0x00080200, false, 0, 255, 0},
                        {4242, 4250}};
    // Spaces part the fields, and the class name stands last because it may hold spaces itself.
    // Before it come the handle, the process id, the look after X and the muted process ids after
    // M.
    EXPECT_EQ(LockRecord::Format(window), "1A2B 4242 X00080200 M4242,4250 Some Class");
    EXPECT_EQ(LockRecord::Parse("3", LockRecord::Format(window), 11), window);

    struct Case {
        const char* value;
        std::vector<std::uint32_t> muted;
        const char* className;
    };
    // A word is a list only when all of it reads as process ids: 4294967296 is one past 32 bits,
    // and a zero or an empty entry spoils the whole word. It then belongs to the class name
    // instead of failing the record. M- is the empty list, which keeps the "M7" after it in the
    // name.
    const Case cases[] = {
        {"1A2B 4242 Some Class", {}, "Some Class"},             // an older Velmora's
        {"1A2B 4242 X00080200 Some Class", {}, "Some Class"},   // no sound was muted
        {"1A2B 4242 M7 Some Class", {7}, "Some Class"},         //
        {"1A2B 4242 M0 Some Class", {}, "M0 Some Class"},       // no process: no list
        {"1A2B 4242 M7,,8 Some Class", {}, "M7,,8 Some Class"}, //
        {"1A2B 4242 M4294967296 Some Class", {}, "M4294967296 Some Class"},
        {"1A2B 4242 M Some Class", {}, "M Some Class"}, //
        {"1A2B 4242 M- M7 Panel", {}, "M7 Panel"},      // a class name that reads as a list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<LockedWindow> read = LockRecord::Parse("3", c.value, 11);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->muted, c.muted);
        EXPECT_EQ(read->className, c.className);
    }
    // Written so that the name comes back whole, with nothing or something muted.
    for (const char* name : {"M7 Panel", "M- x", "M7,8 y", "M x", "Mx y"}) {
        // With nothing muted, "M7 Panel" written bare would read back as process 7 and class
        // "Panel", so each name is tried with an empty list as well as a filled one.
        for (const std::vector<std::uint32_t>& muted :
             {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{9}}) {
            const LockedWindow named{3, 0x1A2B, 4242, name, std::nullopt, muted};
            EXPECT_EQ(LockRecord::Parse("3", LockRecord::Format(named), 11), named)
                << LockRecord::Format(named);
        }
    }
}

class AudioMuteRoad : public LockRoad {
protected:
    // A player (4242) that started a child (4243), which started another (4244), and a
    // program of its own (5000) beside it.
    void SetUp() override {
        // The map leads from a process to its parent. Going down from 4242 reaches 4243 and then
        // 4244, while 5000 shares only the parent 900 and stays outside.
        d.processParents = {{4242, 900}, {4243, 4242}, {4244, 4243}, {5000, 900}, {900, 0}};
        LockRoad::SetUp();
    }

    sim::SimWindow& Player(std::string title = "Player") {
        sim::SimWindow& w = d.AddWindow(std::move(title));
        w.processId = 4242;
        return w;
    }
    bool Muted(std::uint64_t session) { return d.AudioSession(session)->muted; }
    std::string Record(int slot) {
        return d.settings.Get("Velmora", "Locked", std::to_string(slot)).value_or("");
    }
    static sim::SimSettingsStore::Address Slot(int slot) {
        return {"Velmora", "Locked", std::to_string(slot)};
    }
    // A record left behind would make the next start take its window back as locked. Erasing a
    // slot that has none does nothing.
    void ClearRecord() {
        for (int i = 0; i < Form1::SlotCount; ++i) {
            d.settings.values.erase(Slot(i));
        }
    }
    // The tray icon's id is the slot number. A failed ASSERT here marks the test as failed but
    // leaves only this helper, so the caller runs on.
    void Unlock(int slot) { ASSERT_TRUE(d.DoubleClickTrayIcon(main(), static_cast<std::uint32_t>(slot))); }
};

TEST_F(AudioMuteRoad, TheLockMutesItsProgramAndItsChildrenAndTheUnlockGivesBackOnlyWhatItTook) {
    const std::uint64_t own = d.StartAudioSession(4242).session;
    const std::uint64_t child = d.StartAudioSession(4244).session;
    const std::uint64_t mutedBefore = d.StartAudioSession(4243, true).session;
    const std::uint64_t other = d.StartAudioSession(5000).session;
    const Hwnd player = Player().hwnd;

    LockByHotKey(player);
    ASSERT_EQ(SlotOf(player), 0);
    EXPECT_TRUE(Muted(own));
    EXPECT_TRUE(Muted(child));
    EXPECT_FALSE(Muted(other));
    // Counts the calls, since a second mute of a muted session would not show in its state.
    EXPECT_EQ(d.AudioSession(mutedBefore)->setMuteCalls, 0);
    // 4243 is not in the list though it is a child of the locked program, because its session was
    // muted before the lock. 4244 is found through it all the same. The spaces at both ends make
    // the match exact.
    EXPECT_NE(Record(0).find(" M4242,4244 "), std::string::npos) << Record(0);

    Unlock(0);
    EXPECT_TRUE(Visible(player));
    EXPECT_FALSE(Muted(own));
    EXPECT_FALSE(Muted(child));
    EXPECT_TRUE(Muted(mutedBefore)) << "muted by its user, it stays muted";
    EXPECT_EQ(d.AudioSession(other)->setMuteCalls, 0);
}

TEST_F(AudioMuteRoad, SessionsStayMutedWhileAnotherWindowOfTheProgramIsLocked) {
    const std::uint64_t session = d.StartAudioSession(4242).session;
    const Hwnd first = Player("First").hwnd;
    const Hwnd second = Player("Second").hwnd;
    LockByHotKey(first);
    LockByHotKey(second);
    ASSERT_EQ(SlotOf(second), 1);
    // The first lock has already muted the session, yet the second record names 4242 too: unlike a
    // mute by the user, one made by Velmora is noted for the second window as well.
    EXPECT_NE(Record(1).find(" M4242 "), std::string::npos) << Record(1);

    Unlock(0);
    EXPECT_TRUE(Muted(session)) << "the second window is still locked";
    Unlock(1);
    EXPECT_FALSE(Muted(session));
    // One call mutes at the first lock and one unmutes at the last unlock; the second lock and the
    // first unlock make none.
    EXPECT_EQ(d.AudioSession(session)->setMuteCalls, 2);
}

// Where the platform tells of new sessions they are muted as they come; where it does not
// (Wine's session manager answers E_NOTIMPL), the lock watch looks for them.
TEST_F(AudioMuteRoad, ASessionThatStartsWhileTheLockHoldsIsMutedAndRecorded) {
    for (const std::int32_t notify : {0, NotImplemented}) {
        SCOPED_TRACE(notify);
        // Both passes share one desktop, so the sessions, the notification window, the icons and
        // the records of the pass before go first, and the program starts anew with this pass's
        // answer in place.
        d.audioSessions.clear();
        d.audioNotifyWindow = 0;
        d.audioNotifyResult = notify;
        program.reset();
        d.trayIcons.clear();
        ClearRecord();
        StartProgram();
        const Hwnd player = Player().hwnd;
        LockByHotKey(player);
        const int slot = SlotOf(player);
        ASSERT_GE(slot, 0);

        // A child started after the lock opens its session.
        d.processParents[4300] = 4242;
        const std::uint64_t late = d.StartAudioSession(4300).session;
        if (notify != 0) {
            EXPECT_FALSE(Muted(late));
            // The search need not run at each tick of the watch timer, but it must have run once
            // within PollTicks of them.
            for (int i = 0; i < AudioMute::PollTicks; ++i) {
                ASSERT_TRUE(d.FireTimer(main(), ModMain::WatchTimerId));
            }
            EXPECT_TRUE(Said(d, "no notification of new sessions (0x80004001)"));
        }
        EXPECT_TRUE(Muted(late));
        // 4242 had no session of its own, so nothing was muted at the lock and the record gained
        // its list only afterwards.
        EXPECT_NE(Record(slot).find(" M4300 "), std::string::npos) << Record(slot);
        Unlock(slot);
        EXPECT_FALSE(Muted(late));
        d.processParents.erase(4300);
    }
}

TEST_F(AudioMuteRoad, AStartAfterAKillGivesBackWhatTheKilledOneMuted) {
    const std::uint64_t own = d.StartAudioSession(4242).session;
    const std::uint64_t mutedBefore = d.StartAudioSession(4243, true).session;
    const Hwnd player = Player().hwnd;
    LockByHotKey(player);
    ASSERT_TRUE(Muted(own));

    // Killed: no unlock ran, and the record is all the next start knows.
    program.reset();
    d.trayIcons.clear();
    StartProgram();
    const int slot = SlotOf(player);
    ASSERT_GE(slot, 0);
    EXPECT_NE(Record(slot).find(" M4242 "), std::string::npos) << Record(slot);
    Unlock(slot);
    EXPECT_FALSE(Muted(own));
    EXPECT_TRUE(Muted(mutedBefore));

    // A record without the list (an older Velmora's) unmutes nothing it did not mute.
    const std::uint64_t user = d.StartAudioSession(4242, true).session;
    LockByHotKey(player);
    const int again = SlotOf(player);
    ASSERT_GE(again, 0);
    ASSERT_TRUE(Muted(own));
    const std::string value = Record(again);
    const std::size_t m = value.find(" M");
    ASSERT_NE(m, std::string::npos);
    // Cuts the list together with one of the two spaces around it: the first part ends before "
    // M4242" and the second begins at the space after it, so "M4242 SimWindow" at the end becomes
    // "SimWindow".
    d.settings.values[Slot(again)] = value.substr(0, m) + value.substr(value.find(' ', m + 1));
    program.reset();
    d.trayIcons.clear();
    StartProgram();
    Unlock(SlotOf(player));
    EXPECT_TRUE(Muted(user));
    EXPECT_TRUE(Muted(own)) << "muted before this start looked, it is no longer known as Velmora's";
}

TEST_F(AudioMuteRoad, TheEndOfTheSessionLeavesTheMuteAndTheSettingTurnsMutingOff) {
    const std::uint64_t session = d.StartAudioSession(4242).session;
    const Hwnd player = Player().hwnd;
    LockByHotKey(player);
    EXPECT_TRUE(d.EndSession());
    EXPECT_TRUE(Muted(session));
    // The list stays in the record along with the mute, so that a later start can still give the
    // sound back.
    EXPECT_NE(Record(0).find(" M4242 "), std::string::npos);

    d.audioSessions.clear();
    d.trayIcons.clear();
    ClearRecord();
    d.settings.numbers[{"Velmora", "", "MuteLockedPrograms"}] = 0;
    program.reset();
    d.audioEnumerations = 0;
    StartProgram();
    const std::uint64_t quiet = d.StartAudioSession(4242).session;
    LockByHotKey(Player().hwnd);
    EXPECT_FALSE(Muted(quiet));
    EXPECT_EQ(d.AudioSession(quiet)->setMuteCalls, 0);
    EXPECT_EQ(d.audioEnumerations, 0) << "nothing of the audio API is asked for";
}

TEST_F(AudioMuteRoad, NoAudioDeviceOrARefusingSessionNeverStopsTheLock) {
    struct Case {
        const char* name;
        std::function<void(sim::SimDesktop&)> fault;
        const char* said;
    };
    // Each fault is put in before the program starts. The refusing session belongs to 4242, the
    // locked program itself, and answers with E_ACCESSDENIED.
    const Case cases[] = {
        {"no device", [](sim::SimDesktop& s) { s.audioEndpoints = 0; }, "no active audio device"},
        {"no enumeration", [](sim::SimDesktop& s) { s.audioEnumResult = NotImplemented; },
         "could not be enumerated (0x80004001)"},
        {"refusing session", [](sim::SimDesktop& s) { s.StartAudioSession(4242).refuses = true; },
         "refused its mute (0x80070005)"},
        {"no snapshot", [](sim::SimDesktop& s) { s.snapshotFails = true; }, "no process snapshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimDesktop fresh;
        fresh.settings.machineValues[{"Velmora", "InitialPassword"}] = "123";
        fresh.processParents = d.processParents;
        c.fault(fresh);
        const std::uint64_t child = fresh.StartAudioSession(4243).session;
        ScriptedGate freshGate;
        Program freshProgram(fresh.platform(), freshGate);
        freshProgram.Start();
        sim::SimWindow& w = fresh.AddWindow("Player");
        w.processId = 4242;
        fresh.foreground = w.hwnd;
        fresh.PressHotKey(win::MOD_CONTROL, win::VK_SPACE);
        EXPECT_FALSE(w.visible);
        EXPECT_TRUE(fresh.messageBoxes.empty());
        EXPECT_TRUE(Said(fresh, c.said));
        // A session the platform could see is muted all the same, unless the snapshot that
        // names the children failed.
        if (fresh.audioEndpoints != 0 && fresh.audioEnumResult == 0) {
            // The child's process is 4243, not the window's own 4242. It is expected muted in the
            // refusing case, where one refusal must not end the work on the other sessions, and
            // unmuted without a snapshot, since nothing then ties it to 4242.
            EXPECT_EQ(fresh.AudioSession(child)->muted, !fresh.snapshotFails);
        }
    }
}

} // namespace
} // namespace velmora::test
