/*
 * Checks how a surface word selects a parkour jump, how its low bits map to a surface index, and
 * what a fresh action order holds. ChooseParkourJump fills slot 0 with the entry action, slot 1
 * with the loop, and the start event, or returns false and leaves the order as it was. Bits 8 to
 * 12 of the word mark jumps and the low seven bits mark surfaces. The jumps of bits 8 and 9 come
 * in two variants chosen by Crt::rand, so their test controls the seed.
 */
#include "Game/Character/ParkourJump.h"

#include <gtest/gtest.h>

#include "Game/Character/ActionOrder.h"
#include "Platform/Rand.h"

#include <set>
#include <string>

namespace {

struct Expected {
    const char* entry;
    const char* loop;
    const char* event;
};

void expectOrder(const CActionOrder& order, const Expected& e) {
    EXPECT_STREQ(order.slots[0].action.GetString(), e.entry);
    // The hash is checked apart from the text, so a name stored with the wrong hash fails even if
    // it reads correctly.
    EXPECT_EQ(order.slots[0].action.GetHash(), Xellib::hashName(e.entry));
    EXPECT_STREQ(order.slots[1].action.GetString(), e.loop);
    EXPECT_EQ(order.slots[1].action.GetHash(), Xellib::hashName(e.loop));
    EXPECT_EQ(order.startEvent.GetHash(), Xellib::hashName(e.event));
}

TEST(ParkourJump, SingleMarksPickTheirJump) {
    struct Case {
        std::uint32_t word;
        Expected jump;
    };
    // The first three words set bit 10, 11 and 12 alone. The last sets all three plus the seven
    // surface bits, which do not affect the choice.
    const Case cases[] = {
        {0x0400, {"BigParkJamp_in", "BigParkJamp_loop", "OnBigParkJamp"}},
        {0x0800, {"DiveParkJamp_in", "DiveParkJamp_loop", "OnDiveParkJamp"}},
        {0x1000, {"TopParkJamp_in", "TopParkJamp_loop", "OnTopParkJamp"}},
        {0x1C7F, {"BigParkJamp_in", "BigParkJamp_loop", "OnBigParkJamp"}}, // bit 10 wins over 11 and 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        CActionOrder order;
        ASSERT_TRUE(ChooseParkourJump(true, c.word, order));
        expectOrder(order, c.jump);
    }
}

TEST(ParkourJump, NoMarkNoHitOrNoSurfaceLeavesTheOrder) {
    // 0x2000 is bit 13, just above the jump marks, and 0x7F holds surface bits alone. All ones
    // means no surface, so it gives no jump although bits 8 to 12 are set.
    for (std::uint32_t word : {0x2000u, 0x0u, 0x7Fu, 0xFFFFFFFFu}) {
        CActionOrder order;
        order.SetAction(0, "Keep");
        EXPECT_FALSE(ChooseParkourJump(true, word, order));
        EXPECT_STREQ(order.slots[0].action.GetString(), "Keep");
        EXPECT_TRUE(order.slots[1].action.IsNone());
        EXPECT_TRUE(order.startEvent.IsNone());
    }
    CActionOrder order;
    // The word would give the big jump, but the first argument says nothing was hit.
    EXPECT_FALSE(ChooseParkourJump(false, 0x0400, order));
    EXPECT_TRUE(order.slots[0].action.IsNone());
}

TEST(ParkourJump, SmallAndMiddleJumpsFollowTheParityOfRand) {
    const Expected small[] = {{"SmParkJamp01_in", "SmParkJamp01_loop", "OnSmParkJamp01"},
                              {"SmParkJamp02_in", "SmParkJamp02_loop", "OnSmParkJamp02"}};
    const Expected middle[] = {{"MidParkJamp01_in", "MidParkJamp01_loop", "OnMidParkJamp01"},
                               {"MidParkJamp02_in", "MidParkJamp02_loop", "OnMidParkJamp02"}};
    std::set<int> seen;
    for (unsigned seed = 1; seed < 12; ++seed) {
        Crt::srand(seed);
        // Draws the number that ChooseParkourJump will draw, so the expected variant is known;
        // seeding again afterwards rewinds the sequence to it.
        const int parity = Crt::rand() & 1;
        seen.insert(parity);
        // Bits 8 and 10 together: always a small jump, never the big one.
        Crt::srand(seed);
        CActionOrder order;
        ASSERT_TRUE(ChooseParkourJump(true, 0x0500, order));
        expectOrder(order, small[parity]);

        // The small jump has used up the first number, so the seed is set again before the middle
        // one.
        Crt::srand(seed);
        CActionOrder middleOrder;
        ASSERT_TRUE(ChooseParkourJump(true, 0x0600, middleOrder));
        expectOrder(middleOrder, middle[parity]);
    }
    // Seeds 1 to 11 must produce both parities, otherwise one variant of each jump would go
    // untested.
    EXPECT_EQ(seen.size(), 2u);
}

TEST(FieldSurfaceBitIndex, SevenSingleBitsMapToTheirIndex) {
    EXPECT_EQ(FieldSurfaceBitIndex.size(), 7u);
    const std::pair<std::uint32_t, std::int32_t> rows[] = {{1, 0},  {2, 1},  {4, 2}, {8, 3},
                                                           {16, 4}, {32, 5}, {64, 6}};
    for (const auto& [key, index] : rows) {
        EXPECT_EQ(FieldSurfaceBitIndex.at(key), index);
        // For key 16 the word is 0x0410 and the index is still 4.
        EXPECT_EQ(FieldSurfaceIndex(key | 0x0400), index); // parkour bits are no surface marks
    }
    EXPECT_EQ(FieldSurfaceIndex(0x10), 4);
    EXPECT_EQ(FieldSurfaceIndex(0), 0);
    EXPECT_EQ(FieldSurfaceIndex(0x7F), 0);
    EXPECT_EQ(FieldSurfaceIndex(0xFFFFFFFFu), 0);
    EXPECT_EQ(FieldSurfaceIndex(0x11), 0); // two marks: no entry, read as surface 0
}

TEST(ActionOrder, DefaultsAndCheckedSlots) {
    CActionOrder order;
    EXPECT_EQ(order.priority, 33);
    EXPECT_EQ(order.runningPriority, 0);
    EXPECT_TRUE(order.resolveThroughSelecter);
    EXPECT_FALSE(order.keep || order.noEnd || order.selectNow);
    // Index 2 is already out of range. The inner catch checks the message and then rethrows,
    // because EXPECT_THROW has to see the exception itself.
    EXPECT_THROW(
        {
            try {
                order.SetAction(2, "x");
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "invalid array<T, N> subscript");
                throw;
            }
        },
        std::out_of_range);
}

} // namespace
