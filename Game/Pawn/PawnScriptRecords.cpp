/*
 * Turns the attributes of one pawn script element into a plain settings record, returned by value.
 * Each reader starts from the record's own member defaults and mostly passes the current member
 * value as the fallback, so an absent key leaves that default standing. CPawnScript::ReadElement
 * calls several of these readers directly while the document is read and hands the result to a
 * "Build" handler, which keeps a copy for later builds. The readers share no state and can run in
 * any order.
 */
#include "Game/Pawn/PawnScriptRecords.h"

#include "Game/Pawn/PawnScript.h"
#include "Xellib/Source/Resource/XmlNode.h"

CHealthSetting ReadHealthSetting(const CXmlNode& element) {
    CHealthSetting setting;
    setting.name = ReadAttrText(element, 0);
    // These four hashes are taken as stored in the element, so a script's aliases do not apply to
    // them; an absent key gives 0.
    setting.regainSource = ReadStoredHash(element, 5);
    setting.maxChangedEvent = ReadStoredHash(element, 6);
    setting.emptyEvent = ReadStoredHash(element, 7);
    setting.fullEvent = ReadStoredHash(element, 8);
    setting.damageKey = ReadAttrText(element, 12);
    setting.initialValue = ReadFloatAttribute(element, 9, setting.initialValue);
    setting.minimum = ReadFloatAttribute(element, 10, setting.minimum);
    setting.maximum = ReadFloatAttribute(element, 11, setting.maximum);
    setting.breakBlend = ReadFloatAttribute(element, 99, setting.breakBlend);
    setting.stunEndRate = ReadFloatAttribute(element, 140, setting.stunEndRate);
    setting.receiverFactor = ReadFloatAttribute(element, 143, setting.receiverFactor);
    setting.overBerserkHealRate = ReadFloatAttribute(element, 160, setting.overBerserkHealRate);
    setting.regainLossRate = ReadFloatAttribute(element, 161, setting.regainLossRate);
    // The fallback here is a literal true, so an element without keys 141 and 142 gets both flags
    // set, and changing the member defaults in the record would not alter that.
    setting.subscribeEmpty = ReadBoolAttribute(element, 141, true) ? 1 : 0;
    setting.subscribeFull = ReadBoolAttribute(element, 142, true) ? 1 : 0;
    return setting;
}

TBerserk::Setting ReadBerserkSetting(const CXmlNode& element) {
    TBerserk::Setting setting;
    // The order is the key mapping: index i is read from key 13 + i, so berserkMeleeScale at index
    // 2 comes from key 15 and overDefenseScale at index 7 from key 20. Moving an entry changes its
    // key, and a ninth would take key 21, which healthDrain uses below.
    float* const fields[] = {
        &setting.highGain, &setting.berserkDrain, &setting.berserkMeleeScale, &setting.berserkDefenseScale,
        &setting.overGain, &setting.overDrain,    &setting.overMeleeScale,    &setting.overDefenseScale};
    for (std::uint32_t i = 0; i < std::size(fields); ++i) {
        *fields[i] = ReadFloatAttribute(element, 13 + i, *fields[i]);
    }
    setting.healthName = ReadAttrText(element, 3);
    setting.healthDrain = ReadFloatAttribute(element, 21, setting.healthDrain);
    return setting;
}

CCoolSetting ReadCoolSetting(const CXmlNode& element) {
    CCoolSetting setting;
    setting.startScale = ReadFloatAttribute(element, 58, setting.startScale);
    setting.maxScale = ReadFloatAttribute(element, 59, setting.maxScale);
    setting.coolSpeed = ReadFloatAttribute(element, 61, setting.coolSpeed);
    // The attribute's word is read as a signed integer here, unlike the three floats above.
    setting.rampHits = ReadIntAttribute(element, 60, setting.rampHits);
    return setting;
}

// Only dodgeBonus comes from the element; drainRate, berserkRiseRate and keepTime keep their
// defaults of 0.001, 0 and 5.
CEcstasySetting ReadEcstasySetting(const CXmlNode& element) {
    CEcstasySetting setting;
    setting.dodgeBonus = ReadFloatAttribute(element, 89, setting.dodgeBonus);
    return setting;
}

CStunSetting ReadStunSetting(const CXmlNode& element) {
    CStunSetting setting;
    setting.stunDefenseScale = ReadFloatAttribute(element, 73, setting.stunDefenseScale);
    setting.balanceRecoverTime = ReadFloatAttribute(element, 144, setting.balanceRecoverTime);
    setting.balanceRestTime = ReadFloatAttribute(element, 145, setting.balanceRestTime);
    setting.stunTime = ReadFloatAttribute(element, 74, setting.stunTime);
    return setting;
}

CArmorSetting ReadArmorSetting(const CXmlNode& element) {
    CArmorSetting setting;
    setting.value = ReadFloatAttribute(element, 88, setting.value);
    return setting;
}

CWeaponGroupeSetting ReadWeaponGroupeSetting(const CXmlNode& element) {
    CWeaponGroupeSetting setting;
    setting.coolSharpnessScale = ReadFloatAttribute(element, 130, setting.coolSharpnessScale);
    return setting;
}

CExpSetting ReadExpSetting(const CXmlNode& element) {
    CExpSetting setting;
    for (std::uint32_t i = 0; i < setting.values.size(); ++i) {
        // The orb value w and the four after it are given in percent.
        const float scale = i >= 3 ? 0.01f : 1.0f;
        // Keys run from 111 to 118. A 50 under key 114 (index 3) is stored as 0.5, while a 50
        // under key 113 stays 50.
        setting.values[i] = ReadFloatAttribute(element, 111 + i, 0.0f) * scale;
    }
    return setting;
}

CAuraSetting ReadAuraSetting(const CXmlNode& element) {
    CAuraSetting setting;
    setting.first = ReadFloatAttribute(element, 120, setting.first);
    setting.meleeScale = ReadFloatAttribute(element, 121, setting.meleeScale);
    setting.defenseScale = ReadFloatAttribute(element, 122, setting.defenseScale);
    setting.text = ReadAttrText(element, 147);
    return setting;
}

CWeaponSetting ReadWeaponSetting(const CXmlNode& element) {
    CWeaponSetting setting;
    setting.name = ReadStoredHash(element, 70);
    setting.sharpnessDownOffset = ReadFloatAttribute(element, 71, setting.sharpnessDownOffset);
    setting.reloadShare = ReadFloatAttribute(element, 129, setting.reloadShare);
    // Both flags stay 0 unless the element turns them on.
    setting.isMain = ReadBoolAttribute(element, 72, false) ? 1 : 0;
    setting.powerUp = ReadBoolAttribute(element, 135, false) ? 1 : 0;
    return setting;
}

CActionOrder ReadImmediateActionOrder(const CXmlNode& element) {
    CActionOrder order;
    // Both slots are set even when a key is absent; SetAction then gets the empty text with hash
    // 0.
    order.SetAction(0, ReadAttrText(element, 133));
    order.SetAction(1, ReadAttrText(element, 134));
    order.priority = 33;
    order.runningPriority = 0;
    order.resolveThroughSelecter = false;
    order.selectNow = true;
    return order;
}
