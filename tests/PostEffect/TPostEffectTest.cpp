#include "PostEffect/TPostEffect.h"

#include "PostEffect/ScreenMesh.h"

#include <gtest/gtest.h>

#include "PostEffect/PostEffectHandle.h"
#include "PostEffect/TDirectionalLight.h"
#include "PostEffect/YebisParameterBlock.h"
#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "Xellib/Source/System/VectorMath.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/PostEffectStage.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::pollUntilLoaded;

using TestSupport::BinaryXmlWriter;

constexpr std::uint32_t kValueKey = 5;
constexpr std::uint32_t kFogPowerTag = 6;
constexpr std::uint32_t kGlareLuminanceTag = 10; // kit row 1
constexpr std::uint32_t kColorGradingTag = 130;
constexpr std::uint32_t kKitSwitchTag = 126;

// A "PostEffect" document with a fog power, a glare luminance and a colour-grading name.
std::vector<std::uint8_t> look(float fogPower, float luminance, const char* grading) {
    BinaryXmlWriter doc;
    doc.real(doc.element(doc.root(), kFogPowerTag), kValueKey, fogPower);
    doc.real(doc.element(doc.root(), kGlareLuminanceTag), kValueKey, luminance);
    doc.string(doc.element(doc.root(), kColorGradingTag), 6, grading);
    doc.real(doc.element(doc.root(), kKitSwitchTag), kValueKey, 1.0f);
    return doc.build();
}

struct Handle : CPostEffectHandle {
    Handle(const char* document, std::uint32_t priorityValue, float blendTime) {
        name = CStringHash(document);
        priority = priorityValue;
        weight = blendTime;
    }
};

// The post-effect task under a running root, its owner hub, the documents "dusk", "dawn" and "noon"
// in the system document pack, and a record of what the hub carried.
class PostEffectTask : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::DataPackWriter scripts;
        scripts.addDocument("PostEffect", "dusk", look(2.0f, 3.0f, "dusk_lut"));
        scripts.addDocument("PostEffect", "dawn", look(4.0f, 5.0f, "dawn_lut"));
        scripts.addDocument("PostEffect", "noon", look(10.0f, 1.0f, "None"));
        TestSupport::writeBytes("GameData/XmlScript.cat", scripts.build());
        catalog.Initialize(0x200000);
        CFileCatalog::Entry* entry = catalog.Request("XmlScript", "cat", "XmlScript.cat", true);
        ASSERT_TRUE(pollUntilLoaded(catalog));
        CXmlReader::SetSystemDocumentPack(entry);

        Xellib::PostEffectManager::getInstance()->build();
        // Frames of 1/60 s, so the task's zero-delay posts arrive.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        hub.Bind("UpdatePostEffect", [this](void* data) {
            sentFog.push_back(static_cast<const PostEffectSettings*>(data)->fogPower);
            return false;
        });
        hub.Bind("UpdateColorGrading", [this](void* data) {
            gradings.push_back(*static_cast<const std::string*>(data));
            return false;
        });
        // The application makes the screen meshes' arena before the engine starts this task.
        CreateScreenMeshArena();
        TestSupport::registerShaderPair(Xellib::shaderCode("FPE0"), CScreenMesh::kVariant);
        task = new TPostEffect(&hub);
        root.appendChild(task);
        frame();
        ASSERT_EQ(task->state(), Xellib::Task::Idle);
    }
    void TearDown() override {
        root.destroyChildren();
        CXmlReader::SetSystemDocumentPack(nullptr);
        if (manager != nullptr) {
            manager->deleteQueued();
        }
        XelEngine::setComponentManager(nullptr);
        manager.reset();
        setTimerDeltaTimeSourceForTesting(nullptr);
    }

    // One update and one sync phase.
    void frame() {
        root.updateTree();
        root.syncTree();
        root.reapTree();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    void send(const char* name, void* data = nullptr) { hub.Send(CHashWrap(name), data); }
    float glareLuminance() { return Yebis::parameterBlock().glare.luminance.f; }

    TestSupport::TempDir dir{true};
    TestSupport::PostEffectStage stage;
    CFileCatalog catalog;
    CEvent hub;
    TestSupport::RecordingTask root;
    TPostEffect* task = nullptr;
    // Made by the cases that need one; it outlives the task's light.
    std::unique_ptr<XelEngine::ComponentManager> manager;
    std::vector<float> sentFog;
    std::vector<std::string> gradings;
};

} // namespace

TEST_F(PostEffectTask, StartsTheKitRegistersOneLayerAndIdles) {
    EXPECT_TRUE(Yebis::kitReady());
    auto& layers = Xellib::PostEffectManager::getInstance()->getLayerManager();
    // Handed over in the sync step; the drawing thread registers it as its next frame begins.
    EXPECT_EQ(layers.getLayerCount(), 0);
    layers.applyResizeRequests();
    EXPECT_EQ(layers.getLayerCount(), 1);
    EXPECT_EQ(layers.getLayer(0)->allocWidth, 1920);
    EXPECT_EQ(layers.getLayer(0)->target.getColor(0) != nullptr, true);
    EXPECT_NE(layers.getLayer(0)->target.getDepth(), nullptr);

    root.destroyChildren();
    EXPECT_FALSE(Yebis::kitReady());
    EXPECT_EQ(Yebis::context(), nullptr);
    EXPECT_EQ(layers.getLayerCount(), 0);
    send("RegisterPostEffect"); // the handlers went with the task
}

TEST_F(PostEffectTask, HandlesWithPrioritiesSelectTheTopDocument) {
    Handle dusk("dusk", 1, 1.0f), dawn("dawn", 0, 1.0f), noon("noon", 2, 0.0f);
    // The first handle applies at once, without a blend: there was no top handle.
    send("RegisterPostEffect", &dusk);
    EXPECT_EQ(sentFog, (std::vector<float>{2.0f}));
    EXPECT_EQ(task->Settings().fogPower, 2.0f);
    EXPECT_EQ(glareLuminance(), 3.0f);
    EXPECT_EQ(gradings, (std::vector<std::string>{"dusk_lut"}));
    EXPECT_FALSE(task->SkipNextBlend());

    send("RegisterPostEffect", &dawn); // below the top: nothing is sent
    frames(3);
    EXPECT_EQ(sentFog.size(), 1u);
    EXPECT_EQ(task->TopHandle(), &dusk);

    send("RegisterPostEffect", &noon); // blend time 0: at once
    EXPECT_EQ(sentFog, (std::vector<float>{2.0f, 10.0f}));
    EXPECT_EQ(task->TopHandle(), &noon);

    send("UnregisterPostEffect", &dawn); // not the top: nothing
    frames(2);
    EXPECT_EQ(sentFog.size(), 2u);
    send("UnregisterPostEffect", &noon); // dusk again, blended over its second
    EXPECT_EQ(task->TopHandle(), &dusk);
    EXPECT_EQ(sentFog.size(), 2u);
    frames(70);
    EXPECT_EQ(sentFog.back(), 2.0f);
    EXPECT_EQ(task->Settings().fogPower, 2.0f);

    // The resolution events change nothing; a window resize applies the top handle again.
    const std::size_t sent = sentFog.size();
    for (const char* name : {"ToDefaultResolution", "ToActionResolution", "ToDemoResolution"}) {
        send(name);
    }
    frames(2);
    EXPECT_EQ(sentFog.size(), sent);
    send("ResizeWindowPostEffect");
    frames(2);
    EXPECT_NE(task->Blend(), nullptr);
    EXPECT_GT(sentFog.size(), sent);
}

TEST_F(PostEffectTask, AChangeBlendsOverTheHandlesTimeInWorldTime) {
    Handle dusk("dusk", 0, 1.0f), dawn("dawn", 1, 2.0f);
    send("RegisterPostEffect", &dusk);
    send("RegisterPostEffect", &dawn);
    EXPECT_EQ(sentFog.size(), 1u); // the blend starts with the next update
    frames(2);
    TPostEffectLerp* blend = task->Blend();
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->Duration(), 2.0f);
    EXPECT_EQ(blend->From().fogPower, 2.0f);
    EXPECT_EQ(blend->To().fogPower, 4.0f);

    frames(60); // about one second of two
    EXPECT_NEAR(task->Settings().fogPower, 3.0f, 0.05f);
    EXPECT_NEAR(glareLuminance(), 4.0f, 0.05f);

    XelEngine::WorldManager::getInstance()->setPause(true);
    frame(); // the step taken before the pause still lands
    const float held = task->Settings().fogPower;
    const float elapsed = blend->Elapsed();
    frames(30);
    EXPECT_EQ(blend->Elapsed(), elapsed);
    EXPECT_EQ(task->Settings().fogPower, held);
    XelEngine::WorldManager::getInstance()->setPause(false);

    frames(62);
    EXPECT_EQ(task->Settings().fogPower, 4.0f);
    EXPECT_EQ(blend->state(), Xellib::Task::Idle); // it sent the target block and idles
    const std::size_t sent = sentFog.size();
    frames(3);
    EXPECT_EQ(sentFog.size(), sent);
    for (std::size_t i = 1; i < sentFog.size(); ++i) {
        EXPECT_GE(sentFog[i], sentFog[i - 1]);
    }
}

TEST_F(PostEffectTask, SkipNextLerpAndANewChangeDuringABlend) {
    Handle dusk("dusk", 0, 1.0f), dawn("dawn", 1, 2.0f), noon("noon", 2, 2.0f);
    send("RegisterPostEffect", &dusk);
    send("RegisterPostEffect", &dawn);
    frames(30);
    TPostEffectLerp* first = task->Blend();
    ASSERT_NE(first, nullptr);
    const float midway = task->Settings().fogPower;
    EXPECT_GT(midway, 2.0f);

    // A new top during the blend finishes the running one and blends on from where it stood.
    send("RegisterPostEffect", &noon);
    EXPECT_EQ(task->Blend(), nullptr);
    EXPECT_EQ(first->state(), Xellib::Task::Finished);
    frames(2);
    ASSERT_NE(task->Blend(), nullptr);
    EXPECT_EQ(task->Blend()->From().fogPower, midway);
    EXPECT_EQ(task->Blend()->To().fogPower, 10.0f);

    send("SkipNextPostEffectLerp");
    EXPECT_TRUE(task->SkipNextBlend());
    send("UnregisterPostEffect", &noon);
    EXPECT_FALSE(task->SkipNextBlend());
    EXPECT_EQ(task->Settings().fogPower, 4.0f); // dawn at once
    EXPECT_EQ(task->Blend(), nullptr);
}

TEST_F(PostEffectTask, AMissingDocumentKeepsTheLook) {
    Handle dusk("dusk", 0, 0.0f), lost("lost", 1, 0.0f);
    send("RegisterPostEffect", &dusk);
    ::testing::internal::CaptureStdout();
    send("RegisterPostEffect", &lost);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("\"lost\""), std::string::npos);
    EXPECT_EQ(sentFog, (std::vector<float>{2.0f}));
    EXPECT_EQ(task->Settings().fogPower, 2.0f);
}

TEST_F(PostEffectTask, DrawingReadsOnlyTheCopyTakenInTheSyncPhase) {
    PostEffectSettings changed;
    changed.fogPower = 7.0f;
    changed.castShadowColour = {0.5f, 0.5f, 0.5f, 1.0f};
    root.updateTree();
    send("UpdatePostEffect", &changed);
    EXPECT_EQ(task->Settings().fogPower, 7.0f);
    // Still the update phase: a frame drawn now sees the block it had before.
    EXPECT_EQ(task->DrawSettings().fogPower, 0.0f);
    task->DrawSettings().BeginFrame();
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const auto value = [&](const char* name, std::int32_t type) {
        return static_cast<const float*>(
            constants->valueOf(constants->indexOf(Xellib::hashName(name), type)));
    };
    EXPECT_EQ(*value("FogPower", Xellib::ConstantEngine::kFloat), 0.0f);

    root.syncTree();
    EXPECT_EQ(task->DrawSettings().fogPower, 7.0f);
    task->DrawSettings().BeginFrame();
    EXPECT_EQ(*value("FogPower", Xellib::ConstantEngine::kFloat), 7.0f);
    EXPECT_EQ(value("CastShadowColor", Xellib::ConstantEngine::kFloat4)[0], 0.5f);
}

TEST_F(PostEffectTask, DrawHandsTheKitTheCameraAndRunsItOnlyWhenItMay) {
    manager = std::make_unique<XelEngine::ComponentManager>();
    XelEngine::setComponentManager(manager.get());
    Xellib::SwapChainVideo* chain = Xellib::Hardware::getInstance()->getSwapChain();
    chain->setFocus(true);
    Handle dusk("dusk", 0, 0.0f);
    send("RegisterPostEffect", &dusk);
    frame();
    PPFX::IPfxContext_Dx11& kit = *Yebis::context();
    const auto ranKit = [&] {
        kit.calls.clear();
        Xellib::PostEffectManager::getInstance()->beginFrame();
        task->DrawSettings().BeginFrame();
        task->Draw();
        for (const PPFX::PfxCall& call : kit.calls) {
            if (call.name == "ApplyEffects") {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(ranKit()) << "no camera on layer 1";

    Xellib::Camera camera;
    camera.setPosition({0.0f, 0.0f, 10.0f, 1.0f});
    camera.setTarget({0.0f, 0.0f, 0.0f, 1.0f});
    camera.update(1.0f);
    manager->setLayerCamera(&camera, 1, true);
    EXPECT_TRUE(ranKit());
    const Xellib::Matrix44 view = camera.getViewMatrix();
    EXPECT_EQ(Yebis::camera().fovCurrent, camera.getFov());
    EXPECT_EQ(Yebis::camera().viewCurrent[2 * 4 + 3], view.m[3][2]); // transposed
    EXPECT_EQ(Yebis::camera().fovPrevious, 0.0f);
    EXPECT_EQ(task->PreviousCamera().fov, camera.getFov());
    ranKit();
    EXPECT_EQ(Yebis::camera().fovPrevious, camera.getFov());
    // The light-shaft source at the origin sits straight ahead: the screen centre.
    EXPECT_NEAR(Yebis::lightShaftCenter()[0], 0.5f, 1e-5f);
    EXPECT_NEAR(Yebis::lightShaftCenter()[1], 0.5f, 1e-5f);

    chain->setFocus(false);
    EXPECT_FALSE(ranKit());
    chain->setFocus(true);
    Yebis::kitReady() = false;
    EXPECT_FALSE(ranKit());
    Yebis::kitReady() = true;
    PostEffectSettings off = task->Settings();
    off.kitSwitch = 0.0f;
    send("UpdatePostEffect", &off);
    frame();
    EXPECT_FALSE(ranKit());
    manager->removeLayerCamera(&camera, 1, true);
}

TEST_F(PostEffectTask, BeginFrameSwitchesAntiAliasingFromTheSettingsFile) {
    struct Case {
        std::int32_t configured; // "System"/"AntiAliasing"; -1 not declared (default 1)
        float smaa;
        bool fxaa;
    };
    auto* postEffects = Xellib::PostEffectManager::getInstance();
    for (const Case c :
         {Case{1, 0.0f, true}, Case{0, 1.0f, false}, Case{2, 0.0f, false}, Case{-1, 1.0f, true}}) {
        Xellib::Config::resetForTesting();
        if (c.configured >= 0) {
            Xellib::Config::declare("System", "AntiAliasing", c.configured, {});
        }
        PostEffectSettings settings;
        settings.smaaSwitch = c.smaa;
        settings.antiAliasingSwitch = c.fxaa ? 0.0f : 1.0f; // the document's value does not count
        settings.BeginFrame();
        EXPECT_EQ(settings.antiAliasingSwitch, c.fxaa ? 1.0f : 0.0f) << c.configured;
        EXPECT_EQ(postEffects->getEffect(Xellib::PostEffectManager::kFxaa)->isEnabled(), c.fxaa)
            << c.configured;
        EXPECT_EQ(postEffects->getEffect(Xellib::PostEffectManager::kSmaa)->isEnabled(), c.smaa > 0.0f);
        EXPECT_FALSE(postEffects->getEffect(Xellib::PostEffectManager::kTonemap)->isEnabled());
        EXPECT_TRUE(postEffects->getLayerManager().isFrameOpen());
        EXPECT_EQ(postEffects->getLayerManager().getCurrentIndex(), 0);
    }
}

TEST(PostEffectSettings, LightRotationIsRyTimesRx) {
    struct Case {
        float x, y;
        float rows[3][3];
    };
    const Case cases[] = {
        {0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {90, 0, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {0, 90, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
        {90, 90, {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},
    };
    for (const Case& c : cases) {
        PostEffectSettings s;
        s.lightAngleX = c.x;
        s.lightAngleY = c.y;
        const Xellib::Matrix44 m = s.LightRotation();
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(m.m[r][k], c.rows[r][k], 1e-5f)
                    << c.x << "," << c.y << " [" << r << "][" << k << "]";
            }
            EXPECT_EQ(m.m[r][3], 0.0f);
            EXPECT_EQ(m.m[3][r], 0.0f);
        }
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
}

TEST_F(PostEffectTask, AppliedSettingsTurnTheLightTaskAndDrawTheGreyScaleFilter) {
    TDirectionalLight* light = task->Light();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->parent(), task);
    PostEffectSettings settings;
    settings.lightAngleX = 90.0f;
    settings.lightFollowsCamera = 1.0f;
    send("UpdatePostEffect", &settings);
    EXPECT_NEAR(light->Rotation().m[1][2], -1.0f, 1e-6f);
    EXPECT_TRUE(light->FollowCamera());
    EXPECT_EQ(light->state(), Xellib::Task::Running);
    settings.lightFollowsCamera = 0.0f;
    send("UpdatePostEffect", &settings);
    EXPECT_EQ(light->state(), Xellib::Task::Idle);

    // A grey-scale strength of 0 draws nothing; 0.5 draws the mesh over the captured scene colour.
    settings.grayScaleSecond = 0.25f;
    send("UpdatePostEffect", &settings);
    frame();
    stage.clear();
    task->DrawScreenFilter();
    EXPECT_TRUE(stage.passes().empty());
    settings.grayScaleStrength = 0.5f;
    send("UpdatePostEffect", &settings);
    frame();
    task->DrawScreenFilter();
    const auto passes = stage.passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].inputs[0], TestSupport::PostEffectStage::input(
                                       Xellib::PostEffectManager::getInstance()->getCaptureColor()));
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const auto* grey = static_cast<const float*>(constants->valueOf(
        constants->indexOf(Xellib::hashName("GrayScale"), Xellib::ConstantEngine::kFloat4)));
    EXPECT_EQ((std::vector<float>(grey, grey + 4)), (std::vector<float>{0.5f, 0.25f, 0.0f, 0.0f}));
}

namespace {
class PostEffectLight : public EngineTest::EngineFixture {
protected:
    TestSupport::GraphicsDevice gpu;
};
} // namespace

TEST_F(PostEffectLight, ApplyToLightSetsTheShadowTheFollowSwitchAndTheRotation) {
    TDirectionalLight light;
    PostEffectSettings settings;
    settings.shadowFar = 80.0f;
    settings.shadowBias = 0.002f;
    settings.shadowDepthMargin = 1.5f;
    settings.shadowWarpSwitch = 0.0f;
    settings.lightFollowsCamera = 1e-38f; // at or below the smallest normal float: off
    settings.lightAngleX = 90.0f;
    settings.ApplyToLight(light);
    XelEngine::Component::DirectionalLightComponent* component = light.LightComponent();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getShadowFar(), 80.0f);
    EXPECT_EQ(component->getShadowBias(), 0.002f);
    EXPECT_EQ(component->getShadowDepthMargin(), 4.5f);
    EXPECT_FALSE(component->getShadowWarp());
    EXPECT_FALSE(light.FollowCamera());
    EXPECT_EQ(light.state(), Xellib::Task::Idle);
    // Turned 90 degrees about x the light shines straight down; the constant points up at it.
    const Xellib::Vector4 towardLight = light.LightDirection();
    EXPECT_NEAR(towardLight.y, 1.0f, 1e-6f);

    settings.lightFollowsCamera = -0.5f;
    settings.shadowWarpSwitch = -1.0f;
    settings.ApplyToLight(light);
    EXPECT_TRUE(light.FollowCamera());
    EXPECT_EQ(light.state(), Xellib::Task::Running);
    EXPECT_TRUE(component->getShadowWarp());
    EXPECT_EQ(light.LightComponent(), component);
}

TEST_F(PostEffectTask, TheLayerFrameRunsTheChainWithAntiAliasingOn) {
    Xellib::Config::declare("System", "AntiAliasing", 1, {});
    Xellib::PostEffectManager* postEffects = Xellib::PostEffectManager::getInstance();
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        postEffects->beginFrame();
        task->DrawSettings().BeginFrame();
        stage.clear();
        task->CompositeLayer();
        const std::vector<std::string> codes = stage.codes();
        ASSERT_FALSE(codes.empty()) << frameNumber;
        EXPECT_EQ(codes.front(), "FXA0") << "frame " << frameNumber << ": the chain ran on the layer";
    }
}

TEST_F(PostEffectTask, ALightShaftSourceOnTheCameraPlaneKeepsTheLastCentre) {
    manager = std::make_unique<XelEngine::ComponentManager>();
    XelEngine::setComponentManager(manager.get());
    Xellib::Hardware::getInstance()->getSwapChain()->setFocus(true);
    Handle dusk("dusk", 0, 0.0f);
    send("RegisterPostEffect", &dusk);
    frame();
    Xellib::Camera camera;
    camera.setPosition({0.0f, 0.0f, 10.0f, 1.0f});
    camera.setTarget({0.0f, 0.0f, 0.0f, 1.0f});
    camera.update(1.0f);
    manager->setLayerCamera(&camera, 1, true);
    const auto drawWithSource = [&](std::array<float, 3> source) {
        PostEffectSettings look = task->Settings();
        look.lightShaftSource = source;
        send("UpdatePostEffect", &look);
        frame();
        Xellib::PostEffectManager::getInstance()->beginFrame();
        task->DrawSettings().BeginFrame();
        task->Draw();
    };
    drawWithSource({0.0f, 0.0f, 0.0f});
    ASSERT_NEAR(Yebis::lightShaftCenter()[0], 0.5f, 1e-5f);
    drawWithSource({5.0f, 0.0f, 10.0f}); // beside the camera, in its plane
    EXPECT_NEAR(Yebis::lightShaftCenter()[0], 0.5f, 1e-5f);
    EXPECT_NEAR(Yebis::lightShaftCenter()[1], 0.5f, 1e-5f);
    manager->removeLayerCamera(&camera, 1, true);
}

TEST_F(PostEffectTask, TheLookReturnsToTheKitAfterAResize) {
    Handle dusk("dusk", 0, 0.0f);
    send("RegisterPostEffect", &dusk);
    frame();
    ASSERT_EQ(glareLuminance(), 3.0f);
    ASSERT_EQ(gradings, (std::vector<std::string>{"dusk_lut"}));

    Xellib::SwapChainVideo* chain = Xellib::Hardware::getInstance()->getSwapChain();
    chain->setWindowSize(1280, 720);
    chain->requestResize();
    for (int flip = 0; flip < 3; ++flip) {
        chain->flip();
        frame();
    }
    EXPECT_TRUE(Yebis::kitReady());
    frame();
    EXPECT_EQ(glareLuminance(), 3.0f) << "the document's values reach the restarted kit";
    EXPECT_EQ(gradings, (std::vector<std::string>{"dusk_lut", "dusk_lut"}));
}
