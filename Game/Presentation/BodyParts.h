#pragma once

#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <vector>

// A character keeps one value per body part; the name finds the index ("invalid unordered_map<K, T> key"
// for a name that is no part).
extern const HashTable<std::int32_t> BodyPartIndex;
// The parts a cutscene switches together, by its part-group number 0-2.
extern const std::array<std::vector<CHashWrap>, 3> BodyPartGroups;

// The index of a body part by name; throws std::out_of_range "invalid unordered_map<K, T> key" for a
// name that is no part.
const std::int32_t* FindBodyPart(const CHashWrap& name);
// The yaw of the horizontal part of v: 0 along +z, pi/2 along +x, 0 for a vertical or zero vector.
float YawOfDirection(const Xellib::Vector4& v);
// A point of the box of the given sizes centred on the origin, drawn z, y, x from the platform's rand
// in steps of size/1000 (w 1). Update thread (the rand state is shared without a lock).
Xellib::Vector4 RandomPointInBox(float sx, float sy, float sz);
