/*
 * Answers the flow scripts' questions about the game and assembles the instruction set that holds
 * the commands. A query's operate reads the shared context or one of the global managers, reduces
 * the answer to a 32-bit integer and hands it to SetReturnValue, which stores it in one script
 * variable, so a script must read one answer before asking the next. The FlowSet constructor
 * publishes the context and binds the two clocks, and it has to run before a command does. Without
 * a context SetReturnValue drops the answer.
 */
#include "Game/Script/FlowSet.h"

#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/RandomInt.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The context the live sets published and how many sets are alive.
struct FlowCommandContext {
    // Not owned; holds the game passed to the most recently constructed set.
    CGameCom* game = nullptr;
    // Controllers can have sets alive at the same time, so the context is cleared by this count
    // and not by whichever set goes first.
    int liveSets = 0;
};
FlowCommandContext g_context;
// Zeroes liveSets along with the pointer, even while sets are still alive; the FlowSet destructor
// allows for that.
void resetContext() {
    g_context = FlowCommandContext{};
}
const Xellib::SingletonResetRegistration g_resetFlowSet(&resetContext);

// The largest 32-bit value, so a script testing for "nearer than" a limit treats an absent enemy
// as out of reach.
constexpr std::int32_t kNoDistance = 2147483647;

// Without a game context a query reads 0 and a write goes nowhere.
CGameCom* context() {
    return g_context.game;
}

std::int32_t readVar(const char* name) {
    return context() != nullptr ? context()->GetVar(name) : 0;
}

std::uint8_t readFlag(const char* name) {
    return context() != nullptr ? context()->GetFlag(name) : 0;
}

// trunc toward zero, kept inside the 32-bit range.
std::int32_t truncated(double value) {
    // The negated comparison also catches NaN, which fails every ordering test. NaN becomes 0 and
    // anything from 2147483647 up, infinity included, becomes the maximum; casting such values
    // directly would be undefined.
    if (!(value < 2147483647.0)) {
        return std::isnan(value) ? 0 : kNoDistance;
    }
    return value > -2147483648.0 ? static_cast<std::int32_t>(value)
                                 : std::numeric_limits<std::int32_t>::min();
}

// Works in double so that squaring large float coordinates cannot overflow; the w components take
// no part.
double distanceBetween(const Xellib::Vector4& a, const Xellib::Vector4& b) {
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    const double dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// trunc(distance from `from` to the enemy of the placement index x 100); kNoDistance without one.
std::int32_t distanceToEnemy(const Xellib::Vector4& from, std::int32_t index) {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    const EnemyRecord* record = enemies != nullptr ? enemies->FindLive(index) : nullptr;
    if (record == nullptr || record->pawn == nullptr) {
        return kNoDistance;
    }
    // The script variable is an integer, so two decimals are kept by scaling: offsets of 3, 4 and
    // 0 give a distance of 5 and the result 500.
    return truncated(distanceBetween(from, record->pawn->GetTrans()) * 100.0);
}

Xellib::Vector4 playerPositionOrOrigin() {
    TPawn* player = FlowCommand::GetPlayerPawn();
    return player != nullptr ? player->GetTrans() : Xellib::Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Rounds up so that a small remainder of health never reads as 0: a rate of 0.004 gives 0.4 and
// then 1.
std::int32_t hpPercent(float rate) {
    return static_cast<std::int32_t>(std::ceil(rate * 100.0f));
}

} // namespace

namespace FlowCommand {

CGameCom* GetGameCom() {
    return g_context.game;
}

TPawn* GetPlayerPawn() {
    return context() != nullptr ? context()->playerPawn : nullptr;
}

Xellib::Vector4 GetPlayerPosition() {
    return playerPositionOrOrigin();
}

// Turns frames into seconds at 60 per second and drops the fraction: 90 frames give 1.5 and return
// 1. The counter is read through the bound pointer without a null check, so Bind must come first.
template <typename Tag> void SecondsOf<Tag>::operate(const lamia::null_args&) {
    SetReturnValue(static_cast<std::int32_t>(*_frames * 0.016666668f));
}
// The body of operate is visible only in this source file, so each clock tag is instantiated here
// for use elsewhere.
template class SecondsOf<StepClock>;
template class SecondsOf<StageClock>;

void GetRandom::operate(const GetRandomArgs& args) {
    std::int32_t low = args.low;
    std::int32_t high = args.high;
    // Lets a script give the bounds in either order: 10 and 3 become RandomInt(3, 10).
    if (low > high) {
        std::swap(low, high);
    }
    SetReturnValue(RandomInt(low, high));
}

void GetWeaponSharpness::operate(const lamia::null_args&) {
    TPawn* player = GetPlayerPawn();
    if (player == nullptr) {
        return;
    }
    // The pawn answers through this pointer. Starting at 1.0 means that a message nobody answers
    // yields 0, while an answer of 0.25 yields 75.
    float rate = 1.0f;
    player->Send(CHashWrap("GetWeaponSharpnessRate"), &rate);
    SetReturnValue(static_cast<std::int32_t>((1.0f - rate) * 100.0f));
}

void GetRemainChara::operate(const OnlyIDArgs& args) {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    SetReturnValue(enemies != nullptr ? enemies->GetRemainChara(args.id) : 0);
}

// An enemy that is not live, or whose record has no pawn, reads 0, the same as one without health.
void GetHpRate::operate(const OnlyIDArgs& args) {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    const EnemyRecord* record = enemies != nullptr ? enemies->FindLive(args.id) : nullptr;
    SetReturnValue(record != nullptr && record->pawn != nullptr ? hpPercent(record->pawn->GetHpRate()) : 0);
}

void GetPlayerHpRate::operate(const lamia::null_args&) {
    TPawn* player = GetPlayerPawn();
    SetReturnValue(player != nullptr ? hpPercent(player->GetHpRate()) : 0);
}

void GetChainCount::operate(const lamia::null_args&) {
    SetReturnValue(readVar("ComboNum"));
}

void GetMaxChainCount::operate(const lamia::null_args&) {
    SetReturnValue(readVar("BestComboNum"));
}

void GetKillCount::operate(const lamia::null_args&) {
    SetReturnValue(readVar("BeatNum"));
}

void GetDistanceToChara::operate(const OnlyIDArgs& args) {
    SetReturnValue(distanceToEnemy(playerPositionOrOrigin(), args.id));
}

void ContainsAreaEvent::operate(const OnlyIDArgs& args) {
    const CEventPack* pack = CEventPack::GetGlobal();
    SetReturnValue(pack != nullptr && pack->ContainsAreaEvent(args.id, playerPositionOrOrigin()) ? 1 : 0);
}

// Passes the flag byte on as it is, without reducing it to 0 or 1 as OpenedTutorial does.
void IsPlayingRealTimeDemo::operate(const lamia::null_args&) {
    SetReturnValue(readFlag("PlayingDemo"));
}

// Points are searched before areas, so an id present in both resolves to the point. An id found in
// neither leaves the origin as the starting position.
void GetDistanceEventToChara::operate(const GetDistanceEventToCharaArguments& args) {
    Xellib::Vector4 from{0.0f, 0.0f, 0.0f, 1.0f};
    if (const CEventPack* pack = CEventPack::GetGlobal()) {
        if (const CPointEvent* point = pack->FindPoint(args.eventId)) {
            from = point->GetPosition();
        } else if (const CAreaEvent* area = pack->FindArea(args.eventId)) {
            from = area->GetPosition();
        }
    }
    SetReturnValue(distanceToEnemy(from, args.index));
}

void OpenedTutorial::operate(const OnlyIDArgs& args) {
    char name[32];
    // The number is padded to two digits: 3 reads "OpenTutorial03" and 120 reads
    // "OpenTutorial120". The longest 32-bit number needs 24 bytes with the terminator, so the
    // buffer suffices.
    std::snprintf(name, sizeof name, "OpenTutorial%02d", args.id);
    SetReturnValue(readFlag(name) != 0 ? 1 : 0);
}

// Argument 1 raises the enabling flag and keeps the counter's value; any other argument lowers the
// flag and zeroes the counter. To count afresh, a script sends 0 and then 1.
void BeginFrameCount::operate(const OnlyIDArgs& args) {
    if (context() == nullptr) {
        return;
    }
    context()->SetFlag("EnableCountFlowCommandFrame", args.id == 1 ? 1 : 0);
    if (args.id != 1) {
        context()->SetVarFloat("FlowCommandFrame", 0.0f);
    }
}

void GetFrameCount::operate(const lamia::null_args&) {
    SetReturnValue(context() != nullptr ? truncated(context()->GetVarFloat("FlowCommandFrame")) : 0);
}

void GetRemainGroup::operate(const OnlyIDArgs& args) {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    SetReturnValue(enemies != nullptr ? enemies->GetRemainGroup(args.id) : 0);
}

void GetAreaID::operate(const lamia::null_args&) {
    SetReturnValue(context() != nullptr ? context()->currentArea : 0);
}

void GetEnemyAllDisappear::operate(const lamia::null_args&) {
    const CEnemyManager* enemies = CEnemyManager::GetCurrent();
    SetReturnValue(enemies != nullptr && enemies->IsAllDisappeared() ? 1 : 0);
}

void IsPlayingClearEffect::operate(const lamia::null_args&) {
    const CActUiCtrl* hud = CActUiCtrl::GetInstance();
    if (hud == nullptr) {
        SetReturnValue(0);
        return;
    }
    // A HUD that has no chapter clear UI counts as playing, whereas no HUD at all reads 0.
    SetReturnValue(hud->GetChapterClearUi() == nullptr || hud->GetChapterClearUi()->playing != 0 ? 1 : 0);
}

} // namespace FlowCommand

void SetReturnValue(std::int32_t value) {
    if (CGameCom* game = context()) {
        game->SetVar("ReturnValue", value);
    }
}

FlowSet::FlowSet(CGameCom* game, const float* stepTime, const float* stageTime) {
    std::get<FlowCommand::GetSecondInStep>(_commands).Bind(stepTime);
    std::get<FlowCommand::GetSecondInStage>(_commands).Bind(stageTime);
    // Table order is the order of the Commands tuple, which fixes the opcodes, so moving a tuple
    // entry renumbers the scripts' commands. The entries point into this object's own _commands,
    // which is why a set cannot be copied.
    _table = std::apply(
        [](auto&... command) { return std::array<lamia::detail::instruction*, kCount>{&command...}; },
        _commands);
    g_context.game = game;
    ++g_context.liveSets;
    SwapEventPositionProvider(&FlowCommand::GetPlayerPosition);
}

FlowSet::~FlowSet() {
    // Tests for zero or less because resetContext may already have zeroed the count, taking it to
    // -1 here. The position provider stays installed and yields the origin once the context is
    // cleared.
    if (--g_context.liveSets <= 0) {
        g_context = FlowCommandContext{};
    }
}

// Index 0 is opcode 8, and index 74, the last, is opcode 82.
lamia::detail::instruction* FlowSet::get(unsigned index) {
    return index < kCount ? _table[index] : nullptr;
}
