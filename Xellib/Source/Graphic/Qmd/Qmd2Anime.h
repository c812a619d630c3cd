#pragma once

#include <cstdint>

#include "Xellib/Source/System/VectorMath.h"

namespace Xellib {

// Channel rules shared by the object and material animations. A channel is 8 bytes: key count, then
// the constant's bits (count 0) or the first key's index. Keys are dense (one f32 per frame, format
// versions up to 512) or sparse (u16 frame, f32 value).
namespace Qmd2Channel {
// Value at an integer frame.
float value(const std::uint8_t* channel, const std::uint8_t* keys, bool sparse, std::uint16_t frame);
// Value at a fractional frame: a linear blend of the two neighbouring integer frames, the second
// wrapping to frame 0 after 65535; angle channels blend the short way round and wrap.
float valueAt(const std::uint8_t* channel, const std::uint8_t* keys, bool sparse, float frame, bool angle);
// The integer part of a frame as the 16-bit frame the channels take (negative frames count as 0).
std::uint16_t integerFrame(float frame);
} // namespace Qmd2Channel

// Moves, turns, scales and hides a model's scene nodes from its node transform and animation records.
// Reads only the model's block; any thread as long as the model lives.
class CQmd2ObjAnime {
public:
    virtual ~CQmd2ObjAnime();

    // Points at the model's sections (counts already checked against them); null keys = none.
    void bind(const std::uint8_t* nodes, std::int32_t nodeCount, const std::uint8_t* transforms,
              const std::uint8_t* animations, const std::uint8_t* keys, bool sparse, std::uint16_t endFrame);
    void reset();

    bool isVisible(std::int32_t node, std::uint16_t frame) const;
    // False (and the identity) when the node has no transform data.
    bool computeNodeMatrix(Matrix44& out, std::int32_t node, std::uint16_t frame) const;
    bool computeNodeMatrixInterpolated(Matrix44& out, std::int32_t node, float frame) const;
    std::uint16_t getEndFrame() const { return _endFrame; }

private:
    const std::uint8_t* nodeRecord(std::int32_t node) const;
    bool evaluate(Matrix44& out, std::int32_t node, float frame, bool interpolate) const;

    const std::uint8_t* _nodes = nullptr;
    std::int32_t _nodeCount = 0;
    const std::uint8_t* _transforms = nullptr;
    const std::uint8_t* _animations = nullptr;
    const std::uint8_t* _denseKeys = nullptr;
    const std::uint8_t* _sparseKeys = nullptr;
    std::uint16_t _endFrame = 0;
};

// Up to 32 float parameters per material, read by the shaders as "Param".
class CQmd2MatAnime {
public:
    static constexpr std::uint32_t kMaxParams = 32;

    virtual ~CQmd2MatAnime();

    void bind(const std::uint8_t* materials, std::int32_t materialCount, const std::uint8_t* channels,
              const std::uint8_t* keys, bool sparse, std::uint16_t endFrame);
    void reset();

    // False without material records or for a material or parameter the model does not have.
    bool getParam(float& out, std::int32_t material, std::uint32_t parameter, std::uint16_t frame) const;
    // Parameters of the material, at most 32; 0 for an unknown material.
    std::uint32_t paramCount(std::int32_t material) const;
    // The parameter's channel, or null.
    const std::uint8_t* channel(std::int32_t material, std::uint32_t parameter) const;
    // The material record, or null.
    const std::uint8_t* material(std::int32_t material) const;
    const std::uint8_t* keys() const { return _sparseKeys != nullptr ? _sparseKeys : _denseKeys; }
    bool hasSparseKeys() const { return _sparseKeys != nullptr; }
    std::uint16_t getEndFrame() const { return _endFrame; }

private:
    const std::uint8_t* _materials = nullptr;
    std::int32_t _materialCount = 0;
    const std::uint8_t* _channels = nullptr;
    const std::uint8_t* _denseKeys = nullptr;
    const std::uint8_t* _sparseKeys = nullptr;
    std::uint16_t _endFrame = 0;
};

// Players: what a model instance plays, at its own frame and speed. The owner's thread.
class CQmd2ObjAnimePlayer {
public:
    static constexpr std::uint32_t kInterpolate = 0x2;

    virtual ~CQmd2ObjAnimePlayer();
    void reset();

    const CQmd2ObjAnime* anime = nullptr;
    float frame = 0.0f;
    float speed = 1.0f;
    std::uint32_t flags = 0;
};

class CQmd2MatAnimePlayer {
public:
    static constexpr std::uint32_t kOwnMaterials = 0x1;
    static constexpr std::uint32_t kInterpolate = 0x2;

    virtual ~CQmd2MatAnimePlayer();
    void reset();

    // Evaluates every parameter of the material at the player's frame and sets "Param". Drawing thread.
    void apply(std::int32_t material) const;

    const CQmd2MatAnime* anime = nullptr;
    float frame = 0.0f;
    float speed = 1.0f;
    std::uint32_t flags = 0;
};

// The model's material callback an instance installs while it draws: applies the material's
// parameters and, with kOwnMaterials, draws with the played animation's own record.
const void* materialAnimeCallback(std::int32_t material, void* player, const void* attachment,
                                  const void* drawArgument);

// Steps a frame by the speed; past the end frame it starts over at 0.
void advanceAnimeFrame(float& frame, float speed, std::uint16_t endFrame);

} // namespace Xellib
