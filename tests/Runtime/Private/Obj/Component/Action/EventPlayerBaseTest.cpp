/*
 * Tests how a player steps through a timeline of events and calls its start and end callbacks as
 * the frame passes them. The fixture loads event types with different timings, tests add events of
 * those types, and start() connects timeline, data base and callbacks. Each stepFrame call then
 * decides from the old and new frame which events start, end or stay active. The callbacks write
 * short entries such as SA:Win@0 into a shared log, so one comparison checks events, receivers and
 * order together.
 */
#include "Runtime/Private/Obj/Component/Action/EventPlayerBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::EventPlayerBase;

// The callbacks are plain function pointers and can't carry a context, so they share this one log.
// It outlives a single test and is cleared in SetUp.
std::vector<std::string>& playerLog() {
    static std::vector<std::string> entries;
    return entries;
}

std::string tag(ComponentBase* eventer) {
    return eventer == nullptr ? "-" : eventer->getUserName();
}

void onPlayerStart(ComponentBase* eventer, sEvent* event) {
    // S or E for start or end, then the eventer, the event's name and its start frame cut to a
    // whole number. An event that starts at 0.5 is therefore logged as @0.
    playerLog().push_back("S" + tag(eventer) + ":" + event->name + "@" +
                          std::to_string(int(event->startFrame)));
}

void onPlayerEnd(ComponentBase* eventer, sEvent* event) {
    playerLog().push_back("E" + tag(eventer) + ":" + event->name + "@" +
                          std::to_string(int(event->startFrame)));
}

class EventPlayerBaseTest : public EngineTest::EventDataBaseFixture {
protected:
    void SetUp() override {
        EventDataBaseFixture::SetUp();
        playerLog().clear();
        // Types: Whole (timing 0), Shot (1), Win (2), Odd (5); Vars is the variable record's type.
        loadEvents(CsvTextWriter()
                       .table(definitionColumns(1))
                       .row("Whole", {"0", "0", "", "", "", "", "", ""})
                       .row("Shot", {"0", "1", "", "", "", "", "", ""})
                       .row("Win", {"0", "2", "", "", "", "", "", ""})
                       .row("Odd", {"0", "5", "", "", "", "", "", ""})
                       .row("Vars", {"2", "0", "", "flag", "INT", "", "1", ""})
                       .build());
        // Needs no timeline yet: events are added by the test itself, after the types are loaded.
        player = XelEngine::createComponent<EventPlayerBase>(false);
        eventer = XelEngine::createComponent<ComponentBase>(false);
        eventer->setUserName("A");
    }
    void TearDown() override {
        EngineTest::destroy(player, eventer);
        EventDataBaseFixture::TearDown();
    }

    // The type is looked up by name at once, so the types must be loaded before. Adding can move
    // the events already in the vector, so add them before the first step, because the player
    // hands out pointers into it.
    void add(const std::string& type, float start, float end, std::string syntax = "", int timing = 0) {
        sEvent event;
        event.name = type;
        event.typeIndex = events.findEventIndex(type);
        event.startFrame = start;
        event.endFrame = end;
        event.syntax = std::move(syntax);
        event.syntaxTiming = timing;
        timeline.push_back(event);
    }
    // Removes before it adds, so running it again for the same eventer doesn't register the
    // callbacks twice. Not to be confused with SetUp, which the test framework calls.
    void setUp(ComponentBase* who) {
        player->removeStartCallback(who, &onPlayerStart);
        player->removeEndCallback(who, &onPlayerEnd);
        player->addStartCallback(who, &onPlayerStart);
        player->addEndCallback(who, &onPlayerEnd);
    }
    void start() {
        // The player gets the address of the timeline, not the events, so changes made to the
        // vector later are seen by the next step.
        player->setTimeline(&timeline, &events);
        setUp(eventer);
    }
    std::vector<std::string> activeNames() const {
        std::vector<std::string> names;
        for (const sEvent* e : player->getActiveEvents()) {
            names.push_back(e->name + "@" + std::to_string(int(e->startFrame)));
        }
        return names;
    }

    std::vector<sEvent> timeline;
    EventPlayerBase* player = nullptr;
    ComponentBase* eventer = nullptr;
};

TEST_F(EventPlayerBaseTest, FirstStepCoversTheFrameBeforeZero) {
    add("Whole", 5, 6);
    add("Shot", 0, 1);
    add("Win", 0, 10);
    add("Win", 0.5f, 10);
    add("Odd", 0, 10);
    start();
    // The arguments are the old frame, the new frame, the length, whether it loops and whether
    // this is the first step. With the last one true, events at exactly frame 0 count as newly
    // reached, although the frame hasn't moved. Whole starts despite its start frame 5, the event
    // at 0.5 isn't reached yet, and the type with timing 5 doesn't run.
    player->stepFrame(0, 0, 40, false, true);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Whole@5", "SA:Shot@0", "SA:Win@0"}));
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Whole@5", "Shot@0", "Win@0"}));
    EXPECT_FLOAT_EQ(player->getCurrentFrame(), 0.0f);
    // The one-shot event is active only in its own step; the whole-timeline one never ends.
    playerLog().clear();
    player->stepFrame(0, 12, 40, false, false);
    // Going from 0 to 12 passes the whole event from 0.5 to 10, so it starts and ends within one
    // step. The second end belongs to the event that began at 0. Shot just leaves the active list,
    // without an end call.
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Win@0", "EA:Win@0", "EA:Win@0"}));
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Whole@5"}));
}

TEST_F(EventPlayerBaseTest, LoopWrapEndsRestartsAndKeepsSpanningEvents) {
    // This event ends at 45, past the loop length of 40, so it is still active at frame 38 and it
    // is the wrap that ends it.
    add("Win", 30, 45);
    add("Win", 0, 5);
    add("Win", 10, 20);
    add("Win", 0, 40); // spans the whole 40-frame loop
    start();
    player->stepFrame(0, 0, 40, true, true);
    player->stepFrame(0, 38, 40, true, false);
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Win@30", "Win@0"}));
    playerLog().clear();
    player->stepFrame(38, 3, 40, true, false);
    // Starts come before ends; the spanning event neither ends nor starts again.
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Win@0", "EA:Win@30", "EA:Win@10"}));
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Win@0", "Win@0"}));
    playerLog().clear();
    player->stepFrame(3, 40, 40, true, false);
    // Within one step the starts follow the order of the timeline and not the start frames: the
    // event at 30 was added first and is logged before the one at 10.
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Win@30", "SA:Win@10", "EA:Win@0", "EA:Win@10"}));
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Win@30", "Win@0"}));
}

TEST_F(EventPlayerBaseTest, ConditionsGateEvents) {
    add("Win", 0, 20, "flag==1", 0);
    add("Win", 10, 20, "flag==1", 1);
    // The conditions read the variable flag, which begins at 1 from the Vars row, so the first
    // event may start at once.
    player->setVariableDataBase(&events);
    start();
    player->stepFrame(0, 0, 40, false, true);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Win@0"}));

    // Timing 0 ends the event when the condition turns false and starts it again when it holds again.
    playerLog().clear();
    player->setVariableInt("flag", 0);
    // This step reaches frame 10, where the second event would start. Its condition is checked at
    // that moment only and is false.
    player->stepFrame(0, 10, 40, false, false);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"EA:Win@0"}));
    // Timing 1 was false at its start: it never runs, even once the condition holds.
    playerLog().clear();
    player->setVariableInt("flag", 1);
    player->stepFrame(10, 12, 40, false, false);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Win@0"}));
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Win@0"}));
    playerLog().clear();
    player->stepFrame(12, 25, 40, false, false);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"EA:Win@0"}));
}

TEST_F(EventPlayerBaseTest, RegistrationsStayUniqueAndGoneEventersAreDropped) {
    add("Shot", 0, 1);
    start();
    setUp(eventer); // the set-up sequence run twice
    EXPECT_EQ(player->registry().startCallbacks.size(), 1u);
    EXPECT_EQ(player->registry().endCallbacks.size(), 1u);
    EXPECT_TRUE(player->removeStartCallback(eventer, &onPlayerStart));
    EXPECT_FALSE(player->removeStartCallback(eventer, &onPlayerStart));
    // Puts the first registration back at the end of an empty list, so A is called before B and
    // the null eventer, in the order they were added.
    player->addStartCallback(eventer, &onPlayerStart);

    auto* second = XelEngine::createComponent<ComponentBase>(false);
    second->setUserName("B");
    setUp(second);
    player->addStartCallback(nullptr, &onPlayerStart);
    player->stepFrame(0, 0, 10, false, true);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Shot@0", "SB:Shot@0", "S-:Shot@0"}));

    delete second;
    playerLog().clear();
    // The step must notice that B is gone before calling it. Its start registration is dropped on
    // the way, which leaves those of A and of the null eventer.
    player->stepFrame(0, 0, 10, false, true);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Shot@0", "S-:Shot@0"}));
    EXPECT_EQ(player->registry().startCallbacks.size(), 2u);
    // A null eventer removes the registrations of gone and null eventers.
    EXPECT_TRUE(player->removeEndCallback(nullptr, &onPlayerEnd));
    EXPECT_EQ(player->registry().endCallbacks.size(), 1u);
}

TEST_F(EventPlayerBaseTest, StopActiveEventsEndsAllButKeptAndOneShot) {
    add("Whole", 0, 0);
    add("Shot", 0, 1);
    add("Win", 0, 10);
    start();
    player->stepFrame(0, 0, 40, false, true);
    std::vector<sEvent*> keep{&timeline[0]};
    playerLog().clear();
    player->stopActiveEvents(&keep);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"EA:Win@0"}));
    // The kept event is spared the end call, but it leaves the active list like the others until
    // the next step builds the list again.
    EXPECT_TRUE(player->getActiveEvents().empty());
    // Its bit stays set: the next step finds it active again without a new start.
    playerLog().clear();
    player->stepFrame(0, 2, 40, false, false);
    EXPECT_TRUE(playerLog().empty());
    EXPECT_TRUE(player->isEventActive("Win"));
    EXPECT_FALSE(player->isEventActive("Shot"));
    EXPECT_EQ(player->findEvents("Win").size(), 1u);
}

TEST_F(EventPlayerBaseTest, WithoutTimelineNothingHappens) {
    player->stepFrame(0, 5, 40, false, true);
    EXPECT_FLOAT_EQ(player->getCurrentFrame(), 5.0f);
    EXPECT_TRUE(player->findEvents("Win").empty());
    EXPECT_TRUE(player->evaluateEventFlags(0, 5, 40, false, true).empty());
    // A timeline without a data base isn't enough: the events' types can't be looked up, so the
    // step leaves the active list empty.
    player->setTimeline(&timeline, nullptr);
    add("Win", 0, 10);
    player->stepFrame(0, 5, 40, false, true);
    EXPECT_TRUE(player->getActiveEvents().empty());
    EXPECT_TRUE(player->findEvents("Win").empty());
}

TEST_F(EventPlayerBaseTest, VariablesReadAndWriteThroughTheRecord) {
    EXPECT_EQ(player->getVariableType("flag"), -1);
    player->setVariableDataBase(&events);
    EXPECT_EQ(player->getVariableType("flag"), 0);
    EXPECT_EQ(player->getVariableText("flag"), "1");
    // The variable is an INT, so the value is converted when written: 7.9 is cut to 7, not
    // rounded, the text 12 becomes the number and false becomes 0.
    player->setVariableFloat("flag", 7.9f);
    EXPECT_EQ(player->getVariableText("flag"), "7");
    player->setVariableString("flag", "12");
    EXPECT_EQ(player->getVariableText("flag"), "12");
    player->setVariableBool("flag", false);
    EXPECT_EQ(player->getVariableText("flag"), "0");
    // Built-ins are floats; a plain player has no blend position.
    EXPECT_EQ(player->getVariableType("BLEND_X"), 3);
    EXPECT_EQ(player->getVariableText("BLEND_X"), "");
    EXPECT_EQ(player->getVariableType("nothing"), -1);
    EXPECT_EQ(player->getVariableText("nothing"), "");
    // Writing to an unknown name must have no effect and not crash.
    player->setVariableInt("nothing", 3);
    // A second data base replaces the record and returns the old block.
    const std::size_t blocks = memory.cpuBlockCount();
    player->setVariableDataBase(&events);
    EXPECT_EQ(memory.cpuBlockCount(), blocks);
}

TEST_F(EventPlayerBaseTest, EventsEditedInPlaceAreReadByTheNextStep) {
    add("Win", 10, 20);
    add("Shot", 5, 5);
    add("Win", 30, 40);
    player->setVariableDataBase(&events);
    player->setVariableInt("flag", 0);
    start();
    player->stepFrame(0, 0, 40, false, true);
    EXPECT_TRUE(playerLog().empty());
    // Frames, type and condition changed in the timeline itself, without setting it again.
    timeline[0].startFrame = 0;
    // Only the type index changes, and the name stays Shot. As a whole-timeline event it now
    // starts at frame 1 in spite of its start frame 5, and the log still calls it Shot@5.
    timeline[1].typeIndex = events.findEventIndex("Whole");
    timeline[2].startFrame = 0;
    // The third event now begins at 0 too, but flag is 0, so its new condition holds it back and
    // it is missing from the log.
    timeline[2].syntax = "flag==1";
    player->stepFrame(0, 1, 40, false, true);
    EXPECT_EQ(playerLog(), (std::vector<std::string>{"SA:Win@0", "SA:Shot@5"}));
}

} // namespace
