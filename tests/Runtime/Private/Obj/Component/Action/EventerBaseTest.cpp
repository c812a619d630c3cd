/*
 * Checks how an eventer finds an event player in its tree, registers its callbacks there once and
 * keeps a list of active events. The cases vary the order in which eventers and players are
 * attached and deleted, since linking happens on tree changes as well as in setup(). Recording
 * eventers write to one static log that SetUp clears, which makes the order of calls across
 * several eventers visible. The last case covers action eventers, which register with an
 * ActManager in addition to the player part.
 */
#include "Runtime/Private/Obj/Component/Action/EventerBase.h"

#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Action/EventPlayerBase.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::EventerBase;
using XelEngine::Component::EventPlayerBase;
using XelEngine::Component::Action::ActManager;
using XelEngine::Component::Action::Eventer::EventerActionBase;

// Records what the player hands it, tagged with its user name.
class RecordingEventer : public EventerBase {
public:
    void onEventStart(sEvent* event) override {
        // Event "Other" started on eventer "A" is logged as "SAOther"; its end is logged as
        // "EAOther".
        log().push_back("S" + std::string(getUserName()) + event->name);
    }
    void onEventEnd(sEvent* event) override {
        log().push_back("E" + std::string(getUserName()) + event->name);
    }
    static std::vector<std::string>& log() {
        // Shared by all recorders and alive across cases, which is why SetUp has to clear it.
        static std::vector<std::string> entries;
        return entries;
    }
};

class EventerBaseTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        RecordingEventer::log().clear();
    }
    RecordingEventer* recorder(const char* name) {
        auto* eventer = XelEngine::createComponent<RecordingEventer>(true);
        eventer->setUserName(name);
        owner->attachChild(eventer);
        return eventer;
    }
    EventPlayerBase* player() {
        auto* made = XelEngine::createComponent<EventPlayerBase>(true);
        // Attaching changes the owner's tree, and that is what lets eventers already there link to
        // the new player.
        owner->attachChild(made);
        return made;
    }
    // One window event from frame 0 to 5, started and then ended.
    void playWindow(EventPlayerBase* on) {
        timeline.push_back(event("Other"));
        timeline.back().startFrame = 0.0f;
        timeline.back().endFrame = 5.0f;
        // The player receives the address of the vector, so the timeline is a member of the
        // fixture and not a local of this helper.
        on->setTimeline(&timeline, &events);
        // This step begins the window at frame 0; the next one reaches 10, past the end frame 5,
        // and so ends it.
        on->stepFrame(0, 0, 40, false, true);
        on->stepFrame(0, 10, 40, false, false);
    }
    std::vector<sEvent> timeline;
};

TEST_F(EventerBaseTest, LinksAtTheFirstTreeChangeThatFindsAPlayerAndOnlyOnce) {
    RecordingEventer* a = recorder("A");
    EXPECT_EQ(a->getEventPlayer(), nullptr);
    EventPlayerBase* p = player(); // attaching it changes the tree
    EXPECT_EQ(a->getEventPlayer(), p);
    RecordingEventer* b = recorder("B");
    EXPECT_EQ(b->getEventPlayer(), p);
    // The eventer is linked already, so further setups must add nothing: two eventers leave two
    // callbacks of each kind. A second registration would show up as repeated log entries.
    a->setup();
    a->setup();
    EXPECT_EQ(p->registry().startCallbacks.size(), 2u);
    EXPECT_EQ(p->registry().endCallbacks.size(), 2u);
    playWindow(p);
    EXPECT_EQ(RecordingEventer::log(),
              (std::vector<std::string>{"SAOther", "SBOther", "EAOther", "EBOther"}));
}

TEST_F(EventerBaseTest, APlayerDestroyedFirstCostsNothingAndTheNextSetupLooksAgain) {
    RecordingEventer* a = recorder("A");
    EventPlayerBase* first = player();
    delete first;
    // The link clears itself when the player goes, so no deleted player can be reached through it.
    EXPECT_EQ(a->getEventPlayer(), nullptr);
    EventPlayerBase* second = player();
    EXPECT_EQ(a->getEventPlayer(), second);
    delete second;
    delete a; // neither calls the gone player nor fails
}

TEST_F(EventerBaseTest, ActiveEventLinksAreToldApartByTheirData) {
    RecordingEventer* a = recorder("A");
    sEvent& one = event("SE_Loop", {{"se_name1", "one"}});
    sEvent& two = event("SE_Loop", {{"se_name1", "two"}});
    // -1 means not found, and removeActiveEvent answers it with false, so the result of a search
    // can be passed on unchecked.
    EXPECT_EQ(a->findActiveEvent(one), -1);
    EXPECT_FALSE(a->removeActiveEvent(-1));
    a->addActiveEvent(one, owner);
    // A null object is allowed; the event is still recorded and can be found.
    a->addActiveEvent(two, nullptr);
    EXPECT_EQ(a->findActiveEvent(one), 0);
    EXPECT_EQ(a->findActiveEvent(two), 1);
    EXPECT_EQ(a->activeEventObject(0), owner);
    EXPECT_EQ(a->activeEventObject(1), nullptr);
    // An equal copy at another address matches by content; another name never does.
    sEvent& copy = event("SE_Loop", {{"se_name1", "two"}});
    EXPECT_EQ(a->findActiveEvent(copy), 1);
    EXPECT_EQ(a->findActiveEvent(event("SE_OneShot", {{"se_name1", "two"}})), -1);
    EXPECT_FALSE(a->removeActiveEvent(-1));
    EXPECT_EQ(a->activeEvents().size(), 2u);
    EXPECT_TRUE(a->removeActiveEvent(0));
    // Removing an entry moves the later ones down, here from 1 to 0, so an index must be looked up
    // again after each removal.
    EXPECT_EQ(a->findActiveEvent(two), 0);
}

TEST_F(EventerBaseTest, AnActionEventerRegistersOnceWithItsManagerAndTakesItBackWhenItGoes) {
    auto* eventer = XelEngine::createComponent<EventerActionBase>(true);
    // Attached before the manager exists, so the link has to come from the tree change that the
    // manager's attachment causes.
    owner->attachChild(eventer);
    auto* actions = XelEngine::createComponent<ActManager>(true);
    owner->attachChild(actions);
    EXPECT_EQ(eventer->getActManager(), actions);
    // The ActManager serves as the event player too, so both links lead to the same object.
    EXPECT_EQ(eventer->getEventPlayer(), actions);
    eventer->setup();
    EXPECT_EQ(actions->state().queryCallbacks.size(), 1u);
    EXPECT_EQ(actions->state().listenerCallbacks.size(), 1u);
    EXPECT_EQ(actions->registry().startCallbacks.size(), 1u);
    // The query is a static function that gets the eventer as its first argument; by default it
    // allows the change of action.
    EXPECT_TRUE(EventerActionBase::actionChangeQuery(eventer, "a", "b", nullptr));
    delete eventer;
    // A callback left behind would be run for an eventer that no longer exists.
    EXPECT_TRUE(actions->state().queryCallbacks.empty());
    EXPECT_TRUE(actions->state().listenerCallbacks.empty());
}

} // namespace
