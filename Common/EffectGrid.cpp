#include "Common/EffectGrid.h"

#include "Common/StartSettingsReader.h"
#include "Common/WorldFrameStep.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

HashTable<CEffectGrid::Cells>* g_registry = nullptr;

float asFloat(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Truncation toward zero as the x86 conversion does it: values outside the int range and NaN give
// INT_MIN instead of undefined behaviour, so far-away or degenerate positions still share one cell.
std::int32_t truncateToInt(float value) {
    if (!(value > -2147483904.0f && value < 2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

const int kReleasedAtExit = (std::atexit(&CEffectGrid::Release), 0);

} // namespace

void CEffectGrid::Create() {
    if (g_registry == nullptr) {
        g_registry = new HashTable<Cells>(8);
    }
}

bool CEffectGrid::Exists() {
    return g_registry != nullptr;
}

CEffectGrid::Cells& CEffectGrid::GetCells(const CHashWrap& name) {
    Create();
    auto [it, inserted] = g_registry->try_emplace(name);
    if (inserted) {
        it->second.reserve(100);
    }
    return it->second;
}

void CEffectGrid::Release() {
    delete g_registry;
    g_registry = nullptr;
}

bool CEffectGrid::TryPlace(const CHashWrap& name, float x, float y, float z) {
    static const CHashWrap kGroup("EffectGrid");
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const auto& sizes = settings->GetGroup(kGroup).firstNumbers;
    const auto entry = sizes.find(name);
    if (entry == sizes.end()) {
        return true;
    }
    Cells& cells = GetCells(name);
    const float k = 1.0f / asFloat(entry->second);
    // Truncation toward zero makes the cells beside 0 twice as wide; stored data relies on it.
    const Cell placed{k, truncateToInt(k * x), truncateToInt(k * y), truncateToInt(k * z), 5.0f};
    const bool taken = std::any_of(cells.begin(), cells.end(), [&](const Cell& c) {
        return c.x == placed.x && c.y == placed.y && c.z == placed.z;
    });
    if (taken) {
        return false;
    }
    cells.push_back(placed);
    return true;
}

void CEffectGrid::Update() {
    Create();
    for (auto& [name, cells] : *g_registry) {
        std::size_t kept = 0;
        for (Cell& cell : cells) {
            cell.life -= GetWorldFrameStep(true);
            if (cell.life > 0.0f) {
                cells[kept++] = cell;
            }
        }
        cells.resize(kept);
    }
}
