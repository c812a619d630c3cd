// The cutscene player on its cutscene object, in engine frames: update on the calling thread, the
// timeline's steps on the component manager's move worker.
#include "Runtime/Private/Demo/DemoPlayer.h"

#include "Platform/Windows/Kernel.h"
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/Demo/DemoObject.h"
#include "Runtime/Private/Demo/EventerDemoDefault.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "tests/Runtime/Private/Demo/DemoFixture.h"
#include "tests/Runtime/Private/Obj/EngineAudioRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using TestSupport::DemoCastRow;
using TestSupport::DemoPackageWriter;
using XelEngine::ActionGameObject;
using XelEngine::DemoObject;
using XelEngine::GameObject;
using XelEngine::sEvent;
using XelEngine::Component::Camera;
using XelEngine::Component::CollisionBlock;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::DemoPlayer;
using XelEngine::Component::DemoPlayParam;
using XelEngine::Component::EventerDemoDefault;
using XelEngine::Component::ModelAnim;
using XelEngine::Component::Action::ActManager;
using Xellib::Vector4;

// The handlers write from the calling thread and from the move worker, so this lock guards both
// lists. Entry i of g_threads names the thread that wrote entry i of g_journal, which is why they
// grow and are emptied together.
std::mutex g_journalLock;
std::vector<std::string> g_journal;
std::vector<std::string> g_threads;

void note(std::string entry) {
    std::lock_guard lock(g_journalLock);
    g_journal.push_back(std::move(entry));
    g_threads.push_back(Platform::Windows::currentThreadName());
}

// Returns the entries so far and leaves both lists empty, so the next comparison sees only what
// happened since. The lists are global and outlast a test; set-up and tear-down call this to keep
// entries from leaking across.
std::vector<std::string> takeJournal() {
    std::lock_guard lock(g_journalLock);
    g_threads.clear();
    return std::exchange(g_journal, {});
}

// Prints a frame without trailing zeros. 9.5 becomes "9.500000" and then "9.5"; 10 becomes
// "10.000000", then "10.", and the dot goes last. The dot stops the erasing, so the zero of 10
// itself is kept.
std::string frameOf(const sEvent* event) {
    std::string text = std::to_string(event->startFrame);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// The game's handler set stands in as a subclass of the default one and writes what reaches it.
class Recorder : public EventerDemoDefault {
public:
    // Event starts and ends are only noted and not passed to the default handler; the cutscene's
    // start and end are passed on, because the base drops the active events at the end.
    void onEventStart(sEvent* event) override { note("S:" + event->name + "@" + frameOf(event)); }
    void onEventEnd(sEvent* event) override { note("E:" + event->name + "@" + frameOf(event)); }
    void onDemoStart() override {
        note("demoStart");
        EventerDemoDefault::onDemoStart();
    }
    void onDemoEnd() override {
        note("demoEnd");
        EventerDemoDefault::onDemoEnd();
    }
};

class DemoPlayerTest : public DemoTest::DemoFixture {
protected:
    void SetUp() override {
        DemoFixture::SetUp();
        takeJournal();
        object = XelEngine::createComponent<DemoObject>(false);
        // With the object at x 10, a cast placed at its last x of 1 under the player stands at 11
        // in the world, which tells local places from world ones.
        object->setLocalPosition({10.0f, 0.0f, 0.0f, 1.0f});
        object->requestStart(true);
    }
    void TearDown() override {
        for (ComponentBase* component : owned) {
            manager->deleteComponent(component);
        }
        // A test that deletes the object itself sets the pointer to null, so it is not deleted
        // twice.
        if (object != nullptr) {
            manager->deleteComponent(object);
        }
        // Deletion above is only queued. It has to be carried out here, while the registry and the
        // arena that the base tear-down empties are still there.
        manager->deleteQueued();
        takeJournal();
        DemoFixture::TearDown();
    }

    // One engine frame of length 1, so the counter goes up by 1. The timeline runs on the move
    // worker, so sync must come before a test reads the state or the journal.
    void frame() {
        manager->update(1.0f);
        manager->sync();
    }
    // Has to be called before play: an eventer already in the tree is linked when play starts, and
    // no default one is made beside it.
    Recorder* recorder() {
        auto* made = XelEngine::createComponent<Recorder>(true);
        object->attachChild(made);
        return made;
    }
    DemoPlayer* player() { return object->getPlayer(); }
    template <typename T> static std::vector<T*> found(ComponentBase* root, const char* className) {
        return root->collectComponents<T>(className);
    }
    // A started action object of the game, to be handed over.
    ActionGameObject* actor() {
        auto* made = XelEngine::createComponent<ActionGameObject>(false);
        made->requestStart(true);
        // The list makes tear-down delete the object. A cutscene borrows it and gives it back
        // without a parent, so no tree would delete it.
        owned.push_back(made);
        return made;
    }

    // The game's camera on layer 1, which the audio root hears through.
    Camera* gameCameraHeard(XelEngine::AudioRootObject* audio) {
        GameObject* gameRoot = nullptr;
        XelEngine::createGameObject(manager.get(), gameRoot);
        owned.push_back(gameRoot);
        auto* camera = XelEngine::createComponent<Camera>(true);
        gameRoot->attachChild(camera);
        camera->addLayer(1);
        audio->setListener(camera);
        return camera;
    }

    // Skip rules: "skip_call" 2 runs, 1 does not; otherwise an odd "v_group" (Shot) runs and an even
    // one (Quiet) does not.
    static DemoPackageWriter timeline(float length) {
        // The number after the type name shows in the journals: 1 only starts, 2 starts and ends,
        // and 0 starts with the cutscene whatever its own frame and ends with it. In a skip, Shot
        // at 9.5 is left out by its skip_call 1, while the two events at 10 keep the default 0 and
        // go by group: Shot with 1 runs, Quiet with 2 does not.
        return DemoPackageWriter()
            .length(length)
            .eventType("Shot", 1, {{"skip_call", "INT", "0", "1"}})
            .eventType("Quiet", 1, {{"skip_call", "INT", "0", "2"}})
            .eventType("Range", 2, {{"skip_call", "INT", "0", "2"}})
            .eventType("Always", 0, {{"skip_call", "INT", "0", "2"}})
            .event({"Shot", 0.0f, -1.0f, {{"skip_call", "2"}}})
            .event({"Range", 2.0f, 8.0f, {{"skip_call", "2"}}})
            .event({"Shot", 8.0f, -1.0f, {{"skip_call", "2"}}})
            .event({"Shot", 9.0f, -1.0f, {{"skip_call", "2"}}})
            .event({"Shot", 9.5f, -1.0f, {{"skip_call", "1"}}})
            .event({"Range", 9.5f, 20.0f, {{"skip_call", "2"}}})
            .event({"Shot", 10.0f, -1.0f, {}})
            .event({"Quiet", 10.0f, -1.0f, {}})
            .event({"Always", 12.0f, -1.0f, {{"skip_call", "2"}}});
    }

    DemoObject* object = nullptr;
    std::vector<ComponentBase*> owned;
};

TEST_F(DemoPlayerTest, TheCounterEndsTheCutsceneAtItsLengthAndAnEarlierStopRunsTheSkipEvents) {
    regist("demo", timeline(10.0f).build());
    recorder();
    ASSERT_TRUE(object->play("demo", nullptr));
    EXPECT_EQ(player()->state().curFrame, 0.0f);
    // Events due at the start frame start inside play, on the caller's thread.
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"demoStart", "S:Shot@0", "S:Always@12"}));

    for (int f = 1; f <= 9; ++f) {
        frame();
    }
    EXPECT_EQ(player()->state().curFrame, 9.0f);
    {
        // The braces let the lock go before takeJournal takes the same mutex, which one thread
        // cannot lock twice.
        std::lock_guard lock(g_journalLock);
        // Range starts at 2 and ends at 8, after the Shot that starts in that same frame. The
        // events at 9.5 are not due yet at 9.
        EXPECT_EQ(g_journal, (std::vector<std::string>{"S:Range@2", "S:Shot@8", "E:Range@2", "S:Shot@9"}));
        for (const std::string& thread : g_threads) {
            EXPECT_EQ(thread, "ComponentManager_ObjectMove");
        }
    }
    takeJournal();

    // One frame before the end: the running events end, then the skip runs the events from the current
    // frame on that it may (a range or always event gets its end too), then the eventers hear the end.
    EXPECT_TRUE(player()->stop());
    // The skip counts from frame 9 inclusive, so Shot at 9 runs a second time, while Range at 2 is
    // left behind. Shot at 9.5 and Quiet at 10 are held back by their skip values. Always appears
    // twice: first the end of the running one, then a start and end from the skip.
    EXPECT_EQ(takeJournal(),
              (std::vector<std::string>{"E:Always@12", "S:Shot@9", "S:Range@9.5", "E:Range@9.5", "S:Shot@10",
                                        "S:Always@12", "E:Always@12", "demoEnd"}));
    EXPECT_FALSE(player()->isPlaying());
    EXPECT_FALSE(player()->isActive());
    EXPECT_FALSE(player()->stop());

    // Played to the end: no skip; the step of the frame that reaches the length is not made.
    ASSERT_TRUE(player()->play("demo", nullptr));
    takeJournal();
    for (int f = 1; f <= 10; ++f) {
        frame();
    }
    EXPECT_FALSE(player()->isPlaying());
    const std::vector<std::string> played = takeJournal();
    // The tenth update reaches 10 and ends the cutscene before stepping, so Range at 9.5 and Shot
    // at 10 do not start. The tail shows this: after Shot at 9 come only the end of Always and the
    // end of the cutscene.
    EXPECT_EQ(std::vector<std::string>(played.end() - 3, played.end()),
              (std::vector<std::string>{"S:Shot@9", "E:Always@12", "demoEnd"}));
}

TEST_F(DemoPlayerTest, ACutsceneOfLengthZeroStopsAtItsFirstUpdateWithoutSkip) {
    regist("demo", timeline(0.0f).build());
    recorder();
    ASSERT_TRUE(object->play("demo", nullptr));
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"demoStart", "S:Shot@0", "S:Always@12"}));
    frame();
    EXPECT_FALSE(player()->isPlaying());
    // Start events still ran inside play. The first update is already at the end, so the cutscene
    // counts as played out: the running Always ends and no skip entries follow.
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"E:Always@12", "demoEnd"}));
}

TEST_F(DemoPlayerTest, PlayRefusesWhilePlayingOrForAnUnknownNameAndStartsAtTheRequestedFrame) {
    regist("demo", timeline(30.0f).build());
    regist("other", timeline(30.0f).build());
    EXPECT_FALSE(object->play("missing", nullptr));
    EXPECT_FALSE(object->isActive());

    DemoPlayParam param;
    param.startFrame = 9.0f;
    param.loop = 1;
    ASSERT_TRUE(object->play("demo", &param));
    EXPECT_TRUE(object->isActive());
    EXPECT_EQ(player()->state().curFrame, 9.0f);
    // The request names no loop end, and the state takes the cutscene's length of 30 for it.
    EXPECT_EQ(player()->state().loopEnd, 30.0f);
    EXPECT_EQ(player()->state().loop, 1);
    const XelEngine::DemoData* playing = player()->current();
    for (const char* name : {"other", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(object->play(name, nullptr));
        EXPECT_EQ(player()->current(), playing);
        EXPECT_EQ(player()->state().curFrame, 9.0f);
    }
    player()->stop();
    // Without a request the counter starts at 0.
    ASSERT_TRUE(object->play("other", nullptr));
    EXPECT_EQ(player()->state().curFrame, 0.0f);
    EXPECT_EQ(player()->state().loop, 0);
}

TEST_F(DemoPlayerTest, AHandedOverObjectIsTakenOverAndGivenBackAtTheCastsLastPlace) {
    const std::string actions = CsvTextWriter()
                                    .table({"act_full_name", "start_frame", "end_frame", "play_frame",
                                            "is_loop", "target_name0", "qmo_name0"})
                                    .row("0", {"demo\\wave", "0", "-1", "1", "1", "body", "wave_mot"})
                                    .build();
    const auto act = TestSupport::PackageWriter("actmng_pkg")
                         .add("table", TestSupport::PackageWriter("actmng_orig").add("t", actions))
                         .build();
    regist("demo", timeline(30.0f)
                       .cast({.castName = "hero",
                              .swap = true,
                              .lastPos = "1,2,3,1",
                              .lastRot = "0,0.5,0,1",
                              .lastScl = "2,2,2,1"})
                       .cast({.castName = "ghost", .swap = true})
                       .cast({.castName = "extra", .parts = {{"body", "extra_mdl", "", "", ""}}})
                       .files("mdl_tex_files", DemoTest::modelAndTexture("extra_mdl"))
                       .castActs(0, {act})
                       .build());
    ActionGameObject* hero = actor();
    // Starting at -5 keeps the hero's own place apart from the cast's last place, and mode 1 below
    // differs from the 2 used during the cutscene.
    hero->setLocalPosition({-5.0f, 0.0f, 0.0f, 1.0f});
    hero->getModelAnim()->setInterpolateMode(1);
    ActManager* own = hero->getActManager();
    ASSERT_NE(own, nullptr);
    recorder();

    DemoPlayParam param;
    // One entry names no cast and holds null; play must pass over it and still bind the hero.
    param.namedObjects = {{"nobody", nullptr}, {"hero", hero}};
    ASSERT_TRUE(object->play("demo", &param));
    // The swap cast nobody handed over has no binding; the others keep their table order.
    const std::vector<XelEngine::Component::DemoCastBinding*> casts = player()->getCasts();
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[0]->name, "hero");
    EXPECT_EQ(casts[0]->object, hero);
    EXPECT_EQ(casts[1]->name, "extra");
    EXPECT_EQ(player()->findCast("ghost"), nullptr);
    EXPECT_EQ(hero->getParent(), player());
    // The hero's own action manager is set aside without a parent and a cutscene one takes its
    // place. The test holds the pointer to check that the same one comes back.
    EXPECT_EQ(own->getParent(), nullptr);
    EXPECT_TRUE(hero->getCollisionBlock()->blockData().isStatic);
    // This reference is valid only while the cutscene plays: the stop below empties the list it
    // points into.
    const XelEngine::Component::DemoSwapRecord& swap = player()->state().swapRecords.front();
    EXPECT_EQ(swap.demoActManager->getParent(), hero);
    EXPECT_TRUE(swap.demoActManager->hasAction("wave"));

    // The built cast: an action object showing its part's model, hidden, with no velocity of its own.
    auto* extra = dynamic_cast<ActionGameObject*>(casts[1]->object);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getModelAnim()->getModel(), XelEngine::Private::findModel("extra_mdl"));
    EXPECT_STREQ(extra->getModelAnim()->getUserName(), "body");
    EXPECT_FALSE(extra->isRendered());
    EXPECT_EQ(extra->getMovement()->state().travelScale, 0.0f);

    // The timeline has no camera event, so the test turns the camera on itself. Both casts have to
    // be in interpolation mode 2 afterwards.
    player()->beginDemoCamera();
    EXPECT_EQ(hero->getModelAnim()->motionState().interpolateMode, 2);
    EXPECT_EQ(extra->getModelAnim()->motionState().interpolateMode, 2);
    for (int f = 0; f < 3; ++f) {
        frame();
    }
    // Stopping after 3 of 30 frames brings the skip, which puts the cast at its last place: x is
    // 10 from the object plus 1 from the table. Giving back must keep that world place although
    // the parent goes.
    ASSERT_TRUE(player()->stop());

    // At the cast's last place under the player, and there in the world once given back.
    EXPECT_EQ(hero->getParent(), nullptr);
    Vector4 at;
    hero->getWorldPosition(at);
    EXPECT_NEAR(at.x, 11.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_NEAR(at.z, 3.0f, 1e-4f);
    Vector4 scale;
    hero->getWorldScale(scale);
    EXPECT_NEAR(scale.x, 2.0f, 1e-4f);
    EXPECT_EQ(own->getParent(), hero);
    EXPECT_EQ(hero->getActManager(), own);
    EXPECT_FALSE(hero->getCollisionBlock()->blockData().isStatic);
    EXPECT_EQ(hero->getModelAnim()->motionState().interpolateMode, 1);
    // The built cast is only queued for deletion, so its pointer can still be read here.
    EXPECT_EQ(extra->getModelAnim()->motionState().interpolateMode, 0);
    EXPECT_TRUE(manager->isDeleted(extra));
    EXPECT_TRUE(player()->state().swapRecords.empty());
}

// The data-pack loader thread changes the cast table under the data bases' mutex: a skip reads the
// casts' last places under it, and places them after letting it go.
TEST_F(DemoPlayerTest, TheSkipReadsTheCastsLastPlacesUnderTheDataBasesMutex) {
    regist("demo", timeline(30.0f).cast({.castName = "hero", .swap = true, .lastPos = "1,2,3,1"}).build());
    ActionGameObject* hero = actor();
    hero->setLocalPosition({-5.0f, 0.0f, 0.0f, 1.0f});
    DemoPlayParam param;
    param.namedObjects = {{"hero", hero}};
    ASSERT_TRUE(object->play("demo", &param));
    frame();

    std::unique_lock dataBases(XelEngine::dataBaseMutex());
    std::atomic<bool> skipped{false};
    std::thread skipper([&] {
        player()->skip();
        skipped = true;
    });
    // If skip did not wait for the mutex, 100 ms would be ample for it to finish and move the
    // hero.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool skippedWhileHeld = skipped;
    const float xWhileHeld = hero->getLocalPosition().x;
    // The mutex must go before the join, as the skipper waits for it and the join waits for the
    // skipper.
    dataBases.unlock();
    skipper.join();
    EXPECT_FALSE(skippedWhileHeld);
    EXPECT_EQ(xWhileHeld, -5.0f);
    EXPECT_EQ(hero->getLocalPosition().x, 1.0f);
    EXPECT_EQ(hero->getLocalPosition().z, 3.0f);
    player()->stop();
}

// The move worker steps a cutscene's events under its tree's root lock, and an event changing a variable
// takes the data bases' mutex: a cast set-up that held that mutex while it waited to attach under the
// same root would deadlock with it.
TEST_F(DemoPlayerTest, CastsAreAttachedWithoutHoldingTheDataBasesMutex) {
    regist("demo", timeline(30.0f)
                       .cast({.castName = "extra", .parts = {{"body", "extra_mdl", "", "", ""}}})
                       .files("mdl_tex_files", DemoTest::modelAndTexture("extra_mdl"))
                       .build());
    // Played once, so that the player and its eventer are in the tree before the root is held.
    ASSERT_TRUE(object->play("demo", nullptr));
    player()->stop();
    frame();
    ComponentBase* root = object->getRoot();
    ASSERT_NE(root, nullptr);
    // Holding the root acts like the move worker in the middle of a step, so play on the other
    // thread stops when it attaches the cast.
    manager->lockObject(root);
    std::atomic<bool> played{false};
    std::thread caller([&] { played = object->play("demo", nullptr); });
    // Give the caller time to reach the attach that waits for the root held here.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Built without locking so that the loop can try and give up. A plain lock would hang the test
    // if play kept the mutex while waiting; this way the five seconds run out and the expectation
    // fails instead.
    std::unique_lock dataBases(XelEngine::dataBaseMutex(), std::defer_lock);
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!dataBases.try_lock() && std::chrono::steady_clock::now() < giveUpAt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool tookTheMutex = dataBases.owns_lock();
    if (tookTheMutex) {
        dataBases.unlock();
    }
    // The root must be free before the join: play waits for the root, and the join waits for play.
    manager->unlockObject(root);
    caller.join();
    EXPECT_TRUE(tookTheMutex);
    ASSERT_TRUE(played);
    ASSERT_EQ(player()->getCasts().size(), 1u);
    auto* extra = dynamic_cast<ActionGameObject*>(player()->getCasts()[0]->object);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getParent(), player());
    EXPECT_EQ(extra->getModelAnim()->getModel(), XelEngine::Private::findModel("extra_mdl"));
}

TEST_F(DemoPlayerTest, TheCutsceneCameraTakesTheLayersAndTheListenerAndGivesThemBack) {
    regist("demo", timeline(30.0f).build());
    XelEngine::AudioRootObject* audio = EngineTest::installAudioRoot();
    Camera* gameCamera = gameCameraHeard(audio);
    gameCamera->getCamera().setNear(0.5f);
    gameCamera->getCamera().setFar(700.0f);

    ASSERT_TRUE(object->play("demo", nullptr));
    Camera* demoCamera = player()->state().camera;
    EXPECT_STREQ(demoCamera->getEngineName().c_str(), "demoCamera");
    EXPECT_EQ(demoCamera->getParent(), player());
    player()->beginDemoCamera();
    EXPECT_TRUE(player()->state().cameraOn);
    EXPECT_EQ(manager->getLayerCamera(1), &demoCamera->getCamera());
    EXPECT_EQ(manager->getLayerCamera(2), &demoCamera->getCamera());
    EXPECT_EQ(audio->getListener(), demoCamera);
    EXPECT_EQ(demoCamera->getCamera().getNear(), 0.5f);
    EXPECT_EQ(demoCamera->getCamera().getFar(), 700.0f);
    player()->stop();
    EXPECT_FALSE(player()->state().cameraOn);
    EXPECT_EQ(manager->getLayerCamera(1), &gameCamera->getCamera());
    // Layer 2 also shows the game's camera after the stop, though the set-up added it to layer 1
    // only.
    EXPECT_EQ(manager->getLayerCamera(2), &gameCamera->getCamera());
    EXPECT_EQ(audio->getListener(), gameCamera);

    // Layers of the request, in order, and layer 1 left to the game.
    DemoPlayParam param;
    param.drawLayers = {5, 7};
    ASSERT_TRUE(object->play("demo", &param));
    player()->beginDemoCamera();
    // The pointer from the first play is used again: the player keeps one camera across plays.
    // Named layers replace the default pair 1 and 2, so layer 1 stays with the game.
    EXPECT_EQ(manager->getLayerCamera(5), &demoCamera->getCamera());
    EXPECT_EQ(manager->getLayerCamera(7), &demoCamera->getCamera());
    EXPECT_EQ(manager->getLayerCamera(1), &gameCamera->getCamera());
    player()->stop();
    EngineTest::removeAudioRoot(audio);
}

TEST_F(DemoPlayerTest, TheObjectCompletesItsTreeOnceAndEventersLinkOnceToTheFirstPlayer) {
    regist("demo", timeline(30.0f).build());
    ASSERT_TRUE(object->play("demo", nullptr));
    EXPECT_FALSE(object->play("demo", nullptr));
    player()->stop();
    ASSERT_TRUE(object->play("demo", nullptr));
    EXPECT_EQ(found<DemoPlayer>(object, "DemoPlayer").size(), 1u);
    std::vector<EventerDemoDefault*> eventers;
    ASSERT_TRUE(object->findEventers(eventers));
    EXPECT_EQ(eventers.size(), 1u);
    EXPECT_EQ(eventers.front(), object->createdEventer());
    EXPECT_EQ(eventers.front()->getDemoPlayer(), player());
    player()->stop();

    // A game eventer attached first: no default beside it; it links once the player exists.
    manager->deleteComponent(object);
    object = XelEngine::createComponent<DemoObject>(false);
    object->requestStart(true);
    Recorder* game = recorder();
    EXPECT_EQ(game->getDemoPlayer(), nullptr);
    ASSERT_TRUE(object->play("demo", nullptr));
    EXPECT_EQ(game->getDemoPlayer(), player());
    ASSERT_TRUE(object->findEventers(eventers));
    // The vector still held the eventer of the deleted object; the call must replace the contents,
    // not add to them.
    EXPECT_EQ(eventers, (std::vector<EventerDemoDefault*>{game}));
    EXPECT_EQ(object->createdEventer(), nullptr);
    // Linking again must not enter the eventer twice, or it would hear the start and end of a
    // cutscene twice.
    game->setup();
    game->setup();
    EXPECT_EQ(player()->state().startListeners, (std::vector<ComponentBase*>{game}));
    EXPECT_EQ(player()->state().endListeners, (std::vector<ComponentBase*>{game}));

    // The base end drops the active links without end handlers and without deleting what they name.
    ComponentBase* spawned = XelEngine::createComponent<ComponentBase>(false);
    owned.push_back(spawned);
    game->addActiveEvent(player()->getTimeline()->back(), spawned);
    takeJournal();
    player()->stop();
    EXPECT_TRUE(game->activeEvents().empty());
    EXPECT_FALSE(manager->isDeleted(spawned));
    // No frame has run, so the skip starts at 0: Shot at 0, already started by play, runs again.
    // The linked event adds no end entry of its own. Shot at 9.5 and Quiet at 10 are again left
    // out.
    EXPECT_EQ(takeJournal(),
              (std::vector<std::string>{"E:Always@12", "S:Shot@0", "S:Range@2", "E:Range@2", "S:Shot@8",
                                        "S:Shot@9", "S:Range@9.5", "E:Range@9.5", "S:Shot@10", "S:Always@12",
                                        "E:Always@12", "demoEnd"}));
}

TEST_F(DemoPlayerTest, DestroyingThePlayerWhilePlayingGivesEverythingBackAndEventersLeaveItsLists) {
    regist("demo", timeline(30.0f).cast({.castName = "hero", .swap = true}).build());
    XelEngine::AudioRootObject* audio = EngineTest::installAudioRoot();
    Camera* gameCamera = gameCameraHeard(audio);
    ActionGameObject* hero = actor();
    ActManager* own = hero->getActManager();
    Recorder* leaving = recorder();
    Recorder* staying = recorder();
    ASSERT_NE(leaving, staying);

    DemoPlayParam param;
    param.namedObjects = {{"hero", hero}};
    ASSERT_TRUE(object->play("demo", &param));
    player()->beginDemoCamera();
    // An eventer destroyed first leaves the player's lists, so the stop never calls it.
    object->detachChild(leaving);
    delete leaving;
    EXPECT_EQ(player()->state().endListeners, (std::vector<ComponentBase*>{staying}));
    takeJournal();

    // Deleted directly, not through the manager's queue, so the player's destruction itself has to
    // stop the cutscene. The hero must have left the tree by then, or it would be destroyed along
    // with it.
    delete object;
    object = nullptr;
    EXPECT_EQ(manager->getLayerCamera(1), &gameCamera->getCamera());
    EXPECT_EQ(audio->getListener(), gameCamera);
    EXPECT_EQ(hero->getParent(), nullptr);
    EXPECT_EQ(own->getParent(), hero);
    EXPECT_FALSE(hero->getCollisionBlock()->blockData().isStatic);
    EngineTest::removeAudioRoot(audio);
}

} // namespace
