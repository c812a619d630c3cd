/*
 * Stores name hashes in a settings object, publishes it as the global one, and checks that the
 * lookup reads the root or a given group, fills the output and throws for a missing name.
 */
#include "Common/StartSettingsHash.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(StartSettingsHash, ReadsTheStoredNameHashOrThrows) {
    CStartSettingsReader settings;
    settings.GetRoot().names[CHashWrap("BustPhysics")] = CHashWrap("bust_a");
    CStartSettingsReader::Group& blood = settings.ObtainGroup(CHashWrap("Blood"));
    blood.names[CHashWrap("Decal")] = CHashWrap(0x1234u);
    CStartSettingsReader::SetGlobal(&settings);

    CHashWrap out;
    EXPECT_EQ(GetStartSettingsHash(out, CHashWrap("BustPhysics")), CHashWrap("bust_a"));
    EXPECT_EQ(out, CHashWrap("bust_a"));
    EXPECT_EQ(GetStartSettingsHash(out, &blood, CHashWrap("Decal")).GetHash(), 0x1234u);
    EXPECT_THROW(GetStartSettingsHash(out, CHashWrap("Missing")), std::out_of_range);
    // settings is a local, so the global must not outlive it.
    CStartSettingsReader::SetGlobal(nullptr);
}

} // namespace
