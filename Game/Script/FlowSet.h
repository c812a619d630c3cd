#pragma once

#include "Game/Script/FlowCommandArgs.h"
#include "Game/Script/Lamia.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <tuple>

class CGameCom;
class TPawn;

namespace FlowCommand {

// A command whose operation is defined with the query commands.
#define FLOW_COMMAND(Name, ArgsType)                                                                         \
    class Name : public lamia::instruction<Name, ArgsType> {                                                 \
    public:                                                                                                  \
        void operate(const ArgsType& args);                                                                  \
    };
// A command that records its processor and skips its arguments.
#define FLOW_IDLE_COMMAND(Name, ArgsType)                                                                    \
    class Name : public lamia::instruction<Name, ArgsType> {                                                 \
    public:                                                                                                  \
        void operate(const ArgsType&) {}                                                                     \
    };

// A clock command: whole seconds of the flow controller's frame counter it is bound to.
template <typename Tag> class SecondsOf : public lamia::instruction<SecondsOf<Tag>, lamia::null_args> {
public:
    void Bind(const float* frames) { _frames = frames; }
    void operate(const lamia::null_args&);

private:
    const float* _frames = nullptr;
};
struct StepClock;
struct StageClock;
using GetSecondInStep = SecondsOf<StepClock>;
using GetSecondInStage = SecondsOf<StageClock>;

FLOW_IDLE_COMMAND(DumpVariable, lamia::null_args)
FLOW_IDLE_COMMAND(Print, PrintArgs)
FLOW_COMMAND(GetRandom, GetRandomArgs)
FLOW_COMMAND(GetWeaponSharpness, lamia::null_args)
FLOW_IDLE_COMMAND(SetItemToChara, SetItemArgument)
FLOW_COMMAND(GetRemainChara, OnlyIDArgs)
FLOW_COMMAND(GetHpRate, OnlyIDArgs)
FLOW_COMMAND(GetPlayerHpRate, lamia::null_args)
FLOW_IDLE_COMMAND(SetItemToObject, SetItemArgument)
FLOW_COMMAND(GetChainCount, lamia::null_args)
FLOW_COMMAND(GetMaxChainCount, lamia::null_args)
FLOW_COMMAND(GetKillCount, lamia::null_args)
FLOW_COMMAND(GetDistanceToChara, OnlyIDArgs)
FLOW_COMMAND(ContainsAreaEvent, OnlyIDArgs)
FLOW_IDLE_COMMAND(CallIntentionClear, lamia::null_args)
FLOW_IDLE_COMMAND(NotifyAchieve, NotifyAchieveArgument)
FLOW_COMMAND(IsPlayingRealTimeDemo, lamia::null_args)
FLOW_IDLE_COMMAND(NotifyClearSubMission, lamia::null_args)
FLOW_IDLE_COMMAND(CallInActionAdventure, CallInActionAdventureArgs)
FLOW_COMMAND(GetDistanceEventToChara, GetDistanceEventToCharaArguments)
FLOW_COMMAND(OpenedTutorial, OnlyIDArgs)
FLOW_COMMAND(BeginFrameCount, OnlyIDArgs)
FLOW_COMMAND(GetFrameCount, lamia::null_args)
FLOW_COMMAND(GetRemainGroup, OnlyIDArgs)
FLOW_COMMAND(GetAreaID, lamia::null_args)
FLOW_COMMAND(GetEnemyAllDisappear, lamia::null_args)
FLOW_COMMAND(IsPlayingClearEffect, lamia::null_args)

// The commands that act on the stage: enemies, objects, barriers, the player and areas; sound,
// cutscenes, the HUD, saving and the end of the stage.
FLOW_COMMAND(AppearChara, IDandTeamArgs)
FLOW_COMMAND(DisappearChara, OnlyIDArgs)
FLOW_COMMAND(InjectCharaAction, InjectActionArgs)
FLOW_COMMAND(EnableObject, OnlyIDArgs)
FLOW_COMMAND(DisableObject, OnlyIDArgs)
FLOW_COMMAND(StartObjectAnim, OnlyIDArgs)
FLOW_COMMAND(CallIntention, IntentionArgument)
FLOW_COMMAND(CallIndicator, OnlyIDArgs)
FLOW_COMMAND(OutIndicator, lamia::null_args)
FLOW_COMMAND(ControlRemainTimeUi, ControlRemainTimeUiArgs)
FLOW_COMMAND(SetRateForAddGauge, SetRateForAddGaugeArgs)
FLOW_COMMAND(AddEntireGauge, AddEntireGaugeArgs)
FLOW_COMMAND(SetBanBehavior, SetBanBehaviorArgs)
FLOW_COMMAND(PlayBgm, PlayBgmArgs)
FLOW_COMMAND(StopBgm, lamia::null_args)
FLOW_COMMAND(PauseBgm, lamia::null_args)
FLOW_COMMAND(ResumeBgm, lamia::null_args)
FLOW_COMMAND(PlayRealTimeDemo, PlayRealTimeDemoArgs)
FLOW_COMMAND(CallTutorial, OnlyIDArgs)
FLOW_COMMAND(CallFade, CallFadeArgs)
FLOW_COMMAND(SetPlayerPosition, SetPlayerPositionArgs)
FLOW_COMMAND(SendMail, SendMailArgs)
FLOW_COMMAND(AppearBarrier, AppearBarrierArgs)
FLOW_COMMAND(DisappearBarrier, DisappearBarrierArgs)
FLOW_COMMAND(Save, OnlyIDArgs)
FLOW_COMMAND(ForceAction, OnlyIDArgs)
FLOW_COMMAND(Talk, TalkArgs)
FLOW_COMMAND(AppearGroup, AppearGroupArgs)
FLOW_COMMAND(DisAppearGroup, OnlyIDArgs)
FLOW_COMMAND(RandSpanAppear, RandSpanAppearArgs)
FLOW_COMMAND(SetButtleAILimit, OnlyIDArgs)
FLOW_COMMAND(SetExtraAILimit, OnlyIDArgs)
FLOW_COMMAND(ChangeButtleAI, OnlyIDArgs)
FLOW_COMMAND(ChangeExtraAI, OnlyIDArgs)
FLOW_COMMAND(ChangeArea, ChangeAreaArgs)
FLOW_COMMAND(SetClearFlow, OnlyIDArgs)
FLOW_COMMAND(OpenAction, OnlyIDArgs)
FLOW_COMMAND(NextSurvivalWave, lamia::null_args)
FLOW_COMMAND(SendToPlayer, SendToPlayerArgs)
FLOW_COMMAND(CallClearEffect, CallClearEffectArgs)
FLOW_COMMAND(EndOfStage, EndOfStageArgs)
FLOW_COMMAND(PlayBgm2, PlayBgmArgs2)
FLOW_COMMAND(UnlockAchieve, OnlyIDArgs)
FLOW_COMMAND(RequestChapterName, OnlyIDArgs)
FLOW_COMMAND(DeleteFileResource, DeleteFileResourceArgs)
FLOW_COMMAND(SendEvent, SendEventArgs)

#undef FLOW_COMMAND
#undef FLOW_IDLE_COMMAND

// The record "DeleteFileResource" carries to the stage scene: the catalogue's name ("Game", "Enemy",
// "AI", "Field") and the file's name.
struct DeleteFileResourceRecord {
    const char* catalogue = nullptr;
    const char* file = nullptr;
};

// The game context of the live command sets; null when none is alive.
CGameCom* GetGameCom();
// The player character of the game context, null without one.
TPawn* GetPlayerPawn();
// The player's position, (0, 0, 0, 1) without a player character.
Xellib::Vector4 GetPlayerPosition();

} // namespace FlowCommand

// Writes value into the 32-bit script variable "ReturnValue"; every query ends with it.
void SetReturnValue(std::int32_t value);

// The instruction set of the flow scripts: the 75 commands, opcode = index + 8. Each flow controller
// builds its own. Update thread.
class FlowSet : public lamia::instruction_set<FlowSet> {
public:
    static constexpr unsigned kCount = 75;

    // Publishes game as the commands' context and installs the player's position as the areas' test
    // position. stepTime and stageTime are the controller's frame counters.
    FlowSet(CGameCom* game, const float* stepTime, const float* stageTime);
    FlowSet(const FlowSet&) = delete;
    FlowSet& operator=(const FlowSet&) = delete;
    // The commands' context is cleared when the last set goes.
    ~FlowSet() override;

    unsigned count() const override { return kCount; }
    // Null beyond the last command.
    lamia::detail::instruction* get(unsigned index) override;

private:
    using Commands = std::tuple<
        FlowCommand::DumpVariable, FlowCommand::Print, FlowCommand::GetRandom, FlowCommand::GetSecondInStep,
        FlowCommand::GetSecondInStage, FlowCommand::AppearChara, FlowCommand::DisappearChara,
        FlowCommand::InjectCharaAction, FlowCommand::GetWeaponSharpness, FlowCommand::SetItemToChara,
        FlowCommand::GetRemainChara, FlowCommand::GetHpRate, FlowCommand::GetPlayerHpRate,
        FlowCommand::EnableObject, FlowCommand::DisableObject, FlowCommand::StartObjectAnim,
        FlowCommand::SetItemToObject, FlowCommand::GetChainCount, FlowCommand::GetMaxChainCount,
        FlowCommand::GetKillCount, FlowCommand::GetDistanceToChara, FlowCommand::ContainsAreaEvent,
        FlowCommand::CallIntention, FlowCommand::CallIntentionClear, FlowCommand::NotifyAchieve,
        FlowCommand::CallIndicator, FlowCommand::OutIndicator, FlowCommand::IsPlayingRealTimeDemo,
        FlowCommand::NotifyClearSubMission, FlowCommand::CallInActionAdventure,
        FlowCommand::ControlRemainTimeUi, FlowCommand::SetRateForAddGauge,
        FlowCommand::GetDistanceEventToChara, FlowCommand::AddEntireGauge, FlowCommand::SetBanBehavior,
        FlowCommand::PlayBgm, FlowCommand::StopBgm, FlowCommand::PauseBgm, FlowCommand::ResumeBgm,
        FlowCommand::PlayRealTimeDemo, FlowCommand::CallTutorial, FlowCommand::OpenedTutorial,
        FlowCommand::CallFade, FlowCommand::SetPlayerPosition, FlowCommand::BeginFrameCount,
        FlowCommand::GetFrameCount, FlowCommand::SendMail, FlowCommand::AppearBarrier,
        FlowCommand::DisappearBarrier, FlowCommand::Save, FlowCommand::ForceAction, FlowCommand::Talk,
        FlowCommand::AppearGroup, FlowCommand::GetRemainGroup, FlowCommand::DisAppearGroup,
        FlowCommand::RandSpanAppear, FlowCommand::SetButtleAILimit, FlowCommand::SetExtraAILimit,
        FlowCommand::ChangeButtleAI, FlowCommand::ChangeExtraAI, FlowCommand::ChangeArea,
        FlowCommand::GetAreaID, FlowCommand::SetClearFlow, FlowCommand::OpenAction,
        FlowCommand::GetEnemyAllDisappear, FlowCommand::NextSurvivalWave, FlowCommand::SendToPlayer,
        FlowCommand::CallClearEffect, FlowCommand::IsPlayingClearEffect, FlowCommand::EndOfStage,
        FlowCommand::PlayBgm2, FlowCommand::UnlockAchieve, FlowCommand::RequestChapterName,
        FlowCommand::DeleteFileResource, FlowCommand::SendEvent>;
    static_assert(std::tuple_size_v<Commands> == kCount);

    Commands _commands;
    std::array<lamia::detail::instruction*, kCount> _table{};
};
