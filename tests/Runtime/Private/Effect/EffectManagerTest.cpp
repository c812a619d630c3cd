/*
 * Builds effect images in memory, registers them with the shared EffectManager and reads back the
 * resulting EffectDataSet. A sound image must come out as relocated tables, curves and unit runs
 * that findEffect reaches by name hash, while a damaged one must still take a set index but hold
 * nothing. Set indices follow the order of registration, so the tests address sets by position.
 * Because the manager is shared, the fixture empties it before the arena beneath it is torn down.
 */
#include "Runtime/Private/Effect/EffectManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Private/Effect/FxModel.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using TestSupport::Fx00Writer;
using XelEngine::EffectData;
using XelEngine::EffectDataSet;
using XelEngine::EffectManager;

// Two particle records, three draw records, one node, four effects and five keys.
Fx00Writer fullWriter() {
    Fx00Writer w;
    // keys() returns the index of the first key it added, and both curves below are placed
    // relative to it: the draw curve uses keys 0 and 1, the particle curve keys 2 to 4.
    const std::int32_t first = w.keys({{0.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 3.0f}, {0.5f, 4.0f}, {1.0f, 5.0f}});
    Fx::ParticleRecord p = Fx00Writer::particle();
    // 5 keys less a run of 3 starts at key 2, so this curve holds (0, 3), (0.5, 4) and (1, 5).
    p.scale[0] = Fx00Writer::curve(first + 5 - 3, 3);
    w.add(p).add(Fx00Writer::particle());
    Fx::DrawRecord d = Fx00Writer::draw();
    d.curves[3] = Fx00Writer::curve(first, 2);
    // Chains draw 0 to draw 1. The index must stay below the three draws added here and the chain
    // must not loop, or registration rejects the whole image.
    d.next = 1;
    w.add(d).add(Fx00Writer::draw()).add(Fx00Writer::draw(4));
    w.add(Fx00Writer::node(0, 0));
    // The effects share one unit table, filled in the order they are added: spark takes units 0
    // and 1, glow 2, trail none and smoke 3. The tests rely on these positions.
    w.effect("spark", {Fx00Writer::unit(0), Fx00Writer::unit(0, 5)})
        .effect("glow", {Fx00Writer::unit(0)})
        .effect("trail", {})
        .effect("smoke", {Fx00Writer::unit(0)});
    w.headerValue(77);
    return w;
}

class EffectManagerTest : public EngineTest::ArenaFixture {
protected:
    void TearDown() override {
        // Must run before the base teardown, because the sets hold blocks of the arena that the
        // base provides.
        EffectManager::getInstance()->unregisterAll();
        ArenaFixture::TearDown();
    }
    // Borrows the bytes: the pointer is good only while the vector lives and is not resized. The
    // texture and model packs stay at their defaults.
    static EffectData dataOf(const std::vector<std::uint8_t>& image) {
        EffectData data;
        data.image = image.data();
        data.size = static_cast<std::uint32_t>(image.size());
        return data;
    }
    // Registers and returns what the error channel logged.
    static std::string registerLogged(const EffectData& data, const char* name) {
        Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
        const std::uint32_t channels = log.channels();
        // With the error channel alone switched on, an empty result means that no error was
        // logged. The previous channels are put back before returning, so other tests keep their
        // setting.
        log.setChannels(Xellib::DebugLog::kChannelError);
        testing::internal::CaptureStdout();
        EffectManager::getInstance()->registerEffectData(data, name);
        // Ends the capture. googletest allows one stdout capture at a time, so this has to happen
        // before the next call.
        const std::string out = testing::internal::GetCapturedStdout();
        log.setChannels(channels);
        return out;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the device is still
    // there when the sets are released.
    TestSupport::GraphicsDevice gpu;
};

TEST_F(EffectManagerTest, RegistrationRelocatesTablesCurvesAndUnits) {
    Fx00Writer w = fullWriter();
    const std::vector<std::uint8_t> image = w.build();
    // Asked of the raw image, before any registration. An image without records gives 0 instead.
    EXPECT_EQ(EffectDataSet::workingSize(image.data(), image.size()), 2256u);
    EXPECT_EQ(registerLogged(dataOf(image), "game_common"), "");

    EffectManager* manager = EffectManager::getInstance();
    ASSERT_EQ(manager->setCount(), 1u);
    EXPECT_EQ(manager->setName(0), "game_common");
    const EffectDataSet& set = manager->dataSet(0);
    EXPECT_EQ(set.effectCount, 4);
    EXPECT_EQ(set.nodeCount, 1);
    EXPECT_EQ(set.particleCount, 2);
    EXPECT_EQ(set.drawCount, 3);
    EXPECT_EQ(set.headerValue, 77);
    // One texture is present though no texture pack was given, whereas models are counted from
    // their pack and so are 0 here.
    EXPECT_EQ(set.textureCount, 1);
    EXPECT_EQ(set.modelCount, 0);
    EXPECT_EQ(set.draws[2].kind, 4);

    // The curve names key 2 onward: the pool start plus 16 bytes, in the set's own copy.
    const Fx::fxCurve& scale = set.particles[0].scale[0];
    // Draw 0's curve begins two keys before the scale curve. A key takes 8 bytes, which makes the
    // distance 16.
    const Fx::CurveKey* pool = set.draws[0].curves[3].keyPointer();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(scale.keyPointer()),
              reinterpret_cast<std::uintptr_t>(pool) + 16);
    EXPECT_NE(reinterpret_cast<const std::uint8_t*>(pool), image.data() + w.offsets().keys)
        << "a private copy";
    // 0.75 lies halfway between the keys (0.5, 4) and (1, 5), hence 4.5.
    EXPECT_FLOAT_EQ(Fx::fxCurve::evaluate(scale, 0.75f), 4.5f);
    // Halfway between (0, 1) and (1, 2), hence 1.5.
    EXPECT_FLOAT_EQ(Fx::fxCurve::evaluate(set.draws[0].curves[3], 0.5f), 1.5f);

    const EffectDataSet* found = nullptr;
    const Fx::EffectRecord* spark = manager->findEffect(Xellib::hashName("spark"), &found);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(found, &set);
    EXPECT_EQ(spark->units(), set.units);
    EXPECT_EQ(spark->units()[1].startFrame, 5);
    const Fx::EffectRecord* smoke = manager->findEffect(Xellib::hashName("smoke"));
    ASSERT_NE(smoke, nullptr);
    // Spark and glow use up units 0 to 2 and trail has none, so smoke's run begins at 3. A wrong
    // treatment of the empty effect would shift this pointer.
    EXPECT_EQ(smoke->units(), set.units + 3);
    EXPECT_EQ(manager->findEffect(Xellib::hashName("nothing")), nullptr);
}

TEST_F(EffectManagerTest, KeyReferenceFivePointsFortyBytesIntoThePool) {
    Fx00Writer w;
    // Key 5 has a value that no other key has, so a reference that lands on a neighbour is noticed
    // in the last check.
    w.keys({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0.0f, 9.0f}});
    Fx::DrawRecord d = Fx00Writer::draw();
    d.curves[0] = Fx00Writer::curve(5, 1);
    d.curves[1] = Fx00Writer::curve(0, 1);
    w.add(d).add(Fx00Writer::particle()).add(Fx00Writer::node(0, 0));
    const std::vector<std::uint8_t> image = w.build();
    EffectManager::getInstance()->registerEffectData(dataOf(image), "ui_common");
    const EffectDataSet& set = EffectManager::getInstance()->dataSet(0);
    // 5 keys of 8 bytes each make 40; curve 1 refers to key 0 and so gives the base address.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(set.draws[0].curves[0].keyPointer()),
              reinterpret_cast<std::uintptr_t>(set.draws[0].curves[1].keyPointer()) + 40);
    // A run of one key has nothing to interpolate, so time 0.5 still gives that key's 9.
    EXPECT_EQ(Fx::fxCurve::evaluate(set.draws[0].curves[0], 0.5f), 9.0f);
}

TEST_F(EffectManagerTest, EmptySetsAreSkippedAndTheFirstSetWins) {
    EffectManager* manager = EffectManager::getInstance();
    const std::vector<std::uint8_t> empty = Fx00Writer().build();
    EXPECT_EQ(EffectDataSet::workingSize(empty.data(), empty.size()), 0u);
    manager->registerEffectData(dataOf(empty), "empty");

    Fx00Writer first;
    first.add(Fx00Writer::particle()).add(Fx00Writer::draw()).add(Fx00Writer::node(0, 0));
    first.effect("hit", {Fx00Writer::unit(0)});
    const std::vector<std::uint8_t> a = first.build();
    Fx00Writer second = fullWriter();
    // Repeats the name with no units in a set registered later, so the lookup must pass over it.
    second.effect("hit", {});
    const std::vector<std::uint8_t> b = second.build();
    manager->registerEffectData(dataOf(a), "first");
    manager->registerEffectData(dataOf(b), "second");
    // The empty image counts too: it sits at index 0, and the sets with records follow at 1 and 2.
    ASSERT_EQ(manager->setCount(), 3u);
    EXPECT_EQ(manager->dataSet(0).effectCount, 0);

    const EffectDataSet* found = nullptr;
    ASSERT_NE(manager->findEffect(Xellib::hashName("hit"), &found), nullptr);
    EXPECT_EQ(found, &manager->dataSet(1));
    // Only the second of these sets has glow, so the search must go on past a set that lacks the
    // name, and it overwrites found.
    EXPECT_NE(manager->findEffect(Xellib::hashName("glow"), &found), nullptr);
    EXPECT_EQ(found, &manager->dataSet(2));

    manager->unregisterAll();
    EXPECT_EQ(manager->setCount(), 0u);
    EXPECT_EQ(manager->findEffect(Xellib::hashName("hit")), nullptr);
    EXPECT_EQ(memory.cpuBlockCount(), 0u) << "every block went back to the arena";
}

// Each damage makes the whole block register as an empty set with one log line.
TEST_F(EffectManagerTest, ADamagedBlockRegistersEmptyWithOneLogLine) {
    using Mutate = void (*)(std::vector<std::uint8_t>&, const Fx00Writer::Offsets&);
    // One way to damage a sound image. The text is both the name the set is registered under and
    // the label in failure messages.
    struct Case {
        const char* what;
        Mutate mutate;
    };
    // Bare numbers are byte positions from the start of the image; the others count from a table
    // start taken from o. memcpy writes the fields, since a byte buffer may not simply be accessed
    // as a wider type. Apart from its damage each image stays sound, so a rejection can be traced
    // to that one field.
    const Case cases[] = {
        {"magic", [](auto& b, const auto&) { b[0] = 'g'; }},
        {"cut short", [](auto& b, const auto&) { b.resize(b.size() - 8); }},
        {"negative count",
         [](auto& b, const auto&) {
             std::int32_t v = -1;
             std::memcpy(&b[84], &v, 4);
         }},
        {"table past the end",
         [](auto& b, const auto&) {
             // An offset equal to the image size leaves no byte for the table's contents.
             std::uint64_t v = b.size();
             std::memcpy(&b[48], &v, 8);
         }},
        {"huge offset",
         [](auto& b, const auto&) {
             // This is 2^64 - 9, so adding a table size above 8 wraps round to a small number that
             // a plain end check would accept.
             std::uint64_t v = ~0ull - 8;
             std::memcpy(&b[16], &v, 8);
         }},
        {"unit run",
         [](auto& b, const auto& o) {
             // The effects own four units in all, so a run that starts at 1000 lies outside the
             // table.
             std::int64_t v = 1000;
             std::memcpy(&b[o.effects + 56], &v, 8);
         }},
        {"unit node",
         [](auto& b, const auto& o) {
             // The image has a single node, so 0 is the one valid index.
             std::int16_t v = 3;
             std::memcpy(&b[o.units + 56], &v, 2);
         }},
        {"key run",
         [](auto& b, const auto& o) {
             // Six keys cannot fit in a pool of five, wherever the run starts.
             std::int32_t v = 6;
             std::memcpy(&b[o.particles + 232], &v, 4);
         }},
        {"key run wrapping past 2^64",
         [](auto& b, const auto& o) {
             std::int32_t n = 0;
             std::memcpy(&n, &b[o.particles + 232], 4);
             // Chosen so that first plus count is exactly 2^64, which wraps to 0. With a count of
             // 3, first is 2^64 - 3 and the sum looks as if it were inside the pool.
             const std::uint64_t first = 0ull - static_cast<std::uint64_t>(n > 0 ? n : 1);
             std::memcpy(&b[o.particles + 240], &first, 8);
             n = n > 0 ? n : 1;
             std::memcpy(&b[o.particles + 232], &n, 4);
         }},
        {"unaligned unit table",
         [](auto& b, const auto&) {
             std::uint64_t v = 0;
             std::memcpy(&v, &b[24], 8);
             // Moves the table by one byte, so its records no longer lie on their alignment.
             v += 1;
             std::memcpy(&b[24], &v, 8);
         }},
        {"table inside the header",
         [](auto& b, const auto&) {
             std::uint64_t v = 8;
             std::memcpy(&b[48], &v, 8);
         }},
        {"tables overlapping",
         [](auto& b, const auto& o) {
             // Gives a second table the start of the effect table, so the two claim the same
             // bytes.
             std::uint64_t v = o.effects;
             std::memcpy(&b[32], &v, 8);
         }},
        {"node particle",
         [](auto& b, const auto& o) {
             // With two particles the valid indices are 0 and 1, so 2 is the first one past the
             // end.
             std::int64_t v = 2;
             std::memcpy(&b[o.nodes + 64], &v, 8);
         }},
        {"node draw",
         [](auto& b, const auto& o) {
             std::int64_t v = -1;
             std::memcpy(&b[o.nodes + 72], &v, 8);
         }},
        {"draw next",
         [](auto& b, const auto& o) {
             // Equal to the number of draws, so one past the last valid index.
             std::int32_t v = 3;
             std::memcpy(&b[o.draws + 4], &v, 4);
         }},
        {"draw cycle",
         [](auto& b, const auto& o) {
             // Draw 1, one record of 272 bytes further on, points back to draw 0, which points to
             // draw 1. Following next would never end.
             std::int32_t v = 0;
             std::memcpy(&b[o.draws + 272 + 4], &v, 4);
             v = 1;
             std::memcpy(&b[o.draws + 4], &v, 4);
         }},
        {"child node",
         [](auto& b, const auto& o) {
             std::int64_t v = 1;
             std::memcpy(&b[o.particles + 392], &v, 8);
         }},
        {"child cycle",
         [](auto& b, const auto& o) {
             // Particle 0 spawns node 0, and node 0 emits particle 0. Both indices are in range,
             // so only a search for cycles finds this.
             std::int64_t v = 0;
             std::memcpy(&b[o.particles + 392], &v, 8);
         }},
    };
    EffectManager* manager = EffectManager::getInstance();
    std::size_t index = 0;
    for (const Case& c : cases) {
        // A fresh image for each case keeps the damages from adding up.
        Fx00Writer w = fullWriter();
        std::vector<std::uint8_t> image = w.build();
        c.mutate(image, w.offsets());
        const std::string log = registerLogged(dataOf(image), c.what);
        ASSERT_EQ(manager->setCount(), index + 1) << c.what;
        // A rejected image still takes an index, so sets and cases stay in step. The assertion
        // above guards this access.
        const EffectDataSet& set = manager->dataSet(index++);
        EXPECT_EQ(set.effectCount + set.nodeCount + set.particleCount + set.drawCount, 0) << c.what;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": " << log;
    }
    EXPECT_EQ(manager->findEffect(Xellib::hashName("spark")), nullptr);
}

TEST_F(EffectManagerTest, TexturesAndModelsComeFromTheirPacks) {
    const std::vector<std::uint8_t> image = fullWriter().build();
    const std::vector<std::uint8_t> textures = TestSupport::dataTextureImage(2);
    // Two models, both without an image of their own.
    const std::vector<std::uint8_t> models = TestSupport::effectModelPack({{}, {}});
    EffectData data = dataOf(image);
    data.texturePack = textures.data();
    data.texturePackSize = static_cast<std::uint32_t>(textures.size());
    data.modelPack = models.data();
    data.modelPackSize = static_cast<std::uint32_t>(models.size());
    EffectManager::getInstance()->registerEffectData(data, "game_common");
    const EffectDataSet& set = EffectManager::getInstance()->dataSet(0);
    ASSERT_EQ(set.textureCount, 1);
    EXPECT_EQ(set.textures[0]->getCount(), 2);
    ASSERT_EQ(set.modelCount, 2);
    EXPECT_TRUE(set.models[0].isBuilt()) << "a model without an image is built all the same";
    EXPECT_EQ(set.models[1].getPartCount(), 0);

    // A model pack whose count runs past its head block gives no models.
    std::vector<std::uint8_t> damaged = models;
    // Overwrites the count in a copy of the pack, which claims 1000 models where two exist. The
    // set itself still registers and merely has no models.
    const std::uint32_t many = 1000;
    std::memcpy(&damaged[32 + 4], &many, 4);
    data.modelPack = damaged.data();
    data.modelPackSize = static_cast<std::uint32_t>(damaged.size());
    EffectManager::getInstance()->registerEffectData(data, "damaged");
    EXPECT_EQ(EffectManager::getInstance()->dataSet(1).modelCount, 0);
}

} // namespace
