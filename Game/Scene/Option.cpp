#include "Game/Scene/Option.h"

#include "Game/Context/GameCom.h"
#include "Game/Main/WinMain.h"
#include "Menu/OptionUiCtrl.h"
#include "Menu/PauseUiCtrl.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/AudioRootObject.h"

namespace {

constexpr std::int32_t kTrackCount = 11;
constexpr std::int32_t kMusicTrack = 2;

// The options screen closes itself once the reload has had its time.
struct FinishAfterReload {
    TOption* option;
    void operator()() const;
};

} // namespace

std::int32_t TOption::first() {
    PostStep(3);
    CGameCom& game = *Game();
    switch (GetVoiceLanguage()) {
    case 0:
        game.voiceLanguageIndex = 0;
        break;
    case 1:
        game.voiceLanguageIndex = 1;
        break;
    case 11:
        game.voiceLanguageIndex = 2;
        break;
    case 9:
        game.voiceLanguageIndex = 3;
        break;
    default:
        break;
    }
    _openingLanguage = game.voiceLanguageIndex;
    _cueSheets.clear();
    return Idle;
}

std::int32_t TOption::Step(std::int32_t number) {
    COptionUiCtrl* option = COptionUiCtrl::GetInstance();
    CGameCom& game = *Game();
    switch (number) {
    case 3:
    case 5:
        return Running;
    case 4:
        if (option != nullptr && option->IsBuilt()) {
            option->open = true;
            option->screenState = 0;
            option->Open();
        }
        PostStep(5);
        return Idle;
    case 6: {
        const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        if (pause == nullptr || !pause->IsOpen()) {
            OpenInfoWindow(0);
        }
        if (game.GetVoiceLanguageIndex() != _openingLanguage) {
            _cueSheets.clear();
            if (XelEngine::AudioRootObject* root = XelEngine::getAudioRootObject()) {
                root->forEachSource([this](std::string name) { _cueSheets.push_back(std::move(name)); });
            }
            for (std::int32_t track = 0; track < kTrackCount; ++track) {
                if (track != kMusicTrack) {
                    SoundManager::StopTrack(track);
                }
            }
        }
        PostStep(7);
        return Idle;
    }
    case 7: {
        const std::int32_t language = game.GetVoiceLanguageIndex();
        if (language == _openingLanguage) {
            if (option != nullptr) {
                option->Close();
            }
            return Report();
        }
        if (SoundManager::TAppAudio* audio = SoundManager::TAppAudio::Current()) {
            audio->ReloadCueSheets(_cueSheets, language);
        }
        game.ApplyOptionSettings();
        _openingLanguage = language;
        appendChild(TTimerEvent<FinishAfterReload>::Create(FinishAfterReload{this}, kReloadSeconds, false,
                                                           nullptr, 0, false));
        return Idle;
    }
    default:
        return state();
    }
}

std::int32_t TOption::update() {
    OpenWhenInfoWindowSettled();
    COptionUiCtrl* option = COptionUiCtrl::GetInstance();
    WatchScreen(option, option != nullptr ? &option->state : nullptr, 6);
    return Running;
}

void FinishAfterReload::operator()() const {
    if (COptionUiCtrl* screen = COptionUiCtrl::GetInstance()) {
        screen->open = false;
        screen->screenState = -1;
        screen->HideAll();
    }
    option->Finish();
}
