#pragma once

#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/ActionOrder.h"
#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnMove.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

class CDamageVolumeSetting;
class TDamageVolume;
class CFieldSetting;
class TField;
class CSwapModelTextureSetting;
class TPawnChild;
class TPawn;

// What the pawn script's "Build" handlers do on the pawn they build, one function per element kind.
// Threads: Update thread (inside the "Build" send).

// The level part over the script's level table; at the pawn's start it asks once for level 0.
TLevel* CreateLevelPart(TPawn* pawn, const CStringHash& name, const CLevelGroup* table);
void BuildLevel(TPawn* pawn, CStringHash name, const CLevelGroup* table);

// The field part: it builds the stage's field object from the setting's pack.
TField* CreateFieldPart(TPawn* pawn, const CStringHash& name, const CFieldSetting& setting);
void BuildField(TPawn* pawn, CStringHash name, CFieldSetting setting);
// The damage volume part under the name.
TDamageVolume* CreateDamageVolumePart(TPawn* pawn, const CStringHash& name,
                                      const CDamageVolumeSetting& setting);
// The damage volume part, then its binding and placement.
void BuildDamageVolume(TPawn* pawn, CStringHash name, CDamageVolumeSetting setting);

// "PlaySound" with a copy of the setting: the pawn attaches the sound part and applies its cache.
void BuildSound(TPawn* pawn, CSoundSetting setting);
void BuildFocusPoint(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CFocusPointSetting> records);
void BuildWeaponGroupe(TPawn* pawn, CStringHash name, CWeaponGroupeSetting setting);
void BuildAddWeapon(TPawn* pawn, CWeaponSetting setting);
void BuildOrderImmediateAction(TPawn* pawn, CActionOrder order);

// Fills the setting's packages from the action pack, sends "NewAction" and, when firstAction is not
// empty, orders it. A pack the cache lacks or one without an action package is reported and sends
// nothing.
void BuildActionManager(TPawn* pawn, CStringHash name, CHashWrap resourceName, CStringHash firstAction,
                        CActionManagerSetting setting, CCacheResource* cache);

// Sends "SwapModelTexture" with the texture the pawn's texture index picks from the table; an empty
// table, or a pack the cache lacks, sends nothing.
void BuildSwapModelTexture(TPawn* pawn, CCacheResource* cache, CStringHash model, CHashWrap resourceName,
                           CHashWrap slot, const CSwapModelTextureSetting& setting);

void BuildFloating(TPawn* pawn);
void BuildFollowPlayer(TPawn* pawn);

// The body, presentation and volume parts. Each attaches its part, then applies the cache or places
// the volume.
void BuildParts(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CPartsSetting> records);
// Only where the effect grid admits the effect at its attachment point; a refused effect builds and
// applies nothing.
void BuildEffect(TPawn* pawn, CStringHash name, std::pair<CEffectSetting, CPawnCache> records);
void BuildLocalPost(TPawn* pawn, CStringHash name, CLocalPostSetting setting);
void BuildVolume(TPawn* pawn, CStringHash name, CVolumeSetting setting);
void BuildLocalPawn(TPawn* pawn, CStringHash name, CLocalPawnSetting setting);
// Only when the record yields a decal: the cache gets a fresh name on every build.
void BuildDecal(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CDecalSetting> records);
void BuildObject(TPawn* pawn, CStringHash name, CPawnCache cache);
void BuildAura(TPawn* pawn, CStringHash name, CAuraSetting setting);
void BuildSendVolume(TPawn* pawn, CStringHash name, CSendVolumeSetting setting);
void BuildReceiveVolume(TPawn* pawn, CStringHash name, CPawnScriptShape setting);
void BuildPostVolume(TPawn* pawn, CStringHash name, CPostVolumeSetting setting);
void BuildFace(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CFaceSetting> records);
