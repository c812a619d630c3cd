/*
 * Checks a registry that builds engine objects from byte images and shares them by name and type.
 * Small helpers write valid images in memory; the tests hand them to acquire and then inspect the
 * record's object, its blocks and its reference count. The registry is a singleton that outlives a
 * test, so the fixture empties it in teardown and expects the CPU arena to hold nothing. Later
 * tests damage the images or shrink the arena, and show that a failed build still returns a
 * record, but one with a null object.
 */
#include "Runtime/Private/Resource/ResourceManager.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Qmd/Qcm.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"
#include "tests/support/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TestSupport::Qmd2Writer;
using XelEngine::Private::ResourceManager;

// Only the frame count varies: one node with a single key is enough for a valid motion, so a test
// can change the size of the expanded data without touching anything else.
std::vector<std::uint8_t> motionImage(std::int16_t frames) {
    return TestSupport::QmoWriter().frames(frames).node("root").key(0, 0, 0.0f).build();
}

// The three nodes are camera, target and lens. The last argument of camera() is the value that
// getFocalLength() is expected to return, 50.
std::vector<std::uint8_t> cameraImage() {
    return TestSupport::QmoWriter()
        .frames(10)
        .node("camera")
        .key(0, 0, 1.0f)
        .node("target")
        .key(0, 0, 0.0f)
        .node("lens")
        .key(2, 0, 0.5f)
        .camera(1.5f, 0.1f, 100.0f, 1.0f, 50.0f)
        .build();
}

// One triangle: three default vertices and one mesh that indexes them, so a lookup of the built
// model must report a mesh count of 1.
std::vector<std::uint8_t> modelImage() {
    Qmd2Writer w;
    for (int i = 0; i < 3; ++i) {
        w.vertex(Qmd2Writer::Vertex{});
    }
    w.material(Qmd2Writer::code("QMD0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    return w.build();
}

// Writes 22 bytes: a float record size of 3, a count of 2, eight zero bytes and then two records
// of three bytes. Record 0 is "abc" and record 1 is "def". Other tests rely on this layout when
// they cut the image short.
std::vector<std::uint8_t> variantImage() {
    TestSupport::ByteWriter w;
    w.f32(3.0f);
    w.i32(2);
    w.zeros(8);
    w.raw(std::string_view("abcdef"));
    return w.bytes();
}

class ResourceManagerTest : public EngineTest::EventDataBaseFixture {
protected:
    // Clears types 0 to 4 before the block count is checked, because records a test left
    // registered would still own blocks. The base teardown comes last, so the arena is still set
    // up while the registry gives its blocks back.
    void TearDown() override {
        for (int type = 0; type < 5; ++type) {
            resources->clearType(type);
        }
        EXPECT_EQ(memory.cpuBlockCount(), 0u) << "every block went back to the arena";
        EventDataBaseFixture::TearDown();
    }

    // Borrowed pointer to the shared instance; the fixture never deletes it, and records would
    // carry over to the next test without the clearing in TearDown.
    ResourceManager* resources = ResourceManager::getInstance();
};

// Each type builds its object in engine memory on the first request, shares it on the second and
// frees both blocks on the last release.
TEST_F(ResourceManagerTest, EveryTypeIsBuiltOnceSharedAndFreedOnTheLastRelease) {
    TestSupport::GraphicsDevice gpu;
    // The image is held by value, so each row owns its bytes for the whole loop.
    struct Case {
        const char* label;
        int type;
        std::vector<std::uint8_t> image;
    };
    const Case cases[] = {
        {"model", ResourceManager::kModel, modelImage()},
        {"texture set", ResourceManager::kTexture, TestSupport::dataTextureImage(2)},
        {"motion", ResourceManager::kMotion, motionImage(30)},
        {"variant", ResourceManager::kMotionVariant, variantImage()},
        {"camera motion", ResourceManager::kCameraMotion, cameraImage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto* first = resources->acquire("a", c.type, c.image.data(), c.image.size());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->object, nullptr);
        // The object sits at the very start of its block, so the 32-byte alignment checked next
        // holds for the object too. The working data has its own block, aligned to 16, which makes
        // two blocks per resource.
        EXPECT_EQ(first->object, first->objectBlock);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first->objectBlock) % 32, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first->dataBlock) % 16, 0u);
        EXPECT_EQ(memory.cpuBlockCount(), 2u);
        // The address is saved before the second request, so the sharing check compares object
        // addresses and does not depend on what the first record pointer shows afterwards.
        const void* object = first->object;
        const auto* second = resources->acquire("a", c.type, c.image.data(), c.image.size());
        EXPECT_EQ(second->object, object);
        EXPECT_EQ(second->referenceCount, 2);
        EXPECT_EQ(resources->count(c.type), 1);
        resources->release("a", c.type);
        // Two requests need two releases: the first only lowers the count from 2 to 1, and the
        // second removes the record and both blocks.
        EXPECT_EQ(resources->find("a", c.type)->referenceCount, 1);
        resources->release("a", c.type);
        EXPECT_EQ(resources->find("a", c.type), nullptr);
        EXPECT_EQ(resources->count(c.type), 0);
        EXPECT_EQ(memory.cpuBlockCount(), 0u);
    }
}

TEST_F(ResourceManagerTest, ObjectsAreFoundByNameAsTheirTypes) {
    TestSupport::GraphicsDevice gpu;
    const auto model = modelImage();
    const auto textures = TestSupport::dataTextureImage(2);
    const auto camera = cameraImage();
    const auto variant = variantImage();
    resources->acquire("m", ResourceManager::kModel, model.data(), model.size());
    resources->acquire("t", ResourceManager::kTexture, textures.data(), textures.size());
    resources->acquire("c", ResourceManager::kCameraMotion, camera.data(), camera.size());
    resources->acquire("v", ResourceManager::kMotionVariant, variant.data(), variant.size());
    ASSERT_NE(XelEngine::Private::findModel("m"), nullptr);
    EXPECT_EQ(XelEngine::Private::findModel("m")->getMeshCount(), 1);
    ASSERT_NE(XelEngine::Private::findTexture("t"), nullptr);
    EXPECT_EQ(XelEngine::Private::findTexture("t")->getCount(), 2);
    ASSERT_NE(XelEngine::Private::findCameraMotion("c"), nullptr);
    EXPECT_FLOAT_EQ(XelEngine::Private::findCameraMotion("c")->getFocalLength(), 50.0f);
    // The stored float 3.0 comes back as a record size of 3, so record 1 starts three bytes into
    // the record data and reads "def".
    const auto* table = XelEngine::Private::findMotionVariant("v");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 2);
    EXPECT_EQ(table->recordSize, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table->record(1)), 3), "def");
    // Same name, other type: independent.
    EXPECT_EQ(XelEngine::Private::findModel("t"), nullptr);
}

TEST_F(ResourceManagerTest, AnExpandedRequestRetiresThePlainRecordAndTakesItsReferences) {
    const auto image = motionImage(20);
    resources->acquireMotion(image.data(), image.size(), "walk", false);
    // Same name and same bytes, but now expanded. The count of 2 is the one reference carried over
    // from the plain request plus this new one.
    const auto* expanded = resources->acquireMotion(image.data(), image.size(), "walk", true);
    ASSERT_NE(expanded->object, nullptr);
    EXPECT_EQ(expanded->expanded, 1);
    EXPECT_EQ(expanded->referenceCount, 2);
    EXPECT_NE(dynamic_cast<Xellib::QmoExpand*>(XelEngine::Private::findMotion("walk")), nullptr);
    // The plain record keeps slot 0 and the expanded one is appended at slot 1. The last argument
    // of findIndex decides which of the two is found.
    EXPECT_EQ(resources->count(ResourceManager::kMotion), 2);
    EXPECT_EQ(resources->findIndex("walk", ResourceManager::kMotion, true), 1);
    EXPECT_EQ(resources->findIndex("walk", ResourceManager::kMotion, false), 0);
    EXPECT_EQ(resources->at(ResourceManager::kMotion, 0)->referenceCount, 2);

    // A plain request is served by the expanded record.
    const auto* plain = resources->acquireMotion(image.data(), image.size(), "walk", false);
    EXPECT_EQ(plain->expanded, 1);
    EXPECT_EQ(plain->referenceCount, 3);
    EXPECT_EQ(resources->count(ResourceManager::kMotion), 2);

    // Three acquires were made, one plain, one expanded and one plain again, so three releases by
    // name must bring both records down.
    for (int i = 0; i < 3; ++i) {
        resources->release("walk", ResourceManager::kMotion);
    }
    EXPECT_EQ(resources->count(ResourceManager::kMotion), 0) << "the retired plain record goes too";
    EXPECT_EQ(memory.cpuBlockCount(), 0u);
}

TEST_F(ResourceManagerTest, NamesAndTypesAtTheEdges) {
    const auto image = motionImage(5);
    // A null name is the empty name.
    resources->acquireMotion(image.data(), image.size(), "", false);
    // Only a plain record exists here, yet the lookup with true still finds slot 0. With both
    // kinds present, as in the test above, the same flag picks the expanded one.
    EXPECT_EQ(resources->findIndex(nullptr, ResourceManager::kMotion, true), 0);
    EXPECT_EQ(resources->findIndex("x", ResourceManager::kMotion, true), -1);
    // Unknown types hold nothing and build nothing.
    EXPECT_EQ(resources->count(7), 0);
    EXPECT_EQ(resources->count(-1), 0);
    // Type 5 is the first value past the five types that TearDown clears, so it tests the upper
    // bound exactly.
    EXPECT_EQ(resources->regist("x", 5, image.data(), image.size(), false), nullptr);
    // Releasing a name never acquired changes nothing.
    resources->release("x", ResourceManager::kMotion);
    EXPECT_EQ(resources->count(ResourceManager::kMotion), 1);
}

// A corrupt image builds no object and keeps no block; its record still counts references so the
// caller's releases balance.
TEST_F(ResourceManagerTest, ACorruptImageIsRefusedWithoutBlocks) {
    TestSupport::GraphicsDevice gpu;
    auto model = modelImage();
    // The image holds one mesh, but the header now claims nine.
    model[Qmd2Writer::kMeshCount] = 9;
    auto variant = variantImage();
    // Cutting 22 bytes to 18 leaves 2 bytes of record data where two records of three bytes need
    // 6.
    variant.resize(18);
    auto textures = TestSupport::dataTextureImage(1);
    textures[4] = 0xFF; // count far beyond the image
    textures[5] = 0xFF;
    const std::vector<std::uint8_t> shortMotion{1, 2, 3};
    struct Case {
        const char* label;
        int type;
        // Points at the local vectors, which therefore have to outlive the table.
        const std::vector<std::uint8_t>* image;
    };
    const Case cases[] = {
        {"model", ResourceManager::kModel, &model},
        {"variant", ResourceManager::kMotionVariant, &variant},
        {"texture set", ResourceManager::kTexture, &textures},
        {"motion", ResourceManager::kMotion, &shortMotion},
        {"camera motion", ResourceManager::kCameraMotion, &shortMotion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The record exists although nothing was built, so callers must test its object and still
        // release it once.
        const auto* record = resources->acquire("bad", c.type, c.image->data(), c.image->size());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->object, nullptr);
        EXPECT_EQ(memory.cpuBlockCount(), 0u);
        resources->release("bad", c.type);
        EXPECT_EQ(resources->count(c.type), 0);
    }
    // The expanded path must refuse the same three bytes. This record is not released here and is
    // left for TearDown to clear.
    const auto expanded = resources->acquireMotion(shortMotion.data(), shortMotion.size(), "bad", true);
    EXPECT_EQ(expanded->object, nullptr);
}

// An arena too small for the working data reports the missing block and builds nothing.
TEST_F(ResourceManagerTest, AFullArenaReportsTheMissingDataBlock) {
    // The 256-byte buffer replaces the fixture's CPU arena and has to stay alive while the arena
    // is in use.
    std::vector<std::uint8_t> small(256);
    memory.setCpuArena(small.data(), static_cast<std::uint32_t>(small.size()));
    const auto image = motionImage(200);
    const auto* record = resources->acquireMotion(image.data(), image.size(), "big", true);
    EXPECT_EQ(record->object, nullptr);
    // Searches the whole list, so other reports may be present as long as this exact text is among
    // them.
    EXPECT_NE(std::find(EngineTest::reports().begin(), EngineTest::reports().end(), "data_p@236"),
              EngineTest::reports().end());
    EXPECT_EQ(memory.cpuBlockCount(), 0u);
}

} // namespace
