#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <vector>

// Keeps one effect from being spawned again in the same grid cell for five world frames.
// The registry lives for a stage: created on first use, aged every frame, released at the stage's end.
// Update thread only.
class CEffectGrid {
public:
    struct Cell {
        float inverseSize;
        std::int32_t x;
        std::int32_t y;
        std::int32_t z;
        // In world frames.
        float life;
    };
    using Cells = std::vector<Cell>;

    // True when the effect may be spawned at the position (and is recorded there). Throws
    // "invalid unordered_map<K, T> key" when the start settings have no "EffectGrid" group.
    static bool TryPlace(const CHashWrap& name, float x, float y, float z);
    static void Update();
    static void Create();
    static Cells& GetCells(const CHashWrap& name);
    static void Release();
    static bool Exists();
};

// The hit effects' name for the grid's gate. Update thread only.
inline bool TryMarkEffectGrid(const CHashWrap& name, float x, float y, float z) {
    return CEffectGrid::TryPlace(name, x, y, z);
}
