/*
 * Exercises a list that picks the item with the highest priority, and the items that can join it.
 * List and item record each other, and destroying either one removes the link from the other. Each
 * entry also gets an id in order of adding, which settles ties in favour of the later item.
 */
#include "Common/PriorityList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct Setting : CPriorityItem<Setting> {};
} // namespace

TEST(CPriorityList, HighestPriorityWinsAndEqualsGoToTheLastAdded) {
    CPriorityList list;
    Setting a, b, c;
    EXPECT_EQ(list.Top(), nullptr);
    EXPECT_TRUE(list.Add(&a, 2));
    EXPECT_TRUE(list.Add(&b, 2));
    EXPECT_EQ(list.Top(), &b);
    EXPECT_FALSE(list.Add(&c, 1)); // below the top: nothing changes
    EXPECT_EQ(list.Top(), &b);

    EXPECT_TRUE(list.Remove(&b));
    EXPECT_EQ(list.Top(), &a);
    // Remove reports whether the top was taken away, so false has two meanings: here c does leave
    // the list, and in the next call it is not found.
    EXPECT_FALSE(list.Remove(&c)); // not the top
    EXPECT_FALSE(list.Remove(&c)); // no longer in the list
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(list.Top(), nullptr);
    EXPECT_FALSE(list.Add(nullptr, 3));
    EXPECT_FALSE(list.Remove(nullptr));
}

TEST(CPriorityList, PriorityZeroIsChosenAndPrioritiesCompareUnsigned) {
    CPriorityList list;
    Setting zero, high;
    EXPECT_TRUE(list.Add(&zero, 0));
    EXPECT_EQ(list.Top(), &zero);
    EXPECT_TRUE(list.Add(&high, 0x80000000u)); // -2147483648 as a signed word, still the highest
    EXPECT_EQ(list.Top(), &high);
}

TEST(CPriorityList, AddingAgainKeepsTheFirstPriorityAndPosition) {
    CPriorityList list;
    Setting a, b;
    list.Add(&a, 2);
    list.Add(&b, 2);
    EXPECT_TRUE(list.Add(&a, 5)); // already in: true, nothing else changes
    // Had the new priority 5 been taken, a would have overtaken b, which has priority 2 and id 1.
    EXPECT_EQ(list.Entries().at(&a).priority, 2u);
    EXPECT_EQ(list.Entries().at(&a).id, 0u);
    EXPECT_EQ(list.Top(), &b);
}

TEST(CPriorityList, EitherSideGoingAwayDetachesTheOther) {
    Setting kept;
    {
        CPriorityList first;
        CPriorityList second;
        first.Add(&kept, 1);
        second.Add(&kept, 1);
        EXPECT_EQ(kept.Lists().size(), 2u);
        {
            Setting gone;
            first.Add(&gone, 4);
            EXPECT_EQ(first.Top(), &gone);
        }
        EXPECT_EQ(first.Top(), &kept); // the destroyed item left the list
        EXPECT_EQ(first.Entries().size(), 1u);

        first.Clear();
        EXPECT_EQ(first.Top(), nullptr);
        EXPECT_EQ(kept.Lists().size(), 1u);
        EXPECT_EQ(kept.Owner(), &kept); // clearing leaves the owner alone
    }
    EXPECT_TRUE(kept.Lists().empty());
}

TEST(CPriorityList, ClearRestartsTheIds) {
    CPriorityList list;
    Setting a, b;
    list.Add(&a, 1);
    list.Add(&b, 1);
    list.Clear();
    // Without the restart b would get id 2 here, after 0 and 1.
    list.Add(&b, 1);
    EXPECT_EQ(list.Entries().at(&b).id, 0u);
}

TEST(CPriorityItem, AnItemJoinedForAnotherOwnerIsRefused) {
    Setting item, other;
    CPriorityList list;
    CPriorityList elsewhere;
    // This makes other the owner of item, so Add, which joins an item as its own owner, is
    // refused.
    EXPECT_TRUE(item.JoinList(&elsewhere, &other));
    EXPECT_FALSE(list.Add(&item, 1));
    EXPECT_EQ(list.Top(), nullptr);
    EXPECT_TRUE(item.LeaveList(&elsewhere));
    EXPECT_FALSE(item.LeaveList(&elsewhere));
}
