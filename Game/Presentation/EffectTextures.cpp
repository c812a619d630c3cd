#include "Game/Presentation/EffectTextures.h"

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<bool> g_dewInitialised{false};

void resetForTesting() {
    g_dewInitialised = false;
}

const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

void LoadEffectTextures(CFileCatalog* catalog) {
    try {
        CFileRequest("effect_texture", catalog).Issue();
    } catch (const std::out_of_range&) {
        Xellib::DebugLog::getInstance().printError(tsd::string("effect textures not in the file list"));
    }
}

void InitDewBloodSetting() {
    g_dewInitialised = true;
}

bool IsDewBloodSettingInitialised() {
    return g_dewInitialised;
}
