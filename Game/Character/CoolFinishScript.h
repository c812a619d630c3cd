#pragma once

#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <vector>

// One finishing move of an attacker against one kind of target.
struct CoolFinishStep {
    // The target pawn's name hash.
    CHashWrap targetKey;
    CStringHash attackerAction;
    CStringHash targetAction;
    // A finish the stage plays instead of the two actions; empty for none.
    CStringHash scriptedFinish;
    // How far the target may be for the search.
    float reach = 3.0f;
    // The highest focus-point value a target may have.
    float valueLimit = 1.0f;
    bool hasTargetAction = false;
};

// The cool-finish document ("Motion", "CoolFinish"): per attacker name hash, its finishing moves in
// document order. Element 0 names an attacker (attribute 0); element 1 is a step of the attacker last
// named. The boot loader creates the one global script and loads it; read-only afterwards.
// Threads: loaded on the Update thread, read on it.
class CCoolFinishScript : public CXmlReader {
public:
    // Reads the document; a step before any attacker, or a document that cannot be read, throws and
    // leaves the steps read before as they were.
    void Load();
    void OnNode(CXmlNode node) override;

    // The attacker's steps; null when the document gives none. The steps stay in place until the next
    // Load, so a chosen step may be held.
    const std::vector<CoolFinishStep>* Find(const CHashWrap& attacker) const;

    // The global script, null while none exists.
    static CCoolFinishScript* GetGlobal();
    static void SetGlobal(CCoolFinishScript* script);

private:
    HashTable<std::vector<CoolFinishStep>> _entries;
    CHashWrap _currentKey;
};
