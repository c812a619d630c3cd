/*
 * Checks which virtual handler an event name leads to when an event starts, when it ends and when
 * the action changes. A recording subclass replaces the handlers but keeps the base class's
 * dispatch, so its list of calls shows the routing by itself. Other tests let base handlers run,
 * to check the link kept for a melee attack and the effect of a single override.
 */
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::AttackGameObject;
using XelEngine::sEvent;
using XelEngine::Component::Action::Eventer::EventerActionDefault;

// Every handler overridden to record its call; the dispatchers are the base's.
class RecordingHandlers : public EventerActionDefault {
public:
    // Entries read "handler:event name" in call order, for example "_startVoice:Voice".
    std::vector<std::string> calls;

// The # operator turns the handler's name into a string literal, which joins with ":" before the
// event name is added. The macro suits handlers that return void; the melee start returns a
// pointer and is written out by hand.
#define RECORD(handler)                                                                                      \
    void handler(const sEvent& e) override {                                                                 \
        calls.push_back(#handler ":" + e.name);                                                              \
    }
    RECORD(_startNonInput)
    RECORD(_startNonComboInput)
    RECORD(_startComboStart)
    RECORD(_startRotateSpeed)
    RECORD(_startAttack_Bullet)
    RECORD(_startEffect_OneShot)
    RECORD(_startEffect_Loop)
    RECORD(_startSE_OneShot)
    RECORD(_startSE_Loop)
    RECORD(_startVoice)
    RECORD(_startCollisionControl)
    RECORD(_endNonInput)
    RECORD(_endNonComboInput)
    RECORD(_endComboStart)
    RECORD(_endRotateSpeed)
    RECORD(_endAttack_Melee)
    RECORD(_endEffect_Loop)
    RECORD(_endSE_Loop)
    RECORD(_endCollisionControl)
#undef RECORD
    AttackGameObject* _startAttack_Melee(const sEvent& e) override {
        calls.push_back("_startAttack_Melee:" + e.name);
        // A null carrier stands for a melee start that created no object.
        return nullptr;
    }
};

// Overrides one start handler only.
class OneOverride : public EventerActionDefault {
public:
    int effects = 0;
    // Does not call the base version, so the event's whole effect here is the count.
    void _startEffect_OneShot(const sEvent&) override { ++effects; }
};

class EventerActionDefaultTest : public EngineTest::EventerFixture {};

TEST_F(EventerActionDefaultTest, DispatchesTheTwelveNamesByHash) {
    // The hash table has a fixed order; index 4 is also the place of "Attack_Melee" in the cases
    // below.
    EXPECT_EQ(EventerActionDefault::handledEventHashes()[4], Xellib::hashName("Attack_Melee"));
    struct Case {
        const char* name;
        const char* start;
        const char* end; // "" when the end does nothing
    };
    const Case cases[] = {
        {"NonInput", "_startNonInput", "_endNonInput"},
        {"NonComboInput", "_startNonComboInput", "_endNonComboInput"},
        {"ComboStart", "_startComboStart", ""},
        {"RotateSpeed", "_startRotateSpeed", "_endRotateSpeed"},
        {"Attack_Melee", "_startAttack_Melee", "_endAttack_Melee"},
        {"Attack_Bullet", "_startAttack_Bullet", ""},
        {"Effect_OneShot", "_startEffect_OneShot", ""},
        {"Effect_Loop", "_startEffect_Loop", "_endEffect_Loop"},
        {"SE_OneShot", "_startSE_OneShot", ""},
        {"SE_Loop", "_startSE_Loop", "_endSE_Loop"},
        {"Voice", "_startVoice", ""},
        {"CollisionControl", "_startCollisionControl", "_endCollisionControl"},
        {"Other", "", ""},
    };
    auto* handlers = attachEventer<RecordingHandlers>();
    for (const Case& c : cases) {
        // One recorder serves all cases, so the calls of the previous name have to be dropped.
        handlers->calls.clear();
        sEvent& e = event(c.name);
        handlers->onEventStart(&e);
        handlers->onEventEnd(&e);
        std::vector<std::string> expected;
        // Empty names are skipped, so "Voice" expects one call and the unknown "Other" expects
        // none.
        for (const char* handler : {c.start, c.end}) {
            if (*handler != '\0') {
                expected.push_back(std::string(handler) + ":" + c.name);
            }
        }
        EXPECT_EQ(handlers->calls, expected) << c.name;
    }
}

// The link is made even when the start handler returns null, so the active list has one entry
// whose object is null. Ending must cope with that.
TEST_F(EventerActionDefaultTest, AMeleeStartWithoutCarrierStillLinksAndItsEndDeletesNothing) {
    auto* eventer = attachEventer<RecordingHandlers>();
    sEvent& melee = event("Attack_Melee");
    eventer->onEventStart(&melee);
    ASSERT_EQ(eventer->activeEvents().size(), 1u);
    EXPECT_EQ(eventer->activeEventObject(0), nullptr);
    // The base end: removes the link, deletes nothing.
    eventer->EventerActionDefault::_endAttack_Melee(melee);
    EXPECT_TRUE(eventer->activeEvents().empty());
    EXPECT_FALSE(manager->isDeleted(owner));
}

// Four events are started but the count is 1: the other names, known or not, never reach the
// override.
TEST_F(EventerActionDefaultTest, OverridingOneStartHandlerChangesOnlyThatEvent) {
    auto* eventer = attachEventer<OneOverride>();
    for (const char* name : {"Effect_OneShot", "Effect_Loop", "SE_OneShot", "Other"}) {
        eventer->onEventStart(&event(name));
    }
    EXPECT_EQ(eventer->effects, 1);
}

// The query runs the start form and the change runs the end form. Two ComboStart entries still
// give one call each, while a null list and a list without ComboStart give none.
TEST_F(EventerActionDefaultTest, ActionChangesRunTheComboStartFormsWithTheFirstComboStart) {
    auto* handlers = attachEventer<RecordingHandlers>();
    std::vector<sEvent> list{event("Voice"), event("ComboStart"), event("ComboStart")};
    list[1].startFrame = 3.0f;
    handlers->onActionChangeQuery(&list);
    handlers->onActionChanged(&list);
    handlers->onActionChanged(nullptr);
    std::vector<sEvent> none{event("Voice")};
    handlers->onActionChangeQuery(&none);
    EXPECT_EQ(handlers->calls,
              (std::vector<std::string>{"_startComboStart:ComboStart", "_endComboStart:ComboStart"}));
}

} // namespace
