// The flow commands that bring enemies in and out, steer their AI, switch the stage's objects and
// barriers, move and drive the player and raise the area and wave signals.
#include "Game/Context/GameCom.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Placement/EventPack/PlacementEvents.h"
#include "Game/Script/FlowSet.h"
#include "Game/Script/Processor.h"
#include "Game/Stage/BarrierManager.h"
#include "Game/Stage/GadgetManager.h"
#include "Game/Stage/StageServices.h"
#include "Runtime/Private/System/WorldManager.h"

#include <bit>

namespace FlowCommand {

namespace {

constexpr std::int32_t kSurvivalMode = 3;

// Runs function at once, so lambdas may capture the caller's args by reference. Without a current
// enemy manager the command does nothing.
template <typename F> void withEnemies(F function) {
    if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
        function(*enemies);
    }
}

// The same guard for the stage's objects: no gadget manager, no effect.
template <typename F> void withGadgets(F function) {
    if (CGadgetManager* gadgets = GetCurrentGadgetManager()) {
        function(*gadgets);
    }
}

} // namespace

void AppearChara::operate(const IDandTeamArgs& args) {
    withEnemies([&](CEnemyManager& enemies) { enemies.AppearChara(args.id); });
}

// Shares DisappearEnemies with DisAppearGroup: here the id fills the first argument and -1 the
// second, there the other way round.
void DisappearChara::operate(const OnlyIDArgs& args) {
    withEnemies([&](CEnemyManager& enemies) { enemies.DisappearEnemies(args.id, -1); });
}

void InjectCharaAction::operate(const InjectActionArgs& args) {
    withEnemies([&](CEnemyManager& enemies) { enemies.InjectAction(args.fields[0], args.fields[1]); });
}

void EnableObject::operate(const OnlyIDArgs& args) {
    withGadgets([&](CGadgetManager& gadgets) { gadgets.SetObjectEnable(args.id, true); });
}

void DisableObject::operate(const OnlyIDArgs& args) {
    withGadgets([&](CGadgetManager& gadgets) { gadgets.SetObjectEnable(args.id, false); });
}

void StartObjectAnim::operate(const OnlyIDArgs& args) {
    withGadgets([&](CGadgetManager& gadgets) { gadgets.StartObjectAnim(args.id); });
}

void SetRateForAddGauge::operate(const SetRateForAddGaugeArgs& args) {
    if (CGameCom* game = GetGameCom()) {
        // The argument block holds 32-bit integers, so the script passes the float as its bit
        // pattern. 1065353216 becomes 1.0 here; a numeric conversion would give about a billion
        // instead.
        game->SetVarFloat("RateAddBerserkGauge", std::bit_cast<float>(args.fields[0]));
    }
}

// The first field picks the receiver and the other three are the amounts. Zero or more is passed
// to the enemy manager as the target; a negative value sends the same three amounts to the player,
// so {-1, 10, 0, 0} gives the player 10, 0 and 0.
void AddEntireGauge::operate(const AddEntireGaugeArgs& args) {
    const std::int32_t amounts[3] = {args.fields[1], args.fields[2], args.fields[3]};
    if (args.fields[0] >= 0) {
        withEnemies([&](CEnemyManager& enemies) { enemies.AddGauges(args.fields[0], amounts); });
    } else if (TPawn* player = GetPlayerPawn()) {
        SendGaugeRates(player, amounts);
    }
}

// Acts only when the first field is 0. A second field of 1 allows behavior and lifts the group
// pause; any other value forbids it and pauses. The two settings have opposite senses and must
// change together.
void SetBanBehavior::operate(const SetBanBehaviorArgs& args) {
    CGameCom* game = GetGameCom();
    if (args.fields[0] != 0 || game == nullptr) {
        return;
    }
    game->behaviorAllowed = args.fields[1] == 1 ? 1 : 0;
    if (XelEngine::WorldManager* world = XelEngine::WorldManager::getInstance()) {
        world->setGroupPause(args.fields[1] != 1);
    }
}

void SetPlayerPosition::operate(const SetPlayerPositionArgs& args) {
    const CEventPack* pack = CEventPack::GetGlobal();
    const CPointEvent* point = pack != nullptr ? pack->FindPoint(args.fields[0]) : nullptr;
    TPawn* player = GetPlayerPawn();
    // Both are checked before anything is changed, so an unknown point id or an absent player
    // leaves position, rotation and camera alone.
    if (point == nullptr || player == nullptr) {
        return;
    }
    player->SetTrans(point->GetPosition());
    player->SetRotate(point->GetRotation());
    CGameCom* game = GetGameCom();
    // Sent after the move, so whatever handles the message finds the player already in the new
    // place. A second field other than 1 leaves the camera as it is.
    if (args.fields[1] == 1 && game != nullptr && game->bootHub != nullptr) {
        game->bootHub->Send("ResetGameCamera", nullptr);
    }
}

// The fourth field is a switch: only 1 turns it on, and other values are passed as 0.
void AppearBarrier::operate(const AppearBarrierArgs& args) {
    AppearBarrierAtPoint(args.fields[0], args.fields[1], args.fields[2], args.fields[3] == 1 ? 1 : 0);
}

void DisappearBarrier::operate(const DisappearBarrierArgs& args) {
    if (CBarrierManager* barriers = GetBarrierManager()) {
        barriers->Disappear(args.fields[0], args.fields[1] == 1);
    }
}

void ForceAction::operate(const OnlyIDArgs& args) {
    // 0 stands for no action; numbers beyond the table are not actions either.
    static const char* const kActions[3] = {nullptr, "StartBerserkAction", "StartOverBerserkAction"};
    // Keeps the null entry from reaching Send and the index inside kActions; the upper bound has
    // to grow with the table.
    if (args.id < 1 || args.id > 2) {
        return;
    }
    if (TPawn* player = GetPlayerPawn()) {
        player->Send(kActions[args.id], nullptr);
    }
}

// The script's second and third fields change places on the way: {5, 2, 9} calls AppearGroup(5, 9,
// 2).
void AppearGroup::operate(const AppearGroupArgs& args) {
    withEnemies(
        [&](CEnemyManager& enemies) { enemies.AppearGroup(args.fields[0], args.fields[2], args.fields[1]); });
}

void DisAppearGroup::operate(const OnlyIDArgs& args) {
    withEnemies([&](CEnemyManager& enemies) { enemies.DisappearEnemies(-1, args.id); });
}

// The middle argument is fixed at 0, so {4, 30} calls RandSpanAppear(4, 0, 30).
void RandSpanAppear::operate(const RandSpanAppearArgs& args) {
    withEnemies([&](CEnemyManager& enemies) { enemies.RandSpanAppear(args.fields[0], 0, args.fields[1]); });
}

// The body needs the leading :: to reach the free function, since inside this class the plain name
// means the class itself. SetExtraAILimit depends on the same qualifier.
void SetButtleAILimit::operate(const OnlyIDArgs& args) {
    ::SetButtleAILimit(args.id);
}

void SetExtraAILimit::operate(const OnlyIDArgs& args) {
    ::SetExtraAILimit(args.id);
}

// Differs from ChangeExtraAI only in the pair handed to ChangeAI: {1, 1} here, {0, 0} there.
void ChangeButtleAI::operate(const OnlyIDArgs& args) {
    withEnemies([&](CEnemyManager& enemies) { enemies.ChangeAI(args.id, {1, 1}); });
}

void ChangeExtraAI::operate(const OnlyIDArgs& args) {
    withEnemies([&](CEnemyManager& enemies) { enemies.ChangeAI(args.id, {0, 0}); });
}

void ChangeArea::operate(const ChangeAreaArgs& args) {
    if (CGameCom* game = GetGameCom()) {
        // Written before the signal, so code that reacts to NextAreaSignal finds the choice
        // already made. It is set to 0 as well as 1, so the value of an earlier area change does
        // not linger.
        game->SetFlag("AreaChangeTopDemo", args.fields[0] == 1 ? 1 : 0);
        game->SetFlag("NextAreaSignal", 1);
    }
}

// Outside game mode 3 the command has no effect, so the signal is not left raised in other modes.
void NextSurvivalWave::operate(const lamia::null_args&) {
    CGameCom* game = GetGameCom();
    if (game != nullptr && game->gameMode == kSurvivalMode) {
        game->SetFlag("NextWaveSignal", 1);
    }
}

// The field is a reference into the running script's text, and the hash of that text becomes the
// message, sent without data. execute stores the processor before it calls operate, so this must
// not be called directly on a command that has never been executed.
void SendToPlayer::operate(const SendToPlayerArgs& args) {
    if (TPawn* player = GetPlayerPawn()) {
        player->Send(CHashWrap(running_processor()->text_at(args.fields[0])), nullptr);
    }
}

} // namespace FlowCommand
