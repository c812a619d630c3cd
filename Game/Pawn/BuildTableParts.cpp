/*
 * Builds the visible, effect and volume parts of a pawn from their script records. Builders that
 * receive a pawn cache beside the setting attach the part under the cache's name, not the script
 * name passed in. Effects and decals can decline to build, and then neither the part nor the cache
 * reaches the pawn.
 */
#include "Common/EffectGrid.h"
#include "Game/Pawn/BuildTable.h"
#include "Game/Pawn/EffectParts.h"
#include "Game/Pawn/Face.h"
#include "Game/Pawn/LocalParts.h"
#include "Game/Pawn/ObjectParts.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/Volume.h"
#include "Game/Presentation/DecalComponents.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <stdexcept>
#include <string>

namespace {

// Start settings without the grid's entry would end the build at the first effect: the effect is
// admitted instead, with a log line.
bool admitEffect(const std::string& effect, const Xellib::Vector4& point) {
    try {
        // Only out_of_range counts as a missing grid; an exception of another type still leaves
        // the build.
        return TryMarkEffectGrid(CHashWrap(effect.c_str()), point.x, point.y, point.z);
    } catch (const std::out_of_range& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("pawn effect without the effect grid: ") + error.what()).c_str()));
        return true;
    }
}

} // namespace

void BuildParts(TPawn* pawn, CStringHash, std::pair<CPawnCache, CPartsSetting> records) {
    AttachPart<TParts>(pawn, records.first.GetName(), records.second);
    records.first.ApplyToPawn(pawn);
}

void BuildEffect(TPawn* pawn, CStringHash, std::pair<CEffectSetting, CPawnCache> records) {
    const CPawnCache& cache = records.second;
    // Tested before anything is attached, so a refusal leaves nothing to undo.
    if (!admitEffect(records.first.request.name, cache.GetJointMatrix(pawn))) {
        return;
    }
    CreateEffectPart(pawn, cache.GetName(), records.first, pawn->materialId);
    cache.ApplyToPawn(pawn);
}

void BuildLocalPost(TPawn* pawn, CStringHash name, CLocalPostSetting setting) {
    // Of the setting, only the post effect reaches the part.
    CreateLocalPostPart(pawn, name, setting.postEffect);
}

void BuildVolume(TPawn* pawn, CStringHash name, CVolumeSetting setting) {
    CreateVolumePart(pawn, name, setting);
}

void BuildLocalPawn(TPawn* pawn, CStringHash name, CLocalPawnSetting setting) {
    // The berserk state and the owner are read from the pawn at build time. The cache applied next
    // sits inside the setting, so this part keeps the script name.
    CreateLocalPawnPart(pawn, name, setting, pawn->berserkHit, pawn->GetOwner());
    setting.cache.ApplyToPawn(pawn);
}

void BuildDecal(TPawn* pawn, CStringHash, std::pair<CPawnCache, CDecalSetting> records) {
    CPawnCache& cache = records.first;
    CFieldDecalComponent* decal = MakeDecal(records.second, cache.cacheResource);
    // Returning before the rename and the attach leaves the pawn untouched.
    if (decal == nullptr) {
        return;
    }
    // Has to come before GetName and ApplyToPawn, so that both work with the fresh name. The cache
    // is this build's copy, so the script's record keeps its own name.
    AssignUniqueModelName(cache);
    AttachPart<TDecal>(pawn, cache.GetName(), records.second, decal);
    cache.ApplyToPawn(pawn);
}

void BuildObject(TPawn* pawn, CStringHash, CPawnCache cache) {
    CreateObjectPart(pawn, cache.GetName());
    cache.ApplyToPawn(pawn);
}

void BuildAura(TPawn* pawn, CStringHash name, CAuraSetting setting) {
    // There is no cache to apply and no volume to place, so attaching is the whole build.
    AttachPart<TAura>(pawn, name, setting);
}

void BuildSendVolume(TPawn* pawn, CStringHash name, CSendVolumeSetting setting) {
    AttachPart<TSendVolume>(pawn, name, setting);
    // The part, attached just above under this name, has to exist before its volume is placed.
    PlaceVolume(setting, pawn, name);
}

void BuildReceiveVolume(TPawn* pawn, CStringHash name, CPawnScriptShape setting) {
    AttachPart<TReceiveVolume>(pawn, name, setting);
    PlaceVolume(setting, pawn, name);
}

void BuildPostVolume(TPawn* pawn, CStringHash name, CPostVolumeSetting setting) {
    AttachPart<TPostVolume>(pawn, name, setting);
    PlaceVolume(setting, pawn, name);
}

void BuildFace(TPawn* pawn, CStringHash, std::pair<CPawnCache, CFaceSetting> records) {
    CreateFacePart(pawn, records.first.GetName(), records.second);
    records.first.ApplyToPawn(pawn);
}
