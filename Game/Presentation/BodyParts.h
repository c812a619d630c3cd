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

// A random point of a box of those sizes centred on the origin (w 1), drawn from the runtime's rand:
// z first, then y, then x. Update thread.
Xellib::Vector4 RandomPointInBox(float sx, float sy, float sz);
