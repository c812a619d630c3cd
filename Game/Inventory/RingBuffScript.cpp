#include "Game/Inventory/RingBuffScript.h"

#include "Game/Pawn/PawnScript.h"
#include "Xellib/Source/DevTool/DebugLog.h"

namespace {

constexpr std::uint32_t kRingTag = 0;
constexpr std::uint32_t kBuffTag = 1;

constexpr const char* kKindNames[] = {"Health",    "Attack", "Defence",     "Speed",    "Regen", "EcsRegen",
                                      "Sharpness", "Parry",  "BerserkGage", "EasyCool", "Avoid", "Suction",
                                      "Combo",     "Break",  "Stun",        "Drop",     "Yellow"};

} // namespace

CRingBuffScript::CRingBuffScript() : _kinds(32) {
    for (std::int32_t kind = 0; kind < static_cast<std::int32_t>(std::size(kKindNames)); ++kind) {
        _kinds[CHashWrap(kKindNames[kind])] = kind;
    }
}

void CRingBuffScript::Load() {
    Parse(CStringHash("Ring"), CStringHash("Buff"));
}

void CRingBuffScript::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (!element.IsElement()) {
                return false;
            }
            if (element.GetTag() == kRingTag) {
                _rings.emplace_back();
            } else if (element.GetTag() == kBuffTag) {
                CHashWrap name;
                element.GetAttributeHash(1, name);
                const std::int32_t kind = hashTableAt(_kinds, name);
                if (_rings.empty()) {
                    // No ring to join: the buff is dropped, the rest of the document still read.
                    Xellib::DebugLog::getInstance().printError(
                        "ring buff document: a buff before any ring dropped");
                    return true;
                }
                // Without a shared value the ring gives its value also while shared.
                const float value = ReadFloatAttribute(element, 2, 0.0f);
                _rings.back().push_back({kind, value, ReadFloatAttribute(element, 3, value)});
            }
            return true;
        },
        [](const CXmlNode&) {});
}

std::vector<CRingBuff> CRingBuffScript::GetRingBuffs(std::int32_t ring) const {
    if (ring < 0 || ring >= GetRingCount()) {
        return {};
    }
    return _rings[static_cast<std::size_t>(ring)];
}
