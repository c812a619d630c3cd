#pragma once

#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <vector>

// One buff of a ring: its kind (0 "Health", 1 "Attack", 2 "Defence", 3 "Speed", 4 "Regen", 5 "EcsRegen",
// 6 "Sharpness", 7 "Parry", 8 "BerserkGage", 9 "EasyCool", 10 "Avoid", 11 "Suction", 12 "Combo",
// 13 "Break", 14 "Stun", 15 "Drop", 16 "Yellow"), its value worn alone and its value while another
// heroine wears the same ring.
struct CRingBuff {
    std::int32_t kind = 0;
    float value = 1.0f;
    float sharedValue = 1.0f;
};

// The ring buff document ("Ring", "Buff"): every ring's buffs, rings numbered in document order from 0.
// The inventory owns the one script. Update thread.
class CRingBuffScript : public CXmlReader {
public:
    CRingBuffScript();

    // Throws as CXmlReader::Parse does; a buff of a kind name not in the table throws
    // "invalid unordered_map<K, T> key".
    void Load();
    // Element tag 0 starts a ring, tag 1 adds a buff (attribute 1 its kind name, 2 its value, 3 its shared
    // value; an absent value is 0, an absent shared value the value) to the last ring; a buff before any ring
    // is dropped with a log line. Children are read after their element.
    void OnNode(CXmlNode node) override;

    // A copy of the ring's buffs; none for a ring the document did not list.
    std::vector<CRingBuff> GetRingBuffs(std::int32_t ring) const;
    std::vector<CRingBuff> GetBuffs(std::int32_t ring) const { return GetRingBuffs(ring); }
    std::int32_t GetRingCount() const { return static_cast<std::int32_t>(_rings.size()); }

private:
    std::vector<std::vector<CRingBuff>> _rings;
    HashTable<std::int32_t> _kinds;
};
