/*
 * Runs SetWindowIcons against a simulated desktop and checks which icons it loads, which windows
 * it gives them to and in what order. The desktop logs each call, and the tests compare those logs
 * with the expected calls, so a test that loops empties the logs it reads before each pass. The
 * owner flag decides whether the top-level owner is looked up and gets the icons too.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "shell/modSetAlphaIcon.h"
#include "sim/SimDesktop.h"

namespace velmora::sim {

// Must stay in the namespace of SetIconCall, outside the unnamed one, for GoogleTest to find it by
// argument-dependent lookup and print failed comparisons readably.
void PrintTo(const SetIconCall& c, std::ostream* os) {
    *os << std::hex << "{hwnd 0x" << c.hwnd << ", " << (c.which == 1 ? "big" : "small") << ", icon 0x"
        << c.icon << "}";
}

namespace {

// The handles the simulated desktop gives for "ABC" at the default metrics, 32 and 16 px.
constexpr Hicon kBig = 0xABC00020;
constexpr Hicon kSmall = 0xABC00010;
constexpr std::uint32_t kIconBig = 1;
constexpr std::uint32_t kIconSmall = 0;
constexpr std::uint32_t kGwOwner = 4;

class SetWindowIcons : public ::testing::Test {
protected:
    // Declared first because the two members below are initialised from it.
    SimDesktop d;
    modSetAlphaIcon icons{d.wm, d.forms};
    Hwnd window = d.AddWindow("Velmora").hwnd;

    // Gives the window a chain of `length` owners and returns them, nearest first.
    std::vector<Hwnd> OwnerChain(int length) {
        // Each new window becomes the owner of the one before: for length 2, window is owned by
        // "owner 0" and that by "owner 1". Length 0 changes nothing and returns an empty chain.
        std::vector<Hwnd> chain;
        Hwnd below = window;
        for (int i = 0; i < length; ++i) {
            const Hwnd owner = d.AddWindow("owner " + std::to_string(i)).hwnd;
            d.Get(below).owner = owner;
            chain.push_back(owner);
            below = owner;
        }
        return chain;
    }
};

TEST_F(SetWindowIcons, GivesEachIconToTheTopLevelOwnerJustBeforeTheWindow) {
    // 0: the window is its own top-level owner and so gets every icon twice.
    for (int length : {0, 1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << length << " owners");
        // The same window serves all passes, so it drops the chain of the last one first.
        d.Get(window).owner = 0;
        d.setIconCalls.clear();
        d.getWindowCalls.clear();
        const std::vector<Hwnd> chain = OwnerChain(length);
        const Hwnd top = chain.empty() ? window : chain.back();

        icons.SetWindowIcons(window, "ABC", true);

        // Big goes before small, and within each size the top owner before the window. With two
        // owners the one in the middle gets nothing, though the walk below passes through it.
        const std::vector<SetIconCall> expected = {{top, kIconBig, kBig},
                                                   {window, kIconBig, kBig},
                                                   {top, kIconSmall, kSmall},
                                                   {window, kIconSmall, kSmall}};
        EXPECT_EQ(d.setIconCalls, expected);
        // The walk asks each window of the chain for its owner, up to the one that has none.
        std::vector<std::pair<Hwnd, std::uint32_t>> walk = {{window, kGwOwner}};
        for (Hwnd owner : chain) {
            walk.emplace_back(owner, kGwOwner);
        }
        EXPECT_EQ(d.getWindowCalls, walk);
    }
}

TEST_F(SetWindowIcons, WithoutTheOwnerFlagLooksUpNoOwner) {
    // The owners are there to be found, so an empty lookup log shows that the flag was obeyed.
    const std::vector<Hwnd> chain = OwnerChain(2);

    icons.SetWindowIcons(window, "ABC", false);

    EXPECT_TRUE(d.getWindowCalls.empty());
    const std::vector<SetIconCall> expected = {{window, kIconBig, kBig}, {window, kIconSmall, kSmall}};
    EXPECT_EQ(d.setIconCalls, expected);
}

TEST_F(SetWindowIcons, AGroupTheProgramDoesNotHoldLeavesWindowAndOwnerWithoutIcons) {
    const Hwnd owner = OwnerChain(1).front();
    // Icons set beforehand tell a window whose icons were cleared from one that was never touched.
    for (Hwnd w : {window, owner}) {
        d.Get(w).bigIcon = 0x1111;
        d.Get(w).smallIcon = 0x2222;
    }

    icons.SetWindowIcons(window, "NOSUCHGROUP", true);

    // A failed load does not stop the calls: the zero handle is still sent, which removes the old
    // icon.
    const std::vector<SetIconCall> expected = {
        {owner, kIconBig, 0}, {window, kIconBig, 0}, {owner, kIconSmall, 0}, {window, kIconSmall, 0}};
    EXPECT_EQ(d.setIconCalls, expected);
    EXPECT_EQ(d.Get(window).bigIcon, 0u);
    EXPECT_EQ(d.Get(window).smallIcon, 0u);
}

TEST_F(SetWindowIcons, ASecondCallWithoutTheFlagChangesNothing) {
    const Hwnd owner = OwnerChain(1).front();
    icons.SetWindowIcons(window, "ABC", true);
    // Copies, so that the second call cannot alter what it is compared with.
    const SimWindow before = d.Get(window);
    const SimWindow ownerBefore = d.Get(owner);

    icons.SetWindowIcons(window, "ABC", false);

    EXPECT_EQ(d.Get(window).bigIcon, before.bigIcon);
    EXPECT_EQ(d.Get(window).smallIcon, before.smallIcon);
    EXPECT_EQ(d.Get(owner).setIcons, ownerBefore.setIcons);
    EXPECT_EQ(d.Get(window).bigIcon, kBig);
    EXPECT_EQ(d.Get(window).smallIcon, kSmall);
}

TEST_F(SetWindowIcons, LoadsBothSizesAsSharedIconsOfTheProgramAtTheCurrentMetrics) {
    struct Metrics {
        int cx, cy, cxSmall, cySmall;
    };
    // Unequal widths and heights catch a metric read for the wrong side.
    for (const Metrics m : {Metrics{32, 31, 16, 15}, Metrics{48, 47, 24, 23}}) {
        // The same object serves both passes, so the second one, at 48 by 47 and 24 by 23, fails
        // if the sizes of the first were kept.
        d.metrics[11] = m.cx;
        d.metrics[12] = m.cy;
        d.metrics[49] = m.cxSmall;
        d.metrics[50] = m.cySmall;
        d.loadImageCalls.clear();

        icons.SetWindowIcons(window, "ABC", false);

        ASSERT_EQ(d.loadImageCalls.size(), 2u);
        // The big icon is loaded first: in the first pass call 0 asks for 32 by 31 and call 1 for
        // 16 by 15.
        const int sizes[2][2] = {{m.cx, m.cy}, {m.cxSmall, m.cySmall}};
        for (int i = 0; i < 2; ++i) {
            const LoadImageCall& call = d.loadImageCalls[static_cast<std::size_t>(i)];
            EXPECT_EQ(call.instance, d.instance);
            EXPECT_EQ(call.name, "ABC");
            EXPECT_EQ(call.type, 1u);       // IMAGE_ICON
            EXPECT_EQ(call.flags, 0x8000u); // LR_SHARED alone: the system owns the handle
            EXPECT_EQ(call.cx, sizes[i][0]);
            EXPECT_EQ(call.cy, sizes[i][1]);
        }
    }
}

} // namespace
} // namespace velmora::sim
