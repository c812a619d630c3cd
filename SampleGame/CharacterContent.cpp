#include "SampleGame/CharacterContent.h"

#include "SampleGame/ModeContent.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/AIDataWriter.h"

#include <array>

namespace TestSupport {

namespace {

// A package stamp no other fighter uses: the gunner's timelines are its own.
constexpr std::uint32_t kGunnerStamp = 9;

// The gunner's "Slash" fires instead of cutting: a homing bullet from before its chest, at the frame the
// cut would land.
std::vector<std::string> gunnerShot() {
    const std::string speed = "0;0;" + std::to_string(kBulletSpeed);
    return {"Attack_Bullet", "", "", "fire_offset_pos", "0;1.2;0.6", "fire_shot_speed", speed, "hit_radius",
            "0.3", "limit_time", std::to_string(kBulletLife), "use_homing", "1", "homing_start_time", "0",
            "homing_limit_time", "-1", "homing_range", "30",
            // It turns a sixtieth of the way to her a frame, level: her feet would draw it into the ground.
            "homing_speedX", "0", "homing_speedY", "3", "melee", std::to_string(kBulletDamage), "hit_count",
            "1", "enemy_fire", "1", "bullet_effect", kHitEffect, "hit_effect", kHitEffect, "_evt_frame_st",
            "8"};
}

std::vector<std::uint8_t> gunnerAIData() {
    using AI = AIDataWriter;
    AI ai;
    ai.personalRadius = 0.8f;
    ai.listedActions = {"Slash"};
    // The shot turns the gunner to her at ten degrees a frame.
    const std::array<std::int32_t, 5> aimed{0, 0, 1, 10, 0};
    const std::array<std::int32_t, 5> keepClose{0, 0, 100, 100, 0};
    constexpr int kBetweenShots = kGunnerStandOffFrames / 2;
    ai.behaviours = {
        AI::stepThen(1, AIId::kTargetThePlayer, {}, 2, {}),
        // Two shots from afar, then in to a metre of her, where it shoots again and again.
        AI::stepThen(2, AIId::kFirstListedAction, aimed, 3,
                     {{AIId::kTimeInBehaviourIn, kBetweenShots, AIId::kForever}}),
        AI::stepThen(3, AIId::kFirstListedAction, aimed, 4,
                     {{AIId::kTimeInBehaviourIn, kBetweenShots, AIId::kForever}}),
        AI::stepThen(4, AIId::kWalkNearTarget, keepClose, 5, {{AIId::kTargetDistanceIn, 0, 200}}),
        AI::stepThen(5, AIId::kFirstListedAction, aimed, 4, {{AIId::kTimeInBehaviourIn, 70, AIId::kForever}}),
    };
    return ai.pack();
}

} // namespace

void AddCharacterUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kCharacterMission);
}

void AddCharacterMission(StageDataTree& tree) {
    const auto kind = static_cast<std::int16_t>(StageDataTree::kZombieKind + 1 + tree.moreEnemies.size());
    FighterSpec gunner{kGunnerPawn, "Enemy", "Player", kGunnerHealth, 1.7f};
    // Its shot and its run open a parry that stands until its next action: a slash that lands meanwhile
    // is caught and answered with a shot.
    const std::vector<std::string> parry{"TrigerEvent", "", "", "event", "StartParry", "_evt_frame_st", "0"};
    gunner.actionEvents = {
        {"Slash", parry}, {"Ran_loop", parry}, {"Slash", gunnerShot()}, {"ParryAttack", gunnerShot()}};
    gunner.moreActions = {{"ParryAttack", kCounterFrames}};
    gunner.packageStamp = kGunnerStamp;
    tree.moreEnemies.push_back({gunner, "ai_gunner", gunnerAIData()});

    StageDataTree::Chapter chapter;
    chapter.script = kCharacterScript;
    chapter.stageFile = kCharacterStageFile;
    chapter.code = MissionCode();
    // Side by side eight metres before her, far enough that a bullet is seen on its way.
    for (int n = 0; n < kGunnerCount; ++n) {
        const float x = -1.0f + 3.0f * static_cast<float>(n);
        chapter.characters.push_back(StageDataTree::ZombieEntry(x, 0.0f, 11.0f).kind(kind).i16(0x30, kind));
    }
    tree.chapters.push_back(std::move(chapter));
    tree.moreScripts.emplace_back(MissionScript(kCharacterMission + 1), MissionCode());
}

std::string CharacterRoad() {
    // Past the survival run and missions 1, 3 to 8.
    return FirstChapterThenMissionRoad(8, 20, 340) + SampleFightScript(14, kCharacterFightFrom);
}

} // namespace TestSupport
