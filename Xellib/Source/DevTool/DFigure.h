#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace Xellib {

template <class T> class Singleton;

// A figure description the caller fills on the stack: the unit shape's placement, the camera and a
// colour. Scale and hidden are kept for the caller; drawing reads neither.
class IFigure {
public:
    IFigure() { init(); }
    virtual ~IFigure() = default;
    virtual void init();
    virtual void setViewProject(const Matrix44& matrix) { viewProject = matrix; }
    virtual void setLocal(const Matrix44& matrix) { local = matrix; }
    virtual void setColor(float r, float g, float b, float a) { color = {r, g, b, a}; }
    virtual void setUniformScale(float s) { setScale(s, s, s, 1.0f); }
    virtual void setScale(float x, float y, float z, float w) { scale = {x, y, z, w}; }
    virtual void setVisible(bool visible) { hidden = visible ? 0 : 1; }

    Matrix44 local;
    Matrix44 viewProject;
    Vector4 color;
    Vector4 scale;
    std::uint8_t hidden = 0;
};

class ISphere : public IFigure {};
class ICapsule : public IFigure {};
class IBox : public IFigure {};

// A sector of the unit cylinder opening by angle (radians, pi by default).
class IFan : public IFigure {
public:
    IFan() { IFan::init(); }
    void init() override;

    float angle = 3.14159265f;
};

// One unit mesh in a block from the memory registry: positions (three floats), then 16-bit indices.
struct DMesh {
    DMesh() = default;
    DMesh(const DMesh&) = delete;
    DMesh& operator=(const DMesh&) = delete;
    ~DMesh();

    const float* vertices() const { return static_cast<const float*>(block); }
    const std::uint16_t* indices() const;
    std::uint32_t blockSize() const { return vertexCount * 12u + indexCount * 2u; }

    void* block = nullptr;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
};

struct DSphere : DMesh {
    void construct();
};
struct DCapsule : DMesh {
    void construct();
};
struct DBox : DMesh {
    void construct();
};
struct DFan : DMesh {
    static constexpr std::uint32_t kTopDisc = 0;
    static constexpr std::uint32_t kBottomDisc = 96;
    static constexpr std::uint32_t kSideStrip = 192;
    static constexpr std::uint32_t kEndCap = 258;
    void construct();
};

// Draws debug figures with the shader "3D00" and the constants "ViewProject", "Local" and "Color".
// The unit meshes are built on first use. Threads: main thread (drawing), while a swap chain is current;
// without one the draw operations do nothing.
class DFigure {
public:
    static DFigure* getInstance();

    DFigure(const DFigure&) = delete;
    DFigure& operator=(const DFigure&) = delete;
    virtual ~DFigure();
    virtual const char* getClassName() const { return "DFigure"; }

    void drawSphere(const ISphere& figure);
    void drawCapsule(const ICapsule& figure);
    void drawBox(const IBox& figure);
    void drawFan(const IFan& figure);

    const DSphere& sphere() const { return _sphere; }
    const DCapsule& capsule() const { return _capsule; }
    const DBox& box() const { return _box; }
    const DFan& fan() const { return _fan; }

    // The fan's 1/32 turns for an angle.
    static std::uint32_t fanSteps(float angle);

private:
    friend class Singleton<DFigure>;
    DFigure();

    DSphere _sphere;
    DCapsule _capsule;
    DBox _box;
    DFan _fan;
};

// The engine's axis-angle rotation: the axis is not normalised; a zero axis gives the identity.
void axisAngleRotation(Matrix44& out, const Vector4& axis, float angle);

} // namespace Xellib
