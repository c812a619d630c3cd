/*
 * Starts and ends sound and voice events and checks which sounds are made, where they hang in the
 * tree and when they go away. The fixture installs an audio root and then replaces the global
 * sound generator with one that records each request and can refuse it. Sound effects are looked
 * up by cue name, whereas a voice is looked up by a tag built from its group. Voices also keep a
 * priority per group in the eventer, so the steps of that case depend on their order.
 */
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

#include "Platform/Rand.h"
#include "Platform/Sound/Testing.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Logic/TargetDeadDelete.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"
#include "tests/Runtime/Private/Obj/EngineAudioRoot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace Kit = SoundKit::Testing;
using XelEngine::sEvent;
using XelEngine::Component::Audio3dPlay;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::TargetDeadDelete;
using XelEngine::Component::Action::Eventer::EventerActionDefault;

// An engine audio root and the default generators, each sound made recorded as "cue/category".
class EventerActionSoundTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        root = EngineTest::installAudioRoot();
        XelEngine::audio3dPlayGenerator = [this](const tsd::string& cue,
                                                 const tsd::string& track) -> Audio3dPlay* {
            // Recorded before the refusal is decided, so a refused sound still counts as one
            // request.
            made.push_back(std::string(cue.c_str()) + "/" + track.c_str());
            return refuse ? nullptr : XelEngine::newAudio3dPlay(cue, track);
        };
        eventer = attachEventer();
    }
    void TearDown() override {
        // The root is spared here because removeAudioRoot takes it down next. The sounds therefore
        // go while the root still exists, and the base TearDown, which spares nothing, no longer
        // meets it.
        deleteLeftovers(root);
        EngineTest::removeAudioRoot(root);
        EventerFixture::TearDown();
        Kit::reset();
    }
    ComponentBase* soundNamed(const std::string& name) {
        const std::vector<ComponentBase*> found = manager->searchUserName(name.c_str());
        return found.empty() ? nullptr : found.front();
    }

    XelEngine::AudioRootObject* root = nullptr;
    EventerActionDefault* eventer = nullptr;
    std::vector<std::string> made;
    bool refuse = false;
};

TEST_F(EventerActionSoundTest, PicksAmongTheNonEmptyNamesAtRandom) {
    // A fixed seed repeats the same picks in each run, so the tolerance below cannot fail by
    // chance now and then.
    Crt::srand(7);
    std::map<std::string, int> counts;
    for (int i = 0; i < 400; ++i) {
        made.clear();
        // "se_name1" is left empty, so the pick has to pass over it and choose between the other
        // two.
        eventer->onEventStart(
            &event("SE_OneShot", {{"se_name2", "A"}, {"se_name3", "B"}, {"bind_follow", "1"}}));
        ASSERT_EQ(made.size(), 1u);
        ++counts[made.front()];
    }
    EXPECT_EQ(counts.size(), 2u);
    // 400 even picks between two names give 200 each with a standard deviation of 10, so 50 leaves
    // wide room yet still catches a lopsided choice.
    EXPECT_NEAR(counts["A/engine_se"], 200, 50);
    EXPECT_NEAR(counts["B/engine_se"], 200, 50);
    made.clear();
    // With no name at all the generator is not even asked, and the loop event is not recorded as
    // active.
    eventer->onEventStart(&event("SE_Loop"));
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(eventer->activeEvents().empty());
}

TEST_F(EventerActionSoundTest, FollowingSoundsBindToTheModelJointOthersStayInAHolder) {
    auto* body = XelEngine::createComponent<XelEngine::Component::ModelAnim>(true);
    body->setUserName("body");
    owner->attachChild(body);
    // Set before the second event starts: the sound that does not follow must keep this x of 5
    // after the owner moves on to 9.
    owner->setLocalPosition({5.0f, 0.0f, 0.0f, 1.0f});
    eventer->onEventStart(&event(
        "SE_OneShot",
        {{"se_name1", "bound"}, {"bind_follow", "1"}, {"bind_comp", "body"}, {"bind_joint", "hand_L"}}));
    ComponentBase* bound = soundNamed("bound");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->getParent(), body);
    EXPECT_STREQ(bound->getParentJointName().c_str(), "hand_L");

    // "bind_follow" is unset and "bind_comp" names no component of the case; the sound is still
    // made, at the owner's place.
    eventer->onEventStart(&event("SE_OneShot", {{"se_name1", "left"}, {"bind_comp", "nothing"}}));
    ComponentBase* left = soundNamed("left");
    ASSERT_NE(left, nullptr);
    ComponentBase* holder = left->getParent();
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(holder, owner);
    // The holder is a root of its own, which is why moving the owner cannot carry the sound along.
    EXPECT_EQ(holder->getParent(), nullptr);
    const auto watchers = holder->collectComponents<TargetDeadDelete>("TargetDeadDelete");
    ASSERT_EQ(watchers.size(), 1u);
    // The sound is the watcher's only target, so the holder's watcher depends on nothing else in
    // the scene.
    EXPECT_EQ(watchers.front()->anyTargets(), (std::vector<ComponentBase*>{left}));
    owner->setLocalPosition({9.0f, 0.0f, 0.0f, 1.0f});
    Xellib::Vector4 at;
    left->getWorldPosition(at);
    EXPECT_FLOAT_EQ(at.x, 5.0f);
}

TEST_F(EventerActionSoundTest, LoopSoundsEndWithTheirEventOrWithTheEventer) {
    sEvent& loop = event("SE_Loop", {{"se_name1", "hum"}, {"bind_follow", "1"}});
    eventer->onEventStart(&loop);
    ComponentBase* hum = soundNamed("hum");
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(eventer->activeEventObject(eventer->findActiveEvent(loop)), hum);
    eventer->onEventEnd(&loop);
    // Only the address goes to the manager. The sound itself must not be read after its event has
    // ended.
    EXPECT_TRUE(manager->isDeleted(hum));
    EXPECT_TRUE(eventer->activeEvents().empty());

    // "bind_follow" is unset here, so this also covers a loop that was not bound to the owner.
    eventer->onEventStart(&event("SE_Loop", {{"se_name1", "drone"}}));
    ComponentBase* drone = soundNamed("drone");
    ASSERT_NE(drone, nullptr);
    delete eventer; // no player ends the event: the eventer disposes of its loop itself
    EXPECT_TRUE(manager->isDeleted(drone));
}

TEST_F(EventerActionSoundTest, ARefusedSoundMakesNothing) {
    refuse = true;
    // A sound that does not follow would need a holder, so the root count below can show that the
    // refusal came before one was made.
    eventer->onEventStart(&event("SE_Loop", {{"se_name1", "hum"}, {"bind_follow", "0"}}));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(EngineTest::reports(), (std::vector<std::string>{"ret@57"}));
    EXPECT_TRUE(eventer->activeEvents().empty());
    EXPECT_EQ(manager->getAllRoots().size(), 2u); // the owner and the audio root: no holder
}

TEST_F(EventerActionSoundTest, VoicesReplaceByGroupPriority) {
    // One voice event and the state expected after it. Each step starts from the voice and the
    // priority left by the steps before it.
    struct Step {
        int group;
        int priority;
        const char* name;    // "" for no name at all
        const char* playing; // the voice of the group playing afterwards, "" none
        int stored;
    };
    // Equal priority is enough to replace: v3 with 7 takes over from v1 with 7, while v2 with 5 is
    // turned away. The last row shows that a negative group works like the others and keeps its
    // own voice.
    const Step steps[] = {
        {3, 7, "v1", "v1", 7}, {3, 5, "v2", "v1", 7}, // lower: the playing voice wins
        {3, 7, "v3", "v3", 7}, {3, 9, "v4", "v4", 9},
        {3, 9, "", "", 9},     // all names empty: the old voice goes, the stored priority stays
        {3, 1, "v5", "v5", 1}, // nothing plays in the group: priorities do not count
        {-3, 0, "m", "m", 0},
    };
    for (const Step& step : steps) {
        // A voice's user name comes from its group and not from its cue, so group -3 is found as
        // "act_evt_voice-3".
        const std::string tag = "act_evt_voice" + std::to_string(step.group);
        eventer->onEventStart(&event("Voice", {{"group", std::to_string(step.group)},
                                               {"priority", std::to_string(step.priority)},
                                               {"voice_name4", step.name}}));
        // A replaced voice could still be registered under the same tag, so pending deletions are
        // carried out before the lookup.
        manager->deleteQueued();
        ComponentBase* voice = soundNamed(tag);
        if (*step.playing == '\0') {
            EXPECT_EQ(voice, nullptr) << step.name;
        } else {
            ASSERT_NE(voice, nullptr) << step.name;
            // The tag is the same for each voice of a group; the cue name tells which event's
            // voice is in place.
            EXPECT_STREQ(static_cast<Audio3dPlay*>(voice)->cueName(), step.playing);
            EXPECT_EQ(voice->getParent(), owner);
        }
        // No step uses -100 as a priority, so a group with no stored entry fails the comparison
        // instead of passing as 0.
        int stored = -100;
        for (const auto& [group, priority] : eventer->voicePriorities()) {
            if (group == step.group) {
                stored = priority;
            }
        }
        EXPECT_EQ(stored, step.stored) << step.name;
    }
    // Voices are requested on another track than the sound effects, which use "engine_se".
    EXPECT_EQ(made.back(), "m/engine_voice");
}

} // namespace
