#include "Menu/SoundVolumes.h"

#include "Game/Context/GameCom.h"
#include "Pomlib/Audio/AppAudio.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// A saved volume is outside input: a damaged one plays at full volume rather than past it.
float volumeOf(const CGameCom& game, const char* variable) {
    const float volume = game.GetVarFloat(variable);
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

} // namespace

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
    const float master = volumeOf(game, "SndVolMaster");
    for (const Category& category : categories) {
        const float volume = volumeOf(game, category.variable) * master;
        for (const char* track : category.tracks) {
            SoundManager::SetTrackVolume(track, volume);
        }
    }
}
