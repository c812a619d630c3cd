/*
 * Wears a pawn's armour gauge down on hits and refills it. After the constructor has set up the
 * gauge and bound the handlers, all work happens in response to events: superArmor decides whether
 * a hit counts, and damageScale how strongly.
 */
#include "Game/Character/Armor.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/Level.h"
#include "Runtime/Private/DataBase/EventDataBase.h"

TArmor::TArmor(CEvent* pawnHub, const CStringHash& name, float breakScale)
    : TPawnChild(pawnHub, name), breakScale(breakScale) {
    armorGauge.owner = pawnHub;
    // The gauge gets its owner and its break event before any handler that can lower it is bound.
    armorGauge.SetReachedMinEvent(CHashWrap("BreakArmor"), true);
    bindEvents();
}

void TArmor::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    // Bound through the part's own event object so that none outlives the gauge.
    _event.Bind(CHashWrap("HitDamage"), [this](void* data) {
        const auto* hit = static_cast<const HitRecord*>(data);
        if (superArmor != 0 && hit != nullptr && hit->attackEvent != nullptr) {
            // An attack without "armor_melee" costs nothing; one with 20 takes 20 off, or 30 while
            // damageScale is 1.5.
            const float damage = hit->attackEvent->getFloat("armor_melee", 0) * damageScale;
            armorGauge.Set(armorGauge.value - damage, false, true);
        }
        return false;
    });
    _event.Bind(CHashWrap("UpdateLevel"), [this](void* data) {
        const CLevelGroup* level = static_cast<const TLevel*>(data)->GetLevelEntry();
        // Without a level entry the gauge keeps its old size and value.
        if (level != nullptr) {
            armorGauge.SetMax(level->armorMaximum);
            armorGauge.Set(armorGauge.max, true, true);
        }
        return false;
    });
    _event.Bind(CHashWrap("StartSuperArmor"), [this](void*) {
        superArmor = 1;
        armorGauge.Set(armorGauge.max, true, true);
        return false;
    });
    _event.Bind(CHashWrap("EndSuperArmor"), [this](void*) {
        superArmor = 0;
        return false;
    });
    _event.Bind(CHashWrap("BreakBalance"), [this](void*) {
        damageScale = breakScale;
        return false;
    });
    _event.Bind(CHashWrap("RecoveryBalance"), [this](void*) {
        damageScale = 1.0f;
        return false;
    });
}

TArmor* BuildArmor(TPawn* pawn, CStringHash name, CArmorSetting setting) {
    // The setting's value becomes breakScale, which applies only between "BreakBalance" and
    // "RecoveryBalance".
    return AttachPart<TArmor>(pawn, name, setting.value);
}
