#include "Game/Presentation/BodyParts.h"

namespace {

HashTable<std::int32_t> makeBodyPartIndex() {
    HashTable<std::int32_t> table;
    const char* names[] = {"RHead", "LHead", "RBody", "LBody", "RArm", "LArm",
                           "RLeg",  "LLeg",  "Heart", "Pad0",  "Pad1", "Pad2"};
    for (std::int32_t i = 0; i < 12; ++i) {
        table.emplace(names[i], i);
    }
    return table;
}

} // namespace

const HashTable<std::int32_t> BodyPartIndex = makeBodyPartIndex();

const std::array<std::vector<CHashWrap>, 3> BodyPartGroups = {
    std::vector<CHashWrap>{"RHead", "LHead"},
    std::vector<CHashWrap>{"RHead", "RBody", "RArm", "RLeg"},
    std::vector<CHashWrap>{"LHead", "LBody", "LArm", "LLeg"},
};
