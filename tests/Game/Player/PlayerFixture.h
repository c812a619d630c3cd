/*
 * Stages one player controller under a root task, with heroine and enemy pawns that do little more
 * than answer questions and log events. What the controller orders reaches a heroine as events on
 * her pawn, where an attached recorder answers from plain fields or stores the event's name.
 * Scene-wide events sent to the application hub are logged apart from these by a second recorder.
 * A test adds its pawns, starts control with awake() and moves time on with frame(), which fills
 * the shared pad row before the controller's pad and task tree run.
 */
#pragma once

#include "Game/Camera/PlayerCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Player/PlayerController.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/NameListWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/XInputPad.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Game/Camera/CameraFixture.h"
#include "tests/Game/Pawn/SelecterStage.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace PlayerTest {

using Xellib::Vector4;

inline constexpr const char* kEnemyName = "em0000";

// A heroine without parts: answers her transform from fields and records the events named to it.
struct Heroine {
    // Hangs under the fixture's pawnRoot, whose children TearDown destroys; not to be deleted
    // through this pointer.
    TPawn* pawn = nullptr;
    // Read by the handlers each time a question arrives, so a test moves her by assigning here
    // between frames.
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 rotation{};
    // In order of arrival with repeats kept. The fixture does not clear it, so an event from
    // set-up still counts later in the test.
    std::vector<std::string> events;
    CEvent recorder;

    // A name that recordedEvents() lacks is not logged and counts 0, so a check that it did not
    // come would pass without proving anything.
    int count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
    bool got(const std::string& name) const { return count(name) != 0; }
};

// An enemy of group 1 that answers the selecters' focus question at its position.
struct Enemy {
    TPawn* pawn = nullptr;
    // Copied out whole for each question, so a change made here in mid-test shows in the next
    // answer.
    FocusPointResult answer;
    CEvent event;
};

// Only these names are bound on a heroine's recorder; a test that looks for another event must add
// it here first. The strings have to match the names sent letter for letter, ExcangeChara
// included.
inline const std::vector<std::string>& recordedEvents() {
    static const std::vector<std::string> kNames = {"StartJump",
                                                    "StartReload",
                                                    "StartDash",
                                                    "EndDash",
                                                    "ShiftWeapon",
                                                    "StartParryAction",
                                                    "TryEcstasyAttack",
                                                    "ExcangeChara",
                                                    "StartLockon",
                                                    "EndLockon",
                                                    "StartLockonRotate",
                                                    "EndLockonRotate",
                                                    "EndAutoLockon",
                                                    "StartAutoLockon",
                                                    "StartPlayerControl",
                                                    "EndControl",
                                                    "StartAIControl",
                                                    "EndSleep",
                                                    "StartSleep",
                                                    "L1Reload",
                                                    "R1Reload",
                                                    "StartTeleportAction",
                                                    "StartTeleport",
                                                    "StartFriendTeleportAction",
                                                    "AlphaFadeOut",
                                                    "StartBerserkModeEvent",
                                                    "Revive",
                                                    "StartRecovery",
                                                    "StartIdling",
                                                    "EndIdling",
                                                    "OrderMove",
                                                    "BeingTargeted",
                                                    "StartCoolFinishAttack"};
    return kNames;
}

// A stage with a game context on an application hub, a camera, a controller under a root task and
// heroines that record what the controller sends them. The selecters look from behind the origin along
// +z, the way the heroines face, over a field with nothing in between.
class PlayerFixture : public CameraTest::CameraFixture {
protected:
    // The variables are bound and the game context is made global before the controller exists,
    // and its first run comes last, once its context, camera and pawn manager are all set.
    void SetUp() override {
        CameraFixture::SetUp();
        SelecterStage::placeField(*manager, created, Vector4{100, 0, 100, 1});
        // Pad state is shared by the whole process, so it is reset here and again in TearDown;
        // otherwise a button held at the end of one test could show up in the next.
        Xellib::UnifiedPad::resetForTesting();
        Xellib::XInputPad::resetForTesting();
        // A fixed step of 1 per update makes waits countable in frames and independent of the real
        // clock.
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        declare(pack);
        ASSERT_TRUE(pack.bind(game, catalog));
        const auto names = TestSupport::heroineNameLists();
        game.nameLists.Walk(names.data(), static_cast<std::uint32_t>(names.size()));
        game.eventObject = &appHub;
        CGameCom::SetGlobal(&game);
        appHub.AddChild(&appRecorder);
        for (const char* name :
             {"DownPlayer", "StartSparePlayer", "GameOver", "RegisterPostEffect", "UnregisterPostEffect"}) {
            appRecorder.Bind(name, [this, name](void*) {
                sceneEvents.push_back(name);
                return false;
            });
        }
        camera = std::make_unique<TPlayerCamera>();
        // The camera task's game camera is the draw camera of layer 1 the selecters look through.
        SelecterStage::placeCamera(*manager, camera->GameCamera(), Vector4{0, 0, -5, 1}, Vector4{0, 0, 0, 1});
        // Handed to the root task, which takes it down in TearDown through destroyChildren();
        // hence the raw pointer and no delete.
        controller = new TPlayerController;
        root.appendChild(controller);
        controller->owner = &root;
        controller->BindGameCom(&game);
        controller->camera = camera.get();
        controller->pawnManager = &managerHub;
        controller->pauseEvent = 2;
        frame(0); // the controller's first run
    }
    void TearDown() override {
        // The tasks go first, while the camera, game context and hubs they point to still exist.
        // The camera and the global context are released only after them.
        root.destroyChildren();
        pawnRoot.destroyChildren();
        camera.reset();
        CGameCom::SetGlobal(nullptr);
        setTimerDeltaTimeSourceForTesting(nullptr);
        Xellib::UnifiedPad::resetForTesting();
        Xellib::XInputPad::resetForTesting();
        SelecterStage::clear(*manager);
        CameraFixture::TearDown();
    }

    // Called from SetUp before pack.bind, so a derived fixture can add variables by overriding it.
    // An override should call this one too, or the player's own variables are not declared.
    virtual void declare(TestSupport::ScriptVariablePackWriter& writer) {
        writer.options();
        TestSupport::DeclarePlayerVariables(writer);
    }

    // The recorder is bound before AddPlayer, so events sent while she joins are logged too. With
    // join false she exists but the controller is not told of her. The reference stays good when
    // more heroines are added, since the vector holds pointers and the structs themselves do not
    // move; the handlers rely on that as well.
    Heroine& addHeroine(const char* name, bool join = true) {
        heroines.push_back(std::make_unique<Heroine>());
        Heroine& h = *heroines.back();
        h.pawn = CreatePawnTask(&pawnRoot, nullptr);
        h.pawn->SetBuilt(name, nullptr);
        h.pawn->AddChild(&h.recorder);
        Heroine* self = &h;
        // The question carries a block whose value points to the asker's vector, and the answer is
        // written through it, so neither pointer may be null.
        h.recorder.Bind("GetTrans", [self](void* data) {
            *static_cast<Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = self->position;
            return false;
        });
        h.recorder.Bind("GetRotate", [self](void* data) {
            *static_cast<Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = self->rotation;
            return false;
        });
        // Fills in four fields and leaves the rest of the asker's result as it was. Forward is +z
        // whatever rotation holds.
        h.recorder.Bind("GetFocusPointResult", [self](void* data) {
            auto* answer = static_cast<FocusPointResult*>(data);
            answer->position = self->position;
            answer->forward = Vector4{0, 0, 1, 0};
            answer->attackGroupeMask = 1;
            answer->valid = 1;
            return false;
        });
        for (const std::string& event : recordedEvents()) {
            h.recorder.Bind(event.c_str(), [self, event](void*) {
                self->events.push_back(event);
                return false;
            });
        }
        if (join) {
            controller->AddPlayer(h.pawn);
        }
        return h;
    }

    // The answer's component is just the enemy's ordinal turned into a pointer, 1 for the first
    // and 2 for the second: distinct and not null, but not to be dereferenced.
    Enemy& addEnemy(const Vector4& at, bool stunned = false, const char* name = kEnemyName) {
        enemies.push_back(std::make_unique<Enemy>());
        Enemy& e = *enemies.back();
        e.pawn = CreatePawnTask(&pawnRoot, nullptr);
        e.pawn->SetBuilt(name, nullptr);
        e.answer.position = at;
        e.answer.groupeMask = 1;
        // The lock-on tells its target apart by this.
        e.answer.component = reinterpret_cast<XelEngine::Component::ComponentBase*>(enemies.size());
        e.answer.valid = 1;
        e.answer.stunned = stunned ? 1 : 0;
        e.answer.pawnHub = e.pawn;
        e.pawn->AddChild(&e.event);
        Enemy* self = &e;
        e.event.Bind("GetFocusPointResult", [self](void* data) {
            *static_cast<FocusPointResult*>(data) = self->answer;
            return false;
        });
        // Ties the enemy to the hub the controller has as its pawnManager. Heroines get no such
        // binding here.
        BindRunSelecterHandler(e.pawn->ManagerEvent(), &managerHub, e.pawn);
        return e;
    }

    static Xellib::UnifiedPadRow& row() { return Xellib::UnifiedPad::getInstance()->state().rows[0]; }

    // One frame with these pad masks: pressed are the bits newly held.
    void frame(std::uint32_t held = 0) {
        Xellib::UnifiedPadRow& r = row();
        // If the last mask was 0x4 and the new one is 0x6, pressed is 0x2 and released is 0; a
        // following 0 gives released 0x6.
        r.pressed = held & ~_lastHeld;
        r.released = _lastHeld & ~held;
        r.held = held;
        _lastHeld = held;
        // The pad takes in the row before the tree runs, so the controller acts on this frame's
        // buttons. The pawns under pawnRoot are not updated here.
        controller->Pad()->update(1.0f);
        root.updateTree();
        root.reapTree();
    }
    // The same mask goes in each time, so a button counts as pressed in the first frame at most
    // and as merely held in the rest.
    void frames(int count, std::uint32_t held = 0) {
        for (int i = 0; i < count; ++i) {
            frame(held);
        }
    }
    // Control as the play task starts it.
    void awake() { appHub.Send("AwakeActionGame", nullptr); }

    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    CEvent appHub;
    CEvent appRecorder;
    CEvent managerHub;
    // Holds only the five names bound in SetUp, in order of arrival.
    std::vector<std::string> sceneEvents;
    TestSupport::RecordingTask root;
    TestSupport::RecordingTask pawnRoot;
    std::unique_ptr<TPlayerCamera> camera;
    TPlayerController* controller = nullptr;
    std::vector<std::unique_ptr<Heroine>> heroines;
    std::vector<std::unique_ptr<Enemy>> enemies;

private:
    // The mask of the last frame() call. It starts at 0 in each test, because the fixture object
    // is built anew.
    std::uint32_t _lastHeld = 0;
};

} // namespace PlayerTest
