/*
 * Checks the life of a post-effect handle in priority lists: its starting values, what copying
 * carries over, and how it leaves a list on destruction. A handle and the lists it is in refer to
 * each other, so copying moves values but not membership.
 */
#include "PostEffect/PostEffectHandle.h"

#include <gtest/gtest.h>

TEST(CPostEffectHandle, StartsNamelessWithFullWeightAndPriorityZero) {
    const CPostEffectHandle handle;
    EXPECT_EQ(handle.name.GetHash(), 0u);
    EXPECT_STREQ(handle.name.GetString(), "");
    EXPECT_EQ(handle.weight, 1.0f);
    EXPECT_EQ(handle.priority, 0u);
    EXPECT_EQ(handle.settings.colorGrading, "None");
    EXPECT_TRUE(handle.Lists().empty());
}

TEST(CPostEffectHandle, CopyingValuesLeavesTheDestinationWhereItWas) {
    CPriorityList list;
    CPostEffectHandle source;
    source.name = CStringHash("dusk");
    source.settings.fogPower = 3.0f;
    source.weight = 0.25f;
    source.priority = 2;
    CPostEffectHandle destination;
    // Registered with priority 0 while the source holds 2, so the list's own entry and the
    // handle's field can be told apart after the copy.
    list.Add(&destination, 0);

    CopyPostEffectHandle(destination, source);
    EXPECT_STREQ(destination.name.GetString(), "dusk");
    EXPECT_EQ(destination.settings.fogPower, 3.0f);
    EXPECT_EQ(destination.weight, 0.25f);
    EXPECT_EQ(destination.priority, 2u);
    EXPECT_EQ(list.Top(), &destination);
    EXPECT_EQ(list.Entries().at(&destination).priority, 0u); // the list kept its entry
    EXPECT_TRUE(source.Lists().empty());

    CPriorityList other;
    other.Add(&destination, destination.priority); // registering afterwards uses the copied priority
    EXPECT_EQ(other.Entries().at(&destination).priority, 2u);
}

TEST(CPostEffectHandle, DestroyedWhileRegisteredLeavesTheList) {
    CPriorityList list;
    CPostEffectHandle low;
    list.Add(&low, 1);
    {
        CPostEffectHandle high;
        list.Add(&high, 2);
        // Confirms that the higher priority was on top, so the change below comes from the
        // destruction. A list that kept the entry would be left with a dangling pointer.
        EXPECT_EQ(list.Top(), &high);
    }
    EXPECT_EQ(list.Top(), &low);
}
