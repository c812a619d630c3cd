/*
 * Takes blood decals from the texture pack through spawning, updating and drawing to their
 * deletion, and checks who owns them at each stage. Loading the textures makes the renderer that
 * later spawns hang from, so a test calls loadTextures before it spawns. The frames helper then
 * runs update, draw and sync in that order, which places, fades and removes the decals. The last
 * tests cover the ends of the renderer and of its pool, and the order in which a spawn takes the
 * tree lock and the pool's lock.
 */
#include "Game/Presentation/DecalComponents.h"
#include "Game/Presentation/EffectTextures.h"
#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Obj/Component/Base/RootLock.h"
#include "SampleGame/BootDataTree.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;

class DecalTest : public EngineTest::EngineFixture {
protected:
    void TearDown() override {
        // The manager was given the address of the fixture's own camera, so the layer lets go of
        // it before the fixture is destroyed. The textures are released while the manager still
        // exists, ahead of the base teardown.
        manager->clearLayerCamera(8);
        ReleaseEffectTextures();
        EngineFixture::TearDown();
    }
    void loadTextures(const std::vector<std::string>& leaveOut = {}) {
        // A failed ASSERT leaves only this helper, so the test itself would run on without
        // textures. Names in leaveOut are missing from the pack that is built.
        ASSERT_TRUE(TestSupport::loadEffectTexturePack(catalog, leaveOut));
        LoadEffectTextures(&catalog);
    }
    // Frames of 1/60 s with the decal layer drawn.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            manager->update(1.0f);
            manager->draw(8);
            manager->sync();
        }
    }
    CFieldDecalComponent* spawn() { return SpawnFieldDecal(BloodDecalRenderer(), BloodDecalTexture(0)); }

    TestSupport::GraphicsDevice gpu;
    Xellib::Camera camera;
    CFileCatalog catalog;
};

TEST_F(DecalTest, EffectTexturesMakeTheBloodRenderer) {
    // The catalog is still empty here. Loading from it does not throw; it leaves the renderer and
    // the textures null.
    LoadEffectTextures(&catalog);
    EXPECT_EQ(BloodDecalRenderer(), nullptr) << "no pack: decals off";
    EXPECT_EQ(FindEffectTexture(CHashWrap("DitherTexture")), nullptr);

    loadTextures();
    ASSERT_NE(BloodDecalRenderer(), nullptr);
    EXPECT_EQ(BloodDecalRenderer()->renderer().getShaderCode(), Xellib::shaderCode("BLD0"));
    EXPECT_NE(FindEffectTexture(CHashWrap("DitherTexture")), nullptr);
    EXPECT_NE(BloodDecalTexture(3), nullptr);
    EXPECT_THROW(GetEffectTexture(CHashWrap("no_such_texture")), std::out_of_range);
}

TEST_F(DecalTest, APackWithoutABloodDecalIsRefused) {
    // An incomplete pack is refused as a whole: after the throw even blood_decal00_white, which
    // was not left out, cannot be found.
    EXPECT_THROW(loadTextures({"blood_decal02_white"}), std::out_of_range);
    EXPECT_EQ(BloodDecalRenderer(), nullptr);
    EXPECT_EQ(FindEffectTexture(CHashWrap("blood_decal00_white")), nullptr);
}

TEST_F(DecalTest, ASpawnedDecalShowsAfterItsFirstUpdateAndFollowsItsRenderRequest) {
    loadTextures();
    CFieldDecalComponent* decal = spawn();
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->getParent(), BloodDecalRenderer());
    decal->SetColor({0.5f, 0.0f, 0.0f, 0.8f});
    // The colour is stored at once but applied with alpha 0 until the first update has placed the
    // decal, so it cannot flash up in the wrong spot.
    EXPECT_EQ(decal->impl()->AppliedColor()[3], 0.0f) << "not placed yet";
    frames(1);
    EXPECT_FLOAT_EQ(decal->impl()->AppliedColor()[3], 0.8f);
    decal->setRender(false, true);
    EXPECT_EQ(decal->impl()->AppliedColor()[3], 0.0f);
    decal->setRender(true, true);
    EXPECT_FLOAT_EQ(decal->impl()->AppliedColor()[3], 0.8f);
}

TEST_F(DecalTest, ALifetimeFadesTheDecalAsTheFourthPowerAndRemovesIt) {
    loadTextures();
    CFieldDecalComponent* fading = spawn();
    CFieldDecalComponent* steady = spawn();
    for (CFieldDecalComponent* decal : {fading, steady}) {
        decal->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
        decal->SetLifeTime(2.0f);
    }
    fading->fade = true;
    steady->SetLifeTime(9.0f);
    EXPECT_EQ(steady->lifeTime, 2.0f) << "a second lifetime is ignored";
    frames(60);
    // Two seconds are 120 frames, so after 60 of them half the life is gone and the alpha is 1 -
    // 0.5^4 = 15/16. The decal without fade keeps its full alpha until it is removed.
    EXPECT_NEAR(fading->impl()->AppliedColor()[3], 15.0f / 16.0f, 0.01f);
    EXPECT_FLOAT_EQ(steady->impl()->AppliedColor()[3], 1.0f);
    // This makes 121 frames in all, one past the end of the lifetime.
    frames(61);
    // The sync inside frames may already have taken the decal out of the manager, so either state
    // counts as removed.
    EXPECT_TRUE(manager->isDeleted(fading) || !manager->isRegistered(fading));
    EXPECT_TRUE(manager->isDeleted(steady) || !manager->isRegistered(steady));
}

TEST_F(DecalTest, ThePoolOfThreeHundredRunsOut) {
    loadTextures();
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(spawn(), nullptr) << i;
    }
    // All 300 decals are still held, so the next spawn gets null instead of an exception or a
    // recycled decal.
    EXPECT_EQ(spawn(), nullptr);
}

TEST_F(DecalTest, TheDecalBoxEndsAtTheComponentAndTheRendererDrawsItInLayerEight) {
    loadTextures();
    TestSupport::registerShaderPair(Xellib::shaderCode("BLD0"), 0xFF00001);
    manager->setLayerCamera(&camera, 8, true);
    CFieldDecalComponent* decal = spawn();
    decal->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    decal->setWorldPosition({1.0f, 2.0f, 3.0f, 1.0f});
    decal->setWorldScale({2.0f, 3.0f, 4.0f, 1.0f});
    frames(3);
    const Xellib::Vector4 at = decal->impl()->decal().get()->getPosition();
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    // The z scale of 4 is the box's depth, so its centre lies 4 / 2 = 2 behind the component: 3 -
    // 2 = 1. The other two axes keep the component's position.
    EXPECT_NEAR(at.z, 1.0f, 1e-5f) << "half the depth back along the forward axis";
    std::size_t drawn = 0;
    for (const D3D11DrawRecord& draw : gpu.context()->draws()) {
        // Other kinds of draw are recorded too, so only the indexed ones are counted.
        drawn += draw.kind == D3D11DrawRecord::Kind::DrawIndexed ? 1 : 0;
    }
    EXPECT_GE(drawn, 1u);
}

TEST_F(DecalTest, ClearingDeletesOnlyParentlessDecalsAndFieldDecalsAllGo) {
    loadTextures();
    CFieldDecalComponent* held = spawn();
    // Built directly and never attached, unlike a spawned decal, which is a child of the renderer.
    auto* loose =
        XelEngine::createComponent<CFieldDecalComponent>(true, BloodDecalRenderer(), Xellib::LightHandle{});
    ClearDecalComponents();
    // A decal with a parent is only switched off here; deleting it is left to ClearFieldDecals
    // below.
    EXPECT_FALSE(held->isActive());
    EXPECT_FALSE(manager->isDeleted(held));
    EXPECT_TRUE(manager->isDeleted(loose));
    manager->sync();
    ClearFieldDecals();
    EXPECT_TRUE(manager->isDeleted(held));
}

// The renderer torn down under a decal it handed out (the program's end in the middle of a fight): the
// decal gives its pooled object back before the pool and its lock go.
TEST_F(DecalTest, TheRendererEndsItsFieldDecalsBeforeItsPool) {
    loadTextures();
    CFieldDecalComponent* held = spawn();
    ASSERT_NE(held, nullptr);
    frames(1);
    DestroyBloodDecalRenderer();
    manager->sync();
    EXPECT_TRUE(manager->isDeleted(held));
}

// A spawn while a worker holds the renderer's tree lock (placing its decals, which takes the pool's
// lock next): the spawn waits for the tree lock without holding the pool's, so the worker goes on.
TEST_F(DecalTest, ASpawnWaitingForTheRenderersTreeLockLeavesThePoolFree) {
    loadTextures();
    CDecalRendererComponent* renderer = BloodDecalRenderer();
    std::atomic<CFieldDecalComponent*> spawned{nullptr};
    // Declared outside the locked block so that the join comes after the tree lock is released.
    // Joining inside would wait forever for a spawn that needs this very lock.
    std::thread spawner;
    {
        XelEngine::Component::RootLock tree(renderer);
        spawner = std::thread([&] { spawned = spawn(); });
        // The spawn has taken its decal and waits at the attach.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Succeeds only while no other thread holds the pool's lock, which is what a worker
        // placing decals needs to go on.
        ASSERT_TRUE(renderer->mutex().try_lock()) << "the spawn holds the pool's lock while it waits";
        renderer->mutex().unlock();
    }
    spawner.join();
    EXPECT_NE(spawned.load(), nullptr);
}

} // namespace
