#pragma once

#include <cstdint>

// Argument blocks of the flow commands: 4-byte little-endian fields; a text is a signed offset from the
// command's header to a NUL-terminated string in the code block.
namespace FlowCommand {

using Text = std::int32_t;

struct OnlyIDArgs {
    std::int32_t id;
};
struct PrintArgs {
    Text text;
};
struct GetRandomArgs {
    std::int32_t low;
    std::int32_t high;
};
struct IDandTeamArgs {
    std::int32_t id;
    std::int32_t team;
};
struct GetDistanceEventToCharaArguments {
    std::int32_t eventId;
    std::int32_t index;
};
struct SetItemArgument {
    std::int32_t fields[3];
};
struct NotifyAchieveArgument {
    std::int32_t fields[5];
};
struct CallInActionAdventureArgs {
    std::int32_t fields[2];
};

// The blocks of the commands that act on the stage; their fields are named with those commands.
struct InjectActionArgs {
    std::int32_t fields[3];
};
struct IntentionArgument {
    std::int32_t fields[4];
};
struct ControlRemainTimeUiArgs {
    std::int32_t fields[1];
};
struct SetRateForAddGaugeArgs {
    std::int32_t fields[1];
};
struct AddEntireGaugeArgs {
    std::int32_t fields[4];
};
struct SetBanBehaviorArgs {
    std::int32_t fields[2];
};
struct PlayBgmArgs {
    std::int32_t fields[1];
};
struct PlayRealTimeDemoArgs {
    std::int32_t fields[3];
};
struct CallFadeArgs {
    std::int32_t fields[2];
};
struct SetPlayerPositionArgs {
    std::int32_t fields[2];
};
struct SendMailArgs {
    std::int32_t fields[2];
};
struct AppearBarrierArgs {
    std::int32_t fields[4];
};
struct DisappearBarrierArgs {
    std::int32_t fields[2];
};
struct TalkArgs {
    std::int32_t fields[1];
};
struct AppearGroupArgs {
    std::int32_t fields[3];
};
struct RandSpanAppearArgs {
    std::int32_t fields[2];
};
struct ChangeAreaArgs {
    std::int32_t fields[1];
};
struct SendToPlayerArgs {
    std::int32_t fields[1];
};
struct CallClearEffectArgs {
    std::int32_t fields[1];
};
struct EndOfStageArgs {
    std::int32_t fields[1];
};
struct PlayBgmArgs2 {
    std::int32_t fields[4];
};
struct DeleteFileResourceArgs {
    std::int32_t fields[2];
};
struct SendEventArgs {
    std::int32_t fields[1];
};

} // namespace FlowCommand
