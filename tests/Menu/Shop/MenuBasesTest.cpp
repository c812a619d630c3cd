/*
 * Checks the common behaviour of menu widgets: how an item plays its numbered animations and runs
 * their end hooks, how a press travels through nested selectors, and which elements a change of
 * visibility reaches. Small derived types count hooks or write a log, so that the tests see which
 * reaction ran. The fixture builds a real screen with three elements, since animations and
 * visibility need elements to act on.
 */
#include "Menu/Shop/MenuBases.h"

#include "Ui/ScriptUi.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::Anim;

class MenuBasesTest : public TestSupport::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // base_child hangs on a joint of base_item and so belongs to its subtree, while base_other
        // stands alone. The visibility test depends on this difference. The animations last 3
        // frames, so a dozen frames are enough to play two of them to the end.
        element("Bases", {.name = "base_item",
                          .joints = {"j1"},
                          .animations = {Anim("in", 3), Anim("out", 3), Anim("loop", 3)}});
        element("Bases", {.name = "base_child", .parent = "base_item", .parentJoint = "j1"});
        element("Bases", {.name = "base_other", .animations = {Anim("in", 3)}});
        loadScreens();
        screen.Init();
        screen.Load(&catalog, "Bases");
        screen.Setup();
        ASSERT_TRUE(screen.IsBuilt());
    }
    void releaseScreens() override { screen.Release(); }
    CScriptUi* get(const char* name) { return screen.GetElement(name, 0); }

    CMenuCtrlBase screen{&game};
};

// Counts its hooks; the entry 6 hook plays entry 7 with the given follow-up.
struct HookedItem : MenuItemBase {
    // This starts an animation from inside an end hook, while Update() is still dealing with the
    // entry that has just ended.
    void OnAnim6End() override {
        ++ends6;
        PlayAnim(7, followUp);
    }
    void OnAnim7End() override { ++ends7; }
    std::int32_t followUp = 0;
    int ends6 = 0;
    int ends7 = 0;
};

TEST_F(MenuBasesTest, EntriesPlayThroughTheTableAndTheirHooksRunOnceTracked) {
    for (const std::int32_t followUp : {0, 2}) {
        HookedItem item;
        item.element = get("base_item");
        item.animNames[2] = "loop";
        item.animNames[6] = "in";
        item.animNames[7] = "out";
        item.followUp = followUp;

        EXPECT_FALSE(item.PlayAnim(0, 6)) << "entry 0 is never named";
        EXPECT_EQ(item.nextAnim, 6) << "but its follow-up stays queued";
        EXPECT_EQ(item.curAnim, 0);

        // The follow-up 0 replaces the 6 left in the queue by the refused call above; otherwise
        // entry 6 could play a second time and its hook run again.
        ASSERT_TRUE(item.PlayAnim(6, 0));
        for (int i = 0; i < 12; ++i) {
            item.Update();
            frame();
        }
        EXPECT_EQ(item.ends6, 1) << followUp;
        if (followUp == 0) {
            // Played by the hook with nothing queued: untracked, it ends without its hook.
            EXPECT_TRUE(item.element->IsCurrentAnim("out"));
            EXPECT_EQ(item.ends7, 0);
            EXPECT_EQ(item.curAnim, 0);
        } else {
            // The queued entry takes over at once and is the one tracked.
            EXPECT_TRUE(item.element->IsCurrentAnim("loop"));
            EXPECT_EQ(item.ends7, 0);
        }
    }
}

// Writes which selector reacted to which press.
struct LoggingSelector : MenuSelectorBase {
    // The log is held by reference and shared, so it must outlive the selectors; the entries of
    // several selectors end up in one list in the order they were made.
    LoggingSelector(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void OnUp() override { log.push_back(name + " up"); }
    void OnDecide() override { log.push_back(name + " decide"); }
    void OnCancel() override { log.push_back(name + " cancel"); }
    std::string name;
    std::vector<std::string>& log;
};

TEST_F(MenuBasesTest, APressReachesTheSelectorInState2AlongTheNestedChain) {
    struct Case {
        std::int32_t outer;
        bool nested;
        std::int32_t inner;
        std::vector<std::string> expected;
    };
    // State 3 hands the press to the nested selector, state 2 reacts itself and passes nothing on,
    // and states 0 and 1 ignore it. With outer and middle in 3 and inner in 2, only "inner decide"
    // is written. State 3 with no nested selector must do nothing rather than follow the null
    // pointer.
    for (const Case& c : {Case{3, true, 2, {"inner decide"}}, Case{2, true, 2, {"outer decide"}},
                          Case{3, false, 2, {}}, Case{3, true, 0, {}}, Case{1, true, 2, {}}}) {
        std::vector<std::string> log;
        LoggingSelector outer("outer", log);
        LoggingSelector middle("middle", log);
        LoggingSelector inner("inner", log);
        outer.state = c.outer;
        outer.nested = c.nested ? &middle : nullptr;
        middle.state = 3;
        middle.nested = &inner;
        inner.state = c.inner;
        outer.Decide();
        EXPECT_EQ(log, c.expected) << c.outer << " " << c.nested << " " << c.inner;
    }
    // Each press goes to its own reaction.
    std::vector<std::string> log;
    LoggingSelector one("one", log);
    one.state = 2;
    one.Up();
    one.Cancel();
    // OnDown is not overridden here, so this press leaves no entry in the log.
    one.Down();
    EXPECT_EQ(log, (std::vector<std::string>{"one up", "one cancel"}));
}

TEST_F(MenuBasesTest, HidingAPlainWidgetHidesItsChildrenAndAnItemItsElementSubtree) {
    MenuItemBase item;
    item.element = get("base_item");
    MenuItemBase other;
    other.element = get("base_other");
    MenuUIBase plain;
    plain.children = {&item, &other};
    plain.SetVisible(true);
    // Confirms that the child was visible before, otherwise the checks for hidden elements below
    // would prove nothing.
    ASSERT_TRUE(get("base_child")->isRendered());
    plain.SetVisible(false);
    EXPECT_FALSE(get("base_item")->isRendered());
    EXPECT_FALSE(get("base_child")->isRendered());
    EXPECT_FALSE(get("base_other")->isRendered());

    // An item's children are other widgets: they keep their elements as they are.
    plain.SetVisible(true);
    item.children = {&other};
    item.SetVisible(false);
    EXPECT_FALSE(get("base_item")->isRendered());
    EXPECT_FALSE(get("base_child")->isRendered());
    EXPECT_TRUE(get("base_other")->isRendered());
}

} // namespace
