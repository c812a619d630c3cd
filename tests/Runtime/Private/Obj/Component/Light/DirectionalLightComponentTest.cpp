/*
 * Checks how a directional light takes over layer 0 of the component manager and turns it into a
 * shadow pass. The light registers its shadow camera for that layer; beginShadowPass fits the
 * camera to the view of layer 1, the layer is drawn, and endShadowPass publishes the matrix as a
 * shader constant. Expected matrices come from a separate ShadowCamera given the same inputs. The
 * last test splits the work between threads, where drawing has to use the values copied by the
 * sync and not the live ones.
 */
#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/support/PostEffectStage.h"

namespace {

using EngineTest::KindFramework;
using TestSupport::PostEffectStage;
using XelEngine::createComponent;
using XelEngine::Component::DirectionalLightComponent;
using Xellib::Matrix44;
using Xellib::Vector4;

// Finds a constant by the hash of its name together with its type, so the type asked for has to
// match the stored one. The result is untyped; callers copy out as many bytes as their type holds.
const void* constant(const char* name, std::int32_t type) {
    const Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
    return engine->valueOf(engine->indexOf(Xellib::hashName(name), type));
}

Matrix44 matrixConstant(const char* name) {
    Matrix44 m;
    std::memcpy(&m, constant(name, Xellib::ConstantEngine::kMatrix), sizeof m);
    return m;
}

void expectMatrixNear(const Matrix44& a, const Matrix44& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << r << "," << c;
        }
    }
}

Vector4 lightDirectionOf(const DirectionalLightComponent& light) {
    return const_cast<DirectionalLightComponent&>(light).getShadowCamera().getLightDirection();
}

// The fixture registers its own camera for layer 1, because the shadow is fitted to what that
// camera sees. A test that moves the camera must update it again before a fit can follow.
class DirectionalLight : public EngineTest::EngineFixture {
protected:
    PostEffectStage stage;
    KindFramework framework;
    Xellib::Camera view; // layer 1, at (0, 0, 10) looking at the origin

    void SetUp() override {
        EngineFixture::SetUp();
        view.setViewMode(1);
        view.setNearFar(1.0f, 100.0f);
        view.update(1.0f);
        manager->setLayerCamera(&view, 1, true);
    }
    // Runs the body on a new thread under the given kind and joins before returning, so the
    // lambdas may capture locals of the test by reference.
    template <typename Body> static void onThread(int kind, Body body) {
        std::thread thread([&] {
            KindFramework::t_kind = kind;
            body();
        });
        thread.join();
    }
    // Pointing straight down, the way the fit of the other tests expects.
    static DirectionalLightComponent* downwardLight(const Xellib::ShadowMapDesc* desc = nullptr) {
        auto* light = createComponent<DirectionalLightComponent>(false, desc);
        // The up vector lies along -z because it must not be parallel to the direction; an up of
        // +y or -y would leave the orientation undefined.
        light->setDirectionUp(Vector4{0.0f, -1.0f, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, -1.0f, 0.0f});
        return light;
    }
    // The defaults, a far of 10 and a margin of 0, are what an unconfigured light is expected to
    // use, so tests that set neither can call this without arguments. Fitting comes last since it
    // works from the values set before it.
    Matrix44 expectedShadowMatrix(float shadowFar = 10.0f, float margin = 0.0f) const {
        Xellib::ShadowCamera expected;
        expected.setLightDirection(Vector4{0.0f, -1.0f, 0.0f, 0.0f});
        expected.setFar(shadowFar);
        expected.setDepthMargin(margin);
        expected.fit(&view);
        return expected.getViewProjection();
    }
};

TEST_F(DirectionalLight, RegistersForLayerZeroAndAnOlderLightLeavesTheNewerInPlace) {
    // Counts how often layer 0 is listed, to tell a replaced registration from a duplicated one.
    const auto zeros = [&] {
        const std::vector<int> layers = manager->getDrawLayers();
        return std::count(layers.begin(), layers.end(), 0);
    };
    auto* first = createComponent<DirectionalLightComponent>(false);
    EXPECT_EQ(manager->getDirectionalLight(), first);
    EXPECT_EQ(manager->getDrawLayers().front(), 0);
    EXPECT_EQ(manager->getLayerCamera(0), &first->getShadowCamera());
    EXPECT_STREQ(first->getClassName(), "ComponentBase");

    // The newer light takes over both the light slot and the layer camera, while layer 0 stays
    // listed once.
    auto* second = createComponent<DirectionalLightComponent>(false);
    EXPECT_EQ(manager->getDirectionalLight(), second);
    EXPECT_EQ(manager->getLayerCamera(0), &second->getShadowCamera());
    EXPECT_EQ(zeros(), 1);

    // The older light goes first: its destructor must not remove a registration that by now
    // belongs to the second one. Only deleting the current light takes layer 0 away.
    delete first;
    EXPECT_EQ(manager->getDirectionalLight(), second);
    EXPECT_EQ(manager->getDrawLayers().front(), 0);
    EXPECT_EQ(manager->getLayerCamera(0), &second->getShadowCamera());

    delete second;
    EXPECT_EQ(manager->getDirectionalLight(), nullptr);
    EXPECT_EQ(zeros(), 0);
    EXPECT_EQ(manager->getLayerCamera(0), nullptr);
}

TEST_F(DirectionalLight, BeginFitsTheShadowToLayerOneAndEndPublishesTheShadowMatrix) {
    DirectionalLightComponent* light = downwardLight();
    light->setShadowBias(0.002f);
    light->setShadowFar(20.0f);
    light->setShadowDepthMargin(3.0f);
    // The values set above reach the shadow camera and the constants here, when the pass begins.
    light->beginShadowPass();
    const Vector4 direction = lightDirectionOf(*light);
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.y, -1.0f, 1e-6f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(light->getShadowCamera().getFar(), 20.0f);
    EXPECT_FLOAT_EQ(light->getShadowCamera().getDepthMargin(), 3.0f);
    expectMatrixNear(light->getShadowCamera().getViewProjection(), expectedShadowMatrix(20.0f, 3.0f));
    float bias[4];
    std::memcpy(bias, constant("ShadowBias", Xellib::ConstantEngine::kFloat4), sizeof bias);
    // The single bias value is spread over all four components of the constant.
    EXPECT_EQ((std::vector<float>(bias, bias + 4)), (std::vector<float>{0.002f, 0.002f, 0.002f, 0.002f}));

    light->endShadowPass();
    const Matrix44 published = matrixConstant("ShadowMatrix");
    const Matrix44 fitted = light->getShadowCamera().getViewProjection();
    // Compared byte for byte, because the published matrix is a copy of the fitted one and not a
    // second calculation.
    EXPECT_EQ(std::memcmp(&published, &fitted, sizeof published), 0);

    EXPECT_FALSE(light->getShadowCamera().isWarp());
    light->setShadowWarp(true);
    // The warp setting is read back only after another begin, the step that hands the light's
    // settings to its camera.
    light->beginShadowPass();
    EXPECT_TRUE(light->getShadowCamera().isWarp());
    light->endShadowPass();
    delete light;
}

TEST_F(DirectionalLight, SetDirectionKeepsTheCurrentUpSide) {
    auto* light = createComponent<DirectionalLightComponent>(false);
    light->setWorldPosition(Vector4{1.0f, 2.0f, 3.0f, 1.0f});
    // The direction has length 2, yet the expected matrix holds unit axes, so it is normalised on
    // the way in.
    light->setDirection(Vector4{2.0f, 0.0f, 0.0f, 0.0f});
    Matrix44 world;
    light->readWorldMatrix(world);
    // Read by columns: the third is the new direction +x, the second the up side, here -y, and the
    // first their cross product +z. The last column is the position (1, 2, 3), which turning the
    // light must not disturb.
    const float expected[4][4] = {{0, 0, 1, 1}, {0, -1, 0, 2}, {1, 0, 0, 3}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(world.m[r][c], expected[r][c], 1e-5f) << r << "," << c;
        }
    }
    delete light;
}

TEST_F(DirectionalLight, DrawOfLayerZeroRunsTheShadowPassAroundTheLayer) {
    struct Seen {
        ID3D11RenderTargetView* target = nullptr;
        ID3D11DepthStencilView* depth = nullptr;
        Xellib::Camera* camera = nullptr;
        int draws = 0;
    };
    // Static because the callback is a lambda without captures, passed with a null user pointer;
    // it can reach only static state.
    static Seen seen;
    static ID3D11DeviceContext* context = nullptr;
    context = stage.context();
    manager->addDrawCallback(
        [](Xellib::Camera* camera, void*) {
            seen.target = context->boundRenderTargets().empty() ? nullptr : context->boundRenderTargets()[0];
            seen.depth = context->boundDepthStencil();
            seen.camera = camera;
            ++seen.draws;
        },
        0, nullptr);
    Xellib::Dx11GaussianBlur::getInstance()->setup(1920, 1080);
    Xellib::Dx11GaussianBlur::getInstance()->create();
    for (const bool variance : {false, true}) {
        SCOPED_TRACE(variance ? "variance" : "depth");
        // Reset for each variant, so draws counts this pass alone.
        seen = Seen{};
        Xellib::ShadowMapDesc desc;
        desc.width = 64;
        desc.height = 64;
        desc.variance = variance ? 1 : 0;
        DirectionalLightComponent* light = downwardLight(&desc);
        Xellib::ShadowMap::Impl* map = light->getShadowMap().getImpl();
        // Drops what creating the light recorded, leaving only the calls of the draw to be
        // compared.
        stage.clear();
        manager->draw(0);
        EXPECT_EQ(seen.draws, 1);
        EXPECT_EQ(seen.target, PostEffectStage::view(map->getColourTarget(0)));
        EXPECT_EQ(seen.depth, map->getDepthTarget()->getView());
        EXPECT_EQ(seen.camera, &light->getShadowCamera());
        // The variance map leaves these two codes behind, in this order; the plain depth map
        // leaves none.
        EXPECT_EQ(stage.codes(),
                  variance ? (std::vector<std::string>{"GUSW", "GUSH"}) : std::vector<std::string>{});
        // After the pass the maps are bound for reading: depth in pixel shader slot 14, colour in
        // slot 15.
        EXPECT_EQ(stage.context()->pipeline().ps.resources[14],
                  PostEffectStage::input(map->getDepthTarget()));
        EXPECT_EQ(stage.context()->pipeline().ps.resources[15],
                  PostEffectStage::input(map->getColourTarget(0)));
        expectMatrixNear(matrixConstant("ShadowMatrix"), expectedShadowMatrix());
        // Deleted inside the loop so that layer 0 is free before the next variant's light
        // registers.
        delete light;
    }
    // Without a light layer 0 is a plain layer.
    seen = Seen{};
    stage.context()->clearRecords();
    // The callback still runs, but with the light gone no device call surrounds it.
    manager->draw(0);
    EXPECT_EQ(seen.draws, 1);
    EXPECT_TRUE(stage.context()->calls().empty());
}

TEST_F(DirectionalLight, OnTheDrawSideLayerZeroIsDrawnThroughTheFittedCopy) {
    DirectionalLightComponent* light = downwardLight();
    // The sync copies the layer cameras and the sync variables. It has to finish before the live
    // changes below, or the draw would pick those up.
    onThread(3, [&] {
        manager->sync();
        XelEngine::SyncVariableManager::getInstance()->sync();
    });
    // Live changes after the sync: the draw side keeps what the sync copied.
    light->setDirectionUp(Vector4{1.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    view.setPosition(Vector4{0.0f, 0.0f, 50.0f, 1.0f});
    view.update(1.0f);
    static Xellib::Camera* seen = nullptr;
    manager->addDrawCallback([](Xellib::Camera* camera, void*) { seen = camera; }, 0, nullptr);
    // The test thread poses as the draw side just for this one call; afterwards it goes back to
    // kind 0 to read the live objects.
    KindFramework::t_kind = 2;
    manager->draw(0);
    KindFramework::t_kind = 0;
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, &light->getShadowCamera());
    // The live direction is +x by now, but the draw fitted the light's own shadow camera from the
    // synced one, which still points down.
    EXPECT_NEAR(lightDirectionOf(*light).y, -1.0f, 1e-6f);
    // Rebuilds the layer 1 camera as it stood at the sync, before it moved to z = 50.
    Xellib::Camera synced;
    synced.setViewMode(1);
    synced.setNearFar(1.0f, 100.0f);
    synced.update(1.0f);
    Xellib::ShadowCamera expected;
    expected.setLightDirection(Vector4{0.0f, -1.0f, 0.0f, 0.0f});
    expected.fit(&synced);
    expectMatrixNear(seen->getViewProjection(), expected.getViewProjection());
    expectMatrixNear(light->getShadowCamera().getViewProjection(), expected.getViewProjection());
    delete light;
}

} // namespace
