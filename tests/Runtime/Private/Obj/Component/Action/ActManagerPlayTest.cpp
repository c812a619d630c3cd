/*
 * Puts an action manager into a small object tree with a model animation, a movement and a turning
 * component, then checks what playing an action does to them. Tests register tables built as text,
 * call playAction, advance by hand and compare the resulting state. The callbacks, which are plain
 * functions, write into two shared string lists, one for events and listeners and one for alerts.
 * Whole lists are compared, so the order of calls counts as much as their number, and tests clear
 * the log between steps.
 */
#include "Runtime/Private/Obj/Component/Action/ActManager.h"

#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace XelEngine::Component::Action;
using EngineTest::kAdjustColumns;
using TestSupport::CsvTextWriter;
using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::ModelAnim;
using XelEngine::Component::Movement;
using XelEngine::Private::ResourceManager;

// The callbacks are plain function pointers and cannot capture a test's variables, so their
// entries go to this one list. It outlives a test, which is why SetUp empties it.
std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
}

// Writes the event name and its power value, so that two events of one type can be told apart: a
// Hit with power 1 gives "S:Hit:1".
void onStart(ComponentBase*, sEvent* event) {
    log().push_back("S:" + event->name + ":" + std::to_string(event->getInt("power")));
}

void onEnd(ComponentBase*, sEvent* event) {
    log().push_back("E:" + event->name + ":" + std::to_string(event->getInt("power")));
}

std::vector<std::string>& alerts() {
    static std::vector<std::string> entries;
    return entries;
}

// Joins code and message with a colon, so an unknown action "nothing" is recorded as
// "action_not_find:nothing".
void recordAlert(const std::string& code, const std::string& message) {
    alerts().push_back(code + ":" + message);
}

// Owns the components around the manager, while the manager itself belongs to the base fixture.
// The images and the model are members, so they are still alive when TearDown deletes the body
// that uses the model.
class ActManagerPlayTest : public EngineTest::ActManagerFixture {
protected:
    void SetUp() override {
        // The base comes first because it creates the manager that is attached below.
        ActManagerFixture::SetUp();
        log().clear();
        alerts().clear();
        // The observer is shared by the whole process, so TearDown has to take it out again.
        XelEngine::setEngineAlertObserverForTesting(&recordAlert);
        root = XelEngine::createComponent<XelEngine::GameObject>(false);
        body = XelEngine::createComponent<ModelAnim>(true);
        body->setUserName("body");
        // Motions play on a model's joints.
        TestSupport::Qmd2Writer skeleton;
        skeleton.joint("root", {0, 0, 0}, -1);
        modelImage = skeleton.build();
        ASSERT_EQ(model.construct(modelImage.data(), modelImage.size(), nullptr, nullptr), 1);
        body->setModel(&model, nullptr, 0);
        movement = XelEngine::createComponent<Movement>(true);
        turning = XelEngine::createComponent<XelEngine::Component::RotateMovement>(true);
        root->attachChild(body);
        root->attachChild(movement);
        root->attachChild(turning);
        root->attachChild(manager);
        // Called after the last attach, so that the manager meets a tree in which its sibling
        // components are already present.
        manager->onTreeChanged();
        manager->addStartCallback(nullptr, &onStart);
        manager->addEndCallback(nullptr, &onEnd);
        // Registers the event types and their variables before a test's adjust tables name them.
        registAdjust(true);
        motion30 = motionImage(30);
        motion60 = motionImage(60);
        ResourceManager* resources = ResourceManager::getInstance();
        // The names given here are what the motion cells of the action rows refer to. The base
        // TearDown clears the resource types again, which drops both motions.
        resources->acquireMotion(motion30.data(), motion30.size(), "m30", false);
        resources->acquireMotion(motion60.data(), motion60.size(), "m60", false);
    }
    void TearDown() override {
        XelEngine::setEngineAlertObserverForTesting(nullptr);
        // The base TearDown deletes the manager after root is gone, so it has to leave the tree
        // first.
        root->detachChild(manager);
        delete turning;
        delete movement;
        delete body;
        delete root;
        ActManagerFixture::TearDown();
    }
    // One frame: the model animation advances, then the manager.
    void frame(float step = 1.0f) {
        // With this order the manager judges the motion at the position reached in the same frame.
        // Tests that count frames up to a transition rely on it.
        body->update(step);
        manager->update(step);
    }

    std::vector<std::uint8_t> modelImage;
    Xellib::CQmd2 model;
    XelEngine::GameObject* root = nullptr;
    ModelAnim* body = nullptr;
    Movement* movement = nullptr;
    XelEngine::Component::RotateMovement* turning = nullptr;
    std::vector<std::uint8_t> motion30;
    std::vector<std::uint8_t> motion60;
};

// An adjust record has its own name and events but borrows motion and settings from the table it
// refers to. The test plays such a record, then a table that has no record.
TEST_F(ActManagerPlayTest, AdjustRecordLendsItsEventsToTheReferencedTable) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("pl\\sub\\atk_base", {{"body", "m60"}}, {"10", "-1", "1"}))
                    .row("1", actRow("pl\\sub\\run", {{"body", "m30"}}, {"0", "-1", "1", "", "1"}))
                    .build());
    registAdjustTable(CsvTextWriter()
                          .table(kAdjustColumns)
                          .row("0", {"_base_info_", "", "", "act_name", "atk01", "ref_actmng_name",
                                     "atk_base", "total_frame", "30", "folder_name", "pl\\sub"})
                          .row("1", {"Hit", "", "", "power", "1", "_evt_frame_st", "0", "_evt_frame_ed", "5"})
                          .row("2", {"Hit", "", "", "power", "2", "_evt_frame_st", "3", "_evt_frame_ed", "8"})
                          .build());
    // This is the adjust record's name; no table is called that. The record's reference leads on
    // to "atk_base", which is kept as the requested name.
    manager->playAction("atk01");
    const auto& impl = manager->state();
    EXPECT_EQ(impl.actionName, "atk01");
    EXPECT_EQ(impl.requestedName, "atk_base");
    // The record gives the folder without a closing backslash; the stored form has one.
    EXPECT_EQ(impl.folderName, "pl\\sub\\");
    EXPECT_EQ(body->getMotion(), XelEngine::Private::findMotion("m60"));
    // Table end -1 with a total frame of 30 from start 10: frames 10 to 40.
    const auto state = body->getPlayState();
    EXPECT_FLOAT_EQ(state.startFrame, 10.0f);
    EXPECT_FLOAT_EQ(state.currentFrame, 10.0f);
    EXPECT_FLOAT_EQ(state.endFrame, 40.0f);
    // Event windows count from the start of the action, not in motion frames: the window from 0
    // opens within playAction although the motion stands at frame 10.
    EXPECT_EQ(log(), (std::vector<std::string>{"S:Hit:1"}));
    log().clear();
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    // The second window opens at frame 3 and the first closes at frame 5, so the start comes
    // before the end. The second one, 3 to 8, is still open here.
    EXPECT_EQ(log(), (std::vector<std::string>{"S:Hit:2", "E:Hit:1"}));
    EXPECT_FLOAT_EQ(impl.actionFrame, 5.0f);
    EXPECT_FLOAT_EQ(impl.actionTime, 5.0f);

    // Without an adjust record the table's own name gives the folder.
    log().clear();
    manager->playAction("run");
    // Changing the action closes the window that was still open. Nothing starts, because "run" has
    // no adjust record and so no events.
    EXPECT_EQ(log(), (std::vector<std::string>{"E:Hit:2"}));
    EXPECT_EQ(impl.actionName, "run");
    EXPECT_EQ(impl.folderName, "pl\\sub\\");
    EXPECT_EQ(impl.folderParts, (std::vector<std::string>{"pl", "sub"}));
    std::string name;
    std::string folder;
    EXPECT_EQ(manager->getCurrentActionName(&name, &folder), "run");
    EXPECT_EQ(folder, "pl\\sub\\");
}

// Checks which source wins for a play value: the table row's settings, the parameters passed to
// playAction, or the texts in the motion's own cells.
TEST_F(ActManagerPlayTest, OverridesAndEntryTextsReplaceTheirValues) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("a", {{"body", "m30"}}, {"2", "20", "1.5", "4", "1"}))
                    .row("1", actRow("b", {{"body", "m30", "", "", "3", "9", "0.5", "7", "false"}},
                                     {"2", "20", "1.5", "4", "1"}))
                    .build());
    // The fields holding 239 or 0xEF leave the table's values in place; just the speed is
    // replaced. So start 2, end 20, fusion 4 and the loop stay, while 1.5 becomes 2.
    MotionPlayParams speed{239.0f, 2.0f, 239.0f, 239.0f, 0xEF, 239.0f};
    manager->playAction("a", &speed);
    auto state = body->getPlayState();
    EXPECT_FLOAT_EQ(state.playSpeed, 2.0f);
    EXPECT_FLOAT_EQ(state.startFrame, 2.0f);
    EXPECT_FLOAT_EQ(state.currentFrame, 2.0f);
    EXPECT_FLOAT_EQ(state.endFrame, 20.0f);
    EXPECT_FLOAT_EQ(body->motionState().getDuration(), 4.0f);
    EXPECT_EQ(state.loop, 1);
    manager->playAction("b");
    state = body->getPlayState();
    // Both rows have the same settings, but the cells of this row's motion take their place: 3
    // instead of 2, 9 instead of 20, 0.5 instead of 1.5, 7 instead of 4, and "false" turns the
    // loop off.
    EXPECT_FLOAT_EQ(state.startFrame, 3.0f);
    EXPECT_FLOAT_EQ(state.endFrame, 9.0f);
    EXPECT_FLOAT_EQ(state.playSpeed, 0.5f);
    EXPECT_FLOAT_EQ(body->motionState().getDuration(), 7.0f);
    EXPECT_EQ(state.loop, 0);
}

TEST_F(ActManagerPlayTest, UnknownNamesChangeNothing) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("a", {{"body", "m30"}}, {"0", "-1", "1"}))
                    .build());
    manager->playAction("a");
    // The failed lookup raises an alert and leaves the current action playing, with its name and
    // table untouched.
    manager->playAction("nothing");
    EXPECT_EQ(alerts(), (std::vector<std::string>{"action_not_find:nothing"}));
    EXPECT_EQ(manager->state().actionName, "a");
    EXPECT_NE(manager->state().currentTable, nullptr);
}

// Covers how the three transition slots of a row are rearranged when an action starts: used slots
// move into empty ones, and names can change places by a random draw.
TEST_F(ActManagerPlayTest, TransitionSlotsCloseUpAndSwapAtRandom) {
    struct Case {
        std::vector<std::string> settings; // next_flow0, next_name0, ...
        std::vector<std::int32_t> codes;
        std::vector<std::string> names;
    };
    // A move does not have to close every gap. Codes 0, 0, 4 become 4, 0, 0, and 9, 0, 9 become 9,
    // 9, 0, but with 0, 1, 2 the second slot moves to the front and the third stays, which gives
    // 1, 0, 2.
    const std::vector<Case> cases{
        {{"0", "", "0", "", "4", "c"}, {4, 0, 0}, {"c", "", ""}},
        {{"0", "", "1", "b", "2", "c"}, {1, 0, 2}, {"b", "", "c"}},
        {{"9", "a", "0", "", "9", "c"}, {9, 9, 0}, {"a", "c", ""}}, // outside 0..6: no swap
    };
    int row = 0;
    for (const Case& c : cases) {
        // Six settings come before the transitions: start, end, play, fusion, is_loop and
        // is_motexpand. The cells appended next therefore land in next_flow0 and next_name0.
        std::vector<std::string> settings{"0", "-1", "1", "", "", ""};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        // A manager keeps one table per action id, so each case needs a name of its own.
        const std::string name = "t" + std::to_string(row++);
        registTable(CsvTextWriter()
                        .table(TestSupport::actTableColumns(1))
                        .row("0", actRow(name, {{"body", "m30"}}, settings))
                        .build());
        manager->playAction(name.c_str());
        const auto& impl = manager->state();
        EXPECT_EQ(std::vector<std::int32_t>(impl.transitionCodes, impl.transitionCodes + 3), c.codes) << name;
        EXPECT_EQ(std::vector<std::string>(impl.transitionNames, impl.transitionNames + 3), c.names) << name;
    }
    // Codes (1, 0, 1): the names swap when the draw is even; the scan then sees both.
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("pair", {{"body", "m30"}},
                                     {"0", "-1", "1", "", "", "", "1", "a", "0", "", "1", "c"}))
                    .build());
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Crt::srand(seed);
        // Draws once to learn what the seed gives, then seeds again so that playAction meets the
        // same first number. This holds as long as playAction draws nothing else before the swap.
        const bool swap = Crt::rand() % 2 == 0;
        Crt::srand(seed);
        manager->playAction("pair");
        const auto& impl = manager->state();
        EXPECT_EQ(impl.transitionCodes[1], 1);
        // Each play starts from the table's order, so a swap made under an earlier seed does not
        // carry over.
        EXPECT_EQ(impl.transitionNames[0], swap ? "c" : "a") << seed;
        EXPECT_EQ(impl.transitionNames[1], swap ? "a" : "c") << seed;
    }
}

// Transition code 1 fires when the motion has finished. The test follows it through a motion that
// ends, one that loops and one whose target action does not exist.
TEST_F(ActManagerPlayTest, FinishedMotionsTakeTheirTransition) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("shot", {{"body", "m30"}}, {"0", "4", "1", "", "0", "", "1", "idle"}))
                    .row("1", actRow("idle", {{"body", "m30"}}, {"0", "-1", "1", "", "1", "", "1", "shot"}))
                    .row("2", actRow("bad", {{"body", "m30"}}, {"0", "2", "1", "", "0", "", "1", "gone"}))
                    .build());
    registAdjustTable(CsvTextWriter()
                          .table(kAdjustColumns)
                          .row("0", {"_base_info_", "", "", "act_name", "idle", "total_frame", "3"})
                          .build());
    manager->playAction("shot");
    // The motion runs from 0 to 4 at speed 1. Three frames bring it to 3, which is not the end,
    // and the fourth reaches 4 and triggers the change.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(manager->state().actionName, "shot");
    frame();
    EXPECT_EQ(manager->state().actionName, "idle");
    // A looping motion never finishes, not even past its total frame.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    // "idle" has a transition with code 1 back to "shot", so a motion wrongly taken as finished
    // would also show up as a changed action name.
    EXPECT_FALSE(manager->isMotionFinished());
    EXPECT_EQ(manager->state().actionName, "idle");
    // A transition to a missing action alerts every frame its condition holds and keeps the action.
    manager->playAction("bad");
    for (int i = 0; i < 4; ++i) {
        frame();
    }
    EXPECT_EQ(alerts(), std::vector<std::string>(3, "action_not_find:gone")); // frames 2, 3 and 4
    EXPECT_EQ(manager->state().actionName, "bad");
}

// Codes 4 and 6 depend on the movement component instead of the motion: 4 leads to "fall" when the
// object is off the floor and moving down, 6 to "land" when it is on the floor.
TEST_F(ActManagerPlayTest, MovementConditionsReadTheMovement) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("air", {{"body", "m30"}},
                                     {"0", "-1", "1", "", "1", "", "4", "fall", "6", "land"}))
                    .row("1", actRow("fall", {{"body", "m30"}}, {"0", "-1", "1", "", "1"}))
                    .row("2", actRow("land", {{"body", "m30"}}, {"0", "-1", "1", "", "1"}))
                    .build());
    manager->playAction("air");
    // The state is written by hand and just the manager is updated, so no movement step can
    // overwrite these values before they are read.
    movement->state().onFloor = 0;
    movement->state().fallVelocity.y = 0.5f;
    manager->update(1.0f);
    // Off the floor but still rising at 0.5, neither condition holds and the action stays.
    EXPECT_EQ(manager->state().actionName, "air");
    movement->state().fallVelocity.y = -0.5f;
    manager->update(1.0f);
    EXPECT_EQ(manager->state().actionName, "fall");
    // "fall" has no transitions of its own, so "air" has to be played again before the landing can
    // be checked.
    manager->playAction("air");
    movement->state().fallVelocity.y = 0.0f;
    movement->state().onFloor = 1;
    manager->update(1.0f);
    EXPECT_EQ(manager->state().actionName, "land");
}

// Checks a change between two actions with adjust records: which events run on, end or start, and
// how the speeds set by one record are undone before the next record sets its own.
TEST_F(ActManagerPlayTest, ContinuingEventsCarryOverAndControlIsRestored) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("a", {{"body", "m30"}}, {"0", "-1", "1"}))
                    .row("1", actRow("b", {{"body", "m30"}}, {"0", "-1", "1"}))
                    .build());
    registAdjustTable(
        CsvTextWriter()
            .table(kAdjustColumns)
            .row("0", {"_base_info_", "", "", "act_name", "a", "moverot_ctrl", "2", "rot_speed", "0.5"})
            .row("1", {"Whole", "", "", "power", "7"})
            .row("2", {"Whole", "", "", "power", "1"})
            .row("3", {"Shot", "", "", "power", "3", "_evt_frame_st", "0"})
            .row("4", {"_base_info_", "", "", "act_name", "b", "moverot_ctrl", "1", "move_speed", "3"})
            .row("5", {"Whole", "", "", "power", "7"})
            .row("6", {"Whole", "", "", "power", "2"})
            .build());
    manager->playAction("a");
    // The one-shot event at frame 0 fires within playAction, like the two events that cover the
    // whole timeline.
    EXPECT_EQ(log(), (std::vector<std::string>{"S:Whole:7", "S:Whole:1", "S:Shot:3"}));
    EXPECT_FLOAT_EQ(movement->state().inputScale, 0.0f);
    EXPECT_FLOAT_EQ(turning->state().inputScale, 0.0f);
    EXPECT_FLOAT_EQ(turning->rotateState().turnRate, 0.5f);
    log().clear();
    manager->playAction("b");
    // The equal whole-timeline event runs on; the other ends and the new one starts; one-shot: no end.
    EXPECT_EQ(log(), (std::vector<std::string>{"E:Whole:1", "S:Whole:2"}));
    // The carried-over event with power 7 and the new one with power 2 are active; the one-shot
    // does not stay in the list.
    EXPECT_EQ(manager->getActiveEvents().size(), 2u);
    EXPECT_FLOAT_EQ(movement->state().inputScale, 3.0f);
    EXPECT_FLOAT_EQ(turning->rotateState().turnRate, 0.0f);
    // Something else changes the turning rate meanwhile: the next play leaves it.
    turning->rotateState().turnRate = 0.8f;
    manager->stopAction(true);
    EXPECT_EQ(body->getMotion(), nullptr);
    EXPECT_EQ(manager->state().currentTable, nullptr);
    manager->playAction("a");
    // b's rates were restored first, then a's control set them again.
    EXPECT_FLOAT_EQ(movement->state().inputScale, 0.0f);
    EXPECT_FLOAT_EQ(turning->rotateState().turnRate, 0.5f);
    // The saved values show the order of steps. The move rate is saved as 1, not as b's 3, so it
    // had been put back before a took over. The turning rate is saved as 0.8, so the change made
    // from outside was not overwritten by a restore.
    ASSERT_EQ(manager->state().savedSpeeds.size(), 2u);
    EXPECT_FLOAT_EQ(manager->state().savedSpeeds[0].oldMoveRate, 1.0f);
    EXPECT_FLOAT_EQ(manager->state().savedSpeeds[1].oldRotRate, 0.8f);
}

// Answers no to a change and logs that it was asked, so a test can tell a refusal from a query
// that was not reached.
bool refuse(ComponentBase*, const std::string&, const std::string&, const ActRecord*) {
    log().push_back("refuse");
    return false;
}

bool allow(ComponentBase*, const std::string& oldName, const std::string& newName, const ActRecord*) {
    log().push_back("allow " + oldName + ">" + newName);
    return true;
}

// The data pointer comes back as it was registered and is read as text here, so it has to point to
// a string that ends with NUL.
void listen(void* data, const std::string& oldName, const std::string& newName, const ActRecord*) {
    log().push_back(std::string(static_cast<const char*>(data)) + " " + oldName + ">" + newName);
}

// Queries are asked before a change and can stop it; listeners hear of it once it is accepted.
// Both lists are called from the last registered to the first.
TEST_F(ActManagerPlayTest, QueriesCanRefuseAndListenersHearChanges) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("a", {{"body", "m30"}}, {"0", "-1", "1"}))
                    .row("1", actRow("b", {{"body", "m60"}}, {"0", "-1", "1"}))
                    .build());
    char first[] = "L1";
    char second[] = "L2";
    manager->addActionChangeListener(&listen, first);
    manager->addActionChangeListener(&listen, second);
    manager->playAction("a"); // no current action: no query is asked
    manager->addActionChangeQuery(nullptr, &refuse);
    manager->addActionChangeQuery(nullptr, &allow);
    manager->playAction("b");
    // The later query agrees, the earlier one refuses, and that one refusal is enough: no listener
    // is told, and action and motion stay as they were.
    EXPECT_EQ(log(), (std::vector<std::string>{"L2 >a", "L1 >a", "allow a>b", "refuse"}));
    EXPECT_EQ(manager->state().actionName, "a");
    EXPECT_EQ(body->getMotion(), XelEngine::Private::findMotion("m30"));
    EXPECT_TRUE(manager->removeActionChangeQuery(nullptr, &refuse));
    // The first call took the entry out, so a second removal finds nothing and returns false.
    EXPECT_FALSE(manager->removeActionChangeQuery(nullptr, &refuse));
    // The same function is registered twice with different data. Removal compares the data as
    // well, so the listener with "L2" stays and is heard below.
    EXPECT_TRUE(manager->removeActionChangeListener(&listen, first));
    log().clear();
    manager->playAction("b");
    EXPECT_EQ(log(), (std::vector<std::string>{"allow a>b", "L2 a>b"}));
    // With the refusing query gone, an empty new name is accepted too.
    EXPECT_TRUE(manager->notifyActionChange(""));
}

// Registers an adjust record again while it is playing. Its active events must end before the
// event list they came from is replaced.
TEST_F(ActManagerPlayTest, ReplacingThePlayingRecordEndsItsEventsFirst) {
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("a", {{"body", "m30"}}, {"0", "-1", "1"}))
                    .build());
    const std::string adjust = CsvTextWriter()
                                   .table(kAdjustColumns)
                                   .row("0", {"_base_info_", "", "", "act_name", "a"})
                                   .row("1", {"Whole", "", "", "power", "4"})
                                   .build();
    registAdjustTable(adjust);
    manager->playAction("a");
    const ActRecord* playing = manager->state().currentRecord;
    log().clear();
    // The appended text is one more row in column order: key, event name, two empty syntax cells,
    // then the variable name and its value.
    registAdjustTable(adjust + "\r\n2,Whole,,,power,5");
    EXPECT_EQ(log(), (std::vector<std::string>{"E:Whole:4"}));
    // The record is replaced in place, so the pointer held by the play state stays valid.
    EXPECT_EQ(manager->state().currentRecord, playing); // records never move
    EXPECT_TRUE(manager->getActiveEvents().empty());
    log().clear();
    frame();
    // The next update makes both whole-timeline events of the new list active without calling the
    // start callback, as the empty log shows.
    EXPECT_EQ(manager->getActiveEvents().size(), 2u);
    EXPECT_TRUE(log().empty());
}

// One position with blend points along the x axis, all at y 0. The weights are listed for the
// points whose motion is registered, so the list can be shorter than the list of points, or empty.
struct BlendCase {
    float x;
    float y;
    std::vector<float> pointsX;
    std::vector<const char*> motions;
    std::vector<float> weights;
};

// Weights fall with distance and are scaled to a sum of 1. From 0, the points at 1 and 3 give 1
// and 1/3, a sum of 4/3, and so 0.75 and 0.25. When the position lies exactly on two points, they
// share the weight and the third gets nothing.
TEST_F(ActManagerPlayTest, BlendWeightsDampPointsBehindNearerOnes) {
    const std::vector<BlendCase> cases{
        {0.0f, 0.0f, {1, 3}, {"m30", "m60"}, {0.75f, 0.25f}},
        {0.5f, 0.0f, {1, 2, 3}, {"m30", "m60", "m30"}, {1.0f, 0.0f, 0.0f}},
        {1.0f, 0.0f, {1, 1, 3}, {"m30", "m60", "m30"}, {0.5f, 0.5f, 0.0f}},
        {0.5f, 0.01f, {1, 2, 3}, {"m30", "m60", "m30"}, {0.99987f, 0.00013f, 0.0f}},
        // The nearest point's motion is not registered: the others are damped to 0, and the nearest
        // kept point plays alone instead of 0/0.
        {0.5f, 0.0f, {1, 2, 3}, {"gone", "m60", "m30"}, {1.0f, 0.0f}},
        {0.5f, 0.0f, {1, 2}, {"gone", ""}, {}},
    };
    for (const BlendCase& c : cases) {
        std::vector<ActMotionBlendEntry> points;
        for (std::size_t i = 0; i < c.pointsX.size(); ++i) {
            points.push_back({c.motions[i], c.pointsX[i], 0.0f});
        }
        const float position[4] = {c.x, c.y, 0.0f, 1.0f};
        BlendWeights out;
        manager->computeBlendWeights(out, points, position);
        // Points without a registered motion are left out of both output lists, so an output index
        // is not an index into the input points. The sizes are asserted first because the loop
        // below reads by index.
        ASSERT_EQ(out.blendWeights.size(), c.weights.size()) << c.x << "," << c.y;
        ASSERT_EQ(out.blendMotions.size(), c.weights.size());
        for (std::size_t i = 0; i < c.weights.size(); ++i) {
            // The tolerance allows for expected values that are rounded to five decimals, such as
            // 0.00013.
            EXPECT_NEAR(out.blendWeights[i], c.weights[i], 2e-5f) << c.x << "," << c.y << " #" << i;
        }
    }
}

// A motion cell may name a blend instead of a motion. The action then plays the blend's motions as
// weighted layers.
TEST_F(ActManagerPlayTest, BlendActionsSetWeightedMotions) {
    const std::string blends = CsvTextWriter()
                                   .table({"motion_name", "qmo_file0", "blend_rateX0", "blend_rateY0",
                                           "qmo_file1", "blend_rateX1", "blend_rateY1"})
                                   .row("0", {"walkrun", "m30", "1", "0", "m60", "3", "0"})
                                   .build();
    const auto image = TestSupport::PackageWriter("motblend_file").add("b", blends).build();
    manager->registActData(image.data(), image.size(), 0);
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("move", {{"body", "walkrun"}}, {"0", "-1", "1"}))
                    .row("1", actRow("none", {{"body", "nothing"}}, {"0", "-1", "1"}))
                    .build());
    manager->playAction("move");
    EXPECT_EQ(manager->state().blendActive, 1);
    ASSERT_EQ(body->getLayerMotions().size(), 2u);
    // The blend position starts at 0, 0, so the points at x 1 and 3 are weighted 3 to 1.
    EXPECT_NEAR(body->getLayerWeights()[0], 0.75f, 1e-6f);
    EXPECT_EQ(manager->getVariableText("BLEND_X"), "0.000000");
    EXPECT_EQ(manager->getVariableType("BLEND_Y"), 3);
    // The action length of a blend is its longest motion.
    ActRecord record;
    // With just the reference set, the length has to come from the table. Its end of -1 passes the
    // question on to the motions, here 30 and 60 frames.
    record.refActName = "move";
    EXPECT_FLOAT_EQ(manager->getActionLength(record), 60.0f);
    // "nothing" is neither a motion nor a blend, so the action starts with no motion and the
    // earlier blend is switched off.
    manager->playAction("none");
    EXPECT_EQ(body->getMotion(), nullptr);
    EXPECT_EQ(manager->state().blendActive, 0);
}

// A visibility variant shows and hides the model's nodes frame by frame, using the start, speed
// and loop of the action that names it.
TEST_F(ActManagerPlayTest, VisibilityVariantsFollowThePlayParameters) {
    TestSupport::Qmd2Writer shape;
    shape.node(0, -1, {});
    shape.node(0, -1, {});
    const auto image = shape.build();
    Xellib::CQmd2 twoNodes;
    ASSERT_EQ(twoNodes.construct(image.data(), image.size(), nullptr, nullptr), 1);
    // The model from SetUp has one joint and no nodes of its own, so it is exchanged for one with
    // two nodes, matching the two meshes in the variant image.
    body->setModel(&twoNodes, nullptr, 0);
    const auto visibleBytes = [&] {
        std::vector<std::uint8_t> bytes;
        for (const auto& flags : body->getNodeFlags()) {
            bytes.push_back(flags[1]);
        }
        return bytes;
    };
    const auto variants = TestSupport::PackageWriter("actqmv_pkg").add("vis", qmvImage(2, 10)).build();
    manager->registActData(variants.data(), variants.size(), 0);
    registTable(CsvTextWriter()
                    .table(TestSupport::actTableColumns(1))
                    .row("0", actRow("a", {{"body", "m30", "vis"}}, {"3", "-1", "2", "", "1"}))
                    .row("1", actRow("b", {{"body", "m30"}}, {"3", "-1", "2", "", "1"}))
                    .build());
    manager->playAction("a");
    // Held as a reference, so the check after the second play sees the new state.
    const auto& visible = body->visibleAnime();
    EXPECT_EQ(visible.table, XelEngine::Private::findMotionVariant("vis"));
    EXPECT_FLOAT_EQ(visible.frame, 3.0f);
    EXPECT_FLOAT_EQ(visible.speed, 2.0f);
    // The table's end of -1 becomes the last frame: 10 frames are numbered 0 to 9.
    EXPECT_FLOAT_EQ(visible.end, 9.0f);
    EXPECT_EQ(visible.loop, 1);
    // At frame 3 the first mesh has 3 + 0, which is odd, and is hidden; the second has 3 + 1,
    // which is even, and is visible.
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{0, 1}));
    manager->playAction("b");
    EXPECT_EQ(visible.table, nullptr);
    // Without a variant the hidden node has to come back, or it would stay invisible for the rest
    // of the new action.
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{1, 1}));
}

} // namespace
