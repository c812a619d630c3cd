/*
 * Checks the cool chain of a character and the script that lists its finishing steps. The fixture
 * hangs a cool task under a root task, drives it with events on a hub and records what it sends
 * back. Status and counters change as soon as an event is handled, while the cool state comes and
 * goes with the task tree, so tests run a frame where they need the state to follow. The script
 * tests build a small binary document and walk it without any task.
 */
#include "Game/Character/Cool.h"

#include "Game/Character/CoolFinishScript.h"
#include "Game/Character/PawnSpeedTable.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::BinaryXmlWriter;

class CoolTest : public ::testing::Test {
protected:
    CoolTest() {
        cool = new TCool(&hub, "Cool", CCoolSetting{});
        root.appendChild(cool);
        // These handlers only append to the log, so its order is the order in which the task sent
        // its events.
        for (const char* name :
             {"SuccessInputCool", "StartCool", "EndCool", "StartCoolCondition", "EndCoolCondition"}) {
            hub.Bind(CHashWrap(name), [this, name](void*) {
                received.emplace_back(name);
                return false;
            });
        }
        hub.Bind(CHashWrap("UpdateCoolComboStatus"), [this](void* data) {
            // The status byte becomes part of the logged name, so a payload of 0 reads as Status0.
            received.push_back("Status" + std::to_string(*static_cast<const std::uint8_t*>(data)));
            return false;
        });
        hub.Bind(CHashWrap("AddPawnSpeed"), [this](void* data) {
            speeds.push_back(static_cast<const PawnSpeedEntry*>(data)->rate);
            return false;
        });
        hub.Bind(CHashWrap("RemovePawnSpeed"), [this](void*) {
            received.emplace_back("RemovePawnSpeed");
            return false;
        });
        // Gives the task its first frame before a test sends anything.
        frame();
    }
    // The children are destroyed in the destructor body, while the hub and the logs that the
    // handlers write to still exist.
    ~CoolTest() override { root.destroyChildren(); }

    void send(const char* name, void* data = nullptr) { hub.Send(CHashWrap(name), data); }
    // Reaping follows the update, so a task that ended during the update is gone when this
    // returns.
    void frame() {
        root.updateTree();
        root.reapTree();
    }
    // An input inside an open cool frame, then the action change it leads to.
    void coolInput() {
        send("EnableCoolFrame");
        send("InputAction");
        send("DisableCoolFrame");
        send("UpdateAction");
        frame();
    }
    // The event changes the float it is given in place. Starting from 1 makes the result the cool
    // factor alone, and 1 comes back when nothing blends.
    float meleeScale() {
        float scale = 1.0f;
        send("BlendMasterMeleeScale", &scale);
        return scale;
    }
    int count(const char* name) const {
        return static_cast<int>(std::count(received.begin(), received.end(), name));
    }

    CEvent hub;
    TestSupport::RecordingTask root;
    TCool* cool = nullptr;
    std::vector<std::string> received;
    std::vector<float> speeds;
};

TEST_F(CoolTest, ACoolChainSpeedsUpAndRampsTheMeleeScaleWithEveryHit) {
    coolInput();
    ASSERT_EQ(cool->GetStatus(), 1);
    ASSERT_NE(cool->GetCoolState(), nullptr);
    EXPECT_EQ(count("SuccessInputCool"), 1);
    EXPECT_EQ(speeds, std::vector<float>{1.35f});
    EXPECT_EQ(count("StartCool"), 1);
    EXPECT_EQ(meleeScale(), 1.0f);
    send("HitAttack");
    // The expected scales fit 1.3 + 0.7 * (n / 50)^3 for n hits: one hit adds 0.0000056, and 25
    // hits add 0.7 * 0.125 = 0.0875.
    EXPECT_FLOAT_EQ(meleeScale(), 1.3000056f);
    // Starts at 1 because one hit has been sent already, which brings the total to 25.
    for (int hit = 1; hit < 25; ++hit) {
        send("HitAttack");
    }
    EXPECT_FLOAT_EQ(meleeScale(), 1.3875f);
    for (int hit = 25; hit < 60; ++hit) {
        send("HitAttack");
    }
    // At 60 hits the same curve would give about 2.51, so this value shows the cap at 2.
    EXPECT_FLOAT_EQ(meleeScale(), 2.0f);
    send("OnEcstasy");
    send("OffEcstasy");
    // Ecstasy sets the cool speed back to 1 while it lasts, and its end sends 1.35 again.
    EXPECT_EQ(speeds, (std::vector<float>{1.35f, 1.0f, 1.35f}));

    // An action change without any input breaks the chain.
    send("UpdateAction");
    // The status changes within the event, but the state object is checked only after the next
    // frame has reaped it.
    EXPECT_EQ(cool->GetStatus(), 2);
    EXPECT_EQ(received.back(), "Status0");
    frame();
    EXPECT_EQ(cool->GetCoolState(), nullptr);
    EXPECT_EQ(count("EndCool"), 1);
    EXPECT_EQ(count("RemovePawnSpeed"), 1);
    EXPECT_EQ(meleeScale(), 1.0f);
    // StopCool does not lift status 2; OnNeutral does, and the logged payload goes from 0 back to
    // 1.
    send("StopCool");
    EXPECT_EQ(cool->GetStatus(), 2);
    send("OnNeutral");
    EXPECT_EQ(cool->GetStatus(), 0);
    EXPECT_EQ(received.back(), "Status1");
}

TEST_F(CoolTest, InputsCountOncePerFrameAndAJumpCarriesTheNextInput) {
    send("EnableCoolFrame");
    send("InputAction");
    send("InputAction");
    // The second input arrives in the same frame and is not counted.
    EXPECT_EQ(cool->inputCount, 1);
    frame();
    send("DisableCoolFrame");
    send("OnJump"); // outside the frame: not cool, but it carries
    EXPECT_EQ(cool->inputCount, 2);
    EXPECT_EQ(cool->coolInputCount, 1);
    frame();
    send("InputAction");
    // The cool frame is closed, yet this input counts as cool because the jump carried over to it.
    EXPECT_EQ(cool->coolInputCount, 2);
    EXPECT_EQ(count("SuccessInputCool"), 1); // only the first input
    send("UpdateAction");
    // The jump was an input but not a cool one, and the action change therefore leaves the chain
    // broken.
    EXPECT_EQ(cool->GetStatus(), 2);

    // Here StopCool ends with status 0, whereas on its own in the chain test it left status 2 in
    // place.
    send("StartPlayerControl");
    send("StopCool");
    EXPECT_EQ(cool->GetStatus(), 0);
}

TEST_F(CoolTest, TheConditionFollowsTheFrameTheCarryAndTheCoolState) {
    // An open cool frame is not enough by itself: with no cool state yet, the condition is still
    // reported as ended.
    send("EnableCoolFrame");
    EXPECT_EQ(received.back(), "EndCoolCondition");
    coolInput();
    ASSERT_NE(cool->GetCoolState(), nullptr);
    // "StartCool" outside a frame and without a carry.
    EXPECT_EQ(received[received.size() - 2], "EndCoolCondition");
    // Cleared so that the comparison below covers the exact events of one frame, from opening to
    // closing.
    received.clear();
    send("EnableCoolFrame");
    send("OnStep");
    send("DisableCoolFrame"); // the step carries
    EXPECT_EQ(received,
              (std::vector<std::string>{"StartCoolCondition", "SuccessInputCool", "StartCoolCondition"}));
}

// Builds a document in which element 0 is an attacker and element 1 a step; other elements are
// mere wrappers. On a step, attribute 1 is the target, 2 the attacker's action, 3 the target's
// action, 4 the scripted finish, 5 the reach and 6 the value limit. One attacker appears twice
// with another between, so its steps have to be merged.
std::vector<std::uint8_t> coolFinishDocument() {
    BinaryXmlWriter doc;
    const auto top = doc.element(doc.root(), 9);
    const auto eko = doc.element(top, 0);
    doc.hashOf(eko, 0, "pl00_eko");
    const auto first = doc.element(eko, 1);
    doc.hashOf(first, 1, "em01")
        .string(first, 2, "Finish01")
        .string(first, 3, "Damage01")
        .real(first, 5, 4.0f);
    doc.hashOf(doc.element(top, 0), 0, "pl01_venn");
    const auto again = doc.element(top, 0);
    doc.hashOf(again, 0, "pl00_eko");
    const auto second = doc.element(doc.element(again, 5), 1); // at any depth
    doc.hashOf(second, 1, "em02")
        .string(second, 2, "Finish02")
        .string(second, 4, "Scripted")
        .real(second, 6, 0.5f);
    return doc.build();
}

TEST(CCoolFinishScript, ARepeatedAttackerAddsToItsStepsAndAStepNeedsAnAttacker) {
    const std::vector<std::uint8_t> document = coolFinishDocument();
    CCoolFinishScript script;
    script.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
    const std::vector<CoolFinishStep>* steps = script.Find(CHashWrap("pl00_eko"));
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->size(), 2u);
    const CoolFinishStep& first = (*steps)[0];
    EXPECT_EQ(first.targetKey, CHashWrap("em01"));
    EXPECT_STREQ(first.attackerAction.GetString(), "Finish01");
    EXPECT_TRUE(first.hasTargetAction);
    EXPECT_EQ(first.reach, 4.0f);
    // Attributes left out fall back to defaults: the first step has no limit and gets 1, the
    // second has no reach and gets 3.
    EXPECT_EQ(first.valueLimit, 1.0f);
    const CoolFinishStep& second = (*steps)[1];
    EXPECT_FALSE(second.hasTargetAction);
    EXPECT_STREQ(second.scriptedFinish.GetString(), "Scripted");
    EXPECT_EQ(second.reach, 3.0f);
    EXPECT_EQ(second.valueLimit, 0.5f);
    ASSERT_NE(script.Find(CHashWrap("pl01_venn")), nullptr);
    // A listed attacker without steps gives an empty list, whereas an attacker the document does
    // not name gives null.
    EXPECT_TRUE(script.Find(CHashWrap("pl01_venn"))->empty());
    EXPECT_EQ(script.Find(CHashWrap("pl02_oru")), nullptr);

    BinaryXmlWriter orphan;
    // A step directly under the root has no attacker to belong to, and the walk throws.
    orphan.hashOf(orphan.element(orphan.root(), 1), 1, "em01");
    const std::vector<std::uint8_t> bad = orphan.build();
    CCoolFinishScript refused;
    EXPECT_THROW(refused.Walk(bad.data(), static_cast<std::uint32_t>(bad.size())), std::out_of_range);
}

} // namespace
