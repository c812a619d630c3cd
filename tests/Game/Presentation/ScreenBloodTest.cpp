/*
 * Spawns blood blots and drops on the screen layer and follows them through update, draw and sync
 * against a recording graphics device. Spawns depend on the runtime generator, so tests either try
 * many seeds or search for one whose point lies far enough from the centre. Ranges are pinned by
 * giving them equal ends, which makes fades, sizes and speeds exact. The remaining cases work on
 * the meshes and their block arena directly, without a spawned component.
 */
#include "Game/Presentation/ScreenBlood.h"
#include "Common/TMemory.h"
#include "Game/Presentation/DewBlood.h"
#include "Game/Presentation/EffectTextures.h"
#include "Platform/D3D11/D3D11.h"
#include "Platform/Rand.h"
#include "PostEffect/ScreenMesh.h"
#include "SampleGame/BootDataTree.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;

// The screen layer drawn through its camera, the blood shader and the effect textures.
class ScreenBloodTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        CreateScreenMeshArena();
        TestSupport::registerShaderPair(Xellib::shaderCode("SCB0"), CScreenMesh::kVariant);
        // The layer number must match the one that frame() draws and TearDown() clears.
        manager->setLayerCamera(&camera, 9, true);
        // Tests write to the dew settings in place, so they are initialised before each one.
        InitDewBloodSetting();
    }
    void TearDown() override {
        // The manager was given a pointer to this fixture's camera, so it is withdrawn before the
        // fixture goes away.
        manager->clearLayerCamera(9);
        ReleaseEffectTextures();
        EngineFixture::TearDown();
    }

    // Loads the effect textures except those named in leaveOut. A failed ASSERT here ends only
    // this helper, not the test that called it.
    void loadTextures(const std::vector<std::string>& leaveOut = {}) {
        ASSERT_TRUE(TestSupport::loadEffectTexturePack(catalog, leaveOut));
        LoadEffectTextures(&catalog);
    }

    // An update phase with the screen layer drawn beside it, then the sync phase.
    void frame() {
        manager->update(1.0f);
        manager->draw(9);
        manager->sync();
    }
    // Counts indexed draws only; other kinds of recorded draw do not show that a blood mesh was
    // submitted.
    std::size_t submitted() const {
        std::size_t count = 0;
        for (const D3D11DrawRecord& draw : gpu.context()->draws()) {
            count += draw.kind == D3D11DrawRecord::Kind::DrawIndexed ? 1 : 0;
        }
        return count;
    }
    // Components already marked deleted are skipped, so the count is right even before the next
    // sync. The cast relies on kClassName naming exactly the type T.
    template <typename T> std::vector<T*> live() {
        std::vector<T*> out;
        for (ComponentBase* component : manager->getComponents(T::kClassName)) {
            if (!manager->isDeleted(component)) {
                out.push_back(static_cast<T*>(component));
            }
        }
        return out;
    }
    // A point outside the central disc for the next spawn: seeds are tried until one gives it.
    void seedOutsidePoint() {
        for (unsigned seed = 1;; ++seed) {
            Crt::srand(seed);
            std::array<float, 4> point{};
            if (RollScreenBloodPoint(point)) {
                // The trial roll used up the draws, so the seed is set again to make the next
                // spawn roll the same point. Nothing may draw from the generator in between.
                Crt::srand(seed);
                return;
            }
        }
    }

    TestSupport::GraphicsDevice gpu;
    Xellib::Camera camera;
    CFileCatalog catalog;
};

TEST_F(ScreenBloodTest, EveryHitRunsADewAttemptAndThreeHitsInFourASticker) {
    // Whatever the rolled points, four hits never make more than four drops and three blots, and some
    // seed gets every attempt past the central disc.
    bool allLanded = false;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // Each seed starts from an empty screen; otherwise the blood of earlier seeds would break
        // the upper bounds below.
        ClearScreenBloodComponents();
        manager->sync();
        InitDewBloodSetting();
        Crt::srand(seed);
        for (int hit = 0; hit < 4; ++hit) {
            SpawnScreenBlood();
        }
        const std::size_t dew = live<CDewBloodComponent>().size();
        const std::size_t stickers = live<CStickerBloodComponent>().size();
        ASSERT_LE(dew, 4u) << seed;
        ASSERT_LE(stickers, 3u) << seed;
        // A point near the centre makes an attempt fail, so a single seed proves only the upper
        // bounds. One seed with all seven present shows that the bounds are really reached.
        allLanded = allLanded || (dew == 4 && stickers == 3);
    }
    EXPECT_TRUE(allLanded);
}

// Each seed is used twice, first to learn the point and then to let the spawn roll the same one. A
// squared distance of exactly 0.5 counts as outside, while (0.5, 0.4) gives 0.41 and spawns
// nothing.
TEST_F(ScreenBloodTest, APointNearTheCentreSpawnsNothing) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        Crt::srand(seed);
        std::array<float, 4> point{};
        const bool outside = RollScreenBloodPoint(point);
        EXPECT_EQ(outside, point[0] * point[0] + point[1] * point[1] >= 0.5f) << seed;
        Crt::srand(seed);
        SpawnStickerBlood();
        EXPECT_EQ(live<CStickerBloodComponent>().size(), outside ? 1u : 0u) << seed;
        ClearScreenBloodComponents();
        manager->sync();
    }
}

TEST_F(ScreenBloodTest, ABlotFadesInFastOutSlowlyAndRemovesItself) {
    loadTextures();
    CStickerBloodSetting& sticker = StickerBloodSetting();
    // With equal ends any roll gives 0.01, so the life drops by exactly that much a frame.
    sticker.fadeRange = {0.01f, 0.01f, 0.01f};
    seedOutsidePoint();
    SpawnStickerBlood();
    ASSERT_EQ(live<CStickerBloodComponent>().size(), 1u);
    CStickerBloodComponent* blot = live<CStickerBloodComponent>()[0];
    // Life 1.0 until its mesh exists; then 0.99 gives 0.5 and from 0.98 the alpha is the life.
    while (blot->Mesh() == nullptr) {
        EXPECT_FLOAT_EQ(blot->Life(), 1.0f);
        EXPECT_EQ(blot->Alpha(), 0.0f);
        frame();
    }
    EXPECT_EQ(submitted(), 0u) << "the frame that builds the mesh draws nothing";
    frame();
    EXPECT_NEAR(blot->Life(), 0.99f, 1e-5f);
    EXPECT_NEAR(blot->Alpha(), 0.5f, 1e-4f);
    frame();
    EXPECT_NEAR(blot->Alpha(), 0.98f, 1e-4f);
    EXPECT_GE(submitted(), 1u);
    // From a life of 0.98 about a hundred frames are left; the limit of 200 only keeps a blot that
    // never goes from hanging the test.
    for (int i = 0; i < 200 && !manager->isDeleted(blot); ++i) {
        frame();
    }
    EXPECT_TRUE(live<CStickerBloodComponent>().empty());
}

TEST_F(ScreenBloodTest, ABlotWithoutItsTextureIsNeverDrawnButStillGoes) {
    std::vector<std::string> missing;
    // All four textures are left out, so whichever one the blot uses is missing.
    for (int i = 0; i < 4; ++i) {
        missing.push_back("blood_screen0" + std::to_string(i) + "_nml");
    }
    loadTextures(missing);
    StickerBloodSetting().fadeRange = {0.1f, 0.1f, 0.1f};
    seedOutsidePoint();
    SpawnStickerBlood();
    // At 0.1 a frame the life is over after about ten frames, so twenty leave room for the start.
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(submitted(), 0u);
    EXPECT_TRUE(live<CStickerBloodComponent>().empty());
}

TEST_F(ScreenBloodTest, ClearingRemovesBlotsAndDropsAlike) {
    // One spawn may give neither kind, so hits are added under new seeds until a drop and a blot
    // are both alive.
    for (unsigned seed = 1; live<CDewBloodComponent>().empty() || live<CStickerBloodComponent>().empty();
         ++seed) {
        Crt::srand(seed);
        SpawnScreenBlood();
    }
    ClearScreenBloodComponents();
    manager->sync();
    EXPECT_TRUE(live<CDewBloodComponent>().empty());
    EXPECT_TRUE(live<CStickerBloodComponent>().empty());
}

// Half extents in pixels of the quad's two edges on a 1920 x 1080 screen, and their dot product.
struct PixelEdges {
    float halfWidth;
    float halfHeight;
    float dot;
};
// The first two columns of the local matrix are the quad's half edges in screen units from -1 to
// 1. One unit is 960 pixels across but 540 down, so lengths and right angles can be judged only
// after scaling.
PixelEdges pixelEdges(const CScreenMesh& mesh) {
    const float ax = mesh.local.m[0][0] * 960.0f;
    const float ay = mesh.local.m[1][0] * 540.0f;
    const float bx = mesh.local.m[0][1] * 960.0f;
    const float by = mesh.local.m[1][1] * 540.0f;
    return {std::hypot(ax, ay), std::hypot(bx, by), ax * bx + ay * by};
}

TEST(CScreenMeshShape, EqualWidthAndHeightStaySquareAtEveryAngle) {
    CStickerBloodSetting setting;
    setting.sizeRange = {0.2f, 0.2f, 0.0f};
    setting.widthRange = {0.1f, 0.1f, 0.0f};
    setting.heightRange = {0.1f, 0.1f, 0.0f};
    // The ranges start with a current value of 0, so the roll is needed to bring in the pinned
    // sizes.
    setting.Roll();
    for (float angle : {0.0f, 0.5f, 1.5707964f, 2.5f, -1.0f}) {
        CScreenMesh mesh;
        mesh.scale = setting.scale;
        mesh.reference = setting.reference;
        mesh.angle = angle;
        mesh.UpdateLocal();
        const PixelEdges edges = pixelEdges(mesh);
        // Size 0.2 plus width 0.1 gives 0.3 of half the screen height, 162 pixels, and the height
        // comes out the same. A rotation that ignored the screen's aspect would change these
        // lengths with the angle.
        EXPECT_NEAR(edges.halfWidth, 0.3f * 540.0f, 0.05f) << angle;
        EXPECT_NEAR(edges.halfHeight, 0.3f * 540.0f, 0.05f) << angle;
        // A dot product near zero means the edges are still perpendicular, so the quad is not
        // sheared.
        EXPECT_NEAR(edges.dot, 0.0f, 0.5f) << angle;
    }
}

TEST_F(ScreenBloodTest, TheDewTrailRunsSegmentBySegmentWithASquareHead) {
    loadTextures();
    CDewBloodSetting& dew = DewBloodSetting();
    dew.speedRange = {0.3f, 0.3f, 0.3f};
    dew.widthRange = {0.02f, 0.02f, 0.02f};
    seedOutsidePoint();
    SpawnDewBlood();
    ASSERT_EQ(live<CDewBloodComponent>().size(), 1u);
    CDewBloodComponent* drop = live<CDewBloodComponent>()[0];
    while (drop->Trail() == nullptr) {
        frame();
    }
    EXPECT_EQ(submitted(), 0u) << "the first draw builds and draws nothing";
    int drawn = 0;
    // The limit of 10 ends the loop if the drop never leaves its first segment.
    while (drop->CurrentSegment() == 0 && drawn < 10) {
        frame();
        ++drawn;
    }
    // The fourth step stops at 1 instead of reaching 1.2, and the segment changes in that same
    // frame.
    EXPECT_EQ(drawn, 4) << "0.3 a frame: 0.3, 0.6, 0.9, 1";
    EXPECT_GT(submitted(), 0u);
    // The head is half as wide as its segment and square on screen.
    const PixelEdges edges = pixelEdges(*drop->Head());
    // Half of the width 0.02 on a half screen of 960 pixels is 9.6 pixels.
    EXPECT_NEAR(edges.halfWidth, 0.02f * 0.5f * 960.0f, 0.01f);
    EXPECT_NEAR(edges.halfHeight, edges.halfWidth, 0.01f);
}

TEST_F(ScreenBloodTest, TrailPointsDriftingOffTheDropCollapseOntoIt) {
    CDewMesh mesh(32);
    ASSERT_FALSE(mesh.Failed());
    DewSegment wide;
    wide.start = {0.0f, 0.0f, 0.0f, 1.0f};
    // The left and right points are offsets from the start. At 0.8 the left one is too far out and
    // falls back onto the start, while 0.2 is kept and moved on by the direction.
    wide.left = {-0.8f, 0.0f, 0.0f, 1.0f};
    wide.right = {0.2f, 0.0f, 0.0f, 1.0f};
    wide.direction = {0.0f, -0.1f, 0.0f, 1.0f};
    wide.progress = 1.0f;
    mesh.UpdateTrail(0, wide);
    EXPECT_EQ(mesh.Positions()[0], (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(mesh.Positions()[1][0], 0.2f, 1e-6f);
    EXPECT_NEAR(mesh.Positions()[1][1], -0.1f, 1e-6f);
    // A later segment leaves the finished pair where it was.
    DewSegment next = wide;
    // Segment 1 writes its own pair from position 2 on. Its height is the start's -0.1 plus the
    // direction's -0.1, so -0.2.
    next.left = {-0.1f, 0.0f, 0.0f, 1.0f};
    next.start = {0.0f, -0.1f, 0.0f, 1.0f};
    mesh.UpdateTrail(1, next);
    EXPECT_EQ(mesh.Positions()[0], (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(mesh.Positions()[2][1], -0.2f, 1e-6f);
}

TEST_F(ScreenBloodTest, AFullArenaFailsTheMeshAndFreedBlocksReturnOnlyAfterASixthOfASecond) {
    std::vector<void*> held;
    // Even a request for one byte takes a whole block, so this empties the arena. 6 MiB holds 384
    // blocks of 16 KiB; the check below asks only for more than 300.
    while (void* block = AllocateScreenMeshBlock(1)) {
        held.push_back(block);
    }
    ASSERT_GT(held.size(), 300u) << "16 KiB blocks of 6 MiB";
    CScreenMesh full;
    full.Build();
    EXPECT_TRUE(full.Failed());
    // Drawing and submitting a mesh whose build failed must be harmless and record nothing.
    full.Draw();
    full.Submit();
    EXPECT_EQ(submitted(), 0u);

    TMemory memory;
    // Each tree update now counts as one frame of a sixtieth of a second, so a sixth of a second
    // is ten updates.
    setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    FreeScreenMeshBlockLater(held.back());
    FreeScreenMeshBlockLater(held[held.size() - 2]);
    memory.updateTree();
    EXPECT_EQ(AllocateScreenMeshBlock(1), nullptr) << "still in use by the GPU";
    // With the update above this makes thirteen, past the ten that the freed blocks have to wait.
    for (int i = 0; i < 12; ++i) {
        memory.updateTree();
    }
    CScreenMesh built;
    built.Build();
    EXPECT_FALSE(built.Failed());
    // The time source is global, so the real one is put back for the tests that follow.
    setTimerDeltaTimeSourceForTesting(nullptr);
}

} // namespace
