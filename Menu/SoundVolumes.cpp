#include "Menu/SoundVolumes.h"

#include "Game/GameCom.h"
#include "Pomlib/Audio/AppAudio.h"

#include <initializer_list>

void ApplySoundVolumes(const CGameCom& game) {
    struct Category {
        const char* variable;
        std::initializer_list<const char*> tracks;
    };
    const Category categories[] = {
        {"SndVolBGM", {"bgm"}},
        {"SndVolSE", {"amb2d", "amb3d", "engine_se", "engine_se_2d", "sys_se"}},
        {"SndVolVoice", {"sys_voice", "engine_voice", "engine_voice_2d", "talk"}},
        {"SndVolDemo", {"demo"}},
    };
    const float master = game.GetVarFloat("SndVolMaster");
    for (const Category& category : categories) {
        const float volume = game.GetVarFloat(category.variable) * master;
        for (const char* track : category.tracks) {
            SoundManager::SetTrackVolume(track, volume);
        }
    }
}
