#pragma once
// The run-time form of a registered "fx00" effect data block: its tables relocated into a working block,
// its texture pack and its effect models.

#include <cstdint>
#include <string>

#include "Runtime/Private/Effect/EffectRecords.h"

namespace Xellib {
class DataTexture;
}

namespace Fx {
class fxModel;
}

namespace XelEngine {

// What a caller registers: the "fx00" image and its packs (sizes in bytes; a pack may be absent).
struct EffectData {
    const std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    const std::uint8_t* texturePack = nullptr;
    const std::uint8_t* modelPack = nullptr;
    std::uint32_t texturePackSize = 0;
    std::uint32_t modelPackSize = 0;
};

struct EffectDataSet {
    static constexpr std::uint32_t kHeaderSize = 96;

    std::int32_t effectCount = 0;
    Fx::EffectRecord* effects = nullptr;
    std::int32_t headerValue = 0; // the header's +76 word, kept as given
    Fx::EffectUnit* units = nullptr;
    std::int32_t nodeCount = 0;
    Fx::EmitterNode* nodes = nullptr;
    std::int32_t particleCount = 0;
    Fx::ParticleRecord* particles = nullptr;
    std::int32_t drawCount = 0;
    Fx::DrawRecord* draws = nullptr;
    std::int32_t textureCount = 0;
    Xellib::DataTexture** textures = nullptr;
    std::int32_t modelCount = 0;
    Fx::fxModel* models = nullptr;

    // Working-block bytes the header's counts need; 0 for an image that is not "fx00" (size 96 or more).
    static std::uint64_t workingSize(const std::uint8_t* image, std::uint64_t size);
    // Empty when every table, run, index and chain of the image lies inside it; else what is wrong.
    static std::string check(const std::uint8_t* image, std::uint64_t size);
    // Relocates the copied block and fills the working block and the set; false (set untouched) unless
    // the magic is "fx00" and a working block is given. The copy must have passed check.
    static bool build(EffectDataSet& set, std::uint8_t* copy, std::uint8_t* working);

    // The first effect with this name hash, or null.
    const Fx::EffectRecord* findEffect(std::uint32_t nameHash) const;
};

} // namespace XelEngine
