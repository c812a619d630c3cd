// The game's cutscene player and events on a cutscene object built the way the cutscene core builds
// it: timeline steps through the component manager, the stage's hub and the actors' hubs recording
// what reaches them, the application audio's tracks underneath.
#include "Game/Demo/AppEventerDemo.h"

#include "Game/Character/CharacterComponent.h"
#include "Game/Demo/AppDemoPlayer.h"
#include "Game/Pawn/Face.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Presentation/BodyParts.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Game/Presentation/EffectComponent.h"
#include "Game/Presentation/Physics/ModelAffector.h"
#include "Game/Stage/BarrierManager.h"
#include "Game/Stage/StageServices.h"
#include "Platform/Sound/Testing.h"
#include "Pomlib/Audio/AppAudio.h"
#include "PostEffect/PostEffectHandle.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Demo/DemoObject.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Game/Placement/PlacementStage.h"
#include "tests/Runtime/Private/Demo/DemoFixture.h"
#include "tests/support/EngineAudioEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::DemoPackageWriter;
using TestSupport::DemoVariable;
using XelEngine::DemoObject;
using XelEngine::EffectObject;
using XelEngine::sEvent;
using XelEngine::Component::AudioPlay;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::DemoPlayParam;
using XelEngine::Component::EventerDemoDefault;
using XelEngine::Component::Model;
using XelEngine::Component::ModelAnim;

// Radians per degree, a full turn divided by 360; 90 degrees come to about 1.5708.
constexpr float kRadian = 6.2831855f / 360.0f;

// The game's eventer with a keyed handler of its own under a default name and a second one under a
// name the game keys already; notes the default effect start.
class KeyedEventer : public AppEventerDemo {
public:
    // The base constructor runs first and has entered the game's own handlers by the time these
    // two are added, which makes this "Berserk" the second of its name.
    explicit KeyedEventer(IEvent* owner) : AppEventerDemo(owner) {
        addStartHandler("Effect_Loop", [this](const sEvent*) { calls.push_back("keyed"); });
        addStartHandler("Berserk", [this](const sEvent*) { calls.push_back("second Berserk"); });
    }
    std::vector<std::string> calls;

protected:
    // Logs before handing on to the game's handler, so the position of "default" in calls shows
    // when the default handler was entered.
    void _startEffect_Loop(const sEvent& event) override {
        calls.push_back("default");
        AppEventerDemo::_startEffect_Loop(event);
    }
};

// Appends "name" (with what the argument says, when the caller reads it) to a log for each send.
template <typename Read>
void record(CEvent& hub, std::vector<std::string>& log, const char* name, Read read) {
    // The handler keeps a reference to the log and the bare name pointer, so both must outlive the
    // hub's last send. The callers pass string literals and logs that live as long as the sends.
    hub.Bind(name, [&log, name, read](void* data) {
        log.push_back(std::string(name) + read(data));
        return false;
    });
}
std::string nothing(void*) {
    return "";
}
// Reads the argument as a float and cuts it to a whole number, so 12.0 is logged as " 12".
std::string frameArgument(void* data) {
    return " " + std::to_string(static_cast<int>(*static_cast<const float*>(data)));
}

class AppEventerDemoTest : public DemoTest::DemoFixture {
protected:
    // The order matters: the base fixture comes first, and the hub's recorders are bound before
    // any test attaches an eventer, because the eventer already sends events while it is being
    // constructed.
    void SetUp() override {
        DemoFixture::SetUp();
        SoundKit::Testing::reset();
        // The voice cues get 1 where the others get 100: the subtitle test counts on its voices
        // being over after it advances the sound clock by 2.0.
        audio.emplace(std::vector<TestSupport::CueSpec>{{"amb_wind", 100},
                                                        {"amb_bg06_arena", 100},
                                                        {"se_water", 100},
                                                        {"bgm_old", 100},
                                                        {"bgm_demo", 100},
                                                        {"voice_a", 1},
                                                        {"voice_b", 1},
                                                        {"zk07main001260", 1}});
        for (const char* name :
             {"RegisterDemoResetPost", "SkipNextPostEffectLerp", "UnregisterDemoResetPost"}) {
            record(hub, sent, name, &nothing);
        }
        for (const char* name : {"RegisterPostEffect", "UnregisterPostEffect"}) {
            // Turns the handle into text at the moment of sending. The handle is shared and
            // changes later, so a stored pointer would show its last state. The text gives shared
            // or other, name, weight and priority, as in "RegisterPostEffect shared pe_file 20 3".
            record(hub, sent, name, [](void* data) {
                const auto* handle = static_cast<const CPostEffectHandle*>(data);
                return std::string(handle == &DemoPostEffectHandle() ? " shared " : " other ") +
                       handle->name.GetString() + " " + std::to_string(static_cast<int>(handle->weight)) +
                       " " + std::to_string(handle->priority);
            });
        }
        // These four carry a single float, logged as a whole number behind the event's name.
        for (const char* name : {"OutDemoIllust", "DemoFadeReset", "DemoFadeIn", "DemoFadeOut"}) {
            record(hub, sent, name, &frameArgument);
        }
        record(hub, sent, "DispDemoIllust", [](void* data) {
            const auto* request = static_cast<const DemoIllustRequest*>(data);
            return std::string(" ") + request->name + " " +
                   std::to_string(static_cast<int>(request->swapFrames));
        });
        object = XelEngine::createComponent<DemoObject>(false);
        object->requestStart(true);
        XelEngine::installDefaultGenerators();
        // Effects that run until stopped.
        TestSupport::Fx00Writer writer;
        Fx::ParticleRecord lasting = TestSupport::Fx00Writer::particle();
        // Equal bounds leave no spread in the lifetime, and 100 is well beyond the few frames a
        // test runs, so an effect that disappears was ended by its event.
        lasting.lifeLo = lasting.lifeHi = 100.0f;
        writer.add(lasting).add(TestSupport::Fx00Writer::draw()).add(TestSupport::Fx00Writer::node(0, 0));
        // One name for each binding case of the screen effect test, plus "glow" for the handler
        // order test. They share unit 0, since the tests look at how an effect is attached and not
        // at what it draws.
        for (const char* name : {"glow", "free", "nomodel", "paired", "joint", "loop"}) {
            writer.effect(name, {TestSupport::Fx00Writer::unit(0)});
        }
        effects = writer.build();
        XelEngine::EffectData data;
        // Points into the effects member, so that vector must not be changed while the data is
        // registered. TearDown unregisters it before the member is destroyed.
        data.image = effects.data();
        data.size = static_cast<std::uint32_t>(effects.size());
        XelEngine::EffectManager::getInstance()->registerEffectData(data, "test");
    }
    // Takes things down from the top: the running cutscene, its object, the character, the stage
    // pointers, the effect data and the audio, then the base fixture. The object goes while the
    // hub and its log still exist, because destroying an eventer sends events to them.
    void TearDown() override {
        // Tests that delete the object themselves set the pointer to null, which keeps it from
        // being deleted twice here.
        if (object != nullptr) {
            if (player() != nullptr && player()->isPlaying()) {
                player()->stop();
            }
            engine().deleteComponent(object);
        }
        engine().deleteQueued();
        delete character;
        // Run a second time for whatever the character's destruction has queued.
        engine().deleteQueued();
        CEventPack::SetGlobal(nullptr);
        // The barrier test publishes addresses of its own local variables. They are gone by now,
        // so the pointers must not stay behind for the next test.
        ClearStageServices();
        XelEngine::EffectManager::getInstance()->unregisterAll();
        audio.reset();
        // Makes the base fixture's manager the current one again before that fixture tears itself
        // down.
        XelEngine::setComponentManager(manager.get());
        DemoFixture::TearDown();
    }

    // Asks for the current manager on each call, so the helpers keep working after
    // setComponentManager has switched it.
    static XelEngine::ComponentManager& engine() { return *XelEngine::getComponentManager(); }
    // One engine step, update before sync. An event placed at frame 1 has run after the first call
    // that follows play().
    void frame(float step = 1.0f) {
        engine().update(step);
        engine().sync();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    // Gives null both when no player is attached and when the attached one is not the game's
    // class. The object itself must not be null.
    AppDemoPlayer* player() { return dynamic_cast<AppDemoPlayer*>(object->getPlayer()); }
    // Looks at the first eventer found, and gives null if there is none or if it is of another
    // class.
    AppEventerDemo* eventer() {
        std::vector<EventerDemoDefault*> eventers;
        object->findEventers(eventers);
        return eventers.empty() ? nullptr : dynamic_cast<AppEventerDemo*>(eventers.front());
    }
    // A character with a model, handed over as cast "hero".
    CCharacterComponent* hero() {
        // Made on first use and then reused, so a test can attach models or fill masks before
        // play() hands over the same character. The fixture owns it and deletes it in TearDown.
        if (character == nullptr) {
            character = XelEngine::createComponent<CCharacterComponent>(
                false, &characterHub, CStringHash("hero"), CCharacterSetting{});
            character->requestStart(true);
            characterHub.ApplyRequests();
        }
        return character;
    }
    // Plays with the character as cast "hero" and the pawn as the actor of cast "actor".
    bool play(const std::string& name) {
        // The two lists are paired by index. "hero" brings an object but a null actor, while
        // "actor" has no object and gets the pawn, so actor events sent to "actor" land in the
        // pawn's hub.
        DemoPlayParam request;
        request.namedObjects = {{"hero", hero()}, {"actor", nullptr}};
        request.actorObjects = {nullptr, &pawn};
        return playDemoOnObject(object, name, &request);
    }
    // The common base of the test cutscenes. The Joints list lets an event variable of that type
    // name a joint, and "hero" is declared as a cast whose object is swapped for the one given at
    // the start. "actor" is no cast here; it exists just in the name list made by play().
    static DemoPackageWriter package(float length = 30.0f) {
        return DemoPackageWriter()
            .length(length)
            .list("Joints", {{"none", "0"}, {"arm_L", "1"}, {"hand", "2"}})
            .cast({.castName = "hero", .swap = true});
    }
    // One event of a type with these variables at frame 1, with the values given.
    void playOne(const char* type, std::vector<DemoVariable> variables,
                 std::vector<std::pair<std::string, std::string>> values, int timing = 1, float end = -1.0f) {
        // In these tests timing 1 goes with an event without an end, given as -1, and timing 2
        // with one that has an end frame. A failed ASSERT leaves this helper but not the calling
        // test, so callers check what they need afterwards.
        regist("one", package()
                          .eventType(type, timing, std::move(variables))
                          .event({type, 1.0f, end, std::move(values)})
                          .build());
        attachDemoPlayerAndEventer(object, &hub);
        ASSERT_TRUE(play("one"));
        // Carries the cutscene over frame 1, so the event has run when the helper returns.
        frame();
    }
    // One event of a type alone in a cutscene, and what the log gathers from it.
    struct EventCase {
        const char* type;
        std::vector<DemoVariable> variables;
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<std::string> expected;
    };
    // Plays each case in a cutscene of its own; after is called with the case's index once its event ran.
    void runCases(const std::vector<EventCase>& cases, std::vector<std::string>& log,
                  const std::function<void(std::size_t)>& after = {}) {
        // Attached once for the whole run, so each case starts the same player and eventer again.
        // A case must not count on a fresh eventer.
        attachDemoPlayerAndEventer(object, &hub);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const EventCase& c = cases[i];
            // Adds type and index to failure messages, because several cases share a type.
            SCOPED_TRACE(std::string(c.type) + " " + std::to_string(i));
            regist(
                "case",
                package().eventType(c.type, 1, c.variables).event({c.type, 1.0f, -1.0f, c.values}).build());
            // Drops what attaching the eventer and stopping the previous case have logged, so the
            // comparison sees just what this start and its first frame send.
            log.clear();
            ASSERT_TRUE(play("case"));
            frame();
            EXPECT_EQ(log, c.expected);
            if (after) {
                // Called before the cutscene is stopped, so the callback sees the state the event
                // left and not what stopping does to it.
                after(i);
            }
            player()->stop();
            // The next case registers under the same name "case", so this one has to be gone
            // first.
            unregisterAll();
        }
    }
    static void unregisterAll() {
        // Takes the front entry again on each round because removal changes the list; it ends when
        // the list is empty.
        while (!demos()->demos().empty()) {
            demos()->unregistDemo(demos()->demos().front().name);
        }
    }
    // The sound player of the cue that is still there.
    AudioPlay* soundOf(const std::string& cue) {
        for (ComponentBase* component : engine().getComponents("AudioPlay")) {
            auto* sound = dynamic_cast<AudioPlay*>(component);
            // A component stays listed between its deletion request and deleteQueued, so those
            // marked as deleted are passed over. Without that a released sound would still be
            // found.
            if (sound != nullptr && !engine().isDeleted(sound) && sound->cueName() == cue) {
                return sound;
            }
        }
        return nullptr;
    }

    // The effect with that name that still plays.
    EffectObject* effectNamed(const std::string& name) {
        for (ComponentBase* component : engine().getComponents("EffectObject")) {
            auto* effect = dynamic_cast<EffectObject*>(component);
            // The name alone identifies the effect, which is why the tests give each event its
            // own; with duplicates the first one listed would be returned.
            if (effect != nullptr && effect->request().name == name && !engine().isDeleted(effect)) {
                return effect;
            }
        }
        return nullptr;
    }

    std::vector<std::uint8_t> effects;
    std::optional<TestSupport::EngineAudioEnvironment> audio;
    CEvent hub;
    // Declared after the hub that writes to it and therefore destroyed before it. That works
    // because TearDown has deleted the sending components by then.
    std::vector<std::string> sent;
    TPawn pawn{nullptr};
    CEvent characterHub;
    CCharacterComponent* character = nullptr;
    DemoObject* object = nullptr;
};

// Each row gives name, type and default. "bind_joint" has the type Joints, which is the list
// declared in package(), so only joints named there can be used. With no values given an effect is
// unbound, at the origin and at scale 1.
const std::vector<DemoVariable> kEffectVariables{
    {"eff_name", "STRING", "", "0"},   {"bind_cast", "STRING", "", "0"},  {"bind_comp", "STRING", "", "0"},
    {"bind_joint", "Joints", "", "0"}, {"pos", "VECTOR3", "0,0,0", "0"},  {"rot", "VECTOR3", "0,0,0", "0"},
    {"scl", "VECTOR3", "1,1,1", "0"},  {"bind_follow", "BOOL", "1", "0"}, {"delete_method", "INT", "2", "0"}};
// Used for looped sounds and for voices alike; the name that does not apply stays empty.
const std::vector<DemoVariable> kSoundVariables{
    {"se_name", "STRING", "", "0"}, {"voice_name", "STRING", "", "0"}, {"bind_cast", "STRING", "", "0"}};

TEST_F(AppEventerDemoTest, TheCoreGivesTheObjectTheGamesPlayerAndEventerAndStartsWithTheActorsByName) {
    attachDemoPlayerAndEventer(object, &hub);
    ASSERT_NE(player(), nullptr);
    ASSERT_NE(eventer(), nullptr);
    EXPECT_STREQ(player()->getClassName(), "AppDemoPlayer");
    // The game's classes must also answer to the core's class names, or a search by the core's
    // name would not find them.
    EXPECT_TRUE(player()->hasClassHash(Xellib::hashName("DemoPlayer")));
    EXPECT_TRUE(eventer()->hasClassHash(Xellib::hashName("EventerDemoDefault")));
    EXPECT_EQ(eventer()->getDemoPlayer(), player());
    // Counts the table entries, so adding or removing a handler changes these two numbers.
    EXPECT_EQ(eventer()->startFuncs().size(), 16u);
    EXPECT_EQ(eventer()->endFuncs().size(), 1u);

    regist("pl02_SM01_010", package().build());
    EXPECT_FALSE(playDemoOnObject(object, "missing", nullptr));
    EXPECT_EQ(CurrentDemoName(), "missing") << "kept even when the start fails";
    ASSERT_TRUE(play("pl02_SM01_010"));
    EXPECT_EQ(CurrentDemoName(), "pl02_SM01_010");
    std::vector<EventerDemoDefault*> eventers;
    object->findEventers(eventers);
    EXPECT_EQ(eventers.size(), 1u) << "no default eventer beside the game's";
    EXPECT_EQ(player()->findNamedObject("actor"), &pawn);
    // findNamedObject looks among the actors, so the character given as an object does not show up
    // here; it is reached through findCast below.
    EXPECT_EQ(player()->findNamedObject("hero"), nullptr) << "a cast without an actor";
    // The name without an actor is kept as an entry holding null.
    EXPECT_EQ(player()->objectsByName.size(), 2u);
    EXPECT_EQ(player()->findCast("hero")->object, hero());
    player()->stop();

    // A short actor list leaves the later names without an actor; the table is replaced at each start.
    DemoPlayParam request;
    request.namedObjects = {{"first", nullptr}, {"second", nullptr}};
    // One actor for two names: index 0 gives "first" the pawn, and "second" has no partner.
    request.actorObjects = {&pawn};
    ASSERT_TRUE(playDemoOnObject(object, "pl02_SM01_010", &request));
    EXPECT_EQ(player()->findNamedObject("first"), &pawn);
    EXPECT_EQ(player()->findNamedObject("second"), nullptr);
    // Counted instead of looked up, because a lookup gives null for a missing name and for a name
    // without an actor alike.
    EXPECT_EQ(player()->objectsByName.count("actor"), 0u);
}

TEST_F(AppEventerDemoTest, TheCameraAlsoServesTheWorldLayersWithANearClipForFaces) {
    regist("demo", package()
                       .eventType("CameraUpdate", 2,
                                  {{"active", "BOOL", "1", "0"}, {"pos", "VECTOR3", "239,0,0", "0"}})
                       .event({"CameraUpdate", 1.0f, 5.0f, {}})
                       .build());
    attachDemoPlayerAndEventer(object, &hub);
    ASSERT_TRUE(play("demo"));
    XelEngine::Component::Camera* camera = player()->state().camera;
    // Read before the event runs, so the check at the end can show that the near clip changed
    // while the far clip stayed.
    const float farClip = camera->getCamera().getFar();
    frames(2);
    ASSERT_EQ(player()->state().cameraOn, 1);
    // Compared as an exact list, so the order counts as well as the layers themselves.
    EXPECT_EQ(camera->getLayers(), (std::vector<int>{1, 10, 7, 8, 5}));
    EXPECT_FLOAT_EQ(camera->getCamera().getNear(), 0.05f);
    EXPECT_FLOAT_EQ(camera->getCamera().getFar(), farClip);
}

TEST_F(AppEventerDemoTest, ConstructionRegistersThePostEffectsAndDestructionWithdrawsThem) {
    // The handle is shared by the whole program and outlives each eventer. It is given odd values
    // first, so the log can show that construction sets it back to DemoDefault, 0 and 3.
    DemoPostEffectHandle().name = CStringHash("Leftover");
    DemoPostEffectHandle().priority = 9;
    attachDemoPlayerAndEventer(object, &hub);
    EXPECT_EQ(sent, (std::vector<std::string>{"RegisterDemoResetPost",
                                              "RegisterPostEffect shared DemoDefault 0 3"}));
    sent.clear();
    engine().deleteComponent(object);
    object = nullptr;
    // deleteComponent may leave the destruction in the queue; this carries it out before the log
    // is read.
    engine().deleteQueued();
    // The order is fixed too: the post effect is withdrawn first, then the skip is sent, and the
    // reset is unregistered last.
    EXPECT_EQ(sent, (std::vector<std::string>{"UnregisterPostEffect shared DemoDefault 0 3",
                                              "SkipNextPostEffectLerp", "UnregisterDemoResetPost"}));

    // Without an owner nothing is sent, and the stage-wide events do nothing.
    object = XelEngine::createComponent<DemoObject>(false);
    sent.clear();
    regist("demo", package()
                       .eventType("ScreenFade", 1, {{"frame", "FLOAT", "30", "0"}, {"type", "INT", "1", "0"}})
                       .event({"ScreenFade", 1.0f, -1.0f, {}})
                       .build());
    // The null takes the place of the hub, while the recorders are still bound to the hub, so an
    // event sent there by another way would show up in the log.
    attachDemoPlayerAndEventer(object, nullptr);
    ASSERT_TRUE(play("demo"));
    frames(2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(AppEventerDemoTest, ADefaultNameRunsTheDefaultHandlerThenTheKeyedOneAndASecondKeyIsIgnored) {
    regist("demo", package()
                       .eventType("Effect_Loop", 2, kEffectVariables)
                       .eventType("Berserk", 1, {{"cast", "STRING", "", "0"}, {"type", "INT", "0", "0"}})
                       .event({"Effect_Loop", 1.0f, 4.0f, {{"eff_name", "glow"}}})
                       .event({"Berserk", 2.0f, -1.0f, {{"cast", "actor"}, {"type", "1"}}})
                       .build());
    // Player and eventer are attached by hand because the usual helper would bring the game's
    // eventer and not the one with the extra handlers.
    object->attachChild(XelEngine::createComponent<AppDemoPlayer>(true));
    auto* keyed = XelEngine::createComponent<KeyedEventer>(true, &hub);
    object->attachChild(keyed);
    std::vector<std::string> pawnEvents;
    record(pawn, pawnEvents, "StartBerserk", &nothing);
    // Three frames pass both starts, at 1 and 2, but not the loop's end at 4, so the effect still
    // plays when it is looked up.
    ASSERT_TRUE(play("demo"));
    frames(3);
    // "second Berserk" is missing from the list: the handler added later under a taken name has
    // not run.
    EXPECT_EQ(keyed->calls, (std::vector<std::string>{"default", "keyed"}));
    EXPECT_EQ(pawnEvents, std::vector<std::string>{"StartBerserk"}) << "the first handler of the name runs";
    EXPECT_NE(dynamic_cast<CEffectComponent*>(effectNamed("glow")), nullptr) << "the game's effect component";
}

TEST_F(AppEventerDemoTest,
       ScreenEffectsTakeDegreesAndHundredfoldScaleAndBindToPairedJointsModelsCastsOrTheEventer) {
    // Added to each event, so the five effects differ in their binding alone and can share the
    // checks on position, rotation and scale.
    const std::vector<std::pair<std::string, std::string>> placed{{"pos", "1,2,3"}, {"rot", "0,90,0"}};
    auto with = [&](std::vector<std::pair<std::string, std::string>> values) {
        values.insert(values.end(), placed.begin(), placed.end());
        return values;
    };
    regist("demo", package()
                       .eventType("Effect2D_Oneshot", 1, kEffectVariables)
                       .eventType("Effect2D_Loop", 2, kEffectVariables)
                       .event({"Effect2D_Oneshot", 1.0f, -1.0f, with({{"eff_name", "free"}})})
                       .event({"Effect2D_Oneshot", 1.0f, -1.0f,
                               with({{"eff_name", "nomodel"}, {"bind_cast", "hero"}, {"bind_comp", "none"}})})
                       .event({"Effect2D_Oneshot", 1.0f, -1.0f,
                               with({{"eff_name", "paired"},
                                     {"bind_cast", "hero"},
                                     {"bind_comp", "arm"},
                                     {"bind_joint", "arm_L"}})})
                       .event({"Effect2D_Oneshot", 1.0f, -1.0f,
                               with({{"eff_name", "joint"},
                                     {"bind_cast", "hero"},
                                     {"bind_comp", "arm"},
                                     {"bind_joint", "hand"}})})
                       .event({"Effect2D_Loop", 1.0f, 6.0f,
                               with({{"eff_name", "loop"}, {"bind_cast", "hero"}, {"bind_comp", "arm"}})})
                       .build());
    // Has to be attached to the character before the start, because the events look for it by its
    // user name "arm".
    auto* arm = XelEngine::createComponent<DemoTest::MirroredAnim>(true);
    arm->setUserName("arm");
    hero()->attachChild(arm);
    attachDemoPlayerAndEventer(object, &hub);
    ASSERT_TRUE(play("demo"));
    frame();
    struct Case {
        const char* name;
        ComponentBase* parent;
        const char* joint;
        std::uint8_t loop;
    };
    // Without a cast the parent is the eventer. An unknown component name falls back to the
    // character itself. arm_L turns into arm_R, its partner in this model, while "hand" has no
    // partner and stays. Without a joint the effect hangs on the model as a whole.
    for (const Case& c :
         {Case{"free", eventer(), "", 0}, Case{"nomodel", hero(), "", 0}, Case{"paired", arm, "arm_R", 0},
          Case{"joint", arm, "hand", 0}, Case{"loop", arm, "", 1}}) {
        SCOPED_TRACE(c.name);
        auto* effect = dynamic_cast<CEffectComponent*>(effectNamed(c.name));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->getParent(), c.parent);
        EXPECT_EQ(std::string(effect->getParentJointName().c_str()), c.joint);
        const XelEngine::EffectPlayParam& request = effect->request();
        EXPECT_EQ(request.loop, c.loop);
        EXPECT_EQ(request.layer4, 1);
        EXPECT_EQ(request.depthSort, 1);
        EXPECT_EQ(request.mirror, 0);
        // Kept as given under the new parent, mirror joint or not.
        EXPECT_FLOAT_EQ(effect->getLocalPosition().x, 1.0f);
        EXPECT_NEAR(effect->getLocalRotation().y, 90.0f * kRadian, 1e-6f);
        // The default scale of 1 becomes 100 on each axis, while the position above is taken over
        // unscaled.
        EXPECT_FLOAT_EQ(effect->getLocalScale().x, 100.0f);
        EXPECT_FLOAT_EQ(effect->getLocalScale().z, 100.0f);
    }
    EffectObject* loop = effectNamed("loop");
    // The one-shots started before the loop, yet the loop is entry 0: of the five events it alone
    // is kept as active.
    EXPECT_EQ(eventer()->activeEventObject(0), loop);
    // Together with the frame above this makes seven, past the loop's end at 6.
    frames(6);
    EXPECT_EQ(effectNamed("loop"), nullptr) << "ended by the event's end (\"delete_method\" 2: at once)";
    EXPECT_NE(effectNamed("free"), nullptr) << "one-shots run on";
    EXPECT_TRUE(eventer()->activeEvents().empty());
}

// Each case gives a cutscene name, a cue and whether a cast is bound, and expects a track. The
// cast decides between 1 and 7 for the same amb_wind, the cue between 1 and 8, and the cutscene
// name whether the arena's ambience starts at all.
TEST_F(AppEventerDemoTest, AmbienceLoopsWithoutACastPlayOnTheAmbienceTrackExceptTheArenaInTwoCutscenes) {
    struct Case {
        const char* demo;
        const char* cue;
        bool cast;
        // The track the cue must be playing on; -1 means that no sound may be made.
        int track;
    };
    const Case cases[] = {
        {"pl01_SM01_010", "amb_wind", false, 1},        {"pl02_SM04_020", "amb_bg06_arena", false, -1},
        {"pl02_SM06_020", "amb_bg06_arena", false, -1}, {"pl02_SM05_020", "amb_bg06_arena", false, 1},
        {"pl01_SM01_010", "se_water", false, 8},        {"pl01_SM01_010", "amb_wind", true, 7},
    };
    attachDemoPlayerAndEventer(object, &hub);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.demo) + " " + c.cue);
        // Registered under the name from the case, since the handler's choice depends on it. One
        // name comes up three times, so each round ends by unregistering it.
        regist(c.demo,
               package(20.0f)
                   .eventType("SE_Loop", 2, kSoundVariables)
                   .event({"SE_Loop", 1.0f, 5.0f, {{"se_name", c.cue}, {"bind_cast", c.cast ? "hero" : ""}}})
                   .build());
        // The count runs on over the cases, so it is compared with its value before the start and
        // not with zero.
        const std::size_t before = audio->startsOn(1);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(play(c.demo));
        frame();
        // Pushes buffered output through before the capture is read; otherwise the handler's line
        // could be missing.
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        AudioPlay* sound = soundOf(c.cue);
        if (c.track < 0) {
            EXPECT_EQ(sound, nullptr);
            EXPECT_EQ(audio->startsOn(1), before);
            EXPECT_TRUE(eventer()->activeEvents().empty());
        } else {
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(audio->playingOn(c.track), c.cue);
            if (c.track == 1) {
                // Compared as a whole, so any other output during the start and first frame would
                // fail here. The line appears for the ambience track and not for the sounds on
                // other tracks.
                EXPECT_EQ(printed, "AppEventerDemo::_startSE_Loop," + std::string(c.cue) + "\n");
                EXPECT_STREQ(sound->getUserName(), "ambience");
                // Ambience hangs on the cutscene object, unlike music, which belongs to the
                // eventer.
                EXPECT_EQ(sound->getParent(), object);
            } else {
                EXPECT_EQ(printed.find("_startSE_Loop"), std::string::npos);
            }
            // The event's end releases the sound.
            frames(5);
            EXPECT_EQ(soundOf(c.cue), nullptr);
        }
        player()->stop();
        unregisterAll();
    }
}

TEST_F(AppEventerDemoTest, AnAmbienceEndPausesTheAmbienceTrack) {
    // Another ambience is put on the track before the cutscene starts, so the end of the event has
    // something to act on besides its own sound.
    SoundManager::CreateAudioPlay("amb_bg06_arena", 1);
    playOne("SE_Loop", kSoundVariables, {{"se_name", "amb_wind"}}, 2, 3.0f);
    ASSERT_EQ(audio->playingOn(1), "amb_bg06_arena");
    // Passes the event's end at frame 3.
    frames(3);
    const auto* trackPlayer = XelEngine::getAudioRoot()->getDevice()->tracks().at(1)->native_handle();
    bool anyPaused = false;
    // The track may hold several playbacks, the arena's and the event's own among them, so one
    // that is paused is enough.
    for (SoundKit::PlaybackId id : SoundKit::Testing::playbacksOf(trackPlayer)) {
        anyPaused = anyPaused || SoundKit::Testing::playback(id).paused;
    }
    EXPECT_TRUE(anyPaused);
}

TEST_F(AppEventerDemoTest, MusicOutsideAStageStopsTheTrackFirstAndEndsWithTheCutscene) {
    const std::vector<DemoVariable> variables{{"bgm_name", "STRING", "", "0"}, {"type", "INT", "0", "0"}};
    playOne("playBGM", variables, {{"bgm_name", "bgm_demo"}});
    AudioPlay* music = soundOf("bgm_demo");
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->trackName(), "bgm");
    EXPECT_STREQ(music->getUserName(), "bgm_demo");
    // Being a child of the eventer is what makes the music go when the cutscene object is deleted
    // below.
    EXPECT_EQ(music->getParent(), eventer());
    EXPECT_EQ(audio->playingOn(2), "bgm_demo");
    engine().deleteComponent(object);
    object = nullptr;
    engine().deleteQueued();
    EXPECT_EQ(soundOf("bgm_demo"), nullptr);
    EXPECT_EQ(audio->playingOn(2), "") << "the music ends with the cutscene";

    // Music already playing is stopped before the cutscene's is made.
    SoundManager::CreateAudioPlay("bgm_old", 2);
    // Confirms the starting position; without it the check that the old music is gone would prove
    // nothing.
    ASSERT_EQ(audio->playingOn(2), "bgm_old");
    // The first object was deleted above, so a new one is created and started in the same way as
    // in SetUp.
    object = XelEngine::createComponent<DemoObject>(false);
    object->requestStart(true);
    playOne("playBGM", variables, {{"bgm_name", "bgm_demo"}});
    EXPECT_NE(audio->playingOn(2), "bgm_old");
    EXPECT_NE(soundOf("bgm_demo"), nullptr);
}

TEST_F(AppEventerDemoTest, VoicesShowTheirTextAsASubtitleCountedDownWhenTheyEndAndTalkOnTheCharacter) {
    TestSupport::TextPackFolder texts;
    TestSupport::DemoTextWriter lines;
    // The lines are keyed by voice name. voice_b has an entry with an empty text, which is a
    // different case from having no entry.
    lines.add("voice_a", "Hello there").add("voice_b", "").add("zk07main001260", "Fixed line");
    TestSupport::DataPackWriter pack;
    pack.add("text", "bin", lines.textFile()).add("offset", "bin", lines.offsetFile());
    texts.addPack("demo_text_ja", pack);
    // Comes after the pack was added and before the cutscene starts, because the voice handler
    // looks its text up when the event runs.
    texts.boot();
    SetTextLanguageCode(0);
    // Receives the subtitles, so it has to be initialised before the first voice.
    CCommonUiCtrl common;
    common.Init();
    std::vector<std::string> talks;
    // Logs 1 if the argument's hash is that of "voice_a" and 0 if it is not, since a hash cannot
    // be printed as the name.
    record(characterHub, talks, "StartTalkAction", [](void* data) {
        return " " + std::to_string(static_cast<const CHashWrap*>(data)->GetHash() ==
                                    CHashWrap("voice_a").GetHash());
    });
    regist("demo", package()
                       .eventType("Voice", 1, kSoundVariables)
                       .event({"Voice", 1.0f, -1.0f, {{"voice_name", "voice_a"}, {"bind_cast", "hero"}}})
                       .event({"Voice", 2.0f, -1.0f, {{"voice_name", "voice_b"}}})
                       .event({"Voice", 3.0f, -1.0f, {{"voice_name", "xzk07main00126_old"}}})
                       .build());
    attachDemoPlayerAndEventer(object, &hub);
    ASSERT_TRUE(play("demo"));
    frame();
    AudioPlay* first = soundOf("voice_a");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->trackName(), "engine_voice_2d");
    // The listener is what counts the line down when the voice ends, so a voice with a subtitle
    // must have it.
    EXPECT_EQ(first->endListener(), GetDemoAel());
    EXPECT_STREQ(common.demoOverlay.GetSubtitle().text, "Hello there");
    EXPECT_EQ(common.demoOverlay.GetSubtitle().time, -1.0f);
    EXPECT_EQ(common.demoOverlay.pending, 1);
    EXPECT_EQ(talks, std::vector<std::string>{"StartTalkAction 1"});

    // An empty text: no subtitle and no listener.
    frame();
    AudioPlay* second = soundOf("voice_b");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->endListener(), nullptr);
    EXPECT_EQ(common.demoOverlay.pending, 1);
    // Still the one talk of the first voice: the second is bound to no cast, so no character is
    // told to talk.
    EXPECT_EQ(talks.size(), 1u);

    // The damaged name is replaced as a whole.
    frame();
    ASSERT_NE(soundOf("zk07main001260"), nullptr);
    // The text belongs to the replaced name, so the replacement takes place before the text is
    // looked up.
    EXPECT_STREQ(common.demoOverlay.GetSubtitle().text, "Fixed line");
    // The first voice has not ended yet, so two lines are waiting; the silent second one was not
    // counted.
    EXPECT_EQ(common.demoOverlay.pending, 2);

    // Each subtitled voice's end counts its line down.
    SoundKit::Testing::advance(2.0);
    // The sound clock has moved on, but the ends take effect when the engine runs its next frames.
    frames(2);
    EXPECT_EQ(common.demoOverlay.pending, 0);
    EXPECT_EQ(soundOf("voice_a"), nullptr) << "the listener lets the voice go";

    // Without the common screen the listener does nothing and still lets the sound go.
    common.Release();
    EXPECT_TRUE(DemoAel().onAudioEnd(nullptr));
}

TEST_F(AppEventerDemoTest, ActorEventsReachTheActorsHub) {
    const DemoVariable cast{"cast", "STRING", "actor", "0"};
    const DemoVariable type{"type", "INT", "0", "0"};
    // Types outside an event's range must send nothing, as with Berserk 3, DispWeapon 3 and
    // RenderSkinTexture 2. The case with the unknown cast uses type 1 on purpose: StartBerserk is
    // recorded, so it would show if the event reached the pawn anyway.
    const std::vector<EventCase> cases{
        {"Berserk", {cast, type}, {{"type", "0"}}, {"StartHigh"}},
        {"Berserk", {cast, type}, {{"type", "2"}}, {"StartOverBerserk"}},
        {"Berserk", {cast, type}, {{"type", "3"}}, {}},
        {"Berserk", {cast, type}, {{"cast", "nobody"}, {"type", "1"}}, {}},
        {"ChangeWeapon", {cast, {"current", "INT", "0", "0"}}, {{"current", "2"}}, {"EquipWeaponDirect 2"}},
        {"DispWeapon", {cast, {"wep_type", "INT", "0", "0"}}, {{"wep_type", "1"}}, {"ShowMainWeapon"}},
        {"DispWeapon", {cast, {"wep_type", "INT", "0", "0"}}, {{"wep_type", "3"}}, {}},
        {"DispExModel",
         {cast, {"target", "STRING", "", "0"}, {"disp", "INT", "0", "0"}},
         {{"target", "cape"}, {"disp", "1"}},
         {"Show cape"}},
        {"DispExModel",
         {cast, {"target", "STRING", "", "0"}, {"disp", "INT", "0", "0"}},
         {{"target", "cape"}, {"disp", "0"}},
         {"Hide cape"}},
        {"PhysicsNormalize",
         {cast, {"pre_reset", "BOOL", "0", "0"}, {"num_simulate", "INT", "0", "0"}},
         {{"pre_reset", "1"}, {"num_simulate", "30"}},
         {"PhysicsNormalize 1 30"}},
        {"RenderSkinTexture", {cast, type}, {{"type", "1"}}, {"RenderSticker RenderSkinTexture"}},
        {"RenderSkinTexture", {cast, type}, {{"type", "2"}}, {}},
        {"SendEvent", {cast, {"event", "STRING", "", "0"}}, {{"event", "Dead"}}, {"Dead"}},
    };
    std::vector<std::string> got;
    // Events without an argument worth reading. A name that is not recorded here or below leaves
    // no trace in the log, so a new case needs its event added.
    for (const char* name : {"StartHigh", "StartBerserk", "StartOverBerserk", "ShowMainWeapon", "Dead"}) {
        record(pawn, got, name, &nothing);
    }
    record(pawn, got, "EquipWeaponDirect",
           [](void* data) { return " " + std::to_string(*static_cast<std::int32_t*>(data)); });
    for (const char* name : {"Show", "Hide"}) {
        record(pawn, got, name,
               [](void* data) { return std::string(" ") + static_cast<CStringHash*>(data)->GetString(); });
    }
    // The payload is a struct, logged as the reset flag and then the number of simulation steps,
    // which gives "1 30" for the case above.
    record(pawn, got, "PhysicsNormalize", [](void* data) {
        const auto* request = static_cast<const Physics::NormalizeRequest*>(data);
        return " " + std::to_string(request->preReset) + " " + std::to_string(request->simulateCount);
    });
    // This event hands on the whole cutscene event, so the logged name is that of the event which
    // caused it.
    record(pawn, got, "RenderSticker",
           [](void* data) { return " " + static_cast<const sEvent*>(data)->name; });
    runCases(cases, got);
}

TEST_F(AppEventerDemoTest, StageEventsReachTheOwnersHub) {
    // The defaults matter here: "swap_frame" 12 appears in both expected lines, and "disp" 1 makes
    // the case that gives just a name show the picture.
    const std::vector<DemoVariable> illust{
        {"illust", "STRING", "", "0"}, {"swap_frame", "FLOAT", "12", "0"}, {"disp", "INT", "1", "0"}};
    const std::vector<DemoVariable> fade{{"frame", "FLOAT", "30", "0"}, {"type", "INT", "0", "0"}};
    // "file" is taken first, then "name", and with both empty the handle gets an empty name, which
    // leaves two spaces in the expected text. The 20 is the default of "frame" and arrives as the
    // weight.
    const std::vector<DemoVariable> post{
        {"file", "STRING", "", "0"}, {"name", "STRING", "", "0"}, {"frame", "FLOAT", "20", "0"}};
    const std::vector<EventCase> cases{
        {"DispIllust", illust, {{"disp", "0"}}, {"OutDemoIllust 12"}},
        {"DispIllust", illust, {{"illust", "ill_01"}}, {"DispDemoIllust ill_01 12"}},
        {"ScreenFade", fade, {{"type", "0"}}, {"DemoFadeReset 30"}},
        {"ScreenFade", fade, {{"type", "2"}}, {"DemoFadeOut 30"}},
        {"ScreenFade", fade, {{"type", "3"}}, {}},
        {"ScreenFade", fade, {{"type", "-1"}}, {}},
        {"PostEffectUpdate",
         post,
         {{"file", "pe_file"}, {"name", "pe_name"}},
         {"RegisterPostEffect shared pe_file 20 3"}},
        {"PostEffectUpdate", post, {{"name", "pe_name"}}, {"RegisterPostEffect shared pe_name 20 3"}},
        {"PostEffectUpdate", post, {}, {"RegisterPostEffect shared  20 3"}},
    };
    // Uses the log SetUp has bound to the hub, so the registration events of the eventer itself
    // land there too and are cleared before each case.
    runCases(cases, sent);
}

TEST_F(AppEventerDemoTest, CharacterEventsSetFacesAndBodyPartsWithinTheirTables) {
    ASSERT_NE(hero()->modelComponent, nullptr);
    std::vector<std::string> emotions;
    record(characterHub, emotions, "StartEmotion", [](void* data) {
        const auto* request = static_cast<const EmotionRequest*>(data);
        const auto& names = AppEventerDemo::emotionNames();
        // Logs the position in the table in place of the hash. An emotion that is not in the table
        // would come out as the table's size and fail the comparison.
        const auto found = std::find(names.begin(), names.end(), request->emotion);
        return " " + std::to_string(found - names.begin()) + " " +
               std::to_string(static_cast<int>(request->blend));
    });
    const std::vector<DemoVariable> facial{
        {"cast", "STRING", "hero", "0"}, {"facial", "INT", "0", "0"}, {"fusion_frame", "FLOAT", "8", "0"}};
    const std::vector<DemoVariable> parts{
        {"cast", "STRING", "hero", "0"}, {"parts", "INT", "0", "0"}, {"disp", "INT", "0", "0"}};
    // 0.5 is neither of the two values the event writes, so a part that was not touched can be
    // told from one that was shown or hidden.
    std::vector<float> hidden(12, 0.5f);
    for (const char* part : {"RHead", "RBody", "RArm", "RLeg"}) {
        // FindBodyPart's result is used without a test, so these names have to be in its table.
        // Hidden is 1 in the mask and shown is 0.
        hidden[static_cast<std::size_t>(*FindBodyPart(CHashWrap(part)))] = 1.0f;
    }
    std::vector<float> shown = hidden;
    // Changes just the four parts set above; the other eight stay at 0.5.
    std::replace(shown.begin(), shown.end(), 1.0f, 0.0f);
    const std::vector<float> unchanged(12, 0.5f);
    // Facial 20 is the last valid index, and 21 and -1 lie on either side of the table. For the
    // parts, "disp" 2 counts as shown like any value other than 0 would in a plain flag test, and
    // parts 3 has no entry.
    const std::vector<EventCase> cases{
        {"FacialUpdate", facial, {{"facial", "20"}}, {"StartEmotion 20 8"}},
        {"FacialUpdate", facial, {{"facial", "6"}}, {"StartEmotion 6 8"}},
        {"FacialUpdate", facial, {{"facial", "21"}}, {}},
        {"FacialUpdate", facial, {{"facial", "-1"}}, {}},
        {"DispCastParts", parts, {{"parts", "1"}, {"disp", "0"}}, {}},
        {"DispCastParts", parts, {{"parts", "1"}, {"disp", "2"}}, {}},
        {"DispCastParts", parts, {{"parts", "3"}, {"disp", "0"}}, {}},
    };
    // The twelve mask values after each case, each case starting from 0.5 everywhere.
    const std::vector<std::vector<float>> masks{unchanged, unchanged, unchanged, unchanged,
                                                hidden,    shown,     unchanged};
    // A reference to the model's own mask, so filling it here prepares the first case and the
    // callback sees what the event wrote.
    auto& mask = hero()->modelComponent->vertexColorMask;
    mask.fill(0.5f);
    runCases(cases, emotions, [&](std::size_t i) {
        EXPECT_EQ(std::vector<float>(mask.begin(), mask.end()), masks[i]);
        // Puts the neutral value back for the next case, since the character is the same for the
        // whole run.
        mask.fill(0.5f);
    });
}

TEST_F(AppEventerDemoTest, BarriersAppearAtTheirStagePointAndGoAgain) {
    const std::vector<DemoVariable> variables{
        {"id", "INT", "0", "0"}, {"action", "INT", "1", "0"}, {"pat", "INT", "0", "0"}};
    // The same cutscene is played without a stage and then with one. Ids count the stage's points
    // from 0, and the two points below give 0 and 1 a place but not 7.
    regist("demo", package()
                       .eventType("BarrierUpdate", 1, variables)
                       .event({"BarrierUpdate", 1.0f, -1.0f, {{"id", "1"}, {"pat", "4"}}})
                       .event({"BarrierUpdate", 1.0f, -1.0f, {{"id", "7"}}})
                       .event({"BarrierUpdate", 3.0f, -1.0f, {{"id", "1"}, {"action", "0"}}})
                       .build());
    // Outside a stage nothing happens.
    attachDemoPlayerAndEventer(object, &hub);
    // No stage services have been published yet, so this run just has to get through its three
    // frames.
    ASSERT_TRUE(play("demo"));
    frames(3);
    player()->stop();

    const PlacementTest::PlacementStage stage({TestSupport::placementBlock(
        {TestSupport::PlacementEntryWriter().list(3).eventType(1).position(0.0f, 0.0f, 0.0f),
         TestSupport::PlacementEntryWriter()
             .list(3)
             .eventType(1)
             .position(3.0f, 4.0f, 5.0f)
             .scale(2.0f, 2.0f, 2.0f)})});
    CEventPack pack;
    pack.Load(stage.lists, 0);
    CBarrierManager barriers;
    // Hands out addresses of local variables, so nothing may use the services after this test
    // ends; TearDown clears them.
    PublishStageServices({.barriers = &barriers, .events = &pack});
    ASSERT_TRUE(play("demo"));
    frame();
    ASSERT_EQ(barriers.Count(), 1u) << "id 7 has no point";
    const CBarrierComponent* barrier = barriers.Find(1);
    ASSERT_NE(barrier, nullptr);
    // Position and scale are those of the second point, and the number further down is the "pat"
    // of the event.
    EXPECT_EQ(barrier->Record().position.y, 4.0f);
    EXPECT_EQ(barrier->Record().scale.x, 2.0f);
    EXPECT_EQ(barrier->Record().kind, 1);
    EXPECT_EQ(barrier->Record().number, 4);
    EXPECT_EQ(barrier->Record().sound, 0);
    // Reaches frame 3, where "action" 0 removes the barrier that the first frame made.
    frames(2);
    EXPECT_EQ(barriers.Count(), 0u);
    player()->stop();
    // Carries out the pending deletions while the barrier manager and the event pack still exist.
    engine().deleteQueued();
}

// Even threads ask for the emotion table and odd ones for the name table, so both are requested by
// several threads at about the same time. A table built twice would show up as a differing
// address.
TEST(AppEventerDemoTables, AreBuiltOnceWhicheverThreadAsksFirst) {
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            // Each thread writes its own element and the vector is not resized, so no lock is
            // needed; the joins come before the first read.
            seen[i] = i % 2 == 0 ? static_cast<const void*>(&AppEventerDemo::emotionNames())
                                 : static_cast<const void*>(&EventerDemoDefault::handledNameHashes());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Elements 0 and 1 hold the addresses of the two tables, and the later ones are compared with
    // the one of the same parity: 6 with 0, 7 with 1.
    for (std::size_t i = 2; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[i % 2]);
    }
    EXPECT_EQ(AppEventerDemo::emotionNames()[0], CHashWrap("JoyEmotion"));
    // Index 20 is the highest value the "facial" variable accepts, so the order of this table is
    // part of what the cutscene data means.
    EXPECT_EQ(AppEventerDemo::emotionNames()[20], CHashWrap("Unique5Emotion"));
}

} // namespace
