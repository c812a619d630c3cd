#include "Ui/ScriptUi.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiShaderConstants.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/Ui/Action/HudTextures.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/FontSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using TestSupport::UiBehaviorScriptWriter;
using TestSupport::UiSceneScriptWriter;
using TestSupport::UiScriptWriter;
using Xellib::hashName;

const float* constantValue(std::uint32_t name, std::int32_t type) {
    const Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
    return static_cast<const float*>(engine->valueOf(engine->indexOf(name, type)));
}

// One screen "Menu" with the element "btn" (three joints) and its animations: "in" 0-5 followed by
// "loop", "loop" 10-20 looping, "once" 10-20, "out" 0-5 followed by nothing (the element hides).
class ScriptUiTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        addModel("btn", 3);
        UiSceneScriptWriter scene;
        scene.elements = {{.name = "btn", .camera = cameraName}};
        scene.packs[2] = textPack;
        scene.followUps = {{"btn", "in", "loop"}, {"btn", "out", ""}};
        UiScriptWriter script;
        script.cameras = cameras;
        script.tables = {{"btn",
                          {{"in", 0.0f, 5.0f, 0},
                           {"loop", 10.0f, 20.0f, 1},
                           {"once", 10.0f, 20.0f, 0},
                           {"out", 0.0f, 5.0f, 0}}}};
        addScreen("Menu", scene);
        addResource("ui_script", "Menu", script.build());
    }
    void TearDown() override {
        screen.Release();
        UiFixture::TearDown();
    }
    CScriptUi* build() {
        load();
        screen.Load(&catalog, "Menu");
        screen.Build(600);
        return screen.GetElement("btn", 0);
    }
    float modelFrame(CScriptUi* element) { return element->getInstance().getObjAnimeFrame(); }

    std::string cameraName;
    std::string textPack; // with the element's text description, when named
    std::vector<UiScriptWriter::Camera> cameras;
    CUiCtrlBase screen;
};

TEST_F(ScriptUiTest, FramesWithoutAMotionLoopOrStopAtTheEnd) {
    CScriptUi* btn = build();
    ASSERT_FALSE(btn->HasMotion());
    struct Case {
        const char* animation;
        float frame;
        bool ended;
    };
    for (const Case& c : {Case{"loop", 10.5f, false}, Case{"once", 20.0f, true}}) {
        btn->PlayAnim(c.animation);
        frame(9.5f);
        EXPECT_FLOAT_EQ(modelFrame(btn), 19.5f) << c.animation;
        frame(1.0f);
        EXPECT_FLOAT_EQ(modelFrame(btn), c.frame) << c.animation;
        EXPECT_EQ(btn->IsEndAnim(), c.ended) << c.animation;
        EXPECT_TRUE(btn->IsCurrentAnim(c.animation));
    }
    // Skipped to its end, an animation stays there.
    btn->PlayAnim("loop");
    btn->PlayAnim("once");
    btn->SkipAnimToEnd();
    frame();
    frame();
    EXPECT_FLOAT_EQ(modelFrame(btn), 20.0f);
    EXPECT_EQ(btn->GetAnimFramesPlayed(), 10);
}

TEST_F(ScriptUiTest, UnknownAnimationsReplaysAndFollowUps) {
    CScriptUi* btn = build();
    btn->setRender(true, true);
    btn->PlayAnim("in");
    frame(2.0f);
    EXPECT_EQ(btn->GetPendingFollowUp(), "loop");

    // Not in the table: only the current animation changes.
    btn->PlayAnim("missing");
    EXPECT_TRUE(btn->IsCurrentAnim("missing"));
    EXPECT_FLOAT_EQ(modelFrame(btn), 2.0f);
    EXPECT_EQ(btn->GetPendingFollowUp(), "loop");

    // The current animation again: back to its start, the follow-up still pending.
    btn->PlayAnim("in");
    frame(2.0f);
    btn->PlayAnim("in");
    EXPECT_FLOAT_EQ(modelFrame(btn), 0.0f);
    EXPECT_EQ(btn->GetPendingFollowUp(), "loop");

    // At its end "in" hands over to "loop" within the next update.
    frame(5.0f);
    EXPECT_TRUE(btn->IsEndAnim());
    frame(1.0f);
    EXPECT_TRUE(btn->IsAnimFinished());
    EXPECT_EQ(btn->GetFinishedAnim(), hashName("in"));
    EXPECT_TRUE(btn->IsCurrentAnim("loop"));
    EXPECT_FLOAT_EQ(modelFrame(btn), 11.0f);
    EXPECT_FALSE(btn->HasPendingFollowUp());
    frame();
    EXPECT_FALSE(btn->IsAnimFinished());

    // "out" is followed by nothing: the element hides when it ends.
    btn->PlayAnim("out");
    frame(5.0f);
    EXPECT_TRUE(btn->isRendered());
    frame(1.0f);
    EXPECT_FALSE(btn->isRendered());
    EXPECT_EQ(btn->GetCurrentAnim(), 0u);
    EXPECT_EQ(btn->GetFinishedAnim(), hashName("out"));
    EXPECT_FALSE(btn->HasPendingFollowUp());
}

TEST_F(ScriptUiTest, AReverseEndsAtTheStartAndAForwardReplayPlaysAgain) {
    CScriptUi* btn = build();
    btn->PlayAnimReverse("once");
    frame(4.0f);
    EXPECT_FALSE(btn->IsEndAnim());
    frame(10.0f);
    EXPECT_TRUE(btn->IsEndAnim());
    EXPECT_FLOAT_EQ(modelFrame(btn), 10.0f);
    btn->PlayAnim("once");
    EXPECT_FALSE(btn->IsEndAnim());
    frame(3.0f);
    EXPECT_FLOAT_EQ(modelFrame(btn), 13.0f);
}

TEST_F(ScriptUiTest, InUiModeTwoALinkedTwinAnswersForTheElement) {
    CScriptUi* btn = build();
    CUiCtrlBase other;
    other.Load(&catalog, "Menu");
    other.Build(500);
    CScriptUi* twin = other.GetElement("btn", 0);
    btn->PlayAnim("in");
    twin->PlayAnim("once");
    frame(5.0f);
    btn->twin = twin;
    EXPECT_TRUE(btn->IsCurrentAnim("in")) << "mode 0: its own";
    EXPECT_TRUE(btn->IsEndAnim());
    CUiMode::Set(2);
    EXPECT_TRUE(btn->IsCurrentAnim("once"));
    EXPECT_FALSE(btn->IsEndAnim());
    EXPECT_EQ(btn->GetCurrentAnim(), Xellib::hashName("once"));
    btn->twin = nullptr;
    EXPECT_TRUE(btn->IsCurrentAnim("in")) << "no twin: its own";
    other.Release();
}

TEST_F(ScriptUiTest, TextSlotsOutsideZeroTo31AreIgnored) {
    CScriptUi* btn = build();
    const char* text = "label";
    for (std::int32_t slot : {32, -1}) {
        btn->AssignText(text, slot);
    }
    for (std::int32_t slot = 0; slot < CUiFontInfoQk7::kSlotCount; ++slot) {
        EXPECT_EQ(btn->GetFontInfo().GetSlot(slot).text, nullptr) << slot;
    }
    btn->AssignText(text, 31);
    EXPECT_EQ(btn->GetFontInfo().GetSlot(31).text, text);
}

TEST_F(ScriptUiTest, UnknownJointsChangeNothing) {
    CScriptUi* btn = build();
    const Xellib::Matrix44 before = btn->GetJointPose(0);
    btn->SetJointVisible("nope", 0);
    btn->SetJointVisible(nullptr, 0);
    btn->OffsetJoint("nope", 1.0f, 2.0f, 3.0f);
    btn->SetJointPosition("", 1.0f, 2.0f, 3.0f, 1.0f);
    EXPECT_EQ(btn->GetJointIndex("nope"), -1);
    EXPECT_EQ(btn->GetJointParam(-1), nullptr);
    const Xellib::Matrix44 identity = Xellib::Matrix44::identity();
    const Xellib::Matrix44 world = btn->GetJointWorldMatrix(-1);
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof identity), 0);
    for (std::int32_t joint = 0; joint < btn->GetJointCount(); ++joint) {
        EXPECT_EQ(btn->GetJointVisible(joint), 1);
    }
    const Xellib::Matrix44 after = btn->GetJointPose(0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    btn->OffsetJoint("j1", 1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(btn->GetJointPose(1).m[1][3], 2.0f);
}

TEST_F(ScriptUiTest, DrawingReadsTheSynchronisedJointsAndResetsTheConstants) {
    EngineTest::KindFramework framework;
    CScriptUi* btn = build();
    manager->setLayerCamera(&camera, 3, true);
    btn->setRender(true, true);
    btn->SetJointVisible("j1", 0);
    btn->GetJointParam(0)->UvOffset = {0.5f, 0.0f, 0.0f, 0.0f};
    btn->GetJointParam(2)->Color = {0.5f, 0.5f, 0.5f, 0.5f};
    frame();
    // Written after the sync: the frame being drawn does not see it.
    btn->SetJointVisible("j1", 1);
    const std::size_t drawsBefore = gpu.draws().size();
    std::thread drawing([this] {
        EngineTest::KindFramework::t_kind = 2;
        manager->draw(3);
    });
    drawing.join();
    // The hidden joint of the synchronised copy is left out, though the live one shows it again.
    EXPECT_EQ(gpu.draws().size() - drawsBefore, 2u);
    const float* uv = constantValue(UiBaseConstants::UvOffset, Xellib::ConstantEngine::kFloatArray);
    const float* colour = constantValue(UiBaseConstants::Color, Xellib::ConstantEngine::kFloat4);
    ASSERT_NE(uv, nullptr);
    ASSERT_NE(colour, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(uv[i], 0.0f);
        EXPECT_EQ(colour[i], 1.0f);
    }
    manager->clearLayerCamera(3);
    manager->clearLayerCamera(4);
}

// Screens change their elements from their own update: a tree holding an element is synchronised only
// in the sync phase, never by the engine's sync worker while the update phase goes on.
TEST_F(ScriptUiTest, TheTreeHoldingAnElementWaitsForTheSyncPhase) {
    CScriptUi* btn = build();
    const std::uint32_t feature = XelEngine::Component::ComponentBase::kSyncPhaseOnly;
    EXPECT_NE(btn->getFeatureBits() & feature, 0u);
    ASSERT_NE(btn->getRoot(), btn);
    EXPECT_NE(btn->getRoot()->getSubtreeFeatureBits() & feature, 0u);
}

// A script's camera goes to the layer's camera when drawn; without camera records the camera stays.
class ScriptUiCameraTest : public ScriptUiTest {
protected:
    void SetUp() override {
        cameraName = "cam";
        if (withCamera) {
            cameras = {{"cam", {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.5f, 1}};
        }
        ScriptUiTest::SetUp();
    }
    bool withCamera = true;
};

TEST_F(ScriptUiCameraTest, TheElementsCameraRecordIsApplied) {
    CScriptUi* btn = build();
    Xellib::Camera layer;
    btn->DrawModel(&layer, 3);
    const Xellib::Vector4 eye = layer.getPosition();
    EXPECT_FLOAT_EQ(eye.x, 1.0f);
    EXPECT_FLOAT_EQ(eye.z, -3.0f);
    EXPECT_FLOAT_EQ(layer.getTarget().z, 6.0f);
    EXPECT_FLOAT_EQ(layer.getFov(), 0.5f);
    EXPECT_EQ(layer.getProjectionMode(), 1);
}

class ScriptUiNoCameraTest : public ScriptUiCameraTest {
protected:
    void SetUp() override {
        withCamera = false;
        ScriptUiCameraTest::SetUp();
    }
};

TEST_F(ScriptUiNoCameraTest, AScriptWithoutCamerasLeavesTheCamera) {
    CScriptUi* btn = build();
    Xellib::Camera layer;
    layer.setPosition({7.0f, 8.0f, 9.0f, 1.0f});
    btn->DrawModel(&layer, 3);
    EXPECT_FLOAT_EQ(layer.getPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(layer.getPosition().z, 9.0f);
}

// "btn" with one text slot at the element's centre.
class ScriptUiTextTest : public ScriptUiTest {
protected:
    void SetUp() override {
        textPack = "ui_test_text";
        ScriptUiTest::SetUp();
        const std::string description =
            R"({"FontSet": [{"FontName": "BasicFont", "Scale": [1.0, 1.0], "PreviewText": "ab",
                             "GradeColor0": [1.0, 1.0, 1.0], "Alpha": 1.0}]})";
        packs[textPack].add("btn", "json", std::vector<std::uint8_t>(description.begin(), description.end()));
        TestSupport::registerFontShaders();
        ASSERT_TRUE(fonts.add("BasicFont", TestSupport::asciiFont()));
    }
    // The text the frame's draw side draws now (after the style's border pass).
    TestSupport::DrawnText drawnText() {
        gpu.context()->clearRecords();
        std::thread drawing([this] {
            EngineTest::KindFramework::t_kind = 2;
            manager->draw(3);
        });
        drawing.join();
        const std::vector<TestSupport::DrawnText> drawn = TestSupport::fontDraws(gpu.context());
        return drawn.empty() ? TestSupport::DrawnText{} : drawn.back();
    }
    // "btn" shown on a layer with a camera and synchronised once.
    CScriptUi* buildShown() {
        CScriptUi* btn = build();
        manager->setLayerCamera(&camera, 3, true);
        btn->setRender(true, true);
        frame();
        return btn;
    }
    // Its left edge.
    float drawnTextX() {
        const TestSupport::DrawnText drawn = drawnText();
        return drawn.quads() == 0 ? -1.0f : drawn.x[0];
    }

    EngineTest::KindFramework framework;
    TestSupport::FontSets fonts;
};

// The sync phase places the slots and the draw side draws its copies: a slot the update side moves
// after a sync is drawn where the next sync placed it, and drawing leaves the live slots to the update.
TEST_F(ScriptUiTextTest, ASlotMovedAfterTheSyncIsDrawnWhereTheNextSyncPlacedIt) {
    CScriptUi* btn = buildShown();
    const float placed = drawnTextX();
    ASSERT_GE(placed, 0.0f);
    CUiFontInfo::FONT_INFO& slot = btn->GetFontInfo().GetSlot(0);
    slot.location[0] = 100.0f;
    slot.param.position[0] = -5000.0f; // what the update side last wrote there
    EXPECT_FLOAT_EQ(drawnTextX(), placed) << "drawn before the sync that places it";
    EXPECT_EQ(slot.param.position[0], -5000.0f) << "the draw side placed the live slot";
    frame();
    EXPECT_FLOAT_EQ(drawnTextX(), placed + 100.0f);
    manager->clearLayerCamera(3);
}

// Screens hand their slots buffers they rewrite in their update (a scrolling help line, a counter): the
// draw side draws the text as the last sync saw it, not the buffer the update is rewriting.
TEST_F(ScriptUiTextTest, ATextRewrittenAfterTheSyncIsDrawnAsTheSyncSawIt) {
    CScriptUi* btn = build();
    manager->setLayerCamera(&camera, 3, true);
    btn->setRender(true, true);
    char shown[8] = "ab";
    btn->AssignText(shown, 0);
    frame();
    std::strcpy(shown, "ba");
    EXPECT_EQ(drawnText().text, "ab");
    frame();
    EXPECT_EQ(drawnText().text, "ba");
    btn->AssignText(nullptr, 0);
    frame();
    EXPECT_EQ(drawnText().quads(), 0u);
    manager->clearLayerCamera(3);
}

// A hidden element's texts are neither placed nor copied for drawing: the frame that shows it again
// places and draws them as they stand then.
TEST_F(ScriptUiTextTest, TextsChangedWhileHiddenAreDrawnAsTheyStandWhenShown) {
    CScriptUi* btn = buildShown();
    const float placed = drawnTextX();
    ASSERT_GE(placed, 0.0f);
    btn->setRender(false, true);
    frame();
    EXPECT_EQ(drawnText().quads(), 0u);
    char shown[8] = "ba";
    btn->AssignText(shown, 0);
    btn->GetFontInfo().GetSlot(0).location[0] = 100.0f;
    frame();
    EXPECT_EQ(drawnText().quads(), 0u);
    btn->setRender(true, true);
    frame();
    EXPECT_EQ(drawnText().text, "ba");
    EXPECT_FLOAT_EQ(drawnTextX(), placed + 100.0f);
    manager->clearLayerCamera(3);
}

// "pic": a two-joint element whose joint n draws texture n of its own set.
class ScriptUiTextureTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        packs[kModels].add("pic", "qmd2", UiTest::texturedModelImage({"root", "j1"}));
        packs[kModels].add("pic", "qmt2", TestSupport::dataTextureImage(2));
        UiSceneScriptWriter scene;
        scene.elements = {{.name = "pic"}};
        UiScriptWriter script;
        script.tables = {{"pic", {{"in", 0.0f, 5.0f, 0}}}};
        addScreen("Tex", scene);
        addResource("ui_script", "Tex", script.build());
    }
    void TearDown() override {
        screen.Release();
        UiFixture::TearDown();
    }
    // The texture views bound for each drawn joint, in draw order.
    std::vector<ID3D11ShaderResourceView*> drawnViews() {
        gpu.context()->clearRecords();
        std::thread drawing([this] {
            EngineTest::KindFramework::t_kind = 2;
            manager->draw(3);
        });
        drawing.join();
        std::vector<ID3D11ShaderResourceView*> views;
        for (const D3D11DrawRecord& draw : gpu.draws()) {
            views.push_back(draw.state.ps.resources[0]);
        }
        return views;
    }

    EngineTest::KindFramework framework;
    CUiCtrlBase screen;
};

// The update side puts another texture on a joint while the draw side draws the frame before: that frame
// shows the textures the last sync saw, the next one the new texture.
TEST_F(ScriptUiTextureTest, ATextureChangedAfterTheSyncIsDrawnFromTheNextSync) {
    load();
    screen.Load(&catalog, "Tex");
    screen.Build(600);
    CScriptUi* pic = screen.GetElement("pic", 0);
    ASSERT_NE(pic, nullptr);
    manager->setLayerCamera(&camera, 3, true);
    pic->setRender(true, true);
    frame();
    const Xellib::Texture& set = pic->GetTextureSet();
    ASSERT_NE(set.getRecord(0), nullptr);
    ASSERT_NE(set.getRecord(1), nullptr);
    ID3D11ShaderResourceView* const first = set.getRecord(0)->view;
    ID3D11ShaderResourceView* const second = set.getRecord(1)->view;
    ASSERT_NE(first, second);
    using Views = std::vector<ID3D11ShaderResourceView*>;
    EXPECT_EQ(drawnViews(), (Views{first, second}));

    pic->ReplaceTexture(0, &set, 1);
    EXPECT_EQ(set.getRecord(0)->view, second) << "the update side's set";
    EXPECT_EQ(drawnViews(), (Views{first, second})) << "drawn before the sync";
    frame();
    EXPECT_EQ(drawnViews(), (Views{second, second}));
    manager->clearLayerCamera(3);
}

} // namespace
