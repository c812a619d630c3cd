#include "Game/Presentation/BodyParts.h"

#include "Platform/Rand.h"

#include <cmath>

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

const std::int32_t* FindBodyPart(const CHashWrap& name) {
    return &hashTableAt(BodyPartIndex, name);
}

float YawOfDirection(const Xellib::Vector4& v) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    return std::atan2(v.x / length, v.z / length);
}

namespace {

float randomCoordinate(float size) {
    const float r = static_cast<float>(Crt::rand() % 1000) * 0.001f;
    return size * 0.5f - r * size;
}

} // namespace

Xellib::Vector4 RandomPointInBox(float sx, float sy, float sz) {
    Xellib::Vector4 point{};
    point.z = randomCoordinate(sz);
    point.y = randomCoordinate(sy);
    point.x = randomCoordinate(sx);
    point.w = 1.0f;
    return point;
}
