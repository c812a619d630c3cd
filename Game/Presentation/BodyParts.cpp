/*
 * Fixes the index of each body part name and the cutscene groups of parts, and draws random points
 * in a box.
 */
#include "Game/Presentation/BodyParts.h"

#include "Platform/Rand.h"

namespace {

HashTable<std::int32_t> makeBodyPartIndex() {
    HashTable<std::int32_t> table;
    const char* names[] = {"RHead", "LHead", "RBody", "LBody", "RArm", "LArm",
                           "RLeg",  "LLeg",  "Heart", "Pad0",  "Pad1", "Pad2"};
    // The place in the list is the index: RHead is 0, Heart 8, Pad2 11. Reordering the names would
    // shift the per-part values looked up through it.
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

Xellib::Vector4 RandomPointInBox(float sx, float sy, float sz) {
    const auto coordinate = [](float size) {
        // Remainder 0 gives +size/2 and 999 stops just short of -size/2: for size 2, from 1 down
        // to -0.998.
        return size * 0.5f - static_cast<float>(Crt::rand() % 1000) * 0.001f * size;
    };
    Xellib::Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    point.z = coordinate(sz);
    point.y = coordinate(sy);
    point.x = coordinate(sx);
    return point;
}
