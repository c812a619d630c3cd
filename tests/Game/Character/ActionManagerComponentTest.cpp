/*
 * Drives the character's action manager through its hub and checks which order gets to play, what
 * is sent around a change of action, and how hit stops, timing windows, timeline variables and
 * game counters react. Orders wait on an immediate list and an end list. An update weighs them
 * against the running order, and the winner then defends itself with its running priority. SetUp
 * registers the types, while create() builds the component and loads its actions, so a case can
 * prepare global state such as the selecter script in between. Time comes from the argument of
 * update, except for hit stops, which follow the replaced display step.
 */
#include "Game/Character/ActionManagerComponent.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/SelecterScript.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using EngineTest::kAdjustColumns;
using TestSupport::CsvTextWriter;

// Kept at file scope because the timer takes a plain function, which cannot capture a fixture
// member.
float g_displayStep = 1.0f;
float displayStep() {
    return g_displayStep;
}

// Orders seen by a selection event, left in place.
class OrderRecorder : public COrderVisitor {
public:
    bool visit(const CActionOrder& order) override {
        seen.push_back(order);
        return false;
    }
    std::vector<CActionOrder> seen;
};

// A negative running priority means "the same as priority", while an explicit 0 is kept. For
// example order("A", 8) defends itself with 8, and order("A", 33, 0) wins with 33 but then yields
// to almost anything.
CActionOrder order(const char* action, std::int32_t priority, std::int32_t running = -1) {
    CActionOrder result;
    result.SetAction(0, action);
    result.priority = priority;
    result.runningPriority = running < 0 ? priority : running;
    return result;
}

// A character hub with an action manager component over actions A, B, C (30 frames each), Long (100
// frames), Auto (10 frames, then on to Long by itself), Parry (a parry window 10..20 and three cool
// windows) and Plain (no cool window).
class ActionManagerComponentTest : public EngineTest::ActManagerFixture {
protected:
    void SetUp() override {
        ActManagerFixture::SetUp();
        g_displayStep = 1.0f;
        setTimerDeltaTimeSourceForTesting(&displayStep);
        registAdjustTypes();
    }
    void TearDown() override {
        // The component works on the hub, so it goes first, while hub and fixture still stand. A
        // case that deletes it earlier must reset the pointer to null, which makes this delete
        // harmless.
        delete component;
        setTimerDeltaTimeSourceForTesting(nullptr);
        ActManagerFixture::TearDown();
    }

    static void registAdjustTypes() {
        CsvTextWriter w;
        // Six variable slots per type are needed for "Vars", the widest row. Its defaults 0.5,
        // "X", 7 and "W" deliberately differ from what the first "StartPawn" sets, so that the
        // reset can be seen.
        w.table(definitionColumns(6))
            .row("StartParry", {"0", "1", "", "power", "INT", "", "0", ""})
            .row("EndParry", {"0", "1", "", "power", "INT", "", "0", ""})
            .row("Cool", {"0", "2", "", "power", "INT", "", "0", ""})
            .row("TrigerEvent", {"0", "1", "", "event", "STRING", "", "", ""})
            // The action manager's own variables.
            .row("Vars", {"2", "0",   "", "main_blood",  "FLOAT",  "", "0.5", "", "sub_blood",     "FLOAT",
                          "",  "0.5", "", "transform",   "STRING", "", "X",   "", "strong_weapon", "INT",
                          "",  "7",   "", "weapon_name", "STRING", "", "W",   "", "cool",          "INT",
                          "",  "7",   ""});
        const auto image = TestSupport::PackageWriter("AdjDataBase")
                               .add("list", CsvTextWriter().table({"type"}).build())
                               .add("event", w.build())
                               .build();
        XelEngine::Component::Action::ActAdjustDataBase::getInstance()->registAdjDataBase(image.data(),
                                                                                          image.size());
    }

    // Loads the table of actions first and the adjust data with their lengths and events second.
    // The adjust types must already be registered, which SetUp has done.
    void create() {
        component = XelEngine::createComponent<CActionManagerComponent>(
            false, &hub, CStringHash("ActionManager"), CActionManagerSetting{});
        const auto table = CsvTextWriter()
                               .table(TestSupport::actTableColumns(1))
                               .row("0", actRow("A", {}, {"0", "-1", "1"}))
                               .row("1", actRow("B", {}, {"0", "-1", "1"}))
                               .row("2", actRow("C", {}, {"0", "-1", "1"}))
                               .row("3", actRow("Long", {}, {"0", "-1", "1"}))
                               .row("4", actRow("Auto", {}, {"0", "-1", "1", "", "", "", "1", "Long"}))
                               .row("5", actRow("Parry", {}, {"0", "-1", "1"}))
                               .row("6", actRow("Plain", {}, {"0", "-1", "1"}))
                               .row("7", actRow("StepHigh", {}, {"0", "-1", "1"}))
                               .build();
        const auto image = actPackage(table);
        component->registActData(image.data(), image.size(), 0);
        CsvTextWriter adjust;
        adjust.table(kAdjustColumns);
        int row = 0;
        // The lengths are matched to the actions by act_name and not by row number, so this list
        // need not follow the order of the table above. Parry is missing because it is added below
        // with its events.
        for (const auto& [name, frames] :
             std::vector<std::pair<std::string, std::string>>{{"A", "30"},
                                                              {"B", "30"},
                                                              {"C", "30"},
                                                              {"Long", "100"},
                                                              {"Auto", "10"},
                                                              {"Plain", "40"},
                                                              {"StepHigh", "30"}}) {
            adjust.row(std::to_string(row++),
                       {"_base_info_", "", "", "act_name", name, "total_frame", frames});
        }
        // The five event rows stand directly under Parry's base row, and playParry reads them back
        // in this order. The end of the parry is a "TrigerEvent" whose value is "EndParry", so its
        // start frame 20 is what counts.
        adjust.row(std::to_string(row++), {"_base_info_", "", "", "act_name", "Parry", "total_frame", "60"})
            .row(std::to_string(row++), {"StartParry", "", "", "_evt_frame_st", "10", "_evt_frame_ed", "11"})
            .row(std::to_string(row++),
                 {"TrigerEvent", "", "", "event", "EndParry", "_evt_frame_st", "20", "_evt_frame_ed", "21"})
            .row(std::to_string(row++), {"Cool", "", "", "_evt_frame_st", "2", "_evt_frame_ed", "10"})
            .row(std::to_string(row++), {"Cool", "", "", "_evt_frame_st", "30", "_evt_frame_ed", "40"})
            .row(std::to_string(row++), {"Cool", "", "", "_evt_frame_st", "50", "_evt_frame_ed", "55"});
        const auto adjustImage = adjustPackage(adjust.build());
        component->registActData(adjustImage.data(), adjustImage.size(), 0);
        // The first order would have to reach 33 otherwise.
        hub.Send("ClearActionPriority", nullptr);
    }

    // Records the named events sent on the hub, in order.
    void watch(std::initializer_list<const char*> names) {
        // The names are kept as pointers, so callers must pass string literals. Watching the same
        // name twice would record it twice.
        for (const char* name : names) {
            hub.Bind(name, [this, name](void*) {
                sent.push_back(name);
                return false;
            });
        }
    }

    std::string current() const { return component->getCurrentActionName(); }
    // The hub takes a non-const pointer, so a copy is sent and the caller's order stays as it was.
    // The event name decides which list the order goes to.
    void post(const CActionOrder& o, const char* list = "OrderImmediateAction") {
        CActionOrder copy = o;
        hub.Send(list, &copy);
    }

    CEvent hub;
    CActionManagerComponent* component = nullptr;
    std::vector<std::string> sent;
};

// Covers equal, lower and higher priorities against a running order. B wins with 8 and then counts
// as 9, so the combo's 7 fails and the 16 gets through.
TEST_F(ActionManagerComponentTest, ThePriorityDecidesWhichOrderPlays) {
    create();
    EXPECT_STREQ(component->getClassName(), "CActionManagerComponent");
    // Two of equal priority: the later one.
    post(order("A", 8, 9));
    post(order("B", 8, 9));
    component->update(1.0f);
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(component->GetCurrentOrder().priority, 9);

    // A running step (9) resists a ground combo (7) and yields to a jump (16).
    component->OrderComboAction("C");
    // The combo waits on both lists here, but its 7 is below the running 9.
    component->update(1.0f);
    EXPECT_EQ(current(), "B");
    post(order("A", 16, 15));
    component->update(1.0f);
    EXPECT_EQ(current(), "A");
    // The losing combo order is gone from both lists.
    OrderRecorder remaining;
    // One recorder walks both lists, so a single check for emptiness covers the two.
    hub.Send("SelectEndAction", &remaining);
    hub.Send("SelectImmediateAction", &remaining);
    EXPECT_TRUE(remaining.seen.empty());
}

TEST_F(ActionManagerComponentTest, ComboOrdersTakeTheGroundOrAirPriorityOnBothLists) {
    create();
    struct Case {
        const char* location;
        std::int32_t priority;
    };
    // The same call gives 7 on the ground and 20 in the air, on both lists and as both kinds of
    // priority.
    for (const Case& c : {Case{"StartGround", 7}, Case{"StartAir", 20}}) {
        hub.Send(c.location, nullptr);
        component->OrderComboAction("C");
        for (const char* list : {"SelectImmediateAction", "SelectEndAction"}) {
            OrderRecorder recorder;
            hub.Send(list, &recorder);
            // The location change also posts the locomotion orders; the combo's is the last.
            ASSERT_FALSE(recorder.seen.empty()) << c.location << " " << list;
            const CActionOrder& combo = recorder.seen.back();
            EXPECT_EQ(combo.priority, c.priority);
            EXPECT_EQ(combo.runningPriority, c.priority);
            EXPECT_EQ(combo.slots[0].action.GetHash(), CHashWrap("C").GetHash());
        }
        // Empties the lists so that no order of the ground round is left for the one in the air.
        component->PurgeOrders();
    }
}

TEST_F(ActionManagerComponentTest, AnAiActionPlaysAtOnceWithItsEventsInOrder) {
    create();
    CActionOrder first = order("A", 8);
    first.preSwitchEvent = "APre";
    first.offEvent = "AOff";
    post(first);
    component->update(1.0f);
    // Watching begins once A is running, so the record holds only what the change from A to B
    // sends.
    watch({"APre", "AOff", "AiStart"});
    // A standing order survives the purge of an apply; a plain one posted by the start event does not.
    hub.Bind("AiStart", [this](void*) {
        // These orders are posted in the middle of the change. The purge that follows drops the
        // plain C and spares the standing B.
        component->PostOrder("SelectEndAction", order("C", 1));
        CActionOrder standing = order("B", 1);
        standing.keep = true;
        component->PostOrder("SelectEndAction", standing);
        return false;
    });
    CActionOrder ai = order("B", 26);
    // With selectNow the order is applied inside OrderImmediate, and the checks below follow
    // without an update.
    ai.selectNow = true;
    ai.startEvent = "AiStart";
    component->OrderImmediate(ai);
    EXPECT_EQ(current(), "B");
    // The order of events at a change is the old order's preSwitchEvent, then the new order's
    // startEvent, then the old order's offEvent.
    EXPECT_EQ(sent, (std::vector<std::string>{"APre", "AiStart", "AOff"}));
    OrderRecorder remaining;
    hub.Send("SelectEndAction", &remaining);
    ASSERT_EQ(remaining.seen.size(), 1u);
    EXPECT_TRUE(remaining.seen[0].keep);

    // The payload of "StartAIAction" is the name itself, passed as a character pointer. The action
    // starts during the send and runs with priority 26.
    const char* name = "C";
    hub.Send("StartAIAction", const_cast<char*>(name));
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(component->GetCurrentOrder().priority, 26);
}

// After "CancelStep" the running priority of 9 no longer shuts out the end list, but a floor of 8
// applies: A with 7 is refused, and B with 8 gets in although 8 is below 9.
TEST_F(ActionManagerComponentTest, CancelStepLetsOnlyEndOrdersOfStepPriorityIn) {
    create();
    post(order("Long", 9));
    component->update(1.0f);
    hub.Send("CancelStep", nullptr);
    post(order("A", 7), "OrderEndAction");
    component->update(1.0f);
    EXPECT_EQ(current(), "Long");
    post(order("B", 8), "OrderEndAction");
    component->update(1.0f);
    EXPECT_EQ(current(), "B");
}

TEST_F(ActionManagerComponentTest, InactiveSelectionKeepsOrdersAndReportsNoFrames) {
    create();
    watch({"UpdateActionFrame"});
    hub.Send("SleepAutoAction", nullptr);
    // Enabling does not undo the sleep. The selection stays inactive until "AwakeAutoAction".
    hub.Send("EnableAutoAction", nullptr);
    post(order("A", 1));
    component->update(1.0f);
    EXPECT_FALSE(component->IsSelectionActive());
    EXPECT_EQ(current(), "");
    EXPECT_TRUE(sent.empty());
    hub.Send("AwakeAutoAction", nullptr);
    // The order of priority 1 was kept during the sleep and plays now. Two updates have run, but
    // the frame event was sent once, by the active one.
    component->update(1.0f);
    EXPECT_EQ(current(), "A");
    EXPECT_EQ(sent, (std::vector<std::string>{"UpdateActionFrame"}));
}

// One order with two slots plays A and then B under the same running priority of 10. C waits at
// priority 0 and gets its turn when the second motion ends and the priority drops to 0.
TEST_F(ActionManagerComponentTest, AFinishedMotionPlaysTheSecondSlotThenEndsWithPriorityZero) {
    create();
    CActionOrder twoStep = order("A", 10, 10);
    twoStep.SetAction(1, "B");
    twoStep.motionFinishedEvent = "Finished";
    watch({"Finished"});
    post(twoStep);
    component->update(1.0f);
    post(order("C", 0), "OrderEndAction");
    // The count is just a limit, in case the action never changes: 30 frames of A and one update
    // to spare.
    for (int i = 0; i < 31 && current() == "A"; ++i) {
        component->update(1.0f);
    }
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(sent, (std::vector<std::string>{"Finished"}));
    for (int i = 0; i < 32 && current() == "B"; ++i) {
        component->update(1.0f);
    }
    EXPECT_EQ(current(), "C");
    // The finished event belongs to the end of the first motion, so the end of B must not send it
    // a second time.
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ActionManagerComponentTest, AnAutomaticTransitionEndsTheOrderOnce) {
    create();
    CActionOrder autoOrder = order("Auto", 10);
    autoOrder.offEvent = "AutoOff";
    autoOrder.preSwitchEvent = "AutoPre";
    watch({"AutoOff", "AutoPre"});
    post(autoOrder);
    // 20 updates carry Auto past its 10 frames and well into Long, which follows without an order
    // of its own.
    for (int i = 0; i < 20; ++i) {
        component->update(1.0f);
    }
    EXPECT_EQ(current(), "Long");
    post(order("A", 33));
    component->update(1.0f);
    EXPECT_EQ(current(), "A");
    // The automatic change already ended the order and sent "AutoOff". When A replaces Long later,
    // "AutoOff" must not come again, and "AutoPre" is not sent at all.
    EXPECT_EQ(sent, (std::vector<std::string>{"AutoOff"}));
}

TEST_F(ActionManagerComponentTest, AnOrderForAnActionTheCharacterLacksIsPassedOver) {
    create();
    watch({"OnJump"});
    // Long runs with 3, so the A of priority 4 posted after the jump is just enough to replace it.
    post(order("Long", 3));
    component->update(1.0f);
    // The fixture's character has no jump: the press leaves her as she was, and a lower order posted with
    // it still plays.
    hub.Send("StartJump", nullptr);
    post(order("A", 4));
    component->update(1.0f);
    EXPECT_EQ(current(), "A");
    EXPECT_EQ(component->GetCurrentOrder().priority, 4);
    EXPECT_TRUE(sent.empty());
    // Nothing held back: a ground combo still takes over, and the next press is a ground jump again.
    hub.Send("StartJump", nullptr);
    // This update deals with the jump alone, so an unplayable order left behind would get in the
    // way of the combo that follows.
    component->update(1.0f);
    // On the ground the combo has 7, which beats the 4 that A runs with.
    component->OrderComboAction("B");
    component->update(1.0f);
    EXPECT_EQ(current(), "B");
    EXPECT_TRUE(sent.empty());
}

TEST_F(ActionManagerComponentTest, HitStopCountsDisplayFramesAndRestarts) {
    create();
    std::vector<float> speeds;
    int removals = 0;
    hub.Bind("UpdatePawnSpeed", [&speeds](void* data) {
        speeds.push_back(*static_cast<float*>(data));
        return false;
    });
    hub.Bind("RemovePawnSpeed", [&removals](void* data) {
        // Removals are counted only for this one key, so speed entries removed under other keys do
        // not disturb the result.
        removals += static_cast<CHashWrap*>(data)->GetHash() == 0xA9CA7B99u ? 1 : 0;
        return false;
    });
    // The first value is the speed and the second the number of frames. With 0 frames the request
    // is ignored and no speed is sent.
    HitStopRequest none{0.5f, 0.0f};
    hub.Send("StartHitStop", &none);
    component->update(1.0f);
    EXPECT_TRUE(speeds.empty());

    HitStopRequest stop{0.2f, 3.0f};
    hub.Send("StartHitStop", &stop);
    component->update(1.0f);
    HitStopRequest again{0.5f, 3.0f};
    // The first update has taken the count from 3 to 2. The new request sets it back to 3 with its
    // own speed, and the next update leaves 2.
    hub.Send("StartHitStop", &again);
    component->update(1.0f);
    EXPECT_EQ(speeds, (std::vector<float>{0.2f, 0.5f}));
    // Without focus the display step is 0: the stop does not run out.
    g_displayStep = 0.0f;
    // The updates still pass 1, but the hit stop counts the display step, which is 0, so the count
    // stays at 2 through all ten.
    for (int i = 0; i < 10; ++i) {
        component->update(1.0f);
    }
    EXPECT_TRUE(component->IsHitStopActive());
    g_displayStep = 1.0f;
    // Two steps of 1 use up the remaining 2.
    component->update(1.0f);
    component->update(1.0f);
    EXPECT_FALSE(component->IsHitStopActive());
    // The restart replaced the first speed without removing it, so there is one removal for the
    // two requests, together with a final speed of 1.
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(speeds.back(), 1.0f);
}

} // namespace

namespace {

// Adds helpers for reading back the event windows of Parry as they stand when the action starts.
class ActionTimingWindowsTest : public ActionManagerComponentTest {
protected:
    // The frames of the Parry timeline as reported with "UpdateAction" after playing it.
    std::vector<std::pair<float, float>> playParry() {
        // The handler holds a reference to this local, so it must not run again after the method
        // has returned. It returns true, unlike the recorders in watch, which return false.
        std::vector<std::pair<float, float>> frames;
        hub.Bind("UpdateAction", [&frames](void* data) {
            for (const XelEngine::sEvent& event : static_cast<UpdateActionBlock*>(data)->record->events) {
                frames.emplace_back(event.startFrame, event.endFrame);
            }
            return true;
        });
        // 33 equals the priority Parry may already be running with, and at equal priority the
        // later order wins, so the method can be called repeatedly.
        post(order("Parry", 33));
        component->update(1.0f);
        return frames;
    }
    // Sends the address of its own parameter, which is valid only for the duration of the send.
    void setScale(const char* event, float scale) { hub.Send(event, &scale); }
};

TEST_F(ActionTimingWindowsTest, WindowsScaleAroundTheirCentreOncePerStart) {
    create();
    struct Case {
        float scale;
        float start;
        float end;
    };
    // The window 10..20 has its centre at 15 and reaches 5 to each side: scale 2 gives 5..25 and
    // scale 0.5 gives 12.5..17.5. The repeated 2 shows that scaling starts from the loaded frames,
    // since scaling the scaled window again would give -5..35.
    for (const Case& c : {Case{2.0f, 5.0f, 25.0f}, Case{2.0f, 5.0f, 25.0f}, Case{0.5f, 12.5f, 17.5f},
                          Case{1.0f, 10.0f, 20.0f}}) {
        setScale("SetParryFrameScale", c.scale);
        const auto frames = playParry();
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_FLOAT_EQ(frames[0].first, c.start) << c.scale;
        // The end is the start frame of the "TrigerEvent" standing for "EndParry".
        EXPECT_FLOAT_EQ(frames[1].first, c.end) << c.scale;
        // The first cool window stays at 2, as the parry scale does not touch it.
        EXPECT_FLOAT_EQ(frames[2].first, 2.0f);
    }
    setScale("SetCoolFrameScale", 3.0f);
    const auto frames = playParry();
    // The cool window 2..10 has its centre at 6 and reaches 4 to each side, so scale 3 would give
    // -6..18. The start is held at 0, and the end stays at 18.
    EXPECT_FLOAT_EQ(frames[2].first, 0.0f);
    EXPECT_FLOAT_EQ(frames[2].second, 18.0f);
    EXPECT_FLOAT_EQ(frames[0].first, 10.0f);
}

TEST_F(ActionTimingWindowsTest, BerserkSelectsTheHighTensionAndDropsPlainOrders) {
    TestSupport::BinaryXmlWriter doc;
    // The script maps names to actions for one state: under "Tension" and "High", "Step_f" stands
    // for StepHigh, and "Step_b" for either A or B.
    const auto root = doc.element(doc.root(), 0);
    doc.hashOf(root, 0, "Tension");
    const auto high = doc.element(root, 0);
    doc.hashOf(high, 1, "High");
    const auto entry = doc.element(high, 1);
    doc.hashOf(entry, 2, "Step_f");
    doc.string(entry, 3, "StepHigh");
    const auto pair = doc.element(high, 1);
    doc.hashOf(pair, 2, "Step_b");
    doc.string(pair, 3, "A");
    doc.string(pair, 4, "B");
    const auto image = doc.build();
    CSelecterScript script;
    script.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
    // The global pointer refers to the local script. It is set before the component is created and
    // cleared at the end, after the component is deleted.
    SetActionSelecterScript(&script);
    create();

    CActionOrder standing = order("A", 1);
    standing.keep = true;
    component->PostOrder("SelectEndAction", standing);
    component->PostOrder("SelectEndAction", order("B", 1));
    // The change of tension also purges the waiting orders. The plain B goes, and the standing A
    // stays.
    hub.Send("StartBerserk", nullptr);
    EXPECT_EQ(component->GetSelecter().GetParam("Tension"), CHashWrap("High"));
    OrderRecorder remaining;
    hub.Send("SelectEndAction", &remaining);
    ASSERT_EQ(remaining.seen.size(), 1u);
    EXPECT_TRUE(remaining.seen[0].keep);

    // No action is called "Step_f", so the order can only play through the script.
    post(order("Step_f", 8));
    component->update(1.0f);
    EXPECT_EQ(current(), "StepHigh");

    // The first alias, until random picks are enabled.
    auto playsOf = [this](int count) {
        std::set<std::string> played;
        for (int i = 0; i < count; ++i) {
            // The 33 beats whatever is running, and the running priority 0 lets the order of the
            // next round in again.
            post(order("Step_b", 33, 0));
            component->update(1.0f);
            played.insert(current());
        }
        return played;
    };
    EXPECT_EQ(playsOf(10), (std::set<std::string>{"A"}));
    hub.Send("EnableRandomAction", nullptr);
    // 40 rounds make it very unlikely that random picks would miss one of the two aliases.
    EXPECT_EQ(playsOf(40), (std::set<std::string>{"A", "B"}));
    delete component;
    component = nullptr;
    SetActionSelecterScript(nullptr);
}

TEST_F(ActionTimingWindowsTest, TimelineVariablesFollowTheCharacter) {
    create();
    // A reference to the component's own variables, so every check sees the state after the latest
    // hub event.
    const XelEngine::sEvent& vars = component->variables();
    hub.Send("StartBerserk", nullptr);
    EXPECT_EQ(vars.getString("transform"), "Berserk");
    // The first start overwrites both the "Berserk" just set and the defaults of the registered
    // type.
    hub.Send("StartPawn", nullptr);
    EXPECT_EQ(vars.getString("transform"), "None");
    EXPECT_EQ(vars.getString("weapon_name"), "");
    EXPECT_EQ(vars.getInt("cool"), 0);
    EXPECT_EQ(vars.getInt("strong_weapon"), 0);
    EXPECT_FLOAT_EQ(vars.getFloat("main_blood"), 0.0f);
    // Only the first start resets them.
    hub.Send("StartOverBerserk", nullptr);
    hub.Send("StartPawn", nullptr);
    EXPECT_EQ(vars.getString("transform"), "OverBerserk");

    hub.Send("StartCool", nullptr);
    hub.Send("StartPowerUpSubWeapon", nullptr);
    const char* weapon = "Katana";
    hub.Send("SetWeaponName", const_cast<char*>(weapon));
    EXPECT_EQ(vars.getInt("cool"), 1);
    EXPECT_EQ(vars.getInt("strong_weapon"), 1);
    EXPECT_EQ(vars.getString("weapon_name"), "Katana");
    WeaponEntry sub(CWeaponSetting{"Sub", 0.0f, 0.0f, 0, 0}, nullptr);
    sub.sharpness.Set(0.25f, true, false);
    hub.Send("UpdateWeaponSharpness", &sub);
    // The variable holds what is missing from full sharpness: 1 - 0.25 = 0.75. The main weapon's
    // value is left alone.
    EXPECT_FLOAT_EQ(vars.getFloat("sub_blood"), 0.75f);
    EXPECT_FLOAT_EQ(vars.getFloat("main_blood"), 0.0f);
}

TEST_F(ActionManagerComponentTest, ABrokenHeartAddsAHeartItemOutsidePractice) {
    CGameCom game;
    TestSupport::ScriptVariableBlobWriter items;
    // Seven counters start at 0 with a maximum of 3, and the case uses the last one, number 6.
    for (int item = 0; item < 7; ++item) {
        items.i32("ItemNum0" + std::to_string(item), 0).i32("ItemNumMax0" + std::to_string(item), 3);
    }
    const auto blob = items.build();
    std::vector<std::uint8_t> region(128);
    game.GetVariables().RegisterRegion(blob.data(), static_cast<std::uint32_t>(blob.size()), region.data(),
                                       128);
    create();
    // No game context: nothing to count into.
    hub.Send("BreakHeart", nullptr);
    // The same event now finds a game to count in, so the count goes from 1 to 2.
    CGameCom::SetGlobal(&game);
    game.SetItemNum(6, 1);
    hub.Send("BreakHeart", nullptr);
    EXPECT_EQ(game.GetItemNum(6), 2);
    // In mode 4 a broken heart adds nothing, and the count stays at 2.
    game.gameMode = 4;
    hub.Send("BreakHeart", nullptr);
    EXPECT_EQ(game.GetItemNum(6), 2);
    // In mode 2 items are counted again. Two hearts would bring 2 to 4, but the maximum stops the
    // count at 3.
    game.gameMode = 2;
    hub.Send("BreakHeart", nullptr);
    hub.Send("BreakHeart", nullptr);
    EXPECT_EQ(game.GetItemNum(6), 3);
    // The game is a local, so the global pointer is cleared before it goes out of scope.
    CGameCom::SetGlobal(nullptr);
}

TEST_F(ActionTimingWindowsTest, TheComboTimingBarShowsTheFirstTwoCoolWindows) {
    CGameCom game;
    // The cursor starts at 7 so that its reset to 0 is visible, and the flag starts off so that
    // turning it on is.
    const auto blob = TestSupport::ScriptVariableBlobWriter()
                          .f32("ComboFrameTotal", 0.0f)
                          .f32("ComboFrameSt0", 0.0f)
                          .f32("ComboFrameEd0", 0.0f)
                          .f32("ComboFrameSt1", 0.0f)
                          .f32("ComboFrameEd1", 0.0f)
                          .f32("ComboCursor", 7.0f)
                          .flag("EnableComboTiming", 0)
                          .build();
    std::vector<std::uint8_t> region(256);
    game.GetVariables().RegisterRegion(blob.data(), static_cast<std::uint32_t>(blob.size()), region.data(),
                                       256);
    create();
    // Returns a pointer into the component's own records, or null for an unknown name, so it is
    // valid only as long as those records stay in place.
    auto recordOf = [this](const std::string& name) -> const XelEngine::Component::Action::ActRecord* {
        for (const auto& record : component->actRecords()) {
            if (record.actName == name) {
                return &record;
            }
        }
        return nullptr;
    };
    const auto* parry = recordOf("Parry");
    const auto* plain = recordOf("Plain");
    ASSERT_NE(parry, nullptr);
    ASSERT_NE(plain, nullptr);
    CActionManagerComponent::ShowComboTiming(game, *parry, 60.0f);
    // The total is expected to be 100 although a length of 60 is passed in.
    EXPECT_EQ(game.GetVarFloat("ComboFrameTotal"), 100.0f);
    EXPECT_EQ(game.GetVarFloat("ComboFrameSt0"), 2.0f);
    EXPECT_EQ(game.GetVarFloat("ComboFrameEd0"), 10.0f);
    // The second pair holds the window 30..40. Parry's third window, 50..55, has no variables to
    // go to and is left out.
    EXPECT_EQ(game.GetVarFloat("ComboFrameSt1"), 30.0f);
    EXPECT_EQ(game.GetVarFloat("ComboFrameEd1"), 40.0f);
    EXPECT_EQ(game.GetVarFloat("ComboCursor"), 0.0f);
    EXPECT_EQ(game.GetFlag("EnableComboTiming"), 1);
    // Plain has no cool window, so the flag set by Parry has to be switched off again.
    CActionManagerComponent::ShowComboTiming(game, *plain, 40.0f);
    EXPECT_EQ(game.GetFlag("EnableComboTiming"), 0);
}

} // namespace
