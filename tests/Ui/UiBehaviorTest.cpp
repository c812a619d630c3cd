#include "Game/Context/GameCom.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/UiCtrlBase.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using Rule = TestSupport::UiBehaviorScriptWriter::Rule;
using TestSupport::UiSceneScriptWriter;

// A screen "Hud" over a game context declaring "Rate" (float 0.25), "Count" (32-bit 3) and "Flag".
class UiBehaviorTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        TestSupport::ScriptVariablePackWriter variables;
        variables.region("play_var").f32("Rate", 0.25f).i32("Count", 3).flag("Flag", 1);
        ASSERT_TRUE(variables.bind(game, variableCatalog));
    }
    void TearDown() override {
        ctrl.Release();
        UiFixture::TearDown();
    }
    // Elements of the given names (each with joints "root", "j1") and the rules.
    void build(const std::vector<std::string>& elements, const std::vector<Rule>& rules) {
        UiSceneScriptWriter scene;
        for (const std::string& name : elements) {
            addModel(name, 2);
            scene.elements.push_back({.name = name});
        }
        addScreen("Hud", scene);
        TestSupport::UiScriptWriter script;
        script.tables = {{"anim", {{"in", 0.0f, 5.0f, 0}}}};
        addResource("ui_script", "Hud", script.build());
        TestSupport::UiBehaviorScriptWriter behaviours;
        behaviours.rules = rules;
        addResource("ui_behavior_script", "Hud", behaviours.build());
        load();
        ctrl.Load(&catalog, "Hud");
        ctrl.Build(1100);
    }
    static Rule show(const std::string& element) {
        return Rule{.element = element,
                    .action = 0,
                    .operation = 1,
                    .a = -1.0f,
                    .b = 2.0f,
                    .kind = 3,
                    .variable = "Count"};
    }

    CGameCom game;
    CFileCatalog variableCatalog;
    CUiCtrlBase ctrl{&game};
};

TEST_F(UiBehaviorTest, InterpolatedUvOffsetFollowsTheVariable) {
    const Rule uv{.element = "gauge",
                  .action = 2,
                  .target = "root",
                  .operation = 6,
                  .a = 0.0f,
                  .b = 100.0f,
                  .kind = 4,
                  .variable = "Rate"};
    Rule fromVariable = uv;
    fromVariable.element = "own";
    fromVariable.a = -1.0f;
    build({"gauge", "own"}, {show("gauge"), uv, show("own"), fromVariable});
    frame();
    EXPECT_FLOAT_EQ(ctrl.GetElement("gauge", 0)->GetJointParam(0)->UvOffset.x, 25.0f);
    EXPECT_FLOAT_EQ(ctrl.GetElement("own", 0)->GetJointParam(0)->UvOffset.x, 0.25f + 99.75f * 0.25f);
    game.SetVarFloat("Rate", 0.5f);
    frame();
    EXPECT_FLOAT_EQ(ctrl.GetElement("gauge", 0)->GetJointParam(0)->UvOffset.x, 50.0f);
}

TEST_F(UiBehaviorTest, AHiddenElementRunsOnlyItsShowRules) {
    build({"hidden", "plain"},
          {Rule{.element = "hidden",
                .action = 2,
                .target = "j1",
                .operation = 3,
                .a = 1.0f,
                .b = 2.0f,
                .kind = 3},
           Rule{.element = "hidden",
                .action = 1,
                .target = "j1",
                .operation = 9,
                .a = 7.0f,
                .b = 7.0f,
                .kind = 4,
                .variable = "Rate"},
           Rule{.element = "hidden", .action = 4, .target = "in", .operation = 4}, show("hidden")});
    CScriptUi* hidden = ctrl.GetElement("hidden", 0);
    const float rest = hidden->GetJointPose(1).m[0][3];
    frame();
    EXPECT_TRUE(hidden->isRendered());
    EXPECT_EQ(hidden->GetJointVisible(1), 1);
    EXPECT_FLOAT_EQ(hidden->GetJointPose(1).m[0][3], rest);
    EXPECT_EQ(hidden->GetCurrentAnim(), 0u);
    frame();
    EXPECT_EQ(hidden->GetJointVisible(1), 0);
    EXPECT_FLOAT_EQ(hidden->GetJointPose(1).m[0][3], 7.0f);
    EXPECT_EQ(hidden->GetCurrentAnim(), Xellib::hashName("in"));
    EXPECT_EQ(ctrl.GetElement("plain", 0)->GetTriggerCount(), 0u);
    EXPECT_FALSE(ctrl.GetElement("plain", 0)->isRendered());
}

TEST_F(UiBehaviorTest, OneShotRulesRunOnTheFirstUpdateOnly) {
    build({"once"}, {show("once"), Rule{.trigger = "OneShot",
                                        .element = "once",
                                        .action = 2,
                                        .target = "root",
                                        .operation = 6,
                                        .a = 0.0f,
                                        .b = 100.0f,
                                        .kind = 4,
                                        .variable = "Rate"}});
    CScriptUi* once = ctrl.GetElement("once", 0);
    EXPECT_TRUE(once->GetTrigger("OneShot"));
    frame();
    EXPECT_FLOAT_EQ(once->GetJointParam(0)->UvOffset.x, 25.0f);
    EXPECT_FALSE(once->GetTrigger("OneShot"));
    game.SetVarFloat("Rate", 0.5f);
    frame();
    EXPECT_FLOAT_EQ(once->GetJointParam(0)->UvOffset.x, 25.0f);
}

TEST_F(UiBehaviorTest, TestsCompareAsTheValueKindSays) {
    struct Case {
        Rule rule;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{.operation = 0, .a = 1.0f, .b = 2.0f, .kind = 3}, true},
        {{.operation = 1, .a = -1.0f, .b = 2.0f, .kind = 3, .variable = "Count"}, true},
        {{.operation = 2, .a = 2.0f, .b = 2.0f, .kind = 2}, true},
        {{.operation = 3, .a = -1.0f, .b = 0.25f, .kind = 4, .variable = "Rate"}, true},
        {{.operation = 3, .a = 5.0f, .b = 1.0f, .kind = 0}, true},
        {{.operation = 3, .a = -1.0f, .b = 1.0f, .kind = 1, .variable = "Flag"}, true},
        {{.operation = 1, .a = 256.0f, .b = 1.0f, .kind = 1}, false},
        {{.operation = 3, .a = -1.0f, .b = 42.0f, .kind = 5, .variable = "42"}, true},
        {{.operation = 3, .a = -1.0f, .b = 1.5f, .kind = 6, .variable = "1.5"}, true},
        {{.operation = 4, .kind = 99}, true},
        {{.operation = 5, .a = 1.0f, .b = 1.0f, .kind = 3}, false},
    };
    std::vector<Rule> rules;
    for (const Case& c : cases) {
        Rule rule = c.rule;
        rule.element = "cmp";
        rule.action = 99;
        rules.push_back(rule);
    }
    build({"cmp"}, rules);
    CScriptUi* cmp = ctrl.GetElement("cmp", 0);
    ASSERT_EQ(cmp->GetBehaviorRules().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cmp->TestCondition(cmp->GetBehaviorRules()[i]), cases[i].expected) << i;
    }
}

} // namespace
