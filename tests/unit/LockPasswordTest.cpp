/*
 * Tests how the lock password is stored, checked and upgraded, against a simulated desktop whose
 * settings store can be filled, read and made to fail by hand. A test plants a value or lets
 * LockPassword save one, runs a check, a start or a change of password, and then reads the store
 * back, because a check or a start may itself replace clear text with a hash. Two values are in
 * play: the user's own, and a machine-wide initial password that counts only while the user has
 * none. Where captions matter, a small window class passes typed changes on to LockPassword as the
 * program's main window would.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <memory>
#include <optional>
#include <string>

#include "access/LockPassword.h"
#include "access/PhcString.h"
#include "sim/SimDesktop.h"
#include "ui/Layout.h"

namespace velmora {
namespace {

using sim::SimDesktop;
using sim::SimForm;

// The lowest cost libsodium computes: the tests are about forms and states, not strength.
constexpr HashCost TestCost{1, 8};

// App, Section and Key together address the user's own value. The initial password lies in a
// separate map under App and "InitialPassword", so a test can fill either one without touching the
// other.
constexpr const char* App = "Velmora";
constexpr const char* Section = "Password";
constexpr const char* Key = "Password";

// Argon2id test vectors of the reference implementation, password "password", salt "somesalt".
constexpr const char* RefP1 =
    "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4";
// Same password, salt, memory and passes as RefP1 but two lanes, which gives a different hash. It
// verifies only if the lane count is taken from the string.
constexpr const char* RefP2 =
    "$argon2id$v=19$m=256,t=2,p=2$c29tZXNhbHQ$bQk8UB/VmZZF4Oo79iDXuL5/0ttZwg2f/5U52iv1cDc";
// 65536 KiB is 64 MiB, so this vector matches only when the check uses the cost written in the
// string and not the one LockPassword was built with.
constexpr const char* RefM64 =
    "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc";

// Asks libsodium directly, so a stored value is judged without relying on LockPassword's own
// check. Cost and salt come out of the string itself, and 0 means a match.
bool Verifies(const std::string& stored, const std::string& password) {
    return crypto_pwhash_str_verify(stored.c_str(), password.c_str(), password.size()) == 0;
}

// The main window as far as the password is concerned: its box, and the routing of the
// user's changes to Password_Change (which stores nothing: SetNewPassword does).
class MainWindow final : public FormEvents {
public:
    MainWindow(SimDesktop& d, LockPassword& password) : password_(password) {
        form_ = d.forms.BuildForm(ui::MainWindowLayout(), *this);
    }
    // Only the user's changes count as typing. If the program's own emptying of the box were
    // passed on too, it could replace the caption that a save has just set.
    void Change(std::string_view control, ChangeOrigin origin) override {
        if (control == "Password" && origin == ChangeOrigin::User) {
            password_.Password_Change(*form_);
        }
    }
    // The cast is unchecked; it holds because the form was built by the simulated desktop. Tests
    // need the derived type for Type, UserSetText and failSecretRead.
    SimForm& form() { return static_cast<SimForm&>(*form_); }

private:
    // Not owned, so the LockPassword must outlive the window; the tests declare it first.
    LockPassword& password_;
    std::unique_ptr<Form> form_;
};

class LockPasswordTest : public ::testing::Test {
protected:
    std::optional<std::string> Stored() const { return d.settings.Get(App, Section, Key); }
    // Writes into the map directly, so planting a value does not add to the count of writes that
    // tests compare.
    void Plant(const std::string& value) { d.settings.values[{App, Section, Key}] = value; }

    // Declared before password, which is constructed from its settings; members are initialised in
    // this order.
    SimDesktop d;
    LockPassword password{d.settings, TestCost};
};

// The answer and the state left behind are checked separately, since a wrong text must still leave
// clear text hashed.
TEST_F(LockPasswordTest, CheckAnswersForEveryStoredFormAndLeavesTheRightValue) {
    // Missing means that unlocking with the initial password creates no value for the user.
    // HashedClearText means the clear text was replaced by an Argon2id hash of itself.
    enum class After { Unchanged, Missing, HashedClearText };
    struct Case {
        const char* what;
        std::optional<std::string> stored; // nothing: no value
        // Nothing here means no machine-wide value. In the clear it is accepted only as three
        // ASCII digits: "123" unlocks, while "1234", "12a", an empty text and digits of another
        // script do not, even when typed exactly.
        std::optional<std::string> initial;
        std::string typed;
        bool answer;
        After after;
        // The fault switches come last with defaults, so only the rows that simulate a fault spell
        // them out.
        bool wrongType = false;
        bool failReads = false;
        bool failWrites = false;
    };
    const std::string hashed = [&] {
        EXPECT_TRUE(password.SaveLockPassword("Tr0ub4dor&3"));
        return *Stored();
    }();
    d.settings.values.clear();

    // What decides between clear text and hash is whether the value has the full form. The string
    // that ends after its salt is clear text and so its own password, whereas a complete string
    // with an altered field is refused and left as it is, not hashed again. Work limits are part
    // of this: m=65536 (64 MiB) is computed, but m=4194304 (4 GiB) is refused.
    const Case cases[] = {
        {"initial password", std::nullopt, "123", "123", true, After::Missing},
        {"not the initial password", std::nullopt, "123", "124", false, After::Missing},
        {"initial password and a space", std::nullopt, "123", "123 ", false, After::Missing},
        {"no initial password", std::nullopt, std::nullopt, "", false, After::Missing},
        {"initial password of four digits", std::nullopt, "1234", "1234", false, After::Missing},
        {"initial password with a letter", std::nullopt, "12a", "12a", false, After::Missing},
        {"initial password empty", std::nullopt, "", "", false, After::Missing},
        {"initial password in other digits", std::nullopt, "\xD9\xA1\xD9\xA2\xD9\xA3",
         "\xD9\xA1\xD9\xA2\xD9\xA3", false, After::Missing},
        {"clear text", "hunter2", "123", "hunter2", true, After::HashedClearText},
        {"clear text, other case", "hunter2", std::nullopt, "Hunter2", false, After::HashedClearText},
        {"clear text, a prefix", "hunter2", std::nullopt, "hunter", false, After::HashedClearText},
        {"empty clear text", "", "123", "", true, After::HashedClearText},
        {"empty clear text, the initial password", "", "123", "123", false, After::HashedClearText},
        {"text that looks like a hash but has none", "$argon2id$v=19$m=19456,t=2,p=1$c29tZXNhbHQ",
         std::nullopt, "$argon2id$v=19$m=19456,t=2,p=1$c29tZXNhbHQ", true, After::HashedClearText},
        {"clear text the store will not take", "hunter2", std::nullopt, "hunter2", true, After::Unchanged,
         false, false, true},
        {"hashed", hashed, "123", "Tr0ub4dor&3", true, After::Unchanged},
        {"hashed, wrong text", hashed, "123", "123", false, After::Unchanged},
        {"hashed, the stored text itself", hashed, std::nullopt, hashed, false, After::Unchanged},
        {"reference vector", RefP1, std::nullopt, "password", true, After::Unchanged},
        {"reference vector, two lanes", RefP2, std::nullopt, "password", true, After::Unchanged},
        {"reference vector, 64 MiB", RefM64, std::nullopt, "password", true, After::Unchanged},
        {"reference vector, wrong text", RefP1, std::nullopt, "Password", false, After::Unchanged},
        {"tampered salt",
         "$argon2id$v=19$m=256,t=2,p=1$d29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4", std::nullopt,
         "password", false, After::Unchanged},
        {"tampered hash",
         "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$mf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4", std::nullopt,
         "password", false, After::Unchanged},
        {"tampered memory",
         "$argon2id$v=19$m=264,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4", std::nullopt,
         "password", false, After::Unchanged},
        {"tampered passes",
         "$argon2id$v=19$m=256,t=3,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4", std::nullopt,
         "password", false, After::Unchanged},
        {"tampered identifier",
         "$argon2i$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4", std::nullopt,
         "password", false, After::Unchanged},
        {"another function", "$scrypt$ln=15,r=8,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
         std::nullopt, "password", false, After::Unchanged},
        {"stray Base64 bits",
         "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHR$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4", std::nullopt,
         "password", false, After::Unchanged},
        {"memory beyond the window",
         "$argon2id$v=19$m=4194304,t=1,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
         std::nullopt, "password", false, After::Unchanged},
        {"passes beyond the window",
         "$argon2id$v=19$m=65536,t=4000000,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
         std::nullopt, "password", false, After::Unchanged},
        {"lanes beyond the window",
         "$argon2id$v=19$m=256,t=2,p=255$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
         std::nullopt, "password", false, After::Unchanged},
        {"longer than libsodium's string",
         "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHRzb21lc2FsdHNvbWVzYWx0c29tZXNhbHRzb21lc2FsdA$"
         "nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4",
         std::nullopt, "password", false, After::Unchanged},
        {"not a text value", "ignored", "123", "123", false, After::Unchanged, true},
        {"store cannot be read", "hunter2", "123", "hunter2", false, After::Unchanged, false, true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one desktop, so whatever the row before left or had rewritten must go
        // first.
        d.settings.values.clear();
        d.settings.wrongType.clear();
        d.settings.machineValues.clear();
        if (c.stored) {
            Plant(*c.stored);
        }
        // A value of another type must not pass for a missing one, or the initial password "123"
        // of that row would unlock.
        if (c.wrongType) {
            d.settings.wrongType.insert({App, Section, Key});
        }
        if (c.initial) {
            d.settings.machineValues[{App, "InitialPassword"}] = *c.initial;
        }
        // The faults are switched on after planting and off again before the store is read back,
        // so they affect the check alone.
        d.settings.failReads = c.failReads;
        d.settings.failWrites = c.failWrites;

        EXPECT_EQ(password.CheckLockPassword(c.typed), c.answer);

        d.settings.failReads = false;
        d.settings.failWrites = false;
        const std::optional<std::string> after = Stored();
        switch (c.after) {
        case After::Unchanged:
            EXPECT_EQ(after, c.stored);
            EXPECT_EQ(d.settings.wrongType.empty(), !c.wrongType);
            break;
        case After::Missing:
            EXPECT_FALSE(after);
            break;
        case After::HashedClearText:
            ASSERT_TRUE(after);
            EXPECT_TRUE(phc::ParseArgon2id(*after));
            // The hash must be of the text that was stored, not of what was typed: after "Hunter2"
            // is refused, the value has to verify against "hunter2". The check after it then goes
            // through the hashed form.
            EXPECT_TRUE(Verifies(*after, *c.stored));
            EXPECT_TRUE(password.CheckLockPassword(*c.stored));
            break;
        }
    }
}

TEST_F(LockPasswordTest, TypingStoresNothingAndOnlyTheWholeSetTextUnlocks) {
    d.settings.machineValues[{App, "InitialPassword"}] = "123";
    MainWindow main(d, password);
    password.LoadLockPassword(main.form());
    EXPECT_EQ(d.settings.writes, 0);
    EXPECT_TRUE(password.CheckLockPassword("123"));

    main.form().Type("Password", "abc");
    EXPECT_EQ(d.settings.writes, 0) << "nothing is stored while it is typed";
    EXPECT_EQ(main.form().GetText("Frame1"), PendingCaption);
    EXPECT_TRUE(password.CheckLockPassword("123"));

    ASSERT_TRUE(password.SetNewPassword(main.form(), "abc"));
    // Asserted, not just expected, because the next lines index the first entry of the log.
    ASSERT_EQ(d.settings.writes, 1);
    EXPECT_EQ(d.settings.writeLog[0].first, (sim::SimSettingsStore::Address{App, Section, Key}));
    EXPECT_TRUE(phc::ParseArgon2id(d.settings.writeLog[0].second)) << "the hashed form";
    EXPECT_EQ(main.form().GetText("Password"), "") << "no masking characters left in view";
    EXPECT_EQ(main.form().GetText("Frame1"), SetCaption);
    // "123" is among the refused texts because the initial password stops counting once the user
    // has set one.
    for (const char* partial : {"", "a", "ab", "abc ", "ABC", "123"}) {
        EXPECT_FALSE(password.CheckLockPassword(partial)) << partial;
    }
    EXPECT_TRUE(password.CheckLockPassword("abc"));

    // Typing and deleting everything again changes nothing in force.
    main.form().Type("Password", "x");
    main.form().UserSetText("Password", "");
    EXPECT_EQ(d.settings.writes, 1);
    // With the box empty again nothing is pending, so the frame returns to its ordinary caption.
    EXPECT_EQ(main.form().GetText("Frame1"), "Welcome to Velmora");
    EXPECT_TRUE(password.CheckLockPassword("abc"));

    // A restart empties the box without storing, and the password set is still in force.
    MainWindow restarted(d, password);
    restarted.form().SetText("Password", "left over");
    password.LoadLockPassword(restarted.form());
    EXPECT_EQ(restarted.form().GetText("Password"), "");
    EXPECT_EQ(d.settings.writes, 1);
    EXPECT_TRUE(password.CheckLockPassword("abc"));
}

TEST_F(LockPasswordTest, StartUpHashesOnlyAClearTextValue) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        bool failReads;
        // How often LoadLockPassword may write: once for clear text, even an empty one, and
        // otherwise not at all. A complete hash too costly to check is still a hash and stays
        // untouched.
        int writes;
    };
    const Case cases[] = {
        {"no value", std::nullopt, false, 0},
        {"clear text", "s3cret", false, 1},
        {"empty clear text", "", false, 1},
        {"hashed", RefP1, false, 0},
        {"hashed beyond the window", "$argon2id$v=19$m=4194304,t=1,p=1$c29tZXNhbHQ$aGFzaGhhc2hoYXNoaGFzaA",
         false, 0},
        {"store cannot be read", "s3cret", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new desktop for each row, so the count of writes starts from zero.
        SimDesktop desk;
        LockPassword lp(desk.settings, TestCost);
        if (c.stored) {
            desk.settings.values[{App, Section, Key}] = *c.stored;
        }
        desk.settings.failReads = c.failReads;
        MainWindow main(desk, lp);
        main.form().SetText("Password", "x");
        lp.LoadLockPassword(main.form());
        desk.settings.failReads = false;

        EXPECT_EQ(main.form().GetText("Password"), "");
        EXPECT_EQ(desk.settings.writes, c.writes);
        const auto after = desk.settings.Get(App, Section, Key);
        if (c.writes == 1) {
            ASSERT_TRUE(after);
            EXPECT_TRUE(phc::ParseArgon2id(*after));
            EXPECT_TRUE(lp.CheckLockPassword(*c.stored));
        } else {
            EXPECT_EQ(after, c.stored);
        }
    }
}

TEST_F(LockPasswordTest, AFailedWriteKeepsThePasswordBeforeAndSaysSoInTheFrame) {
    MainWindow main(d, password);
    password.LoadLockPassword(main.form());
    ASSERT_TRUE(password.SetNewPassword(main.form(), "old"));
    const std::string before = *Stored();

    d.settings.failWrites = true;
    main.form().Type("Password", "new");
    // The typed text is dropped from the box even though the save failed; only the caption and
    // Unsaved tell of it, and "old" stays in force.
    EXPECT_FALSE(password.SetNewPassword(main.form(), "new"));
    EXPECT_EQ(*Stored(), before);
    EXPECT_EQ(main.form().GetText("Password"), "");
    EXPECT_EQ(main.form().GetText("Frame1"), NotSavedCaption);
    EXPECT_TRUE(password.Unsaved());
    EXPECT_TRUE(password.CheckLockPassword("old"));
    EXPECT_FALSE(password.CheckLockPassword("new"));

    d.settings.failWrites = false;
    main.form().Type("Password", "newer");
    EXPECT_EQ(main.form().GetText("Frame1"), PendingCaption);
    EXPECT_TRUE(password.SetNewPassword(main.form(), "newer"));
    EXPECT_EQ(main.form().GetText("Frame1"), SetCaption);
    EXPECT_FALSE(password.Unsaved());
    EXPECT_TRUE(password.CheckLockPassword("newer"));

    // A box that cannot be read says so at once.
    main.form().failSecretRead = true;
    // Here the caption comes from the change itself, with no call to SetNewPassword.
    main.form().UserSetText("Password", "newest");
    EXPECT_EQ(main.form().GetText("Frame1"), NotSavedCaption);
    EXPECT_TRUE(password.CheckLockPassword("newer"));
}

TEST_F(LockPasswordTest, EachStoreHasItsOwnSaltAndDifferentTextsStayDifferent) {
    ASSERT_TRUE(password.SaveLockPassword("same"));
    const std::string first = *Stored();
    ASSERT_TRUE(password.SaveLockPassword("same"));
    const std::string second = *Stored();
    EXPECT_NE(first, second);
    EXPECT_TRUE(Verifies(first, "same"));
    EXPECT_TRUE(Verifies(second, "same"));

    // What the ANSI forms would have made of the Cyrillic word must not unlock it.
    ASSERT_TRUE(password.SaveLockPassword("пароль"));
    EXPECT_TRUE(password.CheckLockPassword("пароль"));
    EXPECT_FALSE(password.CheckLockPassword("??????"));
    // The same in the other direction: the word has six letters, so a lossy conversion would turn
    // it into exactly these six question marks.
    ASSERT_TRUE(password.SaveLockPassword("??????"));
    EXPECT_FALSE(password.CheckLockPassword("пароль"));
}

// The installer stores its initial password hashed; the digits an older one left in the clear
// still unlock, and are hashed where Velmora may write (an administrator's), at the start and
// at a check alike.
TEST_F(LockPasswordTest, TheInitialPasswordIsReadHashedOrInTheClearAndHashedWhereItMayBe) {
    auto initial = [&]() { return d.settings.machineValues[{App, "InitialPassword"}]; };
    // The writable round comes last on purpose: the hash it leaves is what is verified after the
    // loop.
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "an administrator" : "a user");
        d.settings.machineWritable = writable;
        d.settings.machineValues[{App, "InitialPassword"}] = "472";
        MainWindow window(d, password);
        password.LoadLockPassword(window.form());
        EXPECT_EQ(phc::IsComplete(initial()), writable);
        // Put back in the clear so that the check, and not the start before it, has to do the
        // hashing.
        d.settings.machineValues[{App, "InitialPassword"}] = "472";
        EXPECT_FALSE(password.CheckLockPassword("473"));
        d.settings.machineValues[{App, "InitialPassword"}] = "472";
        EXPECT_TRUE(password.CheckLockPassword("472"));
        EXPECT_EQ(phc::IsComplete(initial()), writable);
        EXPECT_TRUE(password.CheckLockPassword("472")) << "and again";
        EXPECT_FALSE(password.CheckLockPassword("473"));
        EXPECT_TRUE(password.PasswordInForce());
        EXPECT_FALSE(Stored()) << "the initial password is never the user's";
    }
    EXPECT_TRUE(Verifies(initial(), "472"));
    EXPECT_FALSE(password.SaveInitialPassword("47"));
    EXPECT_FALSE(password.SaveInitialPassword("4720"));
    // Exactly three digits are taken, and as text: "000" keeps its zeros, while two or four digits
    // are refused.
    EXPECT_TRUE(password.SaveInitialPassword("000"));
    EXPECT_TRUE(Verifies(initial(), "000"));
}

TEST(LockPasswordCost, WritesTheChosenCostWithASixteenByteSalt) {
    SimDesktop d;
    // Built without TestCost, unlike in the fixture, so the default cost is what gets written:
    // 19456 KiB, which is 19 MiB, in two passes.
    LockPassword password(d.settings);
    ASSERT_TRUE(password.SaveLockPassword("x"));
    const std::string stored = *d.settings.Get(App, Section, Key);
    const auto params = phc::ParseArgon2id(stored);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->memoryKiB, 19456u);
    EXPECT_EQ(params->passes, 2u);
    EXPECT_EQ(params->lanes, 1u);
    EXPECT_EQ(params->saltBytes, 16u);
    EXPECT_EQ(params->hashBytes, 32u);
    // The cost written must lie inside the window that checks accept, or a password just set would
    // be refused like the rows beyond the window.
    EXPECT_TRUE(phc::WithinWorkWindow(*params, CheckWindow));
    EXPECT_TRUE(password.CheckLockPassword("x"));
}

} // namespace
} // namespace velmora
