/*
 * Loads the cool finish steps of each attacker from XML and looks them up by key. Load parses the
 * document, OnNode fills the table element by element, and Find returns an attacker's steps in the
 * order they were read.
 */
#include "Game/Character/CoolFinishScript.h"

#include "Game/Pawn/PawnScript.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<CCoolFinishScript*> g_coolFinish{nullptr};

void resetCoolFinishScriptForTesting() {
    g_coolFinish = nullptr;
}

const Xellib::SingletonResetRegistration g_resetCoolFinishScript(&resetCoolFinishScriptForTesting);

} // namespace

void CCoolFinishScript::Load() {
    // Read aside, so a refused document leaves the table as it was.
    HashTable<std::vector<CoolFinishStep>> previous = std::move(_entries);
    // A moved-from table is not guaranteed to be empty, so it is cleared explicitly.
    _entries.clear();
    _currentKey = CHashWrap();
    try {
        Parse(CStringHash("Motion"), CStringHash("CoolFinish"));
    } catch (...) {
        _entries = std::move(previous);
        throw;
    }
}

void CCoolFinishScript::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (!element.IsElement()) {
                return true;
            }
            if (element.GetTag() == 0) {
                _currentKey = element.GetAttribute(0).ToHash(CHashWrap());
                // Creates the list even if no steps follow, so Find gives an empty list rather
                // than null; a repeated key adds to the existing list.
                _entries[_currentKey];
            } else if (element.GetTag() == 1) {
                // The step belongs to the key element read last, so a key element must come before
                // its steps.
                std::vector<CoolFinishStep>& steps = hashTableAt(_entries, _currentKey);
                CoolFinishStep step;
                step.targetKey = element.GetAttribute(1).ToHash(CHashWrap());
                step.attackerAction = CStringHash::FromXmlAttribute(element.GetAttribute(2));
                const CXmlAttribute target = element.GetAttribute(3);
                // Presence is kept apart from the hash, so a missing attribute stays
                // distinguishable.
                step.hasTargetAction = target.IsPresent();
                step.targetAction = CStringHash::FromXmlAttribute(target);
                step.scriptedFinish = CStringHash::FromXmlAttribute(element.GetAttribute(4));
                step.reach = ReadFloatAttribute(element, 5, step.reach);
                step.valueLimit = ReadFloatAttribute(element, 6, step.valueLimit);
                steps.push_back(std::move(step));
            }
            return true;
        },
        [](const CXmlNode&) {});
}

// The result points into the table; a successful Load destroys the old lists, so look it up again
// afterwards.
const std::vector<CoolFinishStep>* CCoolFinishScript::Find(const CHashWrap& attacker) const {
    const auto found = _entries.find(attacker);
    return found != _entries.end() ? &found->second : nullptr;
}

CCoolFinishScript* CCoolFinishScript::GetGlobal() {
    return g_coolFinish;
}

void CCoolFinishScript::SetGlobal(CCoolFinishScript* script) {
    g_coolFinish = script;
}
