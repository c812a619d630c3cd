#pragma once
// The records of an "fx00" effect data block, as they lie in the block (little-endian). The key
// references of the curves and the first-unit index of an effect are indices in the file; the data set's
// build turns them into addresses.

#include <cstdint>

namespace Fx {

struct CurveKey {
    float time; // a life fraction, 0 to 1, ascending within a curve
    float value;
};

struct fxCurve {
    std::int32_t count;
    std::int32_t pad;
    // Index of the first key in the key pool in the file; its address once built.
    std::uint64_t keys;

    const CurveKey* keyPointer() const {
        return reinterpret_cast<const CurveKey*>(static_cast<std::uintptr_t>(keys));
    }
    // The curve at life fraction t: piecewise linear, constant beyond its ends. Any thread.
    static float evaluate(const fxCurve& curve, float t);
};
static_assert(sizeof(fxCurve) == 16);

struct Vector3f {
    float x, y, z;
};

struct EffectUnit {
    Vector3f translation;
    Vector3f rotation;
    Vector3f scale;
    Vector3f colour;
    std::uint64_t emitter; // unused in the file
    std::int16_t node;
    std::int16_t startFrame;
    std::uint8_t placement;
    std::uint8_t unread[3];
};
static_assert(sizeof(EffectUnit) == 64);

struct EffectRecord {
    std::uint32_t nameHash;
    Vector3f translation;
    Vector3f rotation;
    Vector3f scale;
    std::uint8_t unread0[4];
    std::int16_t unitCount;
    std::uint8_t unread1[10];
    // Index of the first unit in the file; its address once built.
    std::int64_t firstUnit;
    std::uint8_t unread2[64];

    EffectUnit* units() const { return reinterpret_cast<EffectUnit*>(static_cast<std::intptr_t>(firstUnit)); }
};
static_assert(sizeof(EffectRecord) == 128);

struct EmitterNode {
    std::uint8_t unread0[4];
    std::int16_t capacity;
    std::int16_t interval;
    std::int16_t perEmission;
    std::int16_t lastFrame;
    std::int16_t fadeOut;
    std::uint8_t shape;
    std::uint8_t unread1;
    Vector3f shapeVectors[4];
    std::int64_t particle;
    std::int64_t firstDraw;
};
static_assert(sizeof(EmitterNode) == 80);

struct ParticleRecord {
    std::uint8_t unread0[4];
    Vector3f orbitBaseLo, orbitBaseHi, orbitRangeLo, orbitRangeHi; // +4
    std::uint8_t unread1[4];
    fxCurve orbit[3];                                                  // +56
    Vector3f rotationLo, rotationHi, rotationSpeedLo, rotationSpeedHi; // +104
    fxCurve rotation[3];                                               // +152
    float uniformScaleLo, uniformScaleHi;                              // +200
    Vector3f scaleLo, scaleHi;                                         // +208
    fxCurve scale[3];                                                  // +232
    float wobble;                                                      // +280
    std::uint8_t unread2[4];
    fxCurve wobbleCurve;   // +288
    float lifeLo, lifeHi;  // +304, seconds
    std::int32_t chance;   // +312, percent
    std::uint8_t lifeMode; // +316
    std::uint8_t motionMode;
    std::uint8_t absoluteRotation;
    std::uint8_t unread3;
    float gravity; // +320
    float unused;
    float dampingLo, dampingHi;           // +328
    fxCurve damping;                      // +336
    float accelerationLo, accelerationHi; // +352
    fxCurve acceleration;                 // +360
    float childStart, childEnd, handOver; // +376
    std::uint8_t unread4[4];
    std::int64_t childNode; // +392, -1 none
};
static_assert(sizeof(ParticleRecord) == 400);

struct DrawRecord {
    std::uint8_t unread0[4];
    std::int32_t next; // -1 ends the chain
    std::int16_t texture;
    std::int16_t modelChoice;
    std::int16_t modelCount;
    std::int16_t texture2;
    std::int16_t texture3;
    std::uint8_t shaderIndex; // +18
    std::uint8_t kind;
    std::uint8_t blend;
    std::uint8_t blendVariant;
    std::uint8_t randomColour;
    std::uint8_t depthSort;
    std::uint8_t orientation; // +24
    std::uint8_t kindSwitch;
    std::uint8_t depthFlags;
    std::uint8_t uvMode;
    std::uint8_t uvRotation;
    std::uint8_t addressing; // +29
    std::uint8_t unread1[2];
    Vector3f size;      // +32
    float softDepth;    // +44
    float tile[2];      // +48
    float sheet[2];     // +56, columns and rows
    float tile2[2];     // +64
    Vector3f colourA;   // +72
    Vector3f colourB;   // +84
    fxCurve curves[11]; // +96: red, green, blue, alpha, alpha reference, then kind-specific

    static constexpr int kCurveCount = 11;
};
static_assert(sizeof(DrawRecord) == 272);

} // namespace Fx
