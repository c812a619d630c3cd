/*
 * Checks the post effect manager by recording the passes it draws and comparing their shader
 * codes, inputs and outputs. A test builds the manager, enables some effects and runs the chain,
 * which alternates between two work targets and ends with a copy into the destination. Other tests
 * follow a frame through its opening, capture, resize and presentation. The layer tests add
 * separate targets that share the scene depth and run the same chain on their own image. Manager
 * and effects are shared instances, so each test sets the effects it depends on.
 */
#include "Xellib/Source/Graphic/PostEffectManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Fxaa.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11GaussianBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11RadialBlur.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Smaa.h"
#include "Xellib/Source/Private/Graphic/PostEffect/Dx11Tonemap.h"
#include "Xellib/Source/System/Config.h"
#include "tests/support/PostEffectStage.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::PostEffectPassRecord;
using TestSupport::PostEffectStage;
using Xellib::PostEffectManager;
using Strings = std::vector<std::string>;

// Has to run before the manager is built, because the build takes the window size from these
// settings.
void declareWindow(std::int32_t width, std::int32_t height) {
    Xellib::Config::declare("System", "WindowWidth", width, {});
    Xellib::Config::declare("System", "WindowHeight", height, {});
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PostEffectManagerTest : public ::testing::Test {
protected:
    TestSupport::TempDir dir{true};
    PostEffectStage stage;
    PostEffectManager* manager = PostEffectManager::getInstance();
    Xellib::PostEffectRenderer* renderer = Xellib::PostEffectRenderer::getInstance();

    // Passes recorded while building are dropped, so a test sees just those it causes itself.
    void build() {
        manager->build();
        stage.clear();
    }
    // Switches the in-house effects on as a frame request does.
    void enableOnly(std::initializer_list<int> indices) {
        for (int i = 0; i < PostEffectManager::kEffectCount; ++i) {
            manager->getEffect(i)->setEnabled(false);
        }
        for (int i : indices) {
            manager->getEffect(i)->setEnabled(true);
        }
    }
    const Xellib::ColorTarget* work(int i) const { return manager->getWorkTarget(i); }
    static ID3D11RenderTargetView* view(const Xellib::ColorTarget* t) { return PostEffectStage::view(t); }
    static ID3D11ShaderResourceView* input(const Xellib::RenderTarget* t) {
        return PostEffectStage::input(t);
    }
    // Gives null when no colour target is bound, so a comparison fails cleanly instead of reading
    // an empty list.
    ID3D11RenderTargetView* bound() const {
        const auto& targets = stage.context()->boundRenderTargets();
        return targets.empty() ? nullptr : targets[0];
    }
    ID3D11ShaderResourceView* slot0() const { return stage.context()->pipeline().ps.resources[0]; }

    Xellib::ColorTarget source;
    Xellib::ColorTarget destination;
    void makeEnds() {
        for (Xellib::ColorTarget* t : {&source, &destination}) {
            t->setSize(1920, 1080);
            t->create();
        }
    }
};

TEST_F(PostEffectManagerTest, SceneIsAllocatedAtLeastFullHdAndUsedAtTheWindowSize) {
    struct Case {
        std::int32_t w, h, allocW, allocH;
    };
    for (const Case c : {Case{1280, 720, 1920, 1080}, Case{2560, 1440, 2560, 1440}}) {
        // The settings are reset and the manager is shut down on each round, so the second window
        // size is not mixed with targets from the first.
        Xellib::Config::resetForTesting();
        declareWindow(c.w, c.h);
        manager->build();
        // Each dimension is at least that of 1920x1080: a 1280x720 window still allocates
        // 1920x1080, while 2560x1440 is allocated as it is. The targets report the used size, not
        // the allocated one.
        EXPECT_EQ(manager->getSceneDescription().allocWidth, c.allocW);
        EXPECT_EQ(manager->getSceneDescription().allocHeight, c.allocH);
        EXPECT_EQ(manager->getWidth(), c.w);
        EXPECT_EQ(manager->getHeight(), c.h);
        EXPECT_EQ(manager->getSceneTarget()->getColor(0)->getWidth(), static_cast<std::uint32_t>(c.w));
        EXPECT_EQ(work(1)->getHeight(), static_cast<std::uint32_t>(c.h));
        manager->shutdown();
    }
}

TEST_F(PostEffectManagerTest, WithNoEffectTheChainCopiesOnceOrTwiceWhenWritingIntoItsSource) {
    build();
    makeEnds();
    enableOnly({});
    manager->applyChain(&source, nullptr, &destination);
    ASSERT_EQ(stage.codes(), (Strings{"PECP"}));
    EXPECT_EQ(stage.passes()[0].inputs[0], input(&source));
    EXPECT_EQ(stage.passes()[0].output, view(&destination));

    stage.clear();
    // Source and destination are the same target here. A texture cannot be sampled while it is
    // bound for output, so the picture goes through work target 1 and comes back with a second
    // copy.
    manager->applyChain(&source, nullptr, &source);
    const auto passes = stage.passes();
    ASSERT_EQ(stage.codes(), (Strings{"PECP", "PECP"})) << "into a work target, then back";
    EXPECT_EQ(passes[0].output, view(work(1)));
    EXPECT_EQ(passes[1].inputs[0], input(work(1)));
    EXPECT_EQ(passes[1].output, view(&source));
}

TEST_F(PostEffectManagerTest, ChainRunsTheEnabledEffectsInOrderOverTheTwoWorkTargets) {
    build();
    makeEnds();
    // Listed in a different order from the one they run in: the chain's own order decides, so LDTH
    // comes before FXA0.
    enableOnly({PostEffectManager::kFxaa, PostEffectManager::kTonemap, PostEffectManager::kHsvCorrect,
                PostEffectManager::kLensDistortion, PostEffectManager::kChromaticAberration});
    manager->applyChain(&source, nullptr, &destination);
    const std::vector<PostEffectPassRecord> passes = stage.passes();
    ASSERT_EQ(stage.codes(), (Strings{"LDTH", "FXA0", "TONE", "HSCR", "CAS3", "PECP"}));
    // source -> work1 -> work0 -> work1 -> work0 -> work1, then the copy into the destination.
    const Xellib::ColorTarget* chain[] = {&source, work(1), work(0), work(1), work(0), work(1), &destination};
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].inputs[0], input(chain[i])) << passes[i].code;
        EXPECT_EQ(passes[i].output, view(chain[i + 1])) << passes[i].code;
        EXPECT_EQ(passes[i].depth, nullptr) << "passes draw without depth";
    }

    // A disabled effect costs nothing and keeps the ping-pong in step.
    stage.clear();
    // The first enabled effect writes work target 1 whichever effect it is, since skipped ones do
    // not swap the targets.
    enableOnly({PostEffectManager::kTonemap});
    manager->applyChain(&source, nullptr, &destination);
    ASSERT_EQ(stage.codes(), (Strings{"TONE", "PECP"}));
    EXPECT_EQ(stage.passes()[0].output, view(work(1)));
    EXPECT_EQ(stage.passes()[1].inputs[0], input(work(1)));
}

TEST_F(PostEffectManagerTest, EveryChainEffectRunsInItsPlaceWithCustomPassesBeforeChromaticAberration) {
    // Counts its preparations, to show that the chain prepares a custom pass once per run. It is a
    // local object, so the slot refers to it only while the test runs.
    struct Pass : Xellib::CustomPass {
        void prepare() override { ++prepared; }
        Xellib::ShaderCode getShaderCode() const override { return Xellib::shaderCode("CUS0"); }
        int prepared = 0;
    } pass;
    build();
    makeEnds();
    Xellib::CustomPassInstance* slot = manager->getCustomPass(5);
    slot->setPass(&pass);
    slot->setEnabled(true);
    enableOnly({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    Xellib::Dx11RadialBlur::getInstance()->start(0.6f, 30.0f);
    manager->applyChain(&source, nullptr, &destination);
    // One effect can take several passes: the blur pairs and the bloom steps write intermediate
    // images, which is why there are far more codes than effects. CUS0 stands after the RDAL
    // passes and before CAS3.
    const Strings expected = {"LDTH", "FXA0", "TONE", "CLCR", "HILM", "GUSW", "GUSH", "PECP", "PECP",
                              "GLD0", "BLH0", "BLV0", "BLH0", "BLV0", "BLH0", "BLV0", "BLH0", "BLV0",
                              "BLH0", "BLV0", "BLH0", "BLV0", "SBB0", "PECP", "HSCR", "GUSW", "GUSH",
                              "DOF0", "RDAL", "RDAL", "RDAL", "CUS0", "CAS3", "PECP"};
    EXPECT_EQ(stage.codes(), expected) << "SMAA stays off without its lookup files; grading copies";
    EXPECT_EQ(pass.prepared, 1);
    // The depth of field reads the scene depth when none is given.
    for (const PostEffectPassRecord& p : stage.passes()) {
        if (p.code == "DOF0") {
            EXPECT_EQ(p.inputs[2], input(manager->getSceneTarget()->getDepth()));
        }
    }
    EXPECT_EQ(stage.passes().back().output, view(&destination));
    // The first result goes to work target 1 and the targets then alternate, so an even number of
    // results ends on work target 0. Intermediate passes do not count towards the twelve.
    EXPECT_EQ(stage.passes().back().inputs[0], input(work(0))) << "twelve passes end on work 0";
}

TEST_F(PostEffectManagerTest, SmaaWithoutLookupFilesStaysOffWithALogLineAndWithThemRunsThreePasses) {
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    log.setChannels(Xellib::DebugLog::kChannelError);
    // Capture has to begin before the build, because the missing file is reported while the
    // effects are being created.
    testing::internal::CaptureStdout();
    build();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("AreaTex.lds"), std::string::npos) << out;
    // The missing files disable this one effect; the build goes on and FXAA is created.
    EXPECT_FALSE(Xellib::Dx11Smaa::getInstance()->isCreated());
    EXPECT_TRUE(Xellib::Dx11Fxaa::getInstance()->isCreated());
}

class SmaaLookupTest : public PostEffectManagerTest {
protected:
    // The files are written in the constructor, after the base class has made the directory and
    // before the test body builds the manager. Both hold the same image, as the tests check that
    // they are bound, not what they contain.
    SmaaLookupTest() {
        const std::vector<std::uint8_t> pack = TestSupport::dataTextureImage(1);
        writeFile(dir / "GameData/xel_sys/PostEffect/Smaa/AreaTex.lds", pack);
        writeFile(dir / "GameData/xel_sys/PostEffect/Smaa/SearchTex.lds", pack);
    }
};

TEST_F(SmaaLookupTest, RunsEdgesWeightsAndBlendingAndReadsTheFilesOnlyOnce) {
    build();
    makeEnds();
    Xellib::Dx11Smaa* smaa = Xellib::Dx11Smaa::getInstance();
    ASSERT_TRUE(smaa->isCreated());
    enableOnly({PostEffectManager::kSmaa});
    manager->applyChain(&source, nullptr, &destination);
    const std::vector<PostEffectPassRecord> passes = stage.passes();
    // Edges go into their own target, the weight pass reads them with both lookup textures, and
    // the last pass blends the untouched source by those weights into the work target.
    ASSERT_EQ(stage.codes(), (Strings{"SMA0", "SMA1", "SMA2", "PECP"}));
    EXPECT_EQ(passes[0].output, view(smaa->getEdges()));
    EXPECT_EQ(passes[1].inputs[0], input(smaa->getEdges()));
    EXPECT_NE(passes[1].inputs[1], nullptr) << "area texture";
    EXPECT_NE(passes[1].inputs[2], nullptr) << "search texture";
    EXPECT_EQ(passes[2].inputs[0], input(&source));
    EXPECT_EQ(passes[2].inputs[1], input(smaa->getBlendWeights()));
    EXPECT_EQ(passes[2].output, view(work(1)));

    // With the files gone, creating the effect again can succeed only if release left the lookup
    // textures in memory.
    std::filesystem::remove_all(dir / "GameData");
    smaa->release();
    smaa->create();
    EXPECT_TRUE(smaa->isCreated()) << "the lookup textures are kept";
}

TEST_F(PostEffectManagerTest, CaptureCopiesSceneColourAndDepthAndReturnsToTheScene) {
    build();
    // Without an open frame the call does nothing, so the captured flag stays false.
    manager->captureScene();
    EXPECT_FALSE(manager->isCaptured()) << "no frame open";
    manager->beginFrame();
    const auto* scene = manager->getSceneTarget();
    EXPECT_EQ(bound(), view(scene->getColor(0)));
    // Drops what opening the frame recorded, so the list starts with the capture.
    stage.clear();
    manager->captureScene();
    const auto passes = stage.passes();
    // Colour and depth are copied by different shaders, each into its own capture target.
    ASSERT_EQ(stage.codes(), (Strings{"PECP", "2DDC"}));
    EXPECT_EQ(passes[0].inputs[0], input(scene->getColor(0)));
    EXPECT_EQ(passes[0].output, view(manager->getCaptureColor()));
    EXPECT_EQ(passes[1].inputs[0], input(scene->getDepth()));
    EXPECT_EQ(passes[1].output, view(manager->getCaptureDepth()));
    EXPECT_TRUE(manager->isCaptured());
    // The copies bind the capture targets, so the scene's colour and depth have to be bound again
    // or later drawing would land in the capture.
    EXPECT_EQ(bound(), view(scene->getColor(0)));
    EXPECT_EQ(stage.context()->boundDepthStencil(), scene->getDepth()->getView());
}

TEST_F(PostEffectManagerTest, FinishPresentsOnceThroughGammaIntoTheSavedTarget) {
    build();
    Xellib::ColorTarget backBuffer;
    backBuffer.setSize(1280, 720);
    backBuffer.create();
    // The target bound when the frame opens is remembered, and finishing the frame presents into
    // it. Binding the back buffer after beginFrame would therefore not give the same result.
    renderer->bindTarget(&backBuffer, nullptr);
    manager->beginFrame();
    manager->getEffect(PostEffectManager::kGammaCorrect)->setEnabled(true);
    stage.clear();
    PostEffectManager::FinishOptions options;
    options.presentToBackBuffer = 1;
    options.restoreDepth = 1;
    manager->finishFrame(options);
    // The first call closes the frame, so the second finds none open and draws nothing.
    manager->finishFrame(options);
    // With gamma correction on, its pass does the presenting, reading the scene and writing the
    // back buffer without a separate plain copy.
    ASSERT_EQ(stage.codes(), (Strings{"GMMC"})) << "presented once";
    EXPECT_EQ(stage.passes()[0].output, view(&backBuffer));
    EXPECT_EQ(stage.passes()[0].inputs[0], input(manager->getSceneTarget()->getColor(0)));
    EXPECT_FALSE(manager->isFrameOpen());
}

TEST_F(PostEffectManagerTest, ResizeWaitsForTheNextFrameAndScalesEveryTarget) {
    build();
    manager->requestResize(1280, 720);
    // The request is only stored, so sizes do not change in the middle of a frame. The new size is
    // applied by the next beginFrame.
    EXPECT_EQ(manager->getWidth(), 1920);
    EXPECT_TRUE(manager->isResizePending());
    manager->beginFrame();
    EXPECT_FALSE(manager->isResizePending());
    EXPECT_EQ(manager->getWidth(), 1280);
    EXPECT_EQ(manager->getSceneTarget()->getColor(0)->getWidth(), 1280u);
    // Resized targets must keep their format: 41 is DXGI_FORMAT_R32_FLOAT, used for the captured
    // depth.
    EXPECT_EQ(manager->getCaptureDepth()->getFormat(), 41u);
    EXPECT_EQ(manager->getCaptureDepth()->getHeight(), 720u);
    EXPECT_EQ(Xellib::Dx11GaussianBlur::getInstance()->getWidth(), 1280);
}

TEST_F(PostEffectManagerTest, UpdateAdaptsTheToneMapAndDecaysTheRadialBlur) {
    build();
    enableOnly({PostEffectManager::kTonemap, PostEffectManager::kRadialBlur});
    Xellib::Dx11RadialBlur* radial = Xellib::Dx11RadialBlur::getInstance();
    radial->start(0.6f, 30.0f);
    for (int i = 0; i < 100; ++i) {
        manager->update(0.016666668f);
        if (i == 0) {
            // A strength of 0.6 over 30 frames falls by 0.02 a frame, giving 0.58 after the first.
            // It reaches zero after about 30 frames, well inside the 100 run here.
            EXPECT_NEAR(radial->getStrength(), 0.58f, 1e-5f) << "one frame per 1/60 s";
        }
    }
    // Each frame closes 1 percent of the gap between the exposure and 0.8. Starting from 0, that
    // leaves 0.99^100, about 0.366, of the gap after 100 frames, so the exposure is 0.8 x 0.634 =
    // 0.50717. The second check states that number directly.
    EXPECT_NEAR(Xellib::Dx11Tonemap::getInstance()->getCurrentExposure(), 0.8 * (1.0 - std::pow(0.99, 100)),
                1e-5);
    EXPECT_NEAR(Xellib::Dx11Tonemap::getInstance()->getCurrentExposure(), 0.50717f, 1e-5f);
    EXPECT_FALSE(radial->isBlurring());
}

TEST_F(PostEffectManagerTest, DepthOfFieldInUseCreatesTheBlurItBorrows) {
    // Has to be set before the build, which creates only what is in use. Depth of field draws with
    // the Gaussian blur, so that one is created although it is not marked itself.
    for (int i = 0; i < PostEffectManager::kEffectCount; ++i) {
        manager->setEffectInUse(i, i == PostEffectManager::kDepthOfField);
    }
    build();
    EXPECT_TRUE(Xellib::Dx11GaussianBlur::getInstance()->isCreated());
    EXPECT_FALSE(Xellib::Dx11Tonemap::getInstance()->isCreated());
}

// ---- layers ----

class PostEffectLayerTest : public PostEffectManagerTest {
protected:
    // Initialised from the manager pointer of the base class, which is already set when this
    // member is built.
    PostEffectManager::LayerManager& layers = manager->getLayerManager();
    // A default description gives one layer, index 0, at 1920x1080 in these tests.
    void registerOne() {
        Xellib::PostEffectTargetDesc desc;
        layers.registerLayers({desc});
    }
};

TEST_F(PostEffectLayerTest, FrameBindsTheLayerWithTheSceneDepthClearsItAndRunsTheChainInPlace) {
    build();
    registerOne();
    EXPECT_TRUE(manager->areLayersRegistered());
    manager->beginFrame();
    Xellib::PostEffectFrameRequest request;
    // Effects named in the request are switched on and the others off, so a layer frame does not
    // inherit the scene's choice.
    request.effects[PostEffectManager::kFxaa] = 1;
    request.color[0] = 1.0f;
    layers.beginFrame(request);
    auto* layer = layers.getCurrentLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(bound(), view(layer->target.getColor(0)));
    EXPECT_EQ(stage.context()->boundDepthStencil(), manager->getSceneTarget()->getDepth()->getView());
    EXPECT_TRUE(manager->getEffect(PostEffectManager::kFxaa)->isEnabled());
    EXPECT_FALSE(manager->getEffect(PostEffectManager::kTonemap)->isEnabled());

    // The layer is both source and destination of its chain, so the result is made in a work
    // target and copied back.
    layers.endFrame();
    ASSERT_EQ(stage.codes(), (Strings{"FXA0", "PECP"}));
    EXPECT_EQ(stage.passes()[0].inputs[0], input(layer->target.getColor(0)));
    EXPECT_EQ(stage.passes()[1].output, view(layer->target.getColor(0))) << "the result lands in the layer";
    EXPECT_FALSE(manager->isLayerChainRunning());
    EXPECT_FALSE(layers.isFrameOpen());
    EXPECT_EQ(bound(), view(manager->getSceneTarget()->getColor(0))) << "back on the scene target";
}

TEST_F(PostEffectLayerTest, EndFrameWithoutACurrentLayerOnlyReturnsToTheScene) {
    build();
    registerOne();
    Xellib::PostEffectFrameRequest request;
    // With one layer registered, 7 and 9 name nothing. The current layer and depth stay null, and
    // endFrame has to skip the chain while still binding the scene again.
    request.colorLayer = 7;
    request.depthLayer = 9;
    layers.beginFrame(request);
    EXPECT_EQ(layers.getCurrentLayer(), nullptr);
    EXPECT_EQ(layers.getCurrentDepth(), nullptr);
    layers.endFrame();
    EXPECT_TRUE(stage.passes().empty());
    EXPECT_EQ(bound(), view(manager->getSceneTarget()->getColor(0)));
}

TEST_F(PostEffectLayerTest, QueuedResizesKeepTheImageAndApplyOnePerFrame) {
    build();
    registerOne();
    auto* layer = layers.getLayer(0);
    // Taken before the resize, which replaces the layer's target. It is used later just for
    // comparing pointers.
    ID3D11ShaderResourceView* oldView = input(layer->target.getColor(0));
    // Two sizes are queued for the same layer. They are not merged: the first is applied in the
    // next frame and the second in the one after.
    layers.requestLayerSize(0, 1280, 720);
    layers.requestLayerSize(0, 640, 360);
    EXPECT_EQ(layer->width, 1920) << "nothing before the next frame";
    stage.context()->clearRecords();
    manager->beginFrame();
    EXPECT_EQ(layer->width, 1280);
    EXPECT_EQ(layer->target.getColor(0)->getWidth(), 1280u);
    EXPECT_EQ(layers.pendingRequests(), 1u);
    ASSERT_NE(layers.getSpareTarget(), nullptr);
    // The spare target takes the old size, 1920 wide, because it has to hold the whole picture
    // while the layer is recreated.
    EXPECT_EQ(layers.getSpareTarget()->getWidth(), 1920u);
    // The old picture went into the spare target and from there into the resized layer.
    std::vector<const void*> boundTargets;
    std::vector<const void*> slot0Views;
    for (const D3D11Call& call : stage.context()->calls()) {
        // Only binds of a single colour target are collected, and for inputs only non-null views
        // in slot 0, so calls that unbind a slot do not disturb the order being checked.
        if (call.kind == D3D11Call::Kind::OMSetRenderTargets && call.values[0] == 1) {
            boundTargets.push_back(call.objects[0]);
        }
        if (call.kind == D3D11Call::Kind::PSSetShaderResources && call.values[0] == 0 &&
            call.objects[0] != nullptr) {
            slot0Views.push_back(call.objects[0]);
        }
    }
    ASSERT_GE(boundTargets.size(), 2u);
    EXPECT_EQ(boundTargets[0], view(layers.getSpareTarget()));
    EXPECT_EQ(boundTargets[1], view(layer->target.getColor(0)));
    ASSERT_GE(slot0Views.size(), 2u);
    EXPECT_EQ(slot0Views[0], oldView);
    EXPECT_EQ(slot0Views[1], input(layers.getSpareTarget()));

    // The open frame has to be finished first, because queued sizes are taken up when a frame
    // begins.
    manager->finishFrame({});
    manager->beginFrame();
    EXPECT_EQ(layer->width, 640);
    EXPECT_EQ(layers.pendingRequests(), 0u);
}

TEST_F(PostEffectLayerTest, SameSizeRequestsAreDroppedAndReleasedLayersQueueNothing) {
    build();
    registerOne();
    // The requested size is the one the layer already has, so the request is discarded and no
    // spare target is created.
    layers.requestLayerSize(0, 1920, 1080);
    manager->beginFrame();
    EXPECT_EQ(layers.getSpareTarget(), nullptr) << "dropped without touching the spare target";
    layers.releaseLayers();
    EXPECT_FALSE(manager->areLayersRegistered());
    // A window resize normally concerns the layers too; once they are released it must not leave
    // requests for them in the queue.
    manager->requestResize(1280, 720);
    EXPECT_EQ(layers.pendingRequests(), 0u);
}

} // namespace
