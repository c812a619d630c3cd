// The default cutscene events on a playing cutscene object: timeline steps on the move worker, play
// and stop on the calling thread.
#include "Runtime/Private/Demo/EventerDemoDefault.h"

#include "Runtime/Private/Demo/DemoObject.h"
#include "Runtime/Private/Demo/DemoPlayer.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Component/Logic/LerpTransrate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "tests/Runtime/Private/Demo/DemoFixture.h"
#include "tests/Runtime/Private/Obj/EngineAudioRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using TestSupport::DemoCastRow;
using TestSupport::DemoPackageWriter;
using TestSupport::DemoVariable;
using XelEngine::ActionGameObject;
using XelEngine::DemoObject;
using XelEngine::EffectObject;
using XelEngine::GameObject;
using XelEngine::sEvent;
using XelEngine::Component::AudioPlay;
using XelEngine::Component::Camera;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::DemoPlayer;
using XelEngine::Component::DemoPlayParam;
using XelEngine::Component::EventerDemoDefault;
using XelEngine::Component::LerpTransrate;
using XelEngine::Component::Model;
using XelEngine::Component::ModelAnim;
using Xellib::Vector4;

// Converts degrees to radians: 90 * kRadian is about 1.5708. The key, joint turn and effect
// rotations are written in degrees in the events and compared in radians through this factor; the
// CastBind offset further down is compared as written, without it.
constexpr float kRadian = 6.2831855f / 360.0f;

// Writes which handler each start and end reached, then runs the default one.
class HandlerLog : public EventerDemoDefault {
public:
    // Start and end calls in the order they arrive, as "S:" or "E:" followed by the event's name.
    // One list for both kinds lets a test check the interleaving as well as the set of calls.
    std::vector<std::string> calls;

protected:
    // These overrides append to calls and do not pass the event on to EventerDemoDefault, so a run
    // with this class shows the dispatch alone: no camera keys, effects or sounds come out of the
    // handlers.
    void _startCameraUpdate(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startCameraMotion(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startCameraShake(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startCastUpdate(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startCastMotion(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startCastJointRotate(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startCastBind(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startEffect_OneShot(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startEffect_Loop(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startSE_OneShot(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startSE_Loop(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _startVoice(const sEvent& e) override { calls.push_back("S:" + e.name); }
    void _endCameraUpdate(const sEvent& e) override { calls.push_back("E:" + e.name); }
    void _endCameraMotion(const sEvent& e) override { calls.push_back("E:" + e.name); }
    void _endCastUpdate(const sEvent& e) override { calls.push_back("E:" + e.name); }
    void _endCastBind(const sEvent& e) override { calls.push_back("E:" + e.name); }
    void _endEffect_Loop(const sEvent& e) override { calls.push_back("E:" + e.name); }
    void _endSE_Loop(const sEvent& e) override { calls.push_back("E:" + e.name); }
};

using DemoTest::MirroredAnim;

// Shared by CameraUpdate and CastUpdate. The defaults matter as much as the values an event sets:
// a pos or rot left at 239,0,0 is expected to give a queued key with an empty curve name for that
// channel, while a channel that is set takes its curve from the default 5, which arrives as
// "LinerUpper".
const std::vector<DemoVariable> kKeyVariables{
    {"active", "BOOL", "1", "0"},       {"cast_target", "STRING", "", "0"},
    {"pos", "VECTOR3", "239,0,0", "0"}, {"rot", "VECTOR3", "239,0,0", "0"},
    {"scl", "VECTOR3", "239,0,0", "0"}, {"pos_curve", "INT", "5", "0"},
    {"rot_curve", "INT", "5", "0"},     {"scl_curve", "INT", "5", "0"},
    {"visible", "BOOL", "1", "0"},      {"play_action", "STRING", "", "0"}};

// One variable set serves effects, sounds and voices; an event fills in the name that its kind
// needs and leaves the others at their defaults. bind_joint has the type "Joints", the list that
// package() declares, so an event may use only joint names found there. bind_follow is on unless
// an event turns it off.
const std::vector<DemoVariable> kBindVariables{
    {"eff_name", "STRING", "", "0"},   {"se_name", "STRING", "", "0"},
    {"voice_name", "STRING", "", "0"}, {"bind_cast", "STRING", "", "0"},
    {"bind_comp", "STRING", "", "0"},  {"bind_joint", "Joints", "", "0"},
    {"pos", "VECTOR3", "0,0,0", "0"},  {"rot", "VECTOR3", "0,0,0", "0"},
    {"scl", "VECTOR3", "1,1,1", "0"},  {"bind_not_rot", "BOOL", "0", "0"},
    {"bind_follow", "BOOL", "1", "0"}, {"delete_method", "INT", "0", "0"}};

// A joint animation that notes the play parameters it is given.
class ParamNoted : public ModelAnim {
public:
    // One entry per call, so the size also tells how often a motion was started.
    std::vector<XelEngine::Component::MotionParam> params;
    // Does not call the ModelAnim version: the parameters are kept for inspection and no motion is
    // set on the model by this call.
    void setMotionParam(const XelEngine::Component::MotionParam& param) override { params.push_back(param); }
};

// Effect handles that note how they were stopped (handle, immediate).
std::vector<std::pair<const XelEngine::EffectPlay*, bool>> g_stops;
// The generator creates these handles deep inside the effect code, where a test holds no reference
// to them. That is why the record is a global list, which TearDown empties between tests.
class StopNoted : public XelEngine::EffectPlay {
public:
    // Noted first, then forwarded, so the handle still stops as usual. The pointer is stored for
    // comparison with EffectObject::handle().
    void stop(bool immediate) override {
        g_stops.emplace_back(this, immediate);
        EffectPlay::stop(immediate);
    }
};

// Sounds that stay until deleted, whether their cue plays or not.
class HeldSound : public AudioPlay {
public:
    using AudioPlay::AudioPlay;
    // With the base update left out, the sound test can put a deletion down to the loop's end or
    // the stop, not to a cue that finished or never started.
    void update(float) override {}
};
// The positional counterpart. The sound test tells the two apart with a dynamic_cast to
// Audio3dPlay, so this one has to derive from it.
class HeldSound3d : public XelEngine::Component::Audio3dPlay {
public:
    using Audio3dPlay::Audio3dPlay;
    void update(float) override {}
};

// Holds one playing cutscene object and creates its casts on demand. A test registers a package,
// attaches an eventer, calls play() and then steps with frame(), in that order; events are seen
// only while frames are stepped, whereas play() and stop() take effect directly in the call.
class EventerDemoDefaultTest : public DemoTest::DemoFixture {
protected:
    // The base fixture has to be set up first, because the object is created through the component
    // system and later deleted through its manager.
    void SetUp() override {
        DemoFixture::SetUp();
        object = XelEngine::createComponent<DemoObject>(false);
        object->requestStart(true);
    }
    // The order matters: the player stops while its casts still exist, then the cutscene object
    // goes, then the casts and other roots, and the queue is flushed before the effect data and
    // generators are reset. The base fixture comes last because the steps before it still use
    // manager.
    void TearDown() override {
        if (object != nullptr) {
            // A test that failed an ASSERT leaves its cutscene running, so the stop cannot be left
            // to the test bodies. Those that stopped it themselves skip this.
            if (player() != nullptr && player()->isPlaying()) {
                player()->stop();
            }
            manager->deleteComponent(object);
        }
        for (ComponentBase* component : owned) {
            manager->deleteComponent(component);
        }
        manager->deleteQueued();
        XelEngine::EffectManager::getInstance()->unregisterAll();
        // The generators are global; without this the held sounds and noting effect handles of one
        // test would be created in the next.
        XelEngine::installDefaultGenerators();
        // Cleared after the deletions, so that a stop noted while components are being destroyed
        // does not carry over either.
        g_stops.clear();
        // Set by the sound test alone; null elsewhere.
        if (audio != nullptr) {
            EngineTest::removeAudioRoot(audio);
        }
        DemoFixture::TearDown();
    }

    // The step is in timeline frames: after n calls with the default step, events with a start up
    // to n have begun. sync() follows each update before a test looks at any state, since the
    // timeline steps run on the move worker.
    void frame(float step = 1.0f) {
        manager->update(step);
        manager->sync();
    }
    // Call before play(). The component becomes a child of the cutscene object, which is where
    // findEventers() looks for it, and T may be a subclass that overrides the handlers.
    template <typename T> T* eventer() {
        auto* made = XelEngine::createComponent<T>(true);
        object->attachChild(made);
        return made;
    }
    DemoPlayer* player() { return object->getPlayer(); }
    // A started action object of the game, handed over as cast "hero".
    ActionGameObject* hero() {
        // Created on first use and then reused, so the object a test prepares with children or a
        // position is the same one that play() hands over. It goes into owned because the cutscene
        // does not delete handed-over casts.
        if (_hero == nullptr) {
            _hero = XelEngine::createComponent<ActionGameObject>(false);
            _hero->requestStart(true);
            owned.push_back(_hero);
        }
        return _hero;
    }
    ActionGameObject* second() {
        if (_second == nullptr) {
            _second = XelEngine::createComponent<ActionGameObject>(false);
            _second->requestStart(true);
            owned.push_back(_second);
        }
        return _second;
    }
    // The user name is what the events' component targets refer to, such as "body" or "arm". It is
    // set before attaching, so the parent never holds the child without its name.
    template <typename T> T* childOf(ComponentBase* parent, const char* userName) {
        auto* made = XelEngine::createComponent<T>(true);
        made->setUserName(userName);
        parent->attachChild(made);
        return made;
    }
    // Creates both casts if the test has not done so. The keys must match the castName values in
    // package(). param is a local, so the pointer is good for the duration of this call and no
    // longer.
    bool play(const std::string& name) {
        DemoPlayParam param;
        param.namedObjects = {{"hero", hero()}, {"second", second()}};
        return object->play(name, &param);
    }
    // The common base of the test packages: length in frames, the joint list and the two casts
    // that are swapped for real objects. Tests append their event types and events to the returned
    // writer.
    static DemoPackageWriter package(float length) {
        return DemoPackageWriter()
            .length(length)
            .list("Joints", {{"none", "0"}, {"arm_L", "1"}, {"hand", "2"}, {"foot", "3"}})
            .cast({.castName = "hero", .swap = true})
            .cast({.castName = "second", .swap = true});
    }
    // Finds the interpolator that the eventer drives for a target, the camera or a cast. The pairs
    // exist from play() until the stop, before any event has started; outside that span the result
    // is null.
    LerpTransrate* lerpOn(const ComponentBase* target) {
        for (const auto& pair : found()->lerpPairs()) {
            if (pair.target == target) {
                return pair.lerp;
            }
        }
        return nullptr;
    }
    EventerDemoDefault* found() {
        std::vector<EventerDemoDefault*> eventers;
        object->findEventers(eventers);
        // Needs an attached eventer: front() on an empty list is undefined, so call eventer()
        // first. With several attached, the first one found is used.
        return eventers.front();
    }
    // Lists the queued key lengths in queue order, so one comparison covers both the number of
    // chained events and their timing.
    static std::vector<float> durations(const LerpTransrate* lerp) {
        std::vector<float> result;
        for (const auto& request : lerp->state().queue) {
            result.push_back(request.duration);
        }
        return result;
    }

    DemoObject* object = nullptr;
    // Root objects made by the tests, deleted after the cutscene object. Children such as bodies
    // and cameras are not listed; they belong to the object they are attached to.
    std::vector<ComponentBase*> owned;
    XelEngine::AudioRootObject* audio = nullptr;

private:
    ActionGameObject* _hero = nullptr;
    ActionGameObject* _second = nullptr;
};

TEST_F(EventerDemoDefaultTest, EachNameReachesItsStartHandlerAndOnlySixNamesHaveAnEnd) {
    const std::vector<std::string> names{"CameraUpdate", "CameraMotion",    "CameraShake", "CastUpdate",
                                         "CastMotion",   "CastJointRotate", "CastBind",    "Effect_OneShot",
                                         "Effect_Loop",  "SE_OneShot",      "SE_Loop",     "Voice",
                                         "Unknown"};
    // 13 events at 1, 3, 5 and so on up to "Unknown" at 25, in a cutscene of 40 frames, so the 30
    // frames stepped below pass all of them.
    DemoPackageWriter writer = package(40.0f);
    float start = 1.0f;
    for (const std::string& name : names) {
        // Each type is declared the same way and each event has an end, so a missing "E:" entry
        // comes from the eventer and not from the data. The gap of 1.5 frames between one end and
        // the next start keeps the expected order unambiguous.
        writer.eventType(name, 2, {}).event({name, start, start + 0.5f, {}});
        start += 2.0f;
    }
    regist("demo", writer.build());
    HandlerLog* log = eventer<HandlerLog>();
    ASSERT_TRUE(play("demo"));
    for (int f = 0; f < 30; ++f) {
        frame();
    }
    // 12 starts and 6 ends. "Unknown" leaves no entry, though it has a start and an end like the
    // rest.
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"S:CameraUpdate", "E:CameraUpdate", "S:CameraMotion",
                                        "E:CameraMotion", "S:CameraShake", "S:CastUpdate", "E:CastUpdate",
                                        "S:CastMotion", "S:CastJointRotate", "S:CastBind", "E:CastBind",
                                        "S:Effect_OneShot", "S:Effect_Loop", "E:Effect_Loop", "S:SE_OneShot",
                                        "S:SE_Loop", "E:SE_Loop", "S:Voice"}));
}

TEST_F(EventerDemoDefaultTest, ChainedCameraUpdatesQueueTheirKeysAtTheFirstStart) {
    // The chain continues while the next event's pos_curve is not 3 and its pos.x is not 0; the
    // fourth event has pos_curve 3, so the chain ends at the third, whose own curve still continues.
    regist("demo", package(60.0f)
                       .eventType("CameraUpdate", 2, kKeyVariables)
                       .event({"CameraUpdate", 5.0f, 15.0f, {{"pos", "1,2,3"}, {"rot", "0,90,0"}}})
                       .event({"CameraUpdate", 15.0f, 22.0f, {{"pos", "4,0,0"}}})
                       .event({"CameraUpdate", 22.0f, 30.0f, {{"pos", "5,0,0"}}})
                       .event({"CameraUpdate", 30.0f, 40.0f, {{"pos", "6,0,0"}, {"pos_curve", "3"}}})
                       .build());
    eventer<EventerDemoDefault>();
    ASSERT_TRUE(play("demo"));
    Camera* camera = player()->state().camera;
    // The interpolator is there right after play(), with the camera still switched off: the start
    // of the first event switches it on.
    LerpTransrate* lerp = lerpOn(camera);
    ASSERT_NE(lerp, nullptr);
    EXPECT_EQ(player()->state().cameraOn, 0);

    // Steps of 3 frames: the first event starts at frame 6, one frame after its start.
    frame(3.0f);
    frame(3.0f);
    EXPECT_EQ(player()->state().cameraOn, 1);
    // The first key runs from the current frame to the event's end, 15 - 6 = 9, which makes up for
    // the late start. The later ones take their own span: 22 - 15 = 7 and 30 - 22 = 8.
    EXPECT_EQ(durations(lerp), (std::vector<float>{9.0f, 7.0f, 8.0f}));
    const auto& queue = lerp->state().queue;
    EXPECT_EQ(queue[0].positionCurve, "LinerUpper");
    EXPECT_EQ(queue[0].rotationCurve, "LinerUpper");
    EXPECT_NEAR(queue[0].targetRotation.y, 90.0f * kRadian, 1e-6f);
    EXPECT_EQ(queue[0].path, 1);
    // The second event sets pos alone, so its rotation stays at the default and gets no curve.
    EXPECT_EQ(queue[1].rotationCurve, "");
    EXPECT_EQ(queue[2].path, 1);

    // The later starts of the chain queue nothing; the fourth begins a chain of its own.
    const std::size_t before = lerp->state().queue.size();
    // Runs past the starts at 15 and 22 and stops just short of the fourth event's start at 30.
    while (player()->state().curFrame < 29.0f) {
        frame(1.0f);
    }
    // Not an equality: keys that have finished may have left the queue by now. What must not
    // happen is growth, which would mean that a chained event was queued twice.
    EXPECT_LE(lerp->state().queue.size(), before);
    frame(1.0f);
    frame(1.0f);
    ASSERT_FALSE(lerp->state().queue.empty());
    // Looks at the back of the queue, since a key of the first chain may still be ahead of the new
    // one. Here pos_curve 3 arrives as "LastUpper" with path 0, against "LinerUpper" with path 1
    // for the default 5.
    EXPECT_FLOAT_EQ(lerp->state().queue.back().targetPosition.x, 6.0f);
    EXPECT_EQ(lerp->state().queue.back().positionCurve, "LastUpper");
    EXPECT_EQ(lerp->state().queue.back().path, 0);

    // A finished key writes its channels to the camera.
    while (player()->isPlaying() && player()->state().curFrame < 45.0f) {
        frame(1.0f);
    }
    EXPECT_NEAR(camera->getLocalPosition().x, 6.0f, 1e-4f);
}

TEST_F(EventerDemoDefaultTest, AnInactiveCameraUpdateDoesNothingAtItsStartAndHandsTheCameraBackAtItsEnd) {
    regist("demo", package(30.0f)
                       .eventType("CameraUpdate", 2, kKeyVariables)
                       .eventType("CameraMotion", 1, {{"mot_name", "STRING", "", "0"}})
                       .event({"CameraUpdate", 2.0f, 8.0f, {{"active", "0"}, {"pos", "1,1,1"}}})
                       .event({"CameraMotion", 4.0f, -1.0f, {}})
                       .build());
    eventer<EventerDemoDefault>();
    ASSERT_TRUE(play("demo"));
    LerpTransrate* lerp = lerpOn(player()->state().camera);
    // Frame 3 is past the update's start at 2 and before the motion's at 4, so the camera state
    // seen here comes from the inactive update alone.
    for (int f = 0; f < 3; ++f) {
        frame();
    }
    EXPECT_EQ(player()->state().cameraOn, 0);
    EXPECT_TRUE(lerp->state().queue.empty());
    // A camera motion switches it on even when its motion is missing; the update's end switches it off.
    frame();
    frame();
    EXPECT_EQ(player()->state().cameraOn, 1);
    // Frame 9, one past the update's end at 8. The motion has no end frame, so the switch back to
    // 0 has to come from the inactive update.
    for (int f = 0; f < 4; ++f) {
        frame();
    }
    EXPECT_EQ(player()->state().cameraOn, 0);
}

TEST_F(EventerDemoDefaultTest, CastUpdatesChainPerCastAndAZeroLengthOneSetsTheTransformAtOnce) {
    regist(
        "demo",
        package(40.0f)
            .eventType("CastUpdate", 2, kKeyVariables)
            .event(
                {"CastUpdate", 2.0f, 2.0f, {{"cast_target", "second"}, {"pos", "1,2,3"}, {"scl", "2,2,2"}}})
            .event({"CastUpdate", 4.0f, 10.0f, {{"cast_target", "hero"}, {"pos", "7,0,0"}}})
            .event({"CastUpdate", 5.0f, 9.0f, {{"cast_target", "second"}, {"rot", "0,0,45"}}})
            .event({"CastUpdate", 10.0f, 20.0f, {{"cast_target", "hero"}, {"pos", "8,0,0"}}})
            .build());
    eventer<EventerDemoDefault>();
    ASSERT_TRUE(play("demo"));
    frame();
    frame();
    // Frame 2: set at once, and still queued (duration 0) with the second cast's next key, a rotation
    // key, which ends that chain.
    // (The cast's own gravity pulls at y.)
    EXPECT_FLOAT_EQ(second()->getLocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(second()->getLocalPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(second()->getLocalScale().x, 2.0f);
    // 2 - 2 = 0 for the first key and 9 - 5 = 4 for the next. The gap from 2 to 5 between the two
    // events does not show in the durations.
    EXPECT_EQ(durations(lerpOn(second())), (std::vector<float>{0.0f, 4.0f}));
    const auto& secondKeys = lerpOn(second())->state().queue;
    EXPECT_EQ(secondKeys[0].scaleCurve, "LinerUpper");
    // That event sets rot only, so its position keeps the default and the key has no position
    // curve.
    EXPECT_EQ(secondKeys[1].positionCurve, "");
    EXPECT_NEAR(secondKeys[1].targetRotation.z, 45.0f * kRadian, 1e-6f);
    // The hero's first event starts at 4: a start on one cast queues nothing for the other.
    EXPECT_TRUE(lerpOn(hero())->state().queue.empty());
    frame();
    frame();
    // The hero's events chain past the second cast's event between them.
    EXPECT_EQ(durations(lerpOn(hero())), (std::vector<float>{6.0f, 10.0f}));

    // The LerpTransrates go at the end; the cast objects stay.
    ASSERT_TRUE(player()->stop());
    EXPECT_TRUE(found()->lerpPairs().empty());
    EXPECT_TRUE(found()->activeEvents().empty());
}

TEST_F(EventerDemoDefaultTest, CameraShakesTakeAPresetOrTheEventsValues) {
    const std::vector<DemoVariable> variables{{"use_priset", "INT", "0", "0"},
                                              {"shake_size", "VECTOR3", "0.5,0.25,0", "0"},
                                              {"frame", "FLOAT", "20", "0"},
                                              {"shake_count", "VECTOR3", "3,4,5", "0"}};
    // The expected result for one use_priset value. The last four fields are compared only when
    // shakes is true, so the rejected presets leave them empty.
    struct Case {
        const char* preset;
        bool shakes;
        Vector4 amplitude;
        float frames;
        Vector4 counts;
        int flags;
    };
    // 1 and 7 bring their own size, length, counts and flags. 0 takes the event's variables, here
    // the defaults above, with flags 0. 8 and -1 lie outside on either side and must start no
    // shake.
    const Case cases[] = {
        {"7", true, {1.2f, 0.6f, 1.2f, 1.0f}, 150.0f, {21.0f, 42.0f, 64.0f, 1.0f}, 7},
        {"1", true, {0.001f, 0.0005f, 0.001f, 1.0f}, 30.0f, {4.0f, 8.0f, 12.0f, 1.0f}, 7},
        {"0", true, {0.5f, 0.25f, 0.0f, 1.0f}, 20.0f, {3.0f, 4.0f, 5.0f, 1.0f}, 0},
        {"8", false, {}, 0.0f, {}, 0},
        {"-1", false, {}, 0.0f, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // One package per preset, named for example "demo7" or "demo-1", so that a single cutscene
        // object can play them in turn.
        regist(std::string("demo") + c.preset,
               package(10.0f)
                   .eventType("CameraShake", 1, variables)
                   .event({"CameraShake", 1.0f, -1.0f, {{"use_priset", c.preset}}})
                   .build());
    }
    eventer<EventerDemoDefault>();
    GameObject* gameRoot = nullptr;
    XelEngine::createGameObject(manager.get(), gameRoot);
    owned.push_back(gameRoot);
    // The shake is read from this camera, which sits in the scene on layer 1 and is not part of
    // the cutscene package.
    auto* camera = XelEngine::createComponent<Camera>(true);
    gameRoot->attachChild(camera);
    camera->addLayer(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // The same camera serves all cases. Without the reset, the 1 left by an earlier shake
        // would make the rejected presets look as if they had started one.
        camera->work().shakeState = 0;
        ASSERT_TRUE(play(std::string("demo") + c.preset));
        frame();
        const auto& work = camera->work();
        ASSERT_EQ(work.shakeState, c.shakes ? 1 : 0);
        if (c.shakes) {
            // Random wave directions flip signs only.
            EXPECT_NEAR(std::fabs(work.shakeAmplitude.x), c.amplitude.x, 1e-6f);
            EXPECT_NEAR(std::fabs(work.shakeAmplitude.y), c.amplitude.y, 1e-6f);
            EXPECT_NEAR(std::fabs(work.shakeAmplitude.z), c.amplitude.z, 1e-6f);
            EXPECT_EQ(work.shakeDuration, c.frames);
            EXPECT_EQ(work.shakeCycles.x, c.counts.x);
            EXPECT_EQ(work.shakeCycles.y, c.counts.y);
            EXPECT_EQ(work.shakeCycles.z, c.counts.z);
            EXPECT_EQ(work.shakeFlags, c.flags);
            EXPECT_EQ(work.shakeCurve, "LinerDown");
        }
        // Ends this case's cutscene so that the next play() starts afresh on the same player.
        player()->stop();
    }
}

TEST_F(EventerDemoDefaultTest, CastMotionsPlayToTheEndWithoutAnEndFrameAndOnlyOnActionObjects) {
    // The part before "$" names the event's variable and the part after it a member of the nested
    // entry. The motion is stored in the package as "run", while the event names it by path and
    // extension; the hero must still get it.
    const std::vector<std::pair<std::string, std::string>> entry{{"comp_motion$comp_target", "body"},
                                                                 {"comp_motion$qmo", "motion\\run.qmo2"},
                                                                 {"comp_motion$start_frame", "2"}};
    // Puts the cast in front of the shared entry, so the two events differ in nothing but their
    // target.
    auto on = [&](const char* cast) {
        std::vector<std::pair<std::string, std::string>> values{{"cast_target", cast}};
        values.insert(values.end(), entry.begin(), entry.end());
        return values;
    };
    regist("demo", package(20.0f)
                       .files("qmo_files", {{"run", DemoTest::motionImage()}})
                       .castMotionTypes()
                       .event({"CastMotion", 1.0f, -1.0f, on("hero")})
                       .event({"CastMotion", 1.0f, -1.0f, on("second")})
                       .build());
    // Neither speed nor end frame is defined: normal speed to the motion's end. The second cast is a
    // plain game object: no actions, no motions of the cutscene.
    GameObject* plain = nullptr;
    XelEngine::createGameObject(manager.get(), plain);
    owned.push_back(plain);
    ParamNoted* heroBody = childOf<ParamNoted>(hero(), "body");
    // Same class and same name as the hero's body, which leaves the kind of cast object as the
    // only reason for it to receive nothing.
    ParamNoted* plainBody = childOf<ParamNoted>(plain, "body");
    eventer<EventerDemoDefault>();
    DemoPlayParam param;
    // Built by hand because play() would hand over an ActionGameObject as "second".
    param.namedObjects = {{"hero", hero()}, {"second", plain}};
    ASSERT_TRUE(object->play("demo", &param));
    frame();
    // An ASSERT, since the lines below index the first entry. Exactly one also shows that the
    // event started its motion once.
    ASSERT_EQ(heroBody->params.size(), 1u);
    EXPECT_EQ(heroBody->params[0].endFrame, -1.0f);
    EXPECT_EQ(heroBody->params[0].startFrame, 2.0f);
    EXPECT_EQ(heroBody->params[0].playSpeed, 1.0f);
    EXPECT_EQ(heroBody->params[0].fusionFrame, 4.0f);
    EXPECT_TRUE(plainBody->params.empty());
}

TEST_F(EventerDemoDefaultTest, JointTurnsAndBindsActOnCastsAndJointsReturnToNeutralAtTheEnd) {
    regist("demo",
           package(20.0f)
               .eventType("CastJointRotate", 1,
                          {{"cast_target", "STRING", "", "0"},
                           {"fusion", "FLOAT", "6", "0"},
                           {"joint_rotate", "JointEntry", "", "0"}})
               .eventType("JointEntry", 3,
                          {{"comp_target", "STRING", "", "0"},
                           {"joint_target", "STRING", "", "0"},
                           {"rot_offset", "VECTOR3", "0,0,0", "0"}})
               .eventType("CastBind", 2,
                          {{"cast_target", "STRING", "", "0"},
                           {"bind_cast_target", "STRING", "", "0"},
                           {"bind_comp_target", "STRING", "", "0"},
                           {"bind_joint_target", "STRING", "", "0"},
                           {"pos_offset", "VECTOR3", "1,2,3", "0"},
                           {"rot_offset", "VECTOR3", "0,0.5,0", "0"}})
               .event({"CastJointRotate",
                       1.0f,
                       -1.0f,
                       {{"cast_target", "hero"},
                        {"joint_rotate$comp_target", "body"},
                        {"joint_rotate$joint_target", "neck"},
                        {"joint_rotate$rot_offset", "0,90,0"}}})
               .event({"CastBind",
                       2.0f,
                       3.0f,
                       {{"cast_target", "hero"}, {"bind_cast_target", "hero"}, {"bind_comp_target", "body"}}})
               .event({"CastBind",
                       4.0f,
                       6.0f,
                       {{"cast_target", "second"},
                        {"bind_cast_target", "hero"},
                        {"bind_comp_target", "body"},
                        {"bind_joint_target", "hand"}}})
               .build());
    Model* body = childOf<Model>(hero(), "body");
    eventer<EventerDemoDefault>();
    ASSERT_TRUE(play("demo"));
    // Frame 3 covers the joint turn at 1 and the first bind at 2. That bind attaches the hero to
    // its own body, which would make it a child of its own child.
    for (int f = 0; f < 3; ++f) {
        frame();
    }
    ASSERT_EQ(body->getJointRotates().size(), 1u);
    const auto& turn = body->getJointRotates()[0];
    EXPECT_EQ(turn.jointName, "neck");
    EXPECT_NEAR(turn.target.y, 90.0f * kRadian, 1e-6f);
    // Without a curve variable the turn eases along "LinerUpper".
    EXPECT_EQ(turn.curveName, "LinerUpper");
    // The default of the fusion variable, since the event does not set one.
    EXPECT_EQ(turn.duration, 6.0f);
    // Bound to itself: nothing.
    EXPECT_NE(hero()->getParent(), body);

    // Frame 5 lies inside the second bind, which runs from 4 to 6.
    frame();
    frame();
    EXPECT_EQ(second()->getParent(), body);
    EXPECT_EQ(std::string(second()->getParentJointName().c_str()), "hand");
    // 3 is the z of the default pos_offset 1,2,3: the offset becomes the local position under the
    // joint. The rotation offset arrives unchanged at 0.5.
    EXPECT_FLOAT_EQ(second()->getLocalPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(second()->getLocalRotation().y, 0.5f);
    // Frame 7, past the bind's end at 6, so the cast must have left the body while the cutscene is
    // still playing.
    frame();
    frame();
    EXPECT_NE(second()->getParent(), body);

    ASSERT_TRUE(player()->stop());
    // The turn keeps its entry in the list and is marked as returning, now with 15 frames back to
    // zero instead of the event's fusion of 6. It is checked straight after the stop, without
    // another frame.
    EXPECT_EQ(body->getJointRotates()[0].returning, 1);
    EXPECT_EQ(body->getJointRotates()[0].duration, 15.0f);
    EXPECT_EQ(body->getJointRotates()[0].target.y, 0.0f);
}

TEST_F(EventerDemoDefaultTest, EffectsBindToTheMirrorPartnerStayPutWithoutFollowAndLoopsEndTheirWay) {
    regist("demo",
           package(30.0f)
               .eventType("Effect_OneShot", 1, kBindVariables)
               .eventType("Effect_Loop", 2, kBindVariables)
               .event({"Effect_OneShot",
                       1.0f,
                       -1.0f,
                       {{"eff_name", "spark"},
                        {"bind_cast", "hero"},
                        {"bind_comp", "arm"},
                        {"bind_joint", "arm_L"},
                        {"pos", "1,2,3"},
                        {"rot", "10,20,30"}}})
               .event({"Effect_Loop",
                       2.0f,
                       6.0f,
                       {{"eff_name", "trail"},
                        {"bind_cast", "hero"},
                        {"bind_comp", "arm"},
                        {"bind_joint", "hand"},
                        {"delete_method", "1"}}})
               .event({"Effect_Loop",
                       3.0f,
                       20.0f,
                       {{"eff_name", "dust"}, {"bind_cast", "hero"}, {"bind_follow", "0"}, {"pos", "0,1,0"}}})
               .event({"Effect_OneShot", 4.0f, -1.0f, {{"eff_name", "flash"}, {"pos", "5,0,0"}}})
               .build());
    // Effects that run until stopped.
    XelEngine::effectPlayGenerator = [] { return static_cast<XelEngine::EffectPlay*>(new StopNoted()); };
    TestSupport::Fx00Writer writer;
    Fx::ParticleRecord lasting = TestSupport::Fx00Writer::particle();
    // A long life with equal bounds keeps the effects from running out by themselves, so the stops
    // recorded below come from the events.
    lasting.lifeLo = lasting.lifeHi = 100.0f;
    writer.add(lasting).add(TestSupport::Fx00Writer::draw()).add(TestSupport::Fx00Writer::node(0, 0));
    // The four names share one particle, draw and node; only the name tells the effects apart,
    // which is all that effectNamed() needs.
    for (const char* name : {"spark", "trail", "dust", "flash"}) {
        writer.effect(name, {TestSupport::Fx00Writer::unit(0)});
    }
    const std::vector<std::uint8_t> effects = writer.build();
    XelEngine::EffectData data;
    data.image = effects.data();
    data.size = static_cast<std::uint32_t>(effects.size());
    XelEngine::EffectManager::getInstance()->registerEffectData(data, "test");

    // Away from the origin, so that a world position and a position local to the hero give
    // different numbers.
    hero()->setLocalPosition({10.0f, 0.0f, 0.0f, 1.0f});
    MirroredAnim* arm = childOf<MirroredAnim>(hero(), "arm");
    eventer<EventerDemoDefault>();
    ASSERT_TRUE(play("demo"));
    // Looks up a live effect by its requested name. Deleted ones are skipped because the manager
    // may still list them. The null at the end is cast so that both returns have the same type,
    // which the lambda's deduced return type requires.
    auto effectNamed = [&](const char* name) {
        for (ComponentBase* component : manager->getComponents("EffectObject")) {
            auto* effect = dynamic_cast<EffectObject*>(component);
            if (effect != nullptr && effect->request().name == name && !manager->isDeleted(effect)) {
                return effect;
            }
        }
        return static_cast<EffectObject*>(nullptr);
    };
    // One effect starts per frame from here: spark at 1, trail at 2, dust at 3 and flash at 4.
    frame();
    EffectObject* spark = effectNamed("spark");
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->getParent(), arm);
    // The event asks for "arm_L" on a mirrored model, so the effect goes to the partner joint. Its
    // offset is mirrored across x: position 1,2,3 gives x -1 with y still 2, and rotation 10,20,30
    // gives 10,-20,-30 degrees.
    EXPECT_EQ(std::string(spark->getParentJointName().c_str()), "arm_R");
    EXPECT_EQ(spark->request().mirror, 1);
    EXPECT_EQ(spark->request().loop, 0);
    EXPECT_FLOAT_EQ(spark->getLocalPosition().x, -1.0f);
    EXPECT_FLOAT_EQ(spark->getLocalPosition().y, 2.0f);
    EXPECT_NEAR(spark->getLocalRotation().x, 10.0f * kRadian, 1e-6f);
    EXPECT_NEAR(spark->getLocalRotation().y, -20.0f * kRadian, 1e-6f);
    EXPECT_NEAR(spark->getLocalRotation().z, -30.0f * kRadian, 1e-6f);

    frame();
    EffectObject* trail = effectNamed("trail");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->getParent(), arm);
    // "hand" stays as it is and the mirror flag is 0, on the same mirrored model: the flip depends
    // on the joint having a partner, not on the model alone.
    EXPECT_EQ(std::string(trail->getParentJointName().c_str()), "hand");
    EXPECT_EQ(trail->request().mirror, 0);
    EXPECT_EQ(trail->request().loop, 1);

    frame();
    EffectObject* dust = effectNamed("dust");
    ASSERT_NE(dust, nullptr);
    // Without follow: a root at the world place it appeared at.
    EXPECT_EQ(dust->getParent(), nullptr);
    // The hero's x of 10 plus the event's offset of 0.
    EXPECT_NEAR(dust->getLocalPosition().x, 10.0f, 1e-4f);
    Vector4 heroAt;
    hero()->getWorldPosition(heroAt);
    // The offset is 1 upwards, but the hero's height changes under gravity, so the check asks for
    // more than half of it instead of an exact value.
    EXPECT_GT(dust->getLocalPosition().y, heroAt.y + 0.5f);

    frame();
    EffectObject* flash = effectNamed("flash");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->getParent(), nullptr);
    EXPECT_FLOAT_EQ(flash->getLocalPosition().x, 5.0f);

    // delete_method 1: left where it is, then stopped to run out there.
    hero()->setLocalPosition({12.0f, 0.0f, 0.0f, 1.0f});
    // The trail's end is at 6 and this starts at frame 4. The loop leaves as soon as the parent is
    // gone, and the limit of 4 keeps a failure from hanging the test.
    for (int f = 0; f < 4 && trail->getParent() != nullptr; ++f) {
        frame();
    }
    EXPECT_EQ(trail->getParent(), nullptr);
    EXPECT_NEAR(trail->getLocalPosition().x, 12.0f, 1e-4f);
    frame();
    // Compares the whole list: one stop, not immediate, and on the trail's handle. An extra stop
    // on spark, dust or flash would fail here too.
    EXPECT_EQ(g_stops,
              (std::vector<std::pair<const XelEngine::EffectPlay*, bool>>{{trail->handle(), false}}));
    // The stop ends the loop still running.
    ASSERT_TRUE(player()->stop());
    // The request is checked, not the handle: no frame has run since the stop to carry it out.
    EXPECT_EQ(dust->stopRequest().requested, 1);
}

TEST_F(EventerDemoDefaultTest, SoundsPlayOnTwoDimensionalTracksWithoutACastAndBindToTheCastWithOne) {
    // Installed before any sound is created and kept in the fixture, so TearDown can remove it
    // even if an ASSERT ends the test early.
    audio = EngineTest::installAudioRoot();
    // Passes cue and track through unchanged, so the checks below see the names that the eventer
    // chose.
    XelEngine::audioPlayGenerator = [](const tsd::string& cue, const tsd::string& track) -> AudioPlay* {
        return XelEngine::createComponent<HeldSound>(true, cue.c_str(), track.c_str());
    };
    XelEngine::audio3dPlayGenerator = [](const tsd::string& cue,
                                         const tsd::string& track) -> XelEngine::Component::Audio3dPlay* {
        return XelEngine::createComponent<HeldSound3d>(true, cue.c_str(), track.c_str());
    };
    regist("demo", package(30.0f)
                       .eventType("SE_Loop", 2, kBindVariables)
                       .eventType("Voice", 1, kBindVariables)
                       .event({"SE_Loop", 1.0f, 5.0f, {{"se_name", "wind"}}})
                       .event({"SE_Loop",
                               1.0f,
                               20.0f,
                               {{"se_name", "steps"},
                                {"bind_cast", "hero"},
                                {"bind_comp", "body"},
                                {"bind_joint", "foot"}}})
                       .event({"Voice", 2.0f, -1.0f, {{"voice_name", "hello"}}})
                       .event({"Voice", 2.0f, -1.0f, {{"voice_name", "reply"}, {"bind_cast", "hero"}}})
                       .build());
    Model* body = childOf<Model>(hero(), "body");
    eventer<EventerDemoDefault>();
    ASSERT_TRUE(play("demo"));
    // Two frames bring in all four sounds: both loops start at 1 and both voices at 2.
    frame();
    frame();
    // Finds a live sound by its cue, which serves as the component's engine name. Positional
    // players turn up under "AudioPlay" as well, so one lookup covers both kinds.
    auto sound = [&](const char* cue) {
        for (ComponentBase* component : manager->getComponents("AudioPlay")) {
            if (std::string(component->getEngineName().c_str()) == cue && !manager->isDeleted(component)) {
                return dynamic_cast<AudioPlay*>(component);
            }
        }
        return static_cast<AudioPlay*>(nullptr);
    };
    struct Case {
        const char* cue;
        const char* track;
        ComponentBase* parent;
        bool positional;
    };
    // Without a cast the sound hangs on the cutscene object and its track name ends in "_2d". With
    // one it is positional: "steps" names a component and lands on the body, "reply" names none
    // and lands on the hero itself.
    for (const Case& c :
         {Case{"wind", "engine_se_2d", object, false}, Case{"steps", "engine_se", body, true},
          Case{"hello", "engine_voice_2d", object, false}, Case{"reply", "engine_voice", hero(), true}}) {
        SCOPED_TRACE(c.cue);
        AudioPlay* played = sound(c.cue);
        ASSERT_NE(played, nullptr);
        EXPECT_STREQ(played->trackName(), c.track);
        EXPECT_EQ(played->getParent(), c.parent);
        EXPECT_EQ(dynamic_cast<XelEngine::Component::Audio3dPlay*>(played) != nullptr, c.positional);
    }
    EXPECT_EQ(std::string(sound("steps")->getParentJointName().c_str()), "foot");

    // The loop's end deletes its player; a stop deletes the one still running before the list is cleared.
    AudioPlay* wind = sound("wind");
    AudioPlay* steps = sound("steps");
    // From frame 2 to 6, past the end of "wind" at 5 and well before that of "steps" at 20.
    for (int f = 0; f < 4; ++f) {
        frame();
    }
    EXPECT_TRUE(manager->isDeleted(wind));
    EXPECT_FALSE(manager->isDeleted(steps));
    ASSERT_TRUE(player()->stop());
    // No frame runs in between: the deletion has to be registered by the time stop() returns.
    EXPECT_TRUE(manager->isDeleted(steps));
}

} // namespace
