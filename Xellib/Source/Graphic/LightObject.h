#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace Xellib {

class Texture;
struct PrimitiveSet;

// A volume a deferred renderer draws: a decal, or the dead light of a free slot.
// Threads: set up by its owner (Update thread) through a handle, read by the renderer on the drawing
// thread; the fields are not locked.
class ILightObject {
public:
    virtual ~ILightObject() = default;                                     // 0
    virtual bool isInUse() const = 0;                                      // 1
    virtual void setColor(float r, float g, float b, float a) = 0;         // 2
    virtual void setPosition(float x, float y, float z, float w) = 0;      // 3
    virtual void setRotation(float x, float y, float z) = 0;               // 4
    virtual void setDirection(const Vector4& from, const Vector4& to) = 0; // 5
    virtual void setExtentY(float value) = 0;                              // 6
    virtual void setExtentXZ(float x, float z) = 0;                        // 7
    virtual Vector4 getPosition() const = 0;                               // 8
    virtual Vector4 getColor() const = 0;                                  // 9
    virtual Matrix44 getScaledMatrix() const = 0;                          // 10
    virtual void writeInstance(const Matrix44& view) = 0;                  // 11
    virtual float getKindValue() const = 0;                                // 12
    virtual std::uint32_t getInstanceSize() const = 0;                     // 13
    // Binds the decal texture to register 0; false (nothing bound) when it has none.
    virtual bool bindDecalTexture() = 0; // 14
};

// The shared fields: world matrix (column vectors, translation in the fourth column), the renderer's
// primitive set, colour, Y extent (a light's range), the decal texture slot, X and Z extents.
class LightObjectBase : public ILightObject {
public:
    void setColor(float r, float g, float b, float a) override;
    void setPosition(float x, float y, float z, float w) override;
    void setRotation(float x, float y, float z) override;
    void setDirection(const Vector4& from, const Vector4& to) override;
    void setExtentY(float value) override;
    void setExtentXZ(float x, float z) override;
    Vector4 getPosition() const override;
    Vector4 getColor() const override;
    Matrix44 getScaledMatrix() const override;
    std::uint32_t getInstanceSize() const override { return 128; }

    const Matrix44& matrix() const { return _matrix; }

protected:
    LightObjectBase(PrimitiveSet* set, const Texture** textureSlot);

    Matrix44 _matrix = Matrix44::identity();
    PrimitiveSet* _set;
    Vector4 _color{1.0f, 1.0f, 1.0f, 1.0f};
    float _extentY = 1.0f;
    const Texture** _textureSlot;
    float _extentX = 1.0f;
    float _extentZ = 1.0f;
};

// A decal projected inside its box; writes one 128-byte instance record per frame.
class DecalObject : public LightObjectBase {
public:
    DecalObject(PrimitiveSet* set, const Texture** textureSlot) : LightObjectBase(set, textureSlot) {}
    bool isInUse() const override { return true; }
    void writeInstance(const Matrix44& view) override;
    float getKindValue() const override { return 0.0f; }
    bool bindDecalTexture() override;
};

// The placeholder of a free slot: never drawn.
class DeadLight : public LightObjectBase {
public:
    DeadLight() : LightObjectBase(nullptr, nullptr) {}
    bool isInUse() const override { return false; }
    void setExtentXZ(float, float) override {}
    Vector4 getColor() const override;
    Matrix44 getScaledMatrix() const override;
    void writeInstance(const Matrix44&) override {}
    float getKindValue() const override { return -1.0f; }
    bool bindDecalTexture() override { return false; }
};

// Every light class fits one pool record.
inline constexpr std::size_t kLightRecordSize = 176;
static_assert(sizeof(DecalObject) <= kLightRecordSize && sizeof(DeadLight) <= kLightRecordSize);

} // namespace Xellib
