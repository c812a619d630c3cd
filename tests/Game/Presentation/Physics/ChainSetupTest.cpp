/*
 * Checks what the affector builds from a chain image before and around the first steps: particles,
 * constraints, their parameters and their memory. Images come from a writer, are turned into
 * bytes, and go to the affector with a character whose joints give the starting places. Chain
 * links become particles in chain order, so a particle's index is its link's position counted
 * across all chains. Other tests damage the bytes or use up the memory registry, and expect
 * physics to stay disabled with null arrays while later updates still run.
 */
#include "tests/Game/Presentation/Physics/PhysicsFixture.h"

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace PhysicsTest;
using TestSupport::ChainImageWriter;

using ChainSetup = PhysicsFixture;

// Category c of set 0 has mass c + 1 and spring parameters p1 = 10 + c, so both records tell their
// category.
ChainImageWriter categoryImage() {
    ChainImageWriter w;
    for (int c = 0; c < 4; ++c) {
        // Masses run from 1 to 4 and p1 from 10 to 13, so one float read back from a particle or
        // constraint identifies the category it was given.
        w.sets[0].categories[c].mass = static_cast<float>(c + 1);
        w.sets[0].categories[c].constraints[0] = {0, {10.0f + static_cast<float>(c)}};
    }
    w.chains = {
        {{"hair0", 1}, {"hair1", 0, 1, 1}, {"hair2", 0, 1}},
        {{"tail0", 1}, {"tail1", 0, 1}, {"hand"}},
    };
    // A record names chain and link of end A, then chain and link of end B. End A decides the
    // category: the first record gets 0 from its pinned A although B is category 2. A set fifth
    // value forces category 3. Seven records go in and the last two are dropped, so five
    // constraints remain.
    w.constraints = {
        {0, 0, 0, 2},    // A pinned, B category 2: 0
        {0, 1, 0, 2},    // A category 3: 3
        {0, 2, 1, 2},    // A category 2: 2
        {1, 2, 0, 0},    // plain: 1
        {1, 2, 0, 0, 1}, // forced: 3
        {0, 5, 0, 1},    // no particle at link 5: dropped
        {3, 0, 0, 0},    // no chain 3: dropped
    };
    return w;
}

TEST_F(ChainSetup, CategoriesOfParticlesAndConstraints) {
    Model* m = character();
    ModelAffector* a = affector(m, categoryImage().build(), noColliders());
    // Later lines index the arrays, which are null when physics is disabled, so these checks stop
    // the test instead of letting it go on.
    ASSERT_TRUE(a->physics().enabled());
    ASSERT_EQ(a->physics().particleCount(), 6);
    const int expected[] = {0, 3, 2, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(a->physics().particles()[i].params->mass, static_cast<float>(expected[i] + 1)) << i;
    }
    // A pinned particle gets inverse mass 0 whatever its mass is. "hair1" has category 3, so its
    // mass is 4 and its inverse mass 0.25.
    EXPECT_FLOAT_EQ(a->physics().particles()[0].inverseMass, 0.0f);
    EXPECT_FLOAT_EQ(a->physics().particles()[1].inverseMass, 0.25f);
    ASSERT_EQ(a->physics().constraintCount(), 5);
    const int constraintCategories[] = {0, 3, 2, 1, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(a->physics().constraints()[i].params->p[0],
                        10.0f + static_cast<float>(constraintCategories[i]))
            << i;
    }
    // Rest length from the set-up pose: "hair0" to "hair2" is 0.4 apart.
    EXPECT_NEAR(a->physics().constraints()[0].v[0], 0.4f, 1e-6f);
}

// The character stands away from the origin at (2, 0, 1), so particles placed in model space
// instead of world space would miss their joints.
TEST_F(ChainSetup, ParticlesStartOnTheirJointsWithParentsAndRoots) {
    Model* m = character({2.0f, 0.0f, 1.0f, 1.0f});
    ModelAffector* a = affector(m, categoryImage().build(), noColliders());
    const char* joints[] = {"hair0", "hair1", "hair2", "tail0", "tail1", "hand"};
    for (int i = 0; i < 6; ++i) {
        const Vector4 at = jointWorld(m, joints[i]);
        const Vector4 p = a->physics().particles()[i].position;
        // "hand" hangs from "tail1" in the chain, so it sits at "tail1" plus its model-space step.
        if (i == 5) {
            continue;
        }
        EXPECT_NEAR(p.x, at.x, 1e-5f) << joints[i];
        EXPECT_NEAR(p.y, at.y, 1e-5f) << joints[i];
        EXPECT_NEAR(p.z, at.z, 1e-5f) << joints[i];
    }
    EXPECT_EQ(a->physics().particles()[2].parent, 1);
    EXPECT_EQ(a->physics().particles()[2].rootJointHash, Xellib::hashName("hair0"));
    EXPECT_EQ(a->physics().particles()[5].rootJointHash, Xellib::hashName("tail0"));
    // The pinned first link is the root itself and holds hash 0; the links below it hold the
    // root's hash.
    EXPECT_EQ(a->physics().particles()[0].rootJointHash, 0u);
    // Outward: from the character's position, level.
    const Vector4 out = a->physics().particles()[1].outward;
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_NEAR(out.x * out.x + out.z * out.z, 1.0f, 1e-5f);
}

// Both chains use "hair1", which gives two particles, at index 1 and 3, with the same joint and
// category. Only the height of the pinned root differs, so the flag is decided per chain and not
// per joint.
TEST_F(ChainSetup, ReducedGravityIsOffOnlyAboveItsRoot) {
    ChainImageWriter w;
    w.sets[0].categories[1].reducedGravity = 1;
    // "hair1" hangs 0.2 above "hair2" in the first chain and 0.2 below "hair0" in the second.
    w.chains = {{{"hair2", 1}, {"hair1"}}, {{"hair0", 1}, {"hair1"}}};
    Model* m = character();
    ModelAffector* a = affector(m, w.build(), noColliders());
    ASSERT_EQ(a->physics().particleCount(), 4);
    EXPECT_FALSE(a->physics().particles()[1].gravityOn);
    EXPECT_TRUE(a->physics().particles()[3].gravityOn);
}

// One broken field each; the affector must refuse the image with one log line and stay disabled.
TEST_F(ChainSetup, DamagedImagesAreRefused) {
    using Bytes = std::vector<std::uint8_t>;
    // Values are copied with memcpy because an offset into a byte vector need not be aligned for
    // the integer type.
    const auto patch32 = [](Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const auto patch16 = [](Bytes& b, std::size_t at, std::int16_t v) { std::memcpy(b.data() + at, &v, 2); };
    // The header stores where the link table starts, and each link takes 12 bytes. Byte 4 of a
    // link is its pinned flag and byte 8 its set.
    const auto linkAt = [](const Bytes& b, int link) {
        std::int32_t table;
        std::memcpy(&table, b.data() + ChainImageWriter::kLinkTableAt, 4);
        return static_cast<std::size_t>(table) + 12u * static_cast<std::size_t>(link);
    };
    const auto constraintAt = [](const Bytes& b) {
        std::int32_t table;
        std::memcpy(&table, b.data() + ChainImageWriter::kConstraintTableAt, 4);
        return static_cast<std::size_t>(table);
    };
    // Indices no valid image could hold, such as chain -1 or link 32, refuse the whole image,
    // unlike the constraints in categoryImage that name a chain or link which merely isn't there
    // and are dropped. The image has six links, so a particle count of 7 contradicts the chains.
    // Link 3 is "tail0", the first of the second chain, so the pinning rule is tested beyond chain
    // 0. The count of 1 << 28 is large enough that its size in bytes no longer fits 32 bits.
    struct Case {
        const char* name;
        std::function<void(Bytes& chains, Bytes& colliders)> damage;
    } cases[] = {
        {"chain count 33", [&](Bytes& c, Bytes&) { patch32(c, ChainImageWriter::kChainCountAt, 33); }},
        {"negative chain count", [&](Bytes& c, Bytes&) { patch32(c, ChainImageWriter::kChainCountAt, -1); }},
        {"link count 33", [&](Bytes& c, Bytes&) { patch32(c, ChainImageWriter::kLinkCountsAt, 33); }},
        {"links not summing", [&](Bytes& c, Bytes&) { patch32(c, ChainImageWriter::kParticleCountAt, 7); }},
        {"link table outside",
         [&](Bytes& c, Bytes&) { patch32(c, ChainImageWriter::kLinkTableAt, 1 << 20); }},
        {"constraint table outside",
         [&](Bytes& c, Bytes&) {
             // Leaves 8 bytes after the table's start, less than one record, whose type field
             // alone begins at byte 14.
             patch32(c, ChainImageWriter::kConstraintTableAt, static_cast<int>(c.size()) - 8);
         }},
        {"constraint count huge",
         [&](Bytes& c, Bytes&) { patch32(c, ChainImageWriter::kConstraintCountAt, 1 << 28); }},
        {"link set 4", [&](Bytes& c, Bytes&) { patch16(c, linkAt(c, 1) + 8, 4); }},
        {"first link not pinned", [&](Bytes& c, Bytes&) { c[linkAt(c, 3) + 4] = 0; }},
        {"constraint set -1", [&](Bytes& c, Bytes&) { patch16(c, constraintAt(c) + 12, -1); }},
        {"constraint type 3", [&](Bytes& c, Bytes&) { patch16(c, constraintAt(c) + 14, 3); }},
        {"constraint chain -1", [&](Bytes& c, Bytes&) { patch16(c, constraintAt(c), -1); }},
        {"constraint link 32", [&](Bytes& c, Bytes&) { patch16(c, constraintAt(c) + 6, 32); }},
        {"truncated header", [&](Bytes& c, Bytes&) { c.resize(ChainImageWriter::kHeaderBytes - 1); }},
        {"collider count past the image", [&](Bytes&, Bytes& k) { patch32(k, 0, 2); }},
        {"negative collider count", [&](Bytes&, Bytes& k) { patch32(k, 0, -1); }},
        {"collider image empty", [&](Bytes&, Bytes& k) { k.resize(2); }},
    };
    TestSupport::ColliderImageWriter colliders;
    colliders.records = {{TestSupport::ColliderImageWriter::kSphere, "head", "", 10.0f}};
    for (const Case& c : cases) {
        // Both images are built afresh for each case, so damage doesn't carry over to the next.
        Bytes chains = categoryImage().build();
        Bytes collider = colliders.build();
        c.damage(chains, collider);
        Model* m = character();
        // Only the error channel is on, and capture starts after the character is made, so the
        // newline count covers just what the affector reports.
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
        testing::internal::CaptureStdout();
        ModelAffector* a = affector(m, chains, collider);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(a->physics().enabled()) << c.name;
        EXPECT_EQ(a->physics().particles(), nullptr) << c.name;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
        // Updating a disabled affector must simply return; there is nothing further to compare.
        a->update(1.0f);
    }
}

// With one row, only row 0 exists; 1 is just past the end and -1 just before the start. Unlike a
// damaged chain image, this costs only the bust bodies: a joint hash of 0 marks them as absent and
// the hair keeps running.
TEST_F(ChainSetup, ABustRowOutsideItsImageIsRefused) {
    TestSupport::BustImageWriter bust;
    bust.rows = {{TestSupport::BustImageWriter::Body::box(5.0f, 0.9f, 0.5f),
                  TestSupport::BustImageWriter::Body::box(5.0f, 0.9f, 0.5f)}};
    for (std::int32_t row : {1, -1}) {
        Model* m = character();
        ModelAffector* a = affector(m, fallingHair().build(), noColliders(), bust.build(), row);
        EXPECT_TRUE(a->physics().enabled());
        EXPECT_EQ(a->physics().bust(0).jointHash, 0u) << row;
        frame(m, a);
    }
}

TEST_F(ChainSetup, ArraysAreRecordedUnderThePhysicsMarker) {
    Model* m = character();
    ModelAffector* a = affector(m, categoryImage().build(), noColliders());
    bool found = false;
    for (int i = 0; i < static_cast<int>(Xellib::Memory::kCapacity); ++i) {
        Xellib::MemoryRecord record;
        // The record is looked at only if getRecord succeeded for that slot, and the base address
        // ties it to this affector's particles.
        if (Xellib::Memory::getInstance()->getRecord(i, record) && record.base == a->physics().particles()) {
            EXPECT_STREQ(record.marker, "Physics Memory");
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // The marker must be put back after set-up, or later allocations would be recorded as physics
    // memory.
    EXPECT_STRNE(Xellib::Memory::getInstance()->currentMarkerName(), "Physics Memory");
}

TEST_F(ChainSetup, AReferenceJointPlacesAnchorsInItsFrame) {
    ChainImageWriter w = fallingHair();
    w.sets[0].referenceJoint = Xellib::hashName("head");
    w.sets[0].referenceSwitch = 0;
    Model* m = character({1.0f, 0.0f, 0.0f, 1.0f});
    ModelAffector* a = affector(m, w.build(), noColliders());
    frame(m, a);
    frame(m, a);
    // The pinned anchor is the reference joint's world matrix applied to the joint's model-space place.
    const Vector4 head = jointWorld(m, "head");
    const Vector4 hair0 = jointLocal(m, "hair0");
    const Vector4 pinned = a->physics().particles()[0].position;
    // Adding the two places equals the full matrix product only because the head isn't turned or
    // scaled in this pose.
    EXPECT_NEAR(pinned.x, head.x + hair0.x, 1e-5f);
    EXPECT_NEAR(pinned.y, head.y + hair0.y, 1e-5f);
    // The output matrices are buffered, and outputIndex picks the one to read. No exact values are
    // expected, only that no entry is NaN.
    const Matrix44& out = a->physics().particles()[1].output[a->physics().outputIndex()];
    for (const auto& row : out.m) {
        for (float v : row) {
            EXPECT_FALSE(std::isnan(v));
        }
    }
}

} // namespace

namespace {

using namespace PhysicsTest;

using ChainSetupMemory = PhysicsFixture;

// Set-up is all or nothing: if one array can't be allocated, those already made are given up too
// and their pointers are null. The character is made before the registry is filled, because it may
// need memory of its own.
TEST_F(ChainSetupMemory, AFullRegistryLeavesNothingHalfBuilt) {
    TestSupport::ColliderImageWriter colliders;
    colliders.records = {{TestSupport::ColliderImageWriter::kSphere, "head", "", 10.0f}};
    Model* m = character();
    // Take every free record but a few: the particles get theirs, a later array does not.
    std::vector<void*> taken;
    // MemAlign returns null once it can't record another block, which ends the loop before the
    // null is stored.
    for (void* block = nullptr; (block = Xellib::MemAlign(16, 16, "test", "fill", 1)) != nullptr;) {
        taken.push_back(block);
    }
    // Two freed blocks open two places, enough to start the set-up but not to finish it. The check
    // for an empty vector guards back() and pop_back().
    for (int i = 0; i < 2 && !taken.empty(); ++i) {
        Xellib::MemFree(taken.back());
        taken.pop_back();
    }
    ModelAffector* a = affector(m, fallingHair().build(), colliders.build());
    EXPECT_FALSE(a->physics().enabled());
    EXPECT_EQ(a->physics().particles(), nullptr);
    EXPECT_EQ(a->physics().capsules(), nullptr);
    EXPECT_EQ(a->physics().spheres(), nullptr);
    frame(m, a);
    // The registry is shared by the whole process, so the filler blocks must go back or later
    // tests couldn't allocate.
    for (void* block : taken) {
        Xellib::MemFree(block);
    }
}

} // namespace
