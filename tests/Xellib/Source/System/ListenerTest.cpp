/*
 * Checks how a listener registers under a name hash and picks up the annex published under the
 * same hash when notified. Both registries are static and hold plain pointers to objects owned by
 * the tests. Each test therefore has to leave them empty, or later tests would find stale entries.
 */
#include "Xellib/Source/System/Listener.h"

#include <gtest/gtest.h>

#include <memory>

#include "Xellib/Source/System/Annex.h"

namespace {

// The hash of "Background", written out so the test does not share the code's constant.
constexpr std::uint32_t kBackground = 0x079D4F3Fu;

// An annex of another type, used to show that notify checks what it is given.
class OtherAnnex : public Xellib::Annex {};

TEST(ListenerRegistry, StartsEmptyWithEightBuckets) {
    EXPECT_EQ(Xellib::ListenerRegistry::size(), 0u);
    EXPECT_GE(Xellib::ListenerRegistry::bucketCount(), 8u);
    EXPECT_FLOAT_EQ(Xellib::ListenerRegistry::maxLoadFactor(), 1.0f);
    EXPECT_EQ(Xellib::AnnexRegistry::size(), 0u);
    EXPECT_GE(Xellib::AnnexRegistry::bucketCount(), 8u);
    EXPECT_FLOAT_EQ(Xellib::AnnexRegistry::maxLoadFactor(), 1.0f);
}

TEST(ListenerBackground, RegistersUnderTheNameAndIsFoundByIt) {
    Xellib::ListenerBackground listener;
    EXPECT_EQ(listener.nameHash(), kBackground);
    EXPECT_EQ(Xellib::ListenerRegistry::find(listener.nameHash()), &listener);
    // With no annex published, notify leaves the initial state.
    listener.notify();
    EXPECT_FALSE(listener.isBackground());
}

TEST(ListenerBackground, NotifyHandsOverThePublishedAnnex) {
    Xellib::ListenerBackground listener;
    Xellib::AnnexBackground annex(1);
    Xellib::AnnexRegistry::assign(listener.nameHash(), &annex);
    EXPECT_EQ(Xellib::AnnexRegistry::find(listener.nameHash()), &annex);
    listener.notify();
    EXPECT_TRUE(listener.isBackground());

    annex.setBackground(0);
    listener.notify();
    EXPECT_FALSE(listener.isBackground());

    // Only a background annex is accepted.
    OtherAnnex other;
    // Assigning to a name already in use replaces its annex.
    Xellib::AnnexRegistry::assign(listener.nameHash(), &other);
    // The replaced annex now says background, so a listener still reading it would turn true and
    // fail the check.
    annex.setBackground(1);
    listener.notify();
    EXPECT_FALSE(listener.isBackground());
    // The annexes are locals, so the entry has to go before they do.
    EXPECT_EQ(Xellib::AnnexRegistry::erase(listener.nameHash()), 1u);
}

TEST(ListenerBackground, SecondListenerIsRefusedAndRemovesNothing) {
    auto first = std::make_unique<Xellib::ListenerBackground>();
    Xellib::AnnexBackground annex(1);
    Xellib::AnnexRegistry::assign(first->nameHash(), &annex);
    {
        // The name is taken, so this listener gets hash 0. Its destructor must not remove the
        // first listener's entry.
        Xellib::ListenerBackground second;
        EXPECT_EQ(second.nameHash(), 0u);
        second.notify();
        EXPECT_FALSE(second.isBackground());
    }
    EXPECT_EQ(Xellib::ListenerRegistry::find(first->nameHash()), first.get());

    // Destroying the owner frees the name for the next listener.
    first.reset();
    EXPECT_EQ(Xellib::ListenerRegistry::size(), 0u);
    Xellib::ListenerBackground third;
    EXPECT_NE(third.nameHash(), 0u);
    // The annex outlived the first listener in its registry, so the new one finds it.
    third.notify();
    EXPECT_TRUE(third.isBackground());
    Xellib::AnnexRegistry::erase(third.nameHash());
}

TEST(Listener, UnregisterCountsWhatItRemoved) {
    Xellib::ListenerBackground listener;
    const std::uint32_t hash = listener.nameHash();
    EXPECT_EQ(Xellib::Listener::unregister(hash), 1u);
    // The listener's destructor later meets the same situation, a name already removed.
    EXPECT_EQ(Xellib::Listener::unregister(hash), 0u);
    EXPECT_EQ(Xellib::ListenerRegistry::find(hash), nullptr);
}

} // namespace
