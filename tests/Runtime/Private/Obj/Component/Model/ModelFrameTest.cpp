// Model components in whole engine frames: the engine root's update, its frame drawing (which reads
// what the previous sync copied, as on the main thread during the update phase) and its sync.
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Runtime/Private/TXelEngine.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/Runtime/Private/Obj/Component/Model/ModelFixture.h"
#include "tests/support/ModelGraphics.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using TestSupport::ModelGraphics;
using XelEngine::Component::Model;
using XelEngine::Private::ResourceManager;
using Xellib::Matrix44;
using Xellib::Vector4;

class ModelFrame : public ::testing::Test {
protected:
    void SetUp() override {
        XelEngine::setPostEffectHooks({});
        set.setInUse(true);
        gpu.shaders(Xellib::shaderCode("SKN0"), ModelTest::kSkinMask);
        Xellib::registerModelShader(&set, Xellib::shaderCode("SKN0"), ~0u, ModelTest::kSkinMask, 0,
                                    {-1, -1, -1, -1});
        engine = new TXelEngine(&hub, 7);
        parent.appendChild(engine);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(engine->first(), Xellib::Task::Running);
        ::testing::internal::GetCapturedStdout();
        manager = XelEngine::getComponentManager();
        camera.update(1.0f);
        manager->setLayerCamera(&camera, 1, true);
    }
    void TearDown() override {
        manager->removeLayerCamera(&camera, 1, true);
        for (auto it = components.rbegin(); it != components.rend(); ++it) {
            manager->deleteComponent(*it);
        }
        frame();
        ResourceManager::getInstance()->clearType(ResourceManager::kModel);
        ::testing::internal::CaptureStdout();
        parent.destroyChildren();
        ::testing::internal::GetCapturedStdout();
    }

    void frame() {
        int& kind = EngineTest::KindFramework::t_kind;
        kind = 1;
        engine->update();
        kind = 2;
        engine->drawFrame();
        kind = 3;
        engine->sync();
        kind = 0;
    }
    Xellib::CQmd2* registerModel(const char* name, const std::vector<std::string>& joints, int nodes) {
        images.push_back(ModelTest::modelImage(joints, nodes));
        const auto& image = images.back();
        ResourceManager::getInstance()->regist(name, ResourceManager::kModel, image.data(), image.size(),
                                               false);
        return XelEngine::Private::findModel(name);
    }
    // A started game object holding a model component that shows the model.
    Model* place(Xellib::CQmd2* shown, const Vector4& at) {
        XelEngine::GameObject* root = nullptr;
        XelEngine::createGameObject(manager, root);
        root->setLocalPosition(at);
        auto* model = XelEngine::createComponent<Model>(true);
        root->attachChild(model);
        model->setModel(shown, nullptr, 0);
        root->requestStart(true);
        components.push_back(root);
        return model;
    }
    // The draws made with the model's shader in the last frame drawing.
    std::vector<const D3D11DrawRecord*> modelDraws() {
        std::vector<const D3D11DrawRecord*> found;
        for (const auto& draw : gpu.draws()) {
            if (ModelGraphics::shaderOf(draw).first == Xellib::shaderCode("SKN0")) {
                found.push_back(&draw);
            }
        }
        return found;
    }

    EngineTest::KindFramework framework;
    TestSupport::TempDir dir{true};
    TestSupport::ModelGraphics gpu;
    Xellib::CQmd2Shader set;
    TestSupport::RecordingTask parent;
    IEvent hub;
    TXelEngine* engine = nullptr;
    XelEngine::ComponentManager* manager = nullptr;
    Xellib::Camera camera;
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<XelEngine::Component::ComponentBase*> components;
};

TEST_F(ModelFrame, ModelsDrawTheirVisibleNodesWithLinkedJointsAndOverridesAndCullBehindTheCamera) {
    Xellib::CQmd2* bodyModel = registerModel("body", {"root", "arm"}, 2);
    Xellib::CQmd2* sleeveModel = registerModel("sleeve", {"arm"}, 1);
    ASSERT_NE(bodyModel, nullptr);
    ASSERT_NE(sleeveModel, nullptr);
    Model* body = place(bodyModel, {0.0f, 0.0f, 0.0f, 1.0f});
    Model* sleeve = place(sleeveModel, {0.5f, 0.0f, 0.0f, 1.0f});
    sleeve->addJointLink(body);
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    body->setJointRotate("arm", {0.0f, 0.0f, quarter, 0.0f}, 1.0f, "LinerUpper");

    // The body's second node is hidden by its visibility animation.
    const std::uint8_t shown[] = {1};
    const std::uint8_t hidden[] = {0};
    const std::uint8_t* columns[] = {shown, hidden};
    Xellib::Resource::QmvRecord table;
    table.count = 2;
    table.recordSize = 1;
    table.block = columns;
    body->setVisibleAnime(&table);

    XelEngine::Component::ShaderParam dither;
    dither.nameHash = Xellib::hashName("Dither");
    dither.kind = XelEngine::Component::ShaderParam::kFloat4;
    dither.value = {0.25f, 0.5f, 0.75f, 1.0f};
    sleeve->getModelWork().shaderParams.push_back(dither);

    frame(); // started
    frame(); // updated and synchronised
    gpu.context()->clearRecords();
    frame(); // drawn from the copy the last sync made
    const std::vector<const D3D11DrawRecord*> draws = modelDraws();
    ASSERT_EQ(draws.size(), 2u) << "the body's shown node and the sleeve";

    // Body: "Local" at the origin, the arm's palette entry turned a quarter about z.
    const std::vector<float> bodyLocal = ModelGraphics::constants(*draws[0], 0, 64, 16);
    EXPECT_FLOAT_EQ(bodyLocal[3], 0.0f);
    const std::vector<float> bodyBones = ModelGraphics::constants(*draws[0], 1, 0, 32);
    EXPECT_NEAR(bodyBones[16 + 4], 1.0f, 1e-5f) << "palette 1, row 1, column 0: sin";
    EXPECT_NEAR(bodyBones[16 + 0], 0.0f, 1e-5f);

    // Sleeve: its one joint takes the body's arm; its constant override reaches the draw.
    const std::vector<float> sleeveLocal = ModelGraphics::constants(*draws[1], 0, 64, 16);
    EXPECT_FLOAT_EQ(sleeveLocal[3], 0.5f);
    const std::vector<float> sleeveBones = ModelGraphics::constants(*draws[1], 1, 0, 16);
    EXPECT_EQ(sleeveBones, std::vector<float>(bodyBones.begin() + 16, bodyBones.end()));
    EXPECT_EQ(ModelGraphics::constants(*draws[1], 2, 128, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    // Behind the camera (at z = 10, looking towards -z) nothing is drawn.
    body->getParent()->setLocalPosition({0.0f, 0.0f, 20.0f, 1.0f});
    sleeve->getParent()->setLocalPosition({0.0f, 0.0f, 30.0f, 1.0f});
    frame();
    gpu.context()->clearRecords();
    frame();
    EXPECT_TRUE(modelDraws().empty());
}

// The update of a frame runs beside its drawing: a variant re-registered there is drawn whole from what
// the last sync handed over (the old model with its palette), and from the next frame on as the new one.
TEST_F(ModelFrame, AVariantReRegisteredBesideTheDrawIsDrawnFromTheLastSync) {
    Xellib::CQmd2* twoNodes = registerModel("body", {"root", "arm"}, 2);
    Xellib::CQmd2* oneNode = registerModel("plain", {"root"}, 1);
    ASSERT_NE(twoNodes, nullptr);
    ASSERT_NE(oneNode, nullptr);
    Model* body = place(twoNodes, {0.0f, 0.0f, 0.0f, 1.0f});
    body->setJointRotate("arm", {0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f, 0.0f}, 1.0f, "LinerUpper");
    frame();
    frame();

    int& kind = EngineTest::KindFramework::t_kind;
    kind = 1;
    engine->update();
    body->setModel(oneNode, nullptr, 0);
    body->replaceTexture(nullptr, 0);
    kind = 2;
    gpu.context()->clearRecords();
    engine->drawFrame();
    const std::vector<const D3D11DrawRecord*> draws = modelDraws();
    ASSERT_EQ(draws.size(), 2u) << "both nodes of the synchronised model";
    const std::vector<float> bones = ModelGraphics::constants(*draws[0], 1, 0, 32);
    EXPECT_NEAR(bones[16 + 4], 1.0f, 1e-5f) << "the arm's synchronised palette entry";
    kind = 3;
    engine->sync();
    kind = 0;
    EXPECT_EQ(body->getCurrentModel()->bufferInstance->getModel(), oneNode);

    gpu.context()->clearRecords();
    frame();
    EXPECT_EQ(modelDraws().size(), 1u);
}

} // namespace
