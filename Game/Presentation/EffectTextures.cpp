#include "Game/Presentation/EffectTextures.h"

#include "Game/Presentation/DecalComponents.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Singleton.h"

#include <array>
#include <mutex>
#include <stdexcept>

namespace {

constexpr const char* kBloodDecalNames[4] = {"blood_decal00_white", "blood_decal01_white",
                                             "blood_decal02_white", "blood_decal03_white"};

// Set at boot on the Update thread, read by every drawing routine.
struct EffectTextureSet {
    std::mutex mutex;
    const DataPack::Head* pack = nullptr;
    std::array<const Xellib::Texture*, 4> bloodDecals{};
};
EffectTextureSet g_textures;

void forget() {
    std::lock_guard lock(g_textures.mutex);
    g_textures.pack = nullptr;
    g_textures.bloodDecals = {};
}
const Xellib::SingletonResetRegistration g_resetEffectTextures(&forget);

const Xellib::Texture* lookUp(const DataPack::Head& pack, CHashWrap name) {
    // The standard library's own message for a missing key, as every table of the game reports it.
    const auto& textures = pack.GetTextures();
    const auto found = textures.find(name);
    if (found == textures.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

} // namespace

void LoadEffectTextures(CFileCatalog* catalog) {
    forget();
    const CFileCatalog::Entry* entry =
        catalog != nullptr ? catalog->Find(CHashWrap("effect_texture")) : nullptr;
    if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string("effect textures not loaded: blood decals are off"));
        return;
    }
    const DataPack::Head& pack = entry->GetDataPack();
    std::array<const Xellib::Texture*, 4> decals{};
    for (std::size_t i = 0; i < decals.size(); ++i) {
        decals[i] = lookUp(pack, CHashWrap(kBloodDecalNames[i]));
    }
    // The engine binds these two by name every frame; a pack without them is refused here.
    lookUp(pack, CHashWrap("DitherTexture"));
    lookUp(pack, CHashWrap("Ef_DieDissolve00"));
    {
        std::lock_guard lock(g_textures.mutex);
        g_textures.pack = &pack;
        g_textures.bloodDecals = decals;
    }
    CreateBloodDecalRenderer();
}

void ReleaseEffectTextures() {
    forget();
}

const Xellib::Texture* FindEffectTexture(CHashWrap name) {
    std::lock_guard lock(g_textures.mutex);
    if (g_textures.pack == nullptr) {
        return nullptr;
    }
    const auto& textures = g_textures.pack->GetTextures();
    const auto found = textures.find(name);
    return found != textures.end() ? found->second : nullptr;
}

const Xellib::Texture* GetEffectTexture(CHashWrap name) {
    std::lock_guard lock(g_textures.mutex);
    if (g_textures.pack == nullptr) {
        throw std::domain_error("Null pointer access. I am unavailable.");
    }
    return lookUp(*g_textures.pack, name);
}

const Xellib::Texture* BloodDecalTexture(int index) {
    std::lock_guard lock(g_textures.mutex);
    return g_textures.bloodDecals[static_cast<std::size_t>(index & 3)];
}
