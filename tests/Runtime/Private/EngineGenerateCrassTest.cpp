/*
 * Checks the replaceable global functions through which the engine makes audio players, attack
 * senders and effect handles. They throw while empty, serve the defaults once
 * installDefaultGenerators has run, and can be swapped by assignment. Components made here get no
 * parent, so the cases delete them by hand.
 */
#include "Runtime/Private/EngineGenerateCrass.h"

#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/Obj/Component/Action/CollisionAttackSend.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::Audio3dPlay;
using XelEngine::Component::AudioPlay;

class Generators : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The base set-up puts newEffectPlay here, so the slot can be emptied only after that has
        // run.
        XelEngine::effectPlayGenerator = nullptr; // as before the engine's start-up
    }
};

TEST_F(Generators, EmptyUntilInstalled) {
    EXPECT_THROW(XelEngine::generateAudio3dPlay("cue", "engine_se"), std::bad_function_call);
    EXPECT_THROW(XelEngine::effectPlayGenerator(), std::bad_function_call);
    XelEngine::installDefaultGenerators();
    EXPECT_TRUE(XelEngine::audioPlayGenerator);
    EXPECT_TRUE(XelEngine::audio3dPlayGenerator);
    EXPECT_TRUE(XelEngine::collisionAttackSendGenerator);
    EXPECT_TRUE(XelEngine::effectPlayGenerator);
}

TEST_F(Generators, DefaultComponentsAreSetUpAndGoWithTheirParent) {
    XelEngine::installDefaultGenerators();
    AudioPlay* flat = XelEngine::audioPlayGenerator("hit", "engine_se_2d");
    Audio3dPlay* positional = XelEngine::generateAudio3dPlay("step", "engine_se");
    auto* sender = XelEngine::collisionAttackSendGenerator();

    struct Row {
        XelEngine::Component::ComponentBase* component;
        std::vector<std::string> names;
    };
    // Class names run from the most derived to the base. The positional player adds no name of its
    // own, so its list equals the flat one's.
    const Row rows[] = {
        {flat, {"AudioPlay", "ComponentBase"}},
        {positional, {"AudioPlay", "ComponentBase"}},
        {sender, {"CollisionAttackSend", "CollisionBase", "ComponentBase"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.names.front());
        EXPECT_TRUE(row.component->impl().initialised);
        EXPECT_EQ(row.component->impl().deleteWithParent, 1);
        EXPECT_EQ(row.component->impl().classNames, row.names);
        // Set up again through the same pattern: the flag is set, nothing runs twice.
        row.component->initializeOnce();
        EXPECT_EQ(row.component->impl().classNames, row.names);
    }
    EXPECT_STREQ(flat->cueName(), "hit");
    EXPECT_STREQ(flat->trackName(), "engine_se_2d");
    EXPECT_STREQ(positional->cueName(), "step");
    EXPECT_STREQ(positional->trackName(), "engine_se");
    EXPECT_TRUE(EngineTest::reports().empty());
    delete sender;
    delete positional;
    delete flat;
}

TEST_F(Generators, EffectHandlesStartCleared) {
    XelEngine::installDefaultGenerators();
    XelEngine::EffectPlay* play = XelEngine::effectPlayGenerator();
    const XelEngine::EffectPlay::State& state = play->state();
    EXPECT_EQ(state.instance, nullptr);
    EXPECT_EQ(state.serialWord, nullptr);
    EXPECT_EQ(state.slot, 0);
    // The serial starts at -1 while the slot starts at 0, so a fresh handle is told apart by its
    // serial and its null instance, not by its slot.
    EXPECT_EQ(state.serial, -1);
    EXPECT_EQ(state.pass, 0);
    EXPECT_EQ(state.order, 0);
    EXPECT_EQ(state.depthSort, 1);
    EXPECT_STREQ(play->getClassName(), "EffectPlay");
    EXPECT_FALSE(play->isValid());
    delete play;
}

TEST_F(Generators, AReplacedGeneratorServesEveryLaterCall) {
    XelEngine::installDefaultGenerators();
    int calls = 0;
    std::vector<std::string> names;
    // Captures calls and names by reference, so it must be out of the global before this case
    // returns; installing the defaults further down sees to that.
    XelEngine::audio3dPlayGenerator = [&](const tsd::string& cue, const tsd::string& track) -> Audio3dPlay* {
        ++calls;
        names.push_back(std::string(cue.c_str()) + "/" + track.c_str());
        // The first call makes a real player and the second returns null, which covers both
        // outcomes of generateAudio3dPlay.
        return calls == 1 ? XelEngine::newAudio3dPlay(cue, track) : nullptr;
    };
    Audio3dPlay* first = XelEngine::generateAudio3dPlay("a", "engine_se");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(EngineTest::reports().empty());
    EXPECT_EQ(XelEngine::generateAudio3dPlay("b", "engine_voice"), nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"a/engine_se", "b/engine_voice"}));
    // A null result is reported once and still handed to the caller. The 57 is the line of the
    // assertion in the engine source, so it changes when code above that assertion does.
    EXPECT_EQ(EngineTest::reports(), (std::vector<std::string>{"ret@57"}));

    // Installing the defaults again replaces the game's generator.
    XelEngine::installDefaultGenerators();
    Audio3dPlay* again = XelEngine::generateAudio3dPlay("c", "engine_se");
    EXPECT_EQ(calls, 2);
    delete again;
    delete first;
}

TEST_F(Generators, ComponentDefaultsNeedTheEngine) {
    XelEngine::installDefaultGenerators();
    XelEngine::setComponentManager(nullptr);
    auto* sender = XelEngine::newCollisionAttackSend();
    ASSERT_FALSE(EngineTest::reports().empty());
    // Only the first report is compared, as creation may raise more without a manager; the sender
    // still comes out initialised.
    EXPECT_EQ(EngineTest::reports().front(), "useManager@115");
    EXPECT_TRUE(sender->impl().initialised);
    delete sender;
    // Put back because the tear-down runs the queued deletes while the manager is still installed.
    XelEngine::setComponentManager(manager.get());
}

} // namespace
