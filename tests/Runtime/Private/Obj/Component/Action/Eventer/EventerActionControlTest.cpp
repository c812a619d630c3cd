/*
 * Checks events that switch other components for a while: pad masks, combo flags, turn rates and
 * collision blocks. Starting an event changes components found around the owner, and ending it
 * sets them back, either to a saved value or to a fixed one. Some tests call the eventer directly;
 * others let an ActManager step a timeline, because the combo ends depend on whether another such
 * event is still running there. Several tests overlap two events to pin down which end has the
 * last word.
 */
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Action/ActCombo.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Component/Move/RotateMovement.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using XelEngine::sEvent;
using XelEngine::Component::CollisionBlock;
using XelEngine::Component::InputGamePad;
using XelEngine::Component::RotateMovement;
using XelEngine::Component::Action::ActCombo;
using XelEngine::Component::Action::ActManager;
using XelEngine::Component::Action::ComboEntry;
using XelEngine::Component::Action::Eventer::EventerActionDefault;

using Words = std::array<std::uint32_t, 4>;

class EventerActionControlTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        // The pad state is a shared singleton that fullPad() writes to. Resetting it both here and
        // in TearDown keeps those words out of other tests.
        Xellib::UnifiedPad::resetForTesting();
        eventer = attachEventer();
    }
    void TearDown() override {
        Xellib::UnifiedPad::resetForTesting();
        EventerFixture::TearDown();
    }

    template <typename T> T* attach(XelEngine::Component::ComponentBase* parent) {
        auto* made = XelEngine::createComponent<T>(true);
        parent->attachChild(made);
        return made;
    }
    // A pad under the owner whose four words all read 0xFF.
    InputGamePad* fullPad() {
        InputGamePad* pad = XelEngine::Component::createInputGamePad();
        owner->attachChild(pad);
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = row.held = row.released = row.repeated = 0xFF;
        // The update carries the row into the pad, so it has to follow the writes above. Later
        // mask changes show up in the words without another update.
        pad->update(1.0f);
        return pad;
    }
    // The order matters: bits 0 to 3 of "target_push" select trigger, press, release and repeat,
    // matching the indices of this array.
    static Words words(const InputGamePad& pad) {
        return {pad.getTrigger(), pad.getPress(), pad.getRelease(), pad.getRepeat()};
    }
    // The manager plays the timeline under the owner and calls the eventer back.
    ActManager* playTimeline(std::vector<sEvent>& timeline) {
        auto* actions = attach<ActManager>(owner);
        // The manager is given the timeline's address, so the vector must outlive the stepping and
        // must not be resized meanwhile.
        actions->setTimeline(&timeline, &events);
        return actions;
    }

    EventerActionDefault* eventer = nullptr;
};

TEST_F(EventerActionControlTest, NonInputMasksTheSelectedWordsUntilItsEnd) {
    // The key is the set of bits taken away from each selected word. Push "2" is bit 1, the press
    // word, and key "16" is 0x10, so 0xFF becomes 0xEF. Push "5" is bits 0 and 2, so trigger and
    // release lose the bits of key "3" and read 0xFC.
    struct Case {
        const char* push;
        const char* key;
        Words started;
        std::uint8_t enabled;
    };
    const Case cases[] = {
        {"2", "16", {0xFF, 0xEF, 0xFF, 0xFF}, 0x02},
        {"5", "3", {0xFC, 0xFF, 0xFC, 0xFF}, 0x05},
        // Bits above 3 are switched on but select no word.
        {"18", "1", {0xFF, 0xFE, 0xFF, 0xFF}, 0x12},
        {"0", "16", {0xFF, 0xFF, 0xFF, 0xFF}, 0x00},
        {"", "", {0xFF, 0xFF, 0xFF, 0xFF}, 0x00},
    };
    InputGamePad* pad = fullPad();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.push) + "/" + c.key);
        sEvent& e = event("NonInput", {{"target_push", c.push}, {"target_key", c.key}});
        eventer->onEventStart(&e);
        EXPECT_EQ(words(*pad), c.started);
        EXPECT_EQ(pad->maskEnabled(), c.enabled);
        eventer->onEventEnd(&e);
        EXPECT_EQ(words(*pad), (Words{0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(pad->maskEnabled(), 0);
        // The end clears the stored masks as well as the enable bits, so a later enable does not
        // bring an old mask back.
        EXPECT_EQ(pad->buttonMasks(), (Words{}));
    }
}

// A key of 0 works as an unmask. Push "6" is bits 1 and 2, so the enable value goes from 0x0F to
// 0x09 and those two masks become 0. Words 0 and 3 keep their mask and still read 0xFE.
TEST_F(EventerActionControlTest, NonInputWithKeyZeroUnmasksTheSelectedWordsAtItsStart) {
    InputGamePad* pad = fullPad();
    pad->setMasks(0x1, 0x1, 0x1, 0x1);
    pad->setMaskEnabled(0x0F);
    eventer->onEventStart(&event("NonInput", {{"target_push", "6"}, {"target_key", "0"}}));
    EXPECT_EQ(pad->maskEnabled(), 0x09);
    EXPECT_EQ(pad->buttonMasks(), (Words{0x1, 0, 0, 0x1}));
    EXPECT_EQ(words(*pad), (Words{0xFE, 0xFF, 0xFF, 0xFE}));
}

// The events cover frames 0 to 10 and 5 to 20. When the first ends at 10 the second is still
// running, so input must stay off until 20.
TEST_F(EventerActionControlTest, OverlappingNonComboInputKeepInputOffUntilTheLaterEnds) {
    auto* combo = attach<ActCombo>(owner);
    ComboEntry waiting;
    // A queued entry, so that the last check can show the events emptied the queue.
    combo->data().pending.push_back(&waiting);
    std::vector<sEvent> timeline{event("NonComboInput"), event("NonComboInput")};
    timeline[0].startFrame = 0.0f;
    timeline[0].endFrame = 10.0f;
    timeline[1].startFrame = 5.0f;
    timeline[1].endFrame = 20.0f;
    ActManager* actions = playTimeline(timeline);
    struct Step {
        float frame;
        bool inputEnabled;
    };
    const Step steps[] = {{0, false}, {6, false}, {10, false}, {15, false}, {20, true}, {25, true}};
    float previous = 0.0f;
    for (const Step& s : steps) {
        // Each step covers the span from the previous frame to this one. The last argument is true
        // just for the step at frame 0.
        actions->stepFrame(previous, s.frame, 30.0f, false, s.frame == 0.0f);
        previous = s.frame;
        EXPECT_EQ(combo->data().inputEnabled, s.inputEnabled) << s.frame;
    }
    EXPECT_TRUE(combo->data().pending.empty());
}

TEST_F(EventerActionControlTest, ComboStartEndClosesTheWindowOnlyWhenNoOtherIsRunning) {
    auto* combo = attach<ActCombo>(owner);
    // Cleared first, so that the check after the first step proves the start opened the window.
    combo->data().comboStart = false;
    std::vector<sEvent> timeline{event("ComboStart")};
    timeline[0].endFrame = 10.0f;
    ActManager* actions = playTimeline(timeline);
    actions->stepFrame(0.0f, 0.0f, 30.0f, false, true);
    EXPECT_TRUE(combo->data().comboStart);
    // The action-change form ends it while the manager still runs one: the window stays open.
    eventer->onActionChanged(&timeline);
    EXPECT_TRUE(combo->data().comboStart);
    // Frame 12 is past the event's end at 10, so the manager no longer runs one and the same call
    // now closes the window.
    actions->stepFrame(0.0f, 12.0f, 30.0f, false, false);
    eventer->onActionChanged(&timeline);
    EXPECT_FALSE(combo->data().comboStart);
}

// With no ActManager attached there is no running event to ask about, so both ends take effect
// straight away.
TEST_F(EventerActionControlTest, WithoutAManagerTheComboEndsSetTheirFlagsBack) {
    auto* combo = attach<ActCombo>(owner);
    sEvent& quiet = event("NonComboInput");
    eventer->onEventStart(&quiet);
    EXPECT_FALSE(combo->data().inputEnabled);
    eventer->onEventEnd(&quiet);
    EXPECT_TRUE(combo->data().inputEnabled);
    std::vector<sEvent> entered{event("ComboStart")};
    eventer->onActionChanged(&entered);
    EXPECT_FALSE(combo->data().comboStart);
}

// Each start saves the rate it found: 1.0 for the first, 0.5 for the second. Ending the first
// writes both back in list order, 1.0 and then 0.5, so the rate settles at 0.5 and the list is
// empty. The second end then finds nothing to restore.
TEST_F(EventerActionControlTest, OverlappingRotateSpeedsRestoreInListOrder) {
    auto* movement = attach<RotateMovement>(owner);
    sEvent& slow = event("RotateSpeed", {{"speed_rate", "0.5"}});
    sEvent& slower = event("RotateSpeed", {{"speed_rate", "0.2"}});
    eventer->onEventStart(&slow);
    eventer->onEventStart(&slower);
    EXPECT_FLOAT_EQ(movement->rotateState().turnRate, 0.2f);
    ASSERT_EQ(eventer->rotateRates().size(), 2u);
    EXPECT_FLOAT_EQ(eventer->rotateRates()[0].second, 1.0f);
    EXPECT_FLOAT_EQ(eventer->rotateRates()[1].second, 0.5f);
    eventer->onEventEnd(&slow);
    EXPECT_FLOAT_EQ(movement->rotateState().turnRate, 0.5f);
    EXPECT_TRUE(eventer->rotateRates().empty());
    eventer->onEventEnd(&slower);
    EXPECT_FLOAT_EQ(movement->rotateState().turnRate, 0.5f);
}

// Without "speed_rate" the turn rate becomes 0. Once the movement is detached, the end drops the
// saved entry without writing to it, so the rate stays 0.
TEST_F(EventerActionControlTest, RotateSpeedEndLeavesAMovementThatLeftTheTree) {
    auto* movement = attach<RotateMovement>(owner);
    sEvent& stop = event("RotateSpeed");
    eventer->onEventStart(&stop);
    EXPECT_FLOAT_EQ(movement->rotateState().turnRate, 0.0f);
    owner->detachChild(movement);
    eventer->onEventEnd(&stop);
    EXPECT_FLOAT_EQ(movement->rotateState().turnRate, 0.0f);
    EXPECT_TRUE(eventer->rotateRates().empty());
    // Detached from the owner, the movement is no longer deleted along with the tree.
    delete movement;
}

TEST_F(EventerActionControlTest, CollisionControlSetsTheRootsBlocksAndItsEndSetsFixedValues) {
    // One block beside the owner under a shared root, one under the owner.
    auto* root = XelEngine::createComponent<XelEngine::Component::ComponentBase>(false);
    root->attachChild(owner);
    // The first block is the owner's sibling, so it is reached only if the search starts at the
    // root and not at the owner.
    CollisionBlock* blocks[] = {attach<CollisionBlock>(root), attach<CollisionBlock>(owner)};
    // Static before the event starts. The end still leaves it at 0, which shows that the end
    // writes fixed values instead of restoring earlier ones.
    blocks[0]->blockData().isStatic = 1;
    eventer->onEventStart(&event(
        "CollisionControl", {{"is_push", "0"}, {"is_fix", "1"}, {"push_stop_x", "1"}, {"push_stop_z", "1"}}));
    for (CollisionBlock* b : blocks) {
        EXPECT_FALSE(b->isActive());
        EXPECT_EQ(b->blockData().isStatic, 1);
        EXPECT_EQ(b->blockData().lockX, 1);
        EXPECT_EQ(b->blockData().lockY, 0);
        EXPECT_EQ(b->blockData().lockZ, 1);
    }
    // A new event without parameters is enough here, since the end takes nothing from the one that
    // started.
    eventer->onEventEnd(&event("CollisionControl"));
    for (CollisionBlock* b : blocks) {
        EXPECT_TRUE(b->isActive());
        EXPECT_EQ(b->blockData().isStatic, 0);
        EXPECT_EQ(b->blockData().lockX + b->blockData().lockY + b->blockData().lockZ, 0);
    }
    // The owner must come off before the root is deleted, or it would go with the root while the
    // fixture still holds it.
    root->detachChild(owner);
    delete root;
}

} // namespace
