/*
 * Checks the traffic between the game's eventer and its character in both directions. Timeline
 * events played on the eventer must come out as hub events with the right payload, and hub events
 * about ground, control, weapon and pawn must change what the eventer does next. The fixture
 * records the bound hub events by name in sent and keeps the latest copied payload. A case
 * therefore plays an event, reads payload if it matters, and calls take() to empty the list before
 * the next step. Shakes are checked differently, by passing a recording request straight to
 * RequestShake.
 */
#include "Game/Character/ActionEventer.h"

#include "Common/StartSettingsReader.h"
#include "Game/Camera/CameraZoomRequest.h"
#include "Game/Camera/Shake.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Game/Pawn/FieldComponent.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Game/Player/PlayerPosition.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/Runtime/Private/Obj/Component/Action/Eventer/EventerFixture.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>
#include <vector>

namespace {

using XelEngine::sEvent;
using Xellib::Vector4;

// A character (the fixture's owner object and a hub) with the game's eventer; the hub records what
// it is sent, with a copy of the payloads the cases read.
class ActionEventerTest : public EngineTest::EventerFixture {
protected:
    void SetUp() override {
        EventerFixture::SetUp();
        const Vars shake{{"receive_friend", "BOOL"}, {"receive_enemy", "BOOL"}, {"receive_player", "BOOL"},
                         {"pos", "VECTOR3"},         {"frame", "FLOAT"},        {"power", "FLOAT"},
                         {"radius", "FLOAT"},        {"bind_comp", "STRING"},   {"bind_joint", "Joint"}};
        // The table fixes how the string values of an event are read, for example "1;2;3" as a
        // vector for push_power. CameraShake and PadShake share one list of columns.
        defineTypes(
            {{"Cool", {}},
             {"Jump", {{"push_power", "VECTOR3"}}},
             {"TrigerEvent", {{"event", "STRING"}}},
             {"Gravity", {{"scale", "FLOAT"}, {"reset", "BOOL"}}},
             {"AiMove", {{"rotate", "BOOL"}, {"move", "BOOL"}}},
             {"CameraZoom",
              {{"in_frame", "FLOAT"},
               {"out_frame", "FLOAT"},
               {"wait_frame", "FLOAT"},
               {"wait_speed_scale", "FLOAT"},
               {"max_zoom_range", "FLOAT"},
               {"offset_y", "FLOAT"},
               {"rot_z", "FLOAT"},
               {"pers", "FLOAT"}}},
             {"CameraShake", shake},
             {"PadShake", shake},
             {"KnockGround", {{"knock_type", "INT"}}},
             {"ReloadWeapon", {{"sharpness_rate", "FLOAT"}}},
             {"Teleport",
              {{"offset", "VECTOR3"}, {"landing", "BOOL"}, {"focus", "BOOL"}, {"focus_offset_y", "FLOAT"}}},
             {"RenderTimingBar", {{"render", "BOOL"}}}});
        eventer = XelEngine::createComponent<CActionEventer>(true, &hub);
        owner->attachChild(eventer);
        // Only the names listed here are recorded. An empty take() says nothing about other
        // events, so a newly tested hub event has to be added here.
        for (const char* name :
             {"EnableCoolFrame", "DisableCoolFrame", "Jump", "MyTrigger", "UpdateGravityScale",
              "ResetGravity", "EnableAiMove", "DisableAiMove", "StartCameraZoom", "ReloadSelectWeapon",
              "StartTeleport", "RequestRenderCoolTimingBar", "EnableComboTiming", "CancelAttack",
              "DisableComboTiming", "UpdateMaterial", "PlayCharacterSound"}) {
            hub.Bind(name, [this, name](void* data) {
                sent.push_back(name);
                const std::string n = name;
                // The data pointer belongs to the sender, so the value is copied out during the
                // call. The cast must match the type sent under that name, and a case must ask
                // any_cast for exactly the type stored here or it throws.
                if (n == "Jump") {
                    payload = *static_cast<Vector4*>(data);
                } else if (n == "UpdateGravityScale" || n == "ResetGravity") {
                    // Both gravity events store the bare scale as a float, so the later of the two
                    // overwrites the earlier.
                    payload = static_cast<GravityScale*>(data)->scale;
                } else if (n == "EnableAiMove") {
                    payload = *static_cast<AiMoveRequest*>(data);
                } else if (n == "StartCameraZoom") {
                    payload = *static_cast<CameraZoomRequest*>(data);
                } else if (n == "ReloadSelectWeapon") {
                    payload = *static_cast<float*>(data);
                } else if (n == "StartTeleport") {
                    payload = *static_cast<TeleportRequest*>(data);
                } else if (n == "RequestRenderCoolTimingBar") {
                    payload = *static_cast<std::uint8_t*>(data);
                } else if (n == "UpdateMaterial") {
                    payload = *static_cast<std::int32_t*>(data);
                }
                return false;
            });
        }
    }
    void TearDown() override {
        // The handlers capture this, so they go before the base tear-down can cause further
        // events.
        hub.RemoveAllHandlers();
        EventerFixture::TearDown();
    }
    // Hands over the recorded names and leaves the list empty. The payload is not reset and keeps
    // the value of the last event that carried one.
    std::vector<std::string> take() { return std::exchange(sent, {}); }
    // Start and end follow each other with no time between them, so an event that sends something
    // at both ends leaves two names, as "Cool" does.
    void play(sEvent& e) {
        eventer->onEventStart(&e);
        eventer->onEventEnd(&e);
    }

    CEvent hub;
    CActionEventer* eventer = nullptr;
    std::vector<std::string> sent;
    std::any payload;
};

TEST_F(ActionEventerTest, TheGameEventsSendTheirPayloadsToTheCharacter) {
    play(event("Cool"));
    EXPECT_EQ(take(), (std::vector<std::string>{"EnableCoolFrame", "DisableCoolFrame"}));
    play(event("Jump", {{"push_power", "1;2;3"}}));
    EXPECT_EQ(take(), std::vector<std::string>{"Jump"});
    EXPECT_FLOAT_EQ(std::any_cast<Vector4>(payload).y, 2.0f);
    play(event("TrigerEvent", {{"event", "MyTrigger"}}));
    EXPECT_EQ(take(), std::vector<std::string>{"MyTrigger"});
    // Start and end both send the scale. The 0.5 read below is the copy from "ResetGravity", which
    // came last.
    play(event("Gravity", {{"scale", "0.5"}, {"reset", "1"}}));
    EXPECT_EQ(take(), (std::vector<std::string>{"UpdateGravityScale", "ResetGravity"}));
    EXPECT_FLOAT_EQ(std::any_cast<float>(payload), 0.5f);
    play(event("AiMove", {{"rotate", "1"}}));
    EXPECT_EQ(take(), (std::vector<std::string>{"EnableAiMove", "DisableAiMove"}));
    play(event("ReloadWeapon", {{"sharpness_rate", "0.75"}}));
    EXPECT_EQ(take(), std::vector<std::string>{"ReloadSelectWeapon"});
    EXPECT_FLOAT_EQ(std::any_cast<float>(payload), 0.75f);
    // The payload is checked here instead of the list, and the take() that follows drops the name
    // so that it does not mix with later steps.
    play(event("RenderTimingBar", {{"render", "1"}}));
    EXPECT_EQ(std::any_cast<std::uint8_t>(payload), 1);
    take();

    struct Zoom {
        const char* speedScale;
        float hold;
    };
    // Frames become seconds at 60 a second: 30 in give 0.5 and 15 out give 0.25. The hold is also
    // multiplied by the speed scale, so 30 waiting frames give 0 with scale "0" and 0.5 * 2 = 1
    // with scale "2".
    for (const Zoom& z : {Zoom{"0", 0.0f}, Zoom{"2", 1.0f}}) {
        play(event("CameraZoom", {{"in_frame", "30"},
                                  {"out_frame", "15"},
                                  {"wait_frame", "30"},
                                  {"wait_speed_scale", z.speedScale},
                                  {"max_zoom_range", "4"},
                                  {"rot_z", "90"}}));
        const auto zoom = std::any_cast<CameraZoomRequest>(payload);
        EXPECT_FLOAT_EQ(zoom.holdTime, z.hold) << z.speedScale;
        EXPECT_FLOAT_EQ(zoom.zoomInTime, 0.5f);
        EXPECT_FLOAT_EQ(zoom.zoomOutTime, 0.25f);
        EXPECT_FLOAT_EQ(zoom.zoomRange[1], 4.0f);
        // 90 degrees arrive as radians, about 1.5708.
        EXPECT_NEAR(zoom.roll[0], 1.5708f, 1e-4f);
        EXPECT_EQ(zoom.second, 1);
    }

    // The teleport is worked out from the player's global position and rotation, so both are set
    // before the event is played.
    CurrentPlayerPosition() = {1.0f, 2.0f, 3.0f, 1.0f};
    CurrentPlayerRotation() = {0.0f, 0.0f, 0.0f, 0.0f};
    play(event("Teleport", {{"offset", "0;0;5"}, {"focus", "1"}, {"focus_offset_y", "0.5"}}));
    const auto teleport = std::any_cast<TeleportRequest>(payload);
    // The base is expected one unit above the player's y of 2, and the target's z is the player's
    // 3 plus the offset's 5. The event leaves out landing, which then reads as 0.
    EXPECT_FLOAT_EQ(teleport.basePosition.y, 3.0f);
    EXPECT_FLOAT_EQ(teleport.target.z, 8.0f);
    EXPECT_EQ(teleport.focus, 1);
    EXPECT_EQ(teleport.landing, 0);
    EXPECT_FLOAT_EQ(teleport.focusYawOffset, 0.5f);
    take();
    // "Other" has no entry in the type table, and neither its start nor its end may send a
    // recorded event.
    play(event("Other"));
    EXPECT_TRUE(take().empty());
}

TEST_F(ActionEventerTest, ComboStartOpensAndClosesTheComboTiming) {
    sEvent& comboStart = event("ComboStart");
    eventer->onEventStart(&comboStart);
    EXPECT_EQ(take(), (std::vector<std::string>{"EnableComboTiming", "CancelAttack"}));
    // The list holds a copy of the event. The same list closes the timing when passed as a change
    // of action and opens it when passed as a query.
    const std::vector<sEvent> list{comboStart};
    eventer->onActionChanged(&list);
    EXPECT_EQ(take(), std::vector<std::string>{"DisableComboTiming"});
    eventer->onActionChangeQuery(&list);
    EXPECT_EQ(take(), std::vector<std::string>{"EnableComboTiming"});
    // An action without a "ComboStart" does not close the timing. It asks for the timing bar
    // instead, with a payload of 1.
    const std::vector<sEvent> jumps{event("Jump")};
    eventer->onActionChanged(&jumps);
    EXPECT_EQ(take(), std::vector<std::string>{"RequestRenderCoolTimingBar"});
    EXPECT_EQ(std::any_cast<std::uint8_t>(payload), 1);
}

TEST_F(ActionEventerTest, TheGroundMaterialIsReportedOnceWhenItChanges) {
    // Over nothing: material 7, reported once, not at every timer tick.
    hub.Send("StartGround", nullptr);
    EXPECT_EQ(take(), std::vector<std::string>{"UpdateMaterial"});
    EXPECT_EQ(std::any_cast<std::int32_t>(payload), 7);
    // 120 frames are two seconds, several periods of the half-second timer, and material 7 is
    // found again without being reported again.
    for (int frame = 0; frame < 120; ++frame) {
        owner->walkUpdate(1.0f);
    }
    EXPECT_TRUE(take().empty());
    // Knocks on no material make no sound.
    play(event("KnockGround", {{"knock_type", "3"}}));
    EXPECT_TRUE(take().empty());

    // A wooden floor appears under the standing character: the timer finds it within half a second.
    auto* field = XelEngine::createComponent<CFieldComponent>(false);
    field->requestStart(true);
    TestSupport::PolyDataSpec spec;
    spec.names.push_back({"gwood", 0});
    // The floor lies 0.2 below the character's origin and ends 5 units out, so the move to x = 30
    // further down leaves it.
    spec.addFace(0, CollisionTest::floorCorners(-0.2f, -5, 5, -5, 5));
    const auto image = TestSupport::writePolyData(spec);
    field->addCollision(image.data(), image.size(), "touch0");
    // The attribute 0x20 on the "gwood" entry is what makes the eventer report material 5.
    field->findCollisionBlock("touch0")->polyData().setEntryAttribute(0x20, "gwood");
    // Half a second is 30 frames, and one more makes sure that the timer has fired.
    for (int frame = 0; frame < 31; ++frame) {
        owner->walkUpdate(1.0f);
    }
    EXPECT_EQ(take(), std::vector<std::string>{"UpdateMaterial"});
    EXPECT_EQ(std::any_cast<std::int32_t>(payload), 5);
    EXPECT_EQ(eventer->GetGroundMaterial(), 5);

    // A knock plays its kind's sound on that material; a kind outside the table plays nothing.
    CStartSettingsReader settings;
    // The group is the one looked up for knock kind 1 on material 5. The reader is a local, so the
    // global pointer to it has to be cleared before the case ends.
    settings.ObtainGroup("HeelWood").texts[CHashWrap("SE")] = "se_heel_wood";
    CStartSettingsReader::SetGlobal(&settings);
    play(event("KnockGround", {{"knock_type", "1"}}));
    // -1 and 14 lie just outside the two ends of the table of kinds, so three knocks leave a
    // single sound.
    play(event("KnockGround", {{"knock_type", "-1"}}));
    play(event("KnockGround", {{"knock_type", "14"}}));
    EXPECT_EQ(take(), std::vector<std::string>{"PlayCharacterSound"});
    CStartSettingsReader::SetGlobal(nullptr);

    // In the air the material keeps its value; landing re-detects it at once.
    hub.Send("StartAir", nullptr);
    owner->setLocalPosition({30.0f, 0.0f, 0.0f, 1.0f}); // off the floor
    // 60 frames cover two timer periods. If the timer still looked for ground in the air, it would
    // report 7 here.
    for (int frame = 0; frame < 60; ++frame) {
        owner->walkUpdate(1.0f);
    }
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(eventer->GetGroundMaterial(), 5);
    // No walkUpdate follows before the check, so the detection has to happen inside the handling
    // of "StartGround".
    hub.Send("StartGround", nullptr);
    EXPECT_EQ(take(), std::vector<std::string>{"UpdateMaterial"});
    EXPECT_EQ(std::any_cast<std::int32_t>(payload), 7);
    // The field was never attached to the owner, so the case deletes it itself.
    delete field;
}

// Records whether a request applied and where it was centred.
struct RecordingShake : CShake {
    // Counts the call instead of shaking anything. The position stays at zero unless RequestShake
    // fills it in, which lets a case see that a refused request was left alone.
    void Apply() override { ++applied; }
    int applied = 0;
};

TEST_F(ActionEventerTest, ShakesFollowTheCharactersStanding) {
    Xellib::Camera camera;
    camera.setPosition(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    // The camera at the origin is what the distance is measured from: a shake at (0, 1, 0) is 1
    // away and inside the radius of 5.
    manager->setLayerCamera(&camera, 1, false);
    struct Case {
        const char* control;
        bool friendOfPlayer;
        const char* key;
    };
    // Being the player's friend outranks the kind of control: "StartPlayerControl" as a friend
    // answers to receive_friend and no longer to receive_player. A character without control
    // counts as an enemy. Five standings with three keys make 15 requests, of which 5 apply.
    for (const Case& c :
         {Case{"StartPlayerControl", false, "receive_player"}, Case{"StartAIControl", false, "receive_enemy"},
          Case{"EndControl", false, "receive_enemy"}, Case{"StartPlayerControl", true, "receive_friend"},
          Case{"StartAIControl", true, "receive_friend"}}) {
        hub.Send(c.control, nullptr);
        // Either the start or the end of the friendship is sent in each round, so no round depends
        // on the one before.
        hub.Send(c.friendOfPlayer ? "StartPlayerFriend" : "EndPlayerFriend", nullptr);
        for (const char* key : {"receive_friend", "receive_enemy", "receive_player"}) {
            RecordingShake shake;
            eventer->RequestShake(
                event("PadShake",
                      {{key, "1"}, {"pos", "0;1;0"}, {"frame", "20"}, {"power", "1"}, {"radius", "5"}}),
                shake);
            EXPECT_EQ(shake.applied, std::string(key) == c.key ? 1 : 0) << c.control << " " << key;
            EXPECT_FLOAT_EQ(shake.position.y, std::string(key) == c.key ? 1.0f : 0.0f);
        }
    }
    // Out of the radius, or without frames, nothing applies.
    hub.Send("StartPlayerControl", nullptr);
    hub.Send("EndPlayerFriend", nullptr);
    // The strings just name the two cases. "9" puts a shake of 20 frames 9 units away, beyond the
    // radius of 5, and "0" puts one of 0 frames right at the camera.
    for (const char* values : {"9", "0"}) {
        RecordingShake shake;
        const std::string far = values;
        eventer->RequestShake(event("PadShake", {{"receive_player", "1"},
                                                 {"pos", far == "9" ? "0;9;0" : "0;0;0"},
                                                 {"frame", far == "9" ? "20" : "0"},
                                                 {"power", "1"},
                                                 {"radius", "5"}}),
                              shake);
        EXPECT_EQ(shake.applied, 0) << values;
    }
    // The manager was given a pointer to the local camera, so the layer is cleared before the
    // camera goes out of scope.
    manager->clearLayerCamera(1);
}

TEST_F(ActionEventerTest, TheCharactersStateReachesItsAttackInfo) {
    CWeaponSetting main;
    main.isMain = 1;
    WeaponEntry mainWeapon(main, nullptr);
    mainWeapon.sharpness.Set(0.5f, true, false);
    WeaponEntry subWeapon(CWeaponSetting{}, nullptr);
    // The weapons go over the hub as pointers to their entries, and the one started last counts as
    // the weapon in hand.
    hub.Send("StartMainWeapon", &mainWeapon);
    subWeapon.sharpness.Set(0.25f, true, false);
    hub.Send("UpdateWeaponSharpness", &subWeapon); // not the weapon in hand
    // The sub weapon's 0.25 was reported just before this, yet the rate must stay at the main
    // weapon's 0.5.
    hub.Send("UpdateAction", nullptr);
    EXPECT_FLOAT_EQ(eventer->GetAttackInfo().weaponSharpnessRate, 0.5f);
    hub.Send("StartSubWeapon", &subWeapon);
    hub.Send("UpdateAction", nullptr);
    EXPECT_FLOAT_EQ(eventer->GetAttackInfo().weaponSharpnessRate, 0.25f);

    TPawn boss(nullptr);
    boss.SetBuilt("Dragon", nullptr);
    hub.Send("StartPawn", &boss);
    EXPECT_EQ(eventer->GetAttackInfo().bossName, 0u); // not tagged
    boss.AddTag("Boss");
    // The tag is looked at when "StartPawn" arrives, so the same pawn has to be sent again after
    // it is tagged. Before that the boss name stays 0, and now it is the hash of the built name.
    hub.Send("StartPawn", &boss);
    EXPECT_EQ(eventer->GetAttackInfo().bossName, CHashWrap("Dragon").GetHash());
    // In this set-up the conversion hands the effect name back unchanged.
    EXPECT_EQ(eventer->convertEffectName("Eff_Bld_0", "Attack_Bullet", "bullet_effect"), "Eff_Bld_0");
}

} // namespace
