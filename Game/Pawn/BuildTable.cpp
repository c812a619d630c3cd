/*
 * Turns the records of a pawn script into parts and messages on the pawn being built. Some
 * functions attach a part directly; others send the pawn an event with the address of their own
 * by-value copy, which lives only as long as the call. The action and texture builders also need a
 * loaded data pack from the cache, and without one they report it and send nothing.
 */
#include "Game/Pawn/BuildTable.h"

#include "Common/NameHashConstants.h"
#include "Game/Pawn/DamageVolume.h"
#include "Game/Pawn/Field.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/DebugPrintf.h"

#include <algorithm>
#include <cstdint>

namespace {

// The pack of a loaded file of the cache, or null (reported) when the cache lacks it or it holds no
// data pack yet.
const CFileCatalogEntry* findPack(CCacheResource* cache, const CHashWrap& file, const char* user) {
    const CFileCatalogEntry* entry = cache != nullptr ? cache->Find(file) : nullptr;
    // A null cache ends up here like a missing file, so callers only have to test the result.
    if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
        DebugPrintf("pawn build: %s: its data pack %08x is not loaded, nothing is sent\n", user,
                    static_cast<unsigned>(file.GetHash()));
        return nullptr;
    }
    return entry;
}

// The first package of the kind, or the fallback when the pack holds none.
const void* firstPackage(const HashTable<DataPack::Span>& packages, const void* fallback) {
    return packages.empty() ? fallback : packages.begin()->second.address;
}

// Reads the same begin() entry as firstPackage, so the address and the size describe one package
// as long as the table does not change between the two calls.
std::uint64_t firstPackageSize(const HashTable<DataPack::Span>& packages, std::uint64_t fallback) {
    return packages.empty() ? fallback : packages.begin()->second.size;
}

} // namespace

TLevel* CreateLevelPart(TPawn* pawn, const CStringHash& name, const CLevelGroup* table) {
    return AttachPart<TLevel>(pawn, name, table);
}

void BuildLevel(TPawn* pawn, CStringHash name, const CLevelGroup* table) {
    CreateLevelPart(pawn, name, table);
    // Once, at the start that follows the build: every pawn begins at the first level.
    pawn->Bind(NameHashConstants::StartPawn, [pawn](void*) {
        SetLevelRequest first{};
        pawn->Send(NameHashConstants::SetLevel, &first);
        // True drops the handler after this one run; handlers that must stay bound, such as the
        // "Build" ones, return false.
        return true;
    });
}

TField* CreateFieldPart(TPawn* pawn, const CStringHash& name, const CFieldSetting& setting) {
    return AttachPart<TField>(pawn, name, setting);
}

void BuildField(TPawn* pawn, CStringHash name, CFieldSetting setting) {
    CreateFieldPart(pawn, name, setting);
}

TDamageVolume* CreateDamageVolumePart(TPawn* pawn, const CStringHash& name,
                                      const CDamageVolumeSetting& setting) {
    return AttachPart<TDamageVolume>(pawn, name, setting);
}

void BuildDamageVolume(TPawn* pawn, CStringHash name, CDamageVolumeSetting setting) {
    CreateDamageVolumePart(pawn, name, setting);
    // Comes after the attach and uses the same name, so the part already exists when its volume is
    // placed.
    PlaceVolume(setting, pawn, name);
}

void BuildSound(TPawn* pawn, CSoundSetting setting) {
    pawn->Send(NameHashConstants::PlaySound, &setting);
}

void BuildFocusPoint(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CFocusPointSetting> records) {
    AttachPart<TFocusPoint>(pawn, name, records.second);
    // The part is attached first, then the cache is applied to the pawn that now carries it.
    records.first.ApplyToPawn(pawn);
}

void BuildWeaponGroupe(TPawn* pawn, CStringHash name, CWeaponGroupeSetting setting) {
    AttachPart<TWeaponGroupe>(pawn, name, setting);
}

void BuildAddWeapon(TPawn* pawn, CWeaponSetting setting) {
    pawn->Send(NameHashConstants::AddWeapon, &setting);
}

void BuildOrderImmediateAction(TPawn* pawn, CActionOrder order) {
    pawn->Send(NameHashConstants::OrderImmediateAction, &order);
}

void BuildActionManager(TPawn* pawn, CStringHash, CHashWrap resourceName, CStringHash firstAction,
                        CActionManagerSetting setting, CCacheResource* cache) {
    const CFileCatalogEntry* entry = findPack(cache, resourceName, "the action data");
    if (entry == nullptr) {
        return;
    }
    const DataPack::Head& pack = entry->GetDataPack();
    // Only the action package is required. Missing combo or adjust packages are tolerated and
    // leave the setting's own values in place.
    if (pack.GetActionPackages().empty()) {
        DebugPrintf("pawn build: the action pack %08x holds no action package, nothing is sent\n",
                    static_cast<unsigned>(resourceName.GetHash()));
        return;
    }
    setting.actionPackage = firstPackage(pack.GetActionPackages(), nullptr);
    // Address and size fall back as a pair: when the pack has no combo package, comboPackage and
    // comboPackageSize both keep what the script gave, and the adjust pair works the same way.
    setting.comboPackage = firstPackage(pack.GetComboPackages(), setting.comboPackage);
    setting.adjustPackage = firstPackage(pack.GetAdjustPackages(), setting.adjustPackage);
    setting.actionPackageSize = firstPackageSize(pack.GetActionPackages(), 0);
    setting.comboPackageSize = firstPackageSize(pack.GetComboPackages(), setting.comboPackageSize);
    setting.adjustPackageSize = firstPackageSize(pack.GetAdjustPackages(), setting.adjustPackageSize);
    // Must precede the order below, which needs the action set up. The setting is this call's
    // copy, so the packages filled in above never reach the script's record.
    pawn->Send(NameHashConstants::NewAction, &setting);
    if (firstAction.IsNone()) {
        return;
    }
    CActionOrder order;
    order.SetAction(0, firstAction);
    order.priority = 33;
    order.runningPriority = 33;
    order.noEnd = true;
    pawn->Send(NameHashConstants::OrderImmediateAction, &order);
}

void BuildSwapModelTexture(TPawn* pawn, CCacheResource* cache, CStringHash model, CHashWrap resourceName,
                           CHashWrap slot, const CSwapModelTextureSetting& setting) {
    // Without names there is nothing to choose from; no index is drawn and no texture looked up.
    if (setting.textures.empty()) {
        return;
    }
    const CFileCatalogEntry* entry = findPack(cache, resourceName, "the texture swap");
    if (entry == nullptr) {
        return;
    }
    const auto count = static_cast<std::int32_t>(setting.textures.size());
    // Stays -1 when nothing answers "GetTextureIndex"; a negative answer then leads to the draw
    // below, just as if the setting had not asked for the pawn's index.
    std::int32_t index = -1;
    if (setting.useTextureIndex != 0) {
        pawn->Send(NameHashConstants::GetTextureIndex, &index);
    }
    if (setting.useTextureIndex == 0 || index < 0) {
        // A separate copy of the count goes out by address, so a handler that writes to it cannot
        // disturb the clamp below.
        std::int32_t entries = count;
        pawn->Send(NameHashConstants::UpdateTextureIndex, &entries);
        pawn->Send(NameHashConstants::GetTextureIndex, &index);
    }
    // An index past the end picks the last entry: with 3 textures, 7 becomes 2. An index still at
    // -1 turns into 4294967295, matches no position and ends in the report below.
    const auto wanted = static_cast<std::uint32_t>(std::min(index, count - 1));
    CHashWrap texture;
    // The table maps names to positions, so finding a name by its position means walking all of
    // it.
    for (const auto& [name, at] : setting.textures) {
        if (at == wanted) {
            texture = name;
        }
    }
    // A repeated name leaves an index without a name; the pack may also lack the texture. Either is
    // reported rather than thrown out of the build.
    if (texture.IsNone() || entry->GetDataPack().GetTexturePacks().count(texture) == 0) {
        DebugPrintf("pawn build: the texture swap of %s finds no texture for index %d, nothing is sent\n",
                    model.IsNone() ? "" : model.GetString(), static_cast<int>(index));
        return;
    }
    pawn->SendSwapModelTexture(model, entry->GetPackItem(texture), slot.GetHash());
}

void BuildFloating(TPawn* pawn) {
    CreatePawnFloating(pawn);
}

void BuildFollowPlayer(TPawn* pawn) {
    CreatePawnFollowPlayer(pawn);
}
