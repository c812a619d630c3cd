// The flow commands of the stage's presentation and progress: music, real-time cutscenes, fades, talks,
// tutorials, the HUD's messages and markers, the save of the continue point, achievements, the release
// of loaded files, the mission's success and any named event.
#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Placement/EventPack/PlacementEvents.h"
#include "Game/Script/FlowIndex.h"
#include "Game/Script/FlowSet.h"
#include "Game/Script/Processor.h"
#include "Game/Unlock/UnlockTable.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Ui/Action/InfoUi.h"
#include "Xellib/Source/System/IEvent.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <array>
#include <bit>
#include <cstring>

namespace FlowCommand {

namespace {

constexpr std::int32_t kStoryMode = 1;
constexpr std::int32_t kBgmTrack = 2;

// A script's achievement id is the position in this list, 0 to 13, so entries must keep their
// order. The names are handed on exactly as spelled here, and changing the spelling changes the
// achievement asked for.
constexpr std::array<const char*, 14> kAchievements = {
    "ClearChapter1",        "BerserkFirstTime",     "KilllVorkaInStory", "KilllMireloInStory",
    "OverBerserkFirstTime", "KillVennInStory",      "ChangeVennInStory", "KillOruInStory",
    "KillZibboInStory",     "KillBearInStory",      "KillPellInStory",   "KillHazekInStory",
    "KillIxaInStory",       "KillBerserkOruInStory"};

// Without a game context or hub the event goes nowhere.
void sendOn(IEvent* hub, const char* event, void* data = nullptr) {
    if (hub != nullptr) {
        // The event goes to the hub's parent. Some callers pass the address of a local variable as
        // data, which is good only until their command returns.
        hub->GetParent()->Send(CHashWrap(event), data);
    }
}

IEvent* appHub() {
    CGameCom* game = GetGameCom();
    return game != nullptr ? game->eventObject : nullptr;
}

IEvent* bootHub() {
    CGameCom* game = GetGameCom();
    return game != nullptr ? game->bootHub : nullptr;
}

// The track the program calls "bgm".
std::int32_t bgmTrackByName() {
    for (std::int32_t index = 0; index < SoundManager::kTrackCount; ++index) {
        if (std::strcmp(SoundManager::kTrackTable[static_cast<std::size_t>(index)].name, "bgm") == 0) {
            return index;
        }
    }
    // PauseBgm finds its track by name while StopBgm and ResumeBgm use this fixed number, so the
    // table's "bgm" entry has to sit at index 2 for them to act on the same track.
    return kBgmTrack;
}

// The chapter of the context's flow script in the flow index; -1 when it has none.
std::int32_t currentChapter(const CGameCom& game, const CFlowIndex& index) {
    // The chapter number is the position of the script's record in the index, not a number read
    // from its name.
    return index.FindRecordNumber(game.GetFlowScriptName());
}

} // namespace

// Texts arrive as offsets that the running processor turns into pointers. The last field is a
// whole number scaled by 60, so 5 is passed on as 300.0f; the first field is not read.
void CallIntention::operate(const IntentionArgument& args) {
    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    if (hud == nullptr) {
        return;
    }
    CInfoUi* info = hud->GetInfoUi();
    if (info == nullptr) {
        return;
    }
    // The window looks its texts up by key, so a language change shows them again.
    info->Show(InfoParam{running_processor()->text_at(args.fields[1]),
                         running_processor()->text_at(args.fields[2]),
                         static_cast<float>(args.fields[3]) * 60.0f});
}

void CallIndicator::operate(const OnlyIDArgs& args) {
    const CEventPack* pack = CEventPack::GetGlobal();
    const CPointEvent* point = pack != nullptr ? pack->FindPoint(args.id) : nullptr;
    CGameCom* game = GetGameCom();
    // An unknown point leaves the marker as it was, neither moved nor hidden.
    if (point == nullptr || game == nullptr) {
        return;
    }
    const Xellib::Vector4 at = point->GetPosition();
    game->SetDestinationUi(1);
    game->SetDestinationPos(at.x, at.y, at.z);
}

void OutIndicator::operate(const lamia::null_args&) {
    if (CGameCom* game = GetGameCom()) {
        game->SetDestinationUi(0);
    }
}

void ControlRemainTimeUi::operate(const ControlRemainTimeUiArgs& args) {
    if (CGameCom* game = GetGameCom()) {
        // Only the value 1 turns the limit on; 0 and any other number turn it off.
        game->SetFlag("EnableLimitTime", args.fields[0] == 1 ? 1 : 0);
    }
}

void PlayBgm::operate(const PlayBgmArgs& args) {
    PlayStageBgm(running_processor()->text_at(args.fields[0]), 0, nullptr);
}

void PlayBgm2::operate(const PlayBgmArgs2& args) {
    CGameCom* game = GetGameCom();
    // A 1 in the last field ties the music to storyMusicFlag, which is used up here: the track
    // starts once for each time the flag is set. Any other value plays unconditionally.
    if (args.fields[3] == 1) {
        if (game == nullptr || game->storyMusicFlag == 0) {
            return;
        }
        game->storyMusicFlag = 0;
    }
    PlayStageBgm(running_processor()->text_at(args.fields[0]), args.fields[1],
                 running_processor()->text_at(args.fields[2]));
}

void StopBgm::operate(const lamia::null_args&) {
    SoundManager::StopTrack(kBgmTrack);
}

void PauseBgm::operate(const lamia::null_args&) {
    SoundManager::PauseTrack(bgmTrackByName());
}

void ResumeBgm::operate(const lamia::null_args&) {
    SoundManager::ResumeTrack(kBgmTrack);
}

void PlayRealTimeDemo::operate(const PlayRealTimeDemoArgs& args) {
    if (CGameCom* game = GetGameCom()) {
        // The two switches are read in opposite senses: 1 in the second field passes 1, while 1 in
        // the third field passes 0.
        game->RequestRealTimeDemo(running_processor()->text_at(args.fields[0]), args.fields[1] == 1 ? 1 : 0,
                                  args.fields[2] != 1 ? 1 : 0);
    }
}

void CallTutorial::operate(const OnlyIDArgs& args) {
    if (CGameCom* game = GetGameCom()) {
        // The controller's GetTutorialEvent reads this variable back.
        game->SetVar("TutorialEvent", args.id);
    }
}

void CallFade::operate(const CallFadeArgs& args) {
    // The field carries the bits of a float, not a whole number: 0x41F00000 means 30.0. A plain
    // cast would give a huge value.
    float frames = std::bit_cast<float>(args.fields[1]);
    sendOn(bootHub(), args.fields[0] == 1 ? "ActionFadeIn" : "ActionFadeOut", &frames);
}

void SendMail::operate(const SendMailArgs&) {
    if (CGameCom* game = GetGameCom()) {
        game->SetFlag("EnableMail", 1);
    }
}

void Save::operate(const OnlyIDArgs& args) {
    CGameCom* game = GetGameCom();
    if (game == nullptr) {
        return;
    }
    // Sent before saveReady is tested, so the event goes out even when nothing is saved below.
    sendOn(game->eventObject, "SaveCheckPoint");
    if (game->saveReady == 0) {
        return;
    }
    const std::int32_t step = game->GetVar("FlowStep");
    const std::int32_t area = game->currentArea;
    if (game->gameMode == kStoryMode) {
        if (const CFlowIndex* index = CFlowIndex::GetGlobal()) {
            const std::int32_t chapter = currentChapter(*game, *index);
            // In the story an unchanged point ends the command here: the continue point, the kill
            // count and the save file are all left alone.
            if (!game->IsStoryPointChanged(chapter)) {
                return;
            }
            game->SetVar("StoryChapter", chapter);
        }
        game->SetVar("StoryFlowIndex", step);
        game->SetVar("StoryRestartEvent", args.id);
        game->SetVar("StoryArea", area);
    }
    // Kept for every mode, while the story variables above are set for the story mode only.
    game->continueFlowStep = step;
    game->continueEvent = args.id;
    game->continueArea = area;
    // The kills move into the total and the counter restarts, so the next save adds only the new
    // ones. With 12 kills the total grows by 12, and an immediate second save would add 0.
    game->AddTotalKillEnemy(game->GetBeatNum());
    game->SetBeatNum(0);
    game->RequestWriteSave();
    game->SetFlag("ContinueGame", 1);
}

void Talk::operate(const TalkArgs& args) {
    CGameCom* game = GetGameCom();
    // A talk that meets a pending cutscene is dropped by this command, not put off.
    if (game == nullptr || game->cutscenePending != 0) {
        return;
    }
    const char* name = running_processor()->text_at(args.fields[0]);
    // The event data is not const, but the text lies in the script's code block, so receivers must
    // only read it.
    sendOn(game->bootHub, "StartTalk", const_cast<char*>(name));
}

void SetClearFlow::operate(const OnlyIDArgs& args) {
    if (CGameCom* game = GetGameCom()) {
        game->NotifyMissionSuccess();
        // The success is announced for every id; 1 additionally sets ClearSceneFlow, which
        // EndOfStage never does.
        if (args.id == 1) {
            game->SetVar("ClearSceneFlow", 1);
        }
    }
}

void OpenAction::operate(const OnlyIDArgs& args) {
    if (CGameCom* game = GetGameCom()) {
        ApplyOpenAction(*game, args.id);
    }
}

void CallClearEffect::operate(const CallClearEffectArgs& args) {
    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    if (hud == nullptr || hud->GetChapterClearUi() == nullptr) {
        return;
    }
    const std::int32_t type = args.fields[0];
    // Types 0 and 1 pass unchanged, and everything else, negative numbers included, becomes 2.
    hud->GetChapterClearUi()->Start(type == 0 || type == 1 ? type : 2);
}

void EndOfStage::operate(const EndOfStageArgs&) {
    if (CGameCom* game = GetGameCom()) {
        game->NotifyMissionSuccess();
    }
}

void UnlockAchieve::operate(const OnlyIDArgs& args) {
    // As an unsigned number a negative id becomes very large, so the one comparison below turns
    // away both ends: -1 turns into 4294967295.
    const auto index = static_cast<std::uint32_t>(args.id);
    if (index < kAchievements.size()) {
        NetworkSub::UnlockAchievement(kAchievements[index]);
    }
}

void RequestChapterName::operate(const OnlyIDArgs& args) {
    CGameCom* game = GetGameCom();
    if (game == nullptr) {
        return;
    }
    // A request counts from state 0, or from state 2 when the id is 1. In state 1 it changes
    // nothing, so repeating the command each frame does no harm.
    if (game->chapterNameState == 0 || (game->chapterNameState == 2 && args.id == 1)) {
        game->chapterNameState = 1;
    }
}

void DeleteFileResource::operate(const DeleteFileResourceArgs& args) {
    // The record lives on the stack and its texts in the script's code block; a receiver that
    // needs them later has to copy them.
    DeleteFileResourceRecord record{running_processor()->text_at(args.fields[0]),
                                    running_processor()->text_at(args.fields[1])};
    sendOn(bootHub(), "DeleteFileResource", &record);
}

void SendEvent::operate(const SendEventArgs& args) {
    // The script names the event itself, and it is sent without data, so receivers must accept a
    // null pointer.
    sendOn(appHub(), running_processor()->text_at(args.fields[0]));
}

} // namespace FlowCommand
