#pragma once

#include "Game/Camera/GameCamera.h"
#include "Game/Context/GameCom.h"
#include "SampleGame/ActionSceneScript.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/Action/ActUiBase.h"
#include "Ui/Action/ActUiCtrl.h"
#include "tests/Runtime/Private/KindFramework.h"
#include "tests/Ui/Action/HudTextures.h"
#include "tests/Ui/UiFixture.h"

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace UiTest {

// A game camera with identity view and projection, the current one while it lives: a point (x, y, z)
// lies on the screen at (960 + 960 x, 540 - 540 y), behind the camera for z < 0.
struct CurrentTestCamera {
    CurrentTestCamera() {
        camera.setViewMatrix(Xellib::Matrix44::identity());
        camera.setProjectionMatrix(Xellib::Matrix44::identity());
        SetCurrentGameCamera(&camera);
    }
    ~CurrentTestCamera() { SetCurrentGameCamera(nullptr); }
    CurrentTestCamera(const CurrentTestCamera&) = delete;
    CurrentTestCamera& operator=(const CurrentTestCamera&) = delete;
    CGameCamera camera;
};

// The action HUD over the "Action" scene script of the test packs, with the players' and the HUD's
// variables declared (the HUD shown) and an owner context. Tests add models and animations for the
// widgets they look at before build().
class ActUiFixture : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        TestSupport::ScriptVariablePackWriter pack;
        TestSupport::DeclarePlayerVariables(pack);
        TestSupport::DeclarePlayerSlotVariables(pack);
        TestSupport::DeclareHudVariables(pack);
        pack.region("tmp_var").i32("MissionSuccess", 0).flag("PlayingDemo", 0);
        pack.region("play_var").i32("NowSurvivalWave", 0).i32("SelectingMissionId", 0);
        // The records the chapter entries read.
        for (const char* kind : {"Chapter", "Mission"}) {
            for (int number = 0; number < 26; ++number) {
                for (int difficulty = 0; difficulty <= 4; ++difficulty) {
                    for (const char* what : {"Score", "Time"}) {
                        char name[64];
                        std::snprintf(name, sizeof name, "Result%s%s%02d_%d", kind, what, number, difficulty);
                        pack.region("play_var").i32(name, 0);
                    }
                }
            }
        }
        pack.keyConfig();
        pack.options();
        ASSERT_TRUE(pack.bind(game, variableCatalog));
        game.SetFlag("UsePlayer1", 1);
    }
    void TearDown() override {
        hud.Release();
        UiFixture::TearDown();
    }
    // An element model for widget i with the named joints.
    void widgetModel(int widget, const std::vector<std::string>& joints) {
        addModel(TestSupport::ActionElementName(widget), static_cast<int>(joints.size()), joints);
    }
    // Animations of widget i.
    void widgetAnimations(int widget, std::vector<TestSupport::UiScriptWriter::Animation> animations) {
        script.tables.push_back({TestSupport::ActionElementName(widget), std::move(animations)});
    }
    // Writes the screen, loads the packs and builds the HUD.
    void build() {
        addScreen("Action", scene);
        addResource("ui_script", "Action", script.build());
        load();
        hud.Init();
        hud.Load(&catalog);
        hud.Build();
    }
    // An element model for widget i whose joint n draws its own texture n, so the texture a joint shows
    // can be named (shown).
    void texturedWidget(int widget, const std::vector<std::string>& joints) {
        packs[kModels].add(TestSupport::ActionElementName(widget), "qmd2", texturedModelImage(joints));
        packs[kModels].add(TestSupport::ActionElementName(widget), "qmt2",
                           TestSupport::dataTextureImage(static_cast<std::uint32_t>(joints.size())));
    }
    // The name of the texture of the test packs that the widget's joint shows; empty for none.
    std::string shown(int widget, const char* joint) {
        return textures.shown(this->widget(widget), catalog, joint);
    }
    bool jointVisible(int widget, const char* joint) {
        CActUiBase& element = this->widget(widget);
        return element.GetJointVisible(element.GetJointIndex(joint)) != 0;
    }
    // Stage frames: the HUD's refresh as the stage's action task runs it, then the engine's update of
    // every element.
    void stageFrames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            hud.Refresh();
            frame();
        }
    }
    // The texture views the UI layer's draw reads, drawn as the game draws: on a thread of the drawing
    // kind, from what the last sync copied.
    std::set<ID3D11ShaderResourceView*> drawnViews() {
        EngineTest::KindFramework framework;
        manager->setLayerCamera(&camera, 3, true);
        gpu.context()->clearRecords();
        std::thread drawing([this] {
            EngineTest::KindFramework::t_kind = 2;
            manager->draw(3);
        });
        drawing.join();
        manager->clearLayerCamera(3);
        std::set<ID3D11ShaderResourceView*> drawn;
        for (const D3D11DrawRecord& draw : gpu.draws()) {
            drawn.insert(draw.state.ps.resources[0]);
        }
        return drawn;
    }
    // The view a texture of the packs draws with; null for none.
    ID3D11ShaderResourceView* packView(const char* pack, const std::string& name) {
        const Xellib::Texture* picture = FindPackTexture(&catalog, pack, name.c_str());
        return picture != nullptr && picture->getRecord(0) != nullptr ? picture->getRecord(0)->view : nullptr;
    }
    CActUiBase& widget(int i) { return *hud.GetWidget(i); }
    bool active(int i) { return hud.GetWidget(i)->isActive(); }

    CFileCatalog variableCatalog;
    CGameCom game;
    TestSupport::UiSceneScriptWriter scene = TestSupport::ActionSceneScript();
    TestSupport::UiScriptWriter script;
    CActUiCtrl hud{&game};
    HudTextures textures;
};

} // namespace UiTest
