#include "Ui/UiCtrlBase.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "SampleGame/Writers/MenuScriptWriter.h"
#include "SampleGame/Writers/TextDescriptionWriter.h"
#include "tests/Ui/UiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::UiSceneScriptWriter;
using XelEngine::Component::ComponentBase;

// The priorities of the root's elements in child order (the root's own components are not elements).
std::vector<std::int32_t> rootPriorities() {
    std::vector<std::int32_t> priorities;
    for (ComponentBase* child : GetUiRoot()->getChildren()) {
        if (const auto* element = dynamic_cast<const CUiBase*>(child)) {
            priorities.push_back(element->GetPriority());
        }
    }
    return priorities;
}

class UiRootTest : public UiTest::UiFixture {
protected:
    CScriptUi* element(std::int32_t priority) {
        auto* made = XelEngine::createComponent<CScriptUi>(false);
        made->SetPriority(priority);
        created.push_back(made);
        AttachToUiRoot(made);
        return made;
    }
};

TEST_F(UiRootTest, ElementsSortByDescendingPriorityOthersFirstEqualsKeepTheirOrder) {
    CScriptUi* first = element(600);
    CScriptUi* low = element(599);
    CScriptUi* third = element(600);
    ComponentBase* other = nullptr;
    XelEngine::createComponentBase(manager.get(), other, false);
    created.push_back(other);
    GetUiRoot()->attachChild(other);
    SortUiRoot();
    std::vector<ComponentBase*> order = GetUiRoot()->getChildren();
    // Whatever is not an element comes first, the attached component among them.
    const auto firstElement = std::find(order.begin(), order.end(), first);
    EXPECT_LT(std::find(order.begin(), order.end(), other), firstElement);
    for (auto it = order.begin(); it != firstElement; ++it) {
        EXPECT_EQ(dynamic_cast<CUiBase*>(*it), nullptr);
    }
    const std::vector<ComponentBase*> elements(firstElement, order.end());
    EXPECT_EQ(elements, (std::vector<ComponentBase*>{first, third, low}));
    // Without a root there is nothing to sort or attach to.
    ReleaseUiRoot();
    SortUiRoot();
    AttachToUiRoot(low);
    EXPECT_EQ(GetUiRoot(), nullptr);
}

// Screens built from scene scripts of elements "a", "b", "c" (each with a model).
class UiCtrlBaseTest : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        for (const char* name : {"a", "b", "c", "d"}) {
            addModel(name, 2);
        }
    }
    void TearDown() override {
        ctrl.Release();
        UiFixture::TearDown();
    }
    void screen(const std::string& name, std::vector<UiSceneScriptWriter::Element> elements) {
        UiSceneScriptWriter scene;
        scene.elements = std::move(elements);
        addScreen(name, scene);
    }
    CUiCtrlBase ctrl;
};

TEST_F(UiCtrlBaseTest, BuildGivesDescendingPrioritiesHidesAndSorts) {
    screen("Three", {{.name = "a"}, {.name = "b", .index = 1}, {.name = "c", .index = 2}});
    load();
    ctrl.Load(&catalog, "Three");
    ctrl.Build(600);
    EXPECT_TRUE(ctrl.IsBuilt());
    ASSERT_EQ(ctrl.GetKeys().size(), 3u);
    const char* names[] = {"a", "b", "c"};
    for (std::int32_t i = 0; i < 3; ++i) {
        CScriptUi* element = ctrl.GetElement(names[i], i);
        EXPECT_EQ(element->GetPriority(), 600 - i);
        EXPECT_FALSE(element->isRendered());
        EXPECT_EQ(element->getParent(), GetUiRoot());
        EXPECT_EQ(element->GetJointCount(), 2);
    }
    EXPECT_EQ(rootPriorities(), (std::vector<std::int32_t>{600, 599, 598}));
    try {
        ctrl.GetElement("a", 1);
        FAIL() << "an unknown key is found";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    // Built: a second Load changes nothing.
    ctrl.Load(&catalog, "Other");
    EXPECT_EQ(ctrl.GetScreenName(), "Three");
    ctrl.Release();
    EXPECT_FALSE(ctrl.IsBuilt());
    EXPECT_TRUE(rootPriorities().empty());
}

TEST_F(UiCtrlBaseTest, ParentsAndJointsFromTheRecordsAMissingParentIsLogged) {
    screen("Tree", {{.name = "a"},
                    {.name = "b", .parent = "a", .parentJoint = "j1"},
                    {.name = "c", .parent = "zzz"},
                    {.name = "d", .parentIndex = 5}});
    load();
    ctrl.Load(&catalog, "Tree");
    testing::internal::CaptureStdout();
    ctrl.Build(300);
    const std::string log = testing::internal::GetCapturedStdout();
    CScriptUi* a = ctrl.GetElement("a", 0);
    CScriptUi* b = ctrl.GetElement("b", 0);
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(std::string(b->getParentJointName().c_str()), "j1");
    EXPECT_TRUE(b->IsJointFollow());
    EXPECT_NE(log.find("not find model name. zzz or c"), std::string::npos) << log;
    EXPECT_EQ(ctrl.GetElement("c", 0)->getParent(), GetUiRoot());
    // An empty parent name hangs under the root whatever its index.
    EXPECT_EQ(ctrl.GetElement("d", 0)->getParent(), GetUiRoot());
}

// A text slot of the element's text description stands on the joint it names, found when the element is
// built from its model.
TEST_F(UiCtrlBaseTest, ATextSlotFindsTheJointItNames) {
    UiSceneScriptWriter scene;
    scene.elements = {{.name = "a"}};
    scene.packs[2] = "ui_test_text";
    addScreen("Texts", scene);
    const std::string document = TestSupport::TextDescription({{"j1"}, {"root"}, {"no_such_joint"}});
    packs["ui_test_text"].add("a", "json", std::vector<std::uint8_t>(document.begin(), document.end()));
    load();
    ctrl.Load(&catalog, "Texts");
    ctrl.Build(600);
    CUiFontInfo& texts = ctrl.GetElement("a", 0)->GetFontInfo();
    EXPECT_EQ(texts.GetSlot(0).jointIndex, 1);
    EXPECT_EQ(texts.GetSlot(1).jointIndex, 0);
    EXPECT_EQ(texts.GetSlot(2).jointIndex, -1);
}

TEST_F(UiCtrlBaseTest, ARepeatedKeyReplacesTheEarlierElement) {
    screen("Twice", {{.name = "a"}, {.name = "a"}});
    load();
    ctrl.Load(&catalog, "Twice");
    ctrl.Build(600);
    EXPECT_EQ(ctrl.GetKeys().size(), 2u);
    EXPECT_EQ(ctrl.GetElements().size(), 1u);
    EXPECT_EQ(ctrl.GetElement("a", 0)->GetPriority(), 599);
    EXPECT_EQ(rootPriorities(), (std::vector<std::int32_t>{599}));
}

TEST_F(UiCtrlBaseTest, NoRecordsOrNoScriptStillSortsAndBuilds) {
    screen("Empty", {});
    load();
    for (const char* name : {"Empty", "Missing"}) {
        CUiCtrlBase empty;
        const std::size_t requested = catalog.GetEntryCount();
        empty.Load(&catalog, name);
        EXPECT_EQ(catalog.GetEntryCount(), requested);
        empty.Build(600);
        EXPECT_TRUE(empty.IsBuilt()) << name;
        EXPECT_TRUE(empty.GetElements().empty());
    }
}

TEST_F(UiCtrlBaseTest, ElementKeysKeepTheirNamesAfterTheScriptGoes) {
    screen("Keys", {{.name = "a"}, {.name = "b", .index = 1}});
    load();
    ctrl.Load(&catalog, "Keys");
    ctrl.Build(600);
    // The scene script's bytes are overwritten: the keys hold their own names.
    const UiResource script = GetUiSceneScript("Keys");
    std::memset(const_cast<std::uint8_t*>(script.data), 'x', script.size);
    EXPECT_EQ(ctrl.GetElement("b", 1)->GetPriority(), 599);
    EXPECT_EQ(ctrl.GetKeys()[0].name, "a");
}

// A screen whose own code sets "Dicide" when asked.
class DecidingScreen : public CMenuCtrlBase {
public:
    void UpdateScreen(float) override {
        if (decide) {
            GetScript().SetTrigger("Dicide", 1);
        }
    }
    bool decide = false;
};

TEST_F(UiCtrlBaseTest, TheMenuScriptRunsAroundTheScreensOwnFrame) {
    using W = TestSupport::MenuScriptWriter;
    screen("Scripted", {{.name = "a"}});
    TestSupport::UiScriptWriter animations;
    animations.tables = {{"a", {{"in", 0.0f, 5.0f, 0}}}};
    addResource("ui_script", "Scripted", animations.build());
    W rules;
    rules.rule("Always", {}, 7, {W::Text("a"), W::Int(0), W::Int(1)});
    rules.rule("Dicide", {}, 8, {W::Text("a"), W::Int(0), W::Text("in")});
    rules.rule("IsEndAnim", {W::Text("a"), W::Int(0), W::Text("in")}, 7,
               {W::Text("a"), W::Int(0), W::Int(0)});
    addResource("menu_script", "Scripted", rules.build());
    load();
    DecidingScreen menu;
    menu.Load(&catalog, "Scripted");
    menu.AfterLoad(true, 600);
    CScriptUi* a = menu.GetElement("a", 0);
    EXPECT_FALSE(a->isRendered());
    menu.Update(1.0f);
    EXPECT_TRUE(a->isRendered());
    EXPECT_EQ(a->GetCurrentAnim(), 0u);
    menu.decide = true;
    menu.Update(1.0f);
    EXPECT_TRUE(a->IsCurrentAnim("in"));
    menu.decide = false;
    frame(5.0f);
    // Ended: the query's rule hides the element after the "Always" rule has shown it.
    menu.Update(1.0f);
    EXPECT_FALSE(a->isRendered());
    menu.Release();
}

} // namespace
