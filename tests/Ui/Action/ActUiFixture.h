#pragma once

#include "Game/GameCom.h"
#include "Ui/Action/ActUiBase.h"
#include "Ui/Action/ActUiCtrl.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/ActionSceneScript.h"
#include "tests/support/PlayerVariables.h"
#include "tests/support/ScriptVariableWriter.h"

#include <string>
#include <vector>

namespace UiTest {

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
        pack.region("play_var").i32("NowSurvivalWave", 0);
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
    CActUiBase& widget(int i) { return *hud.GetWidget(i); }
    bool active(int i) { return hud.GetWidget(i)->isActive(); }

    CFileCatalog variableCatalog;
    CGameCom game;
    TestSupport::UiSceneScriptWriter scene = TestSupport::ActionSceneScript();
    TestSupport::UiScriptWriter script;
    CActUiCtrl hud{&game};
};

} // namespace UiTest
