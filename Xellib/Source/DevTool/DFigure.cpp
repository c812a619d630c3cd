#include "Xellib/Source/DevTool/DFigure.h"

#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <cstring>

namespace Xellib {

namespace {

constexpr const char* kSourceFile = "Xellib/Source/DevTool/DFigure.cpp";
constexpr float kPi = 3.14159265358979f;

void allocateMesh(DMesh& mesh, std::uint32_t vertices, std::uint32_t indices, const char* function, int line) {
    mesh.vertexCount = vertices;
    mesh.indexCount = indices;
    mesh.block = GpuMemAlign(16, mesh.blockSize(), kSourceFile, function, line);
}

void put(float* v, std::uint32_t index, float x, float y, float z) {
    v[index * 3 + 0] = x;
    v[index * 3 + 1] = y;
    v[index * 3 + 2] = z;
}

// The 17 x 17 grid of the sphere; the capsule moves the halves apart.
void buildSphereGrid(DMesh& mesh, bool capsule) {
    auto* v = static_cast<float*>(mesh.block);
    for (std::uint32_t i = 0; i <= 16; ++i) {
        const float theta = static_cast<float>(i) * kPi / 16.0f;
        for (std::uint32_t j = 0; j <= 16; ++j) {
            const float phi = static_cast<float>(j) * 2.0f * kPi / 16.0f;
            float y = 0.5f * std::cos(theta);
            if (capsule) {
                y = y > 0.0f ? y + 0.5f : (y < 0.0f ? y - 0.5f : 0.0f);
            }
            put(v, i * 17 + j, 0.5f * std::sin(theta) * std::cos(phi), y, 0.5f * std::sin(theta) * std::sin(phi));
        }
    }
    auto* indices = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(mesh.block) + mesh.vertexCount * 12);
    std::uint32_t n = 0;
    for (std::uint32_t r = 0; r < 16; ++r) {
        for (std::uint32_t s = 0; s < 16; ++s) {
            const auto a = static_cast<std::uint16_t>(r * 17 + s);
            const std::uint16_t tri[6] = {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 18),
                                          a, static_cast<std::uint16_t>(a + 18), static_cast<std::uint16_t>(a + 17)};
            std::memcpy(indices + n, tri, sizeof(tri));
            n += 6;
        }
    }
}

} // namespace

void IFigure::init() {
    local = Matrix44::identity();
    viewProject = Matrix44::identity();
    color = {1.0f, 1.0f, 1.0f, 1.0f};
    scale = {1.0f, 1.0f, 1.0f, 1.0f};
    hidden = 0;
}

void IFan::init() {
    IFigure::init();
    angle = kPi;
}

DMesh::~DMesh() {
    if (block != nullptr) {
        MemFree(block);
    }
}

const std::uint16_t* DMesh::indices() const {
    return reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(block) + vertexCount * 12u);
}

void DSphere::construct() {
    allocateMesh(*this, 289, 1536, "DSphere::construct", __LINE__);
    if (block != nullptr) {
        buildSphereGrid(*this, false);
    }
}

void DCapsule::construct() {
    allocateMesh(*this, 289, 1536, "DCapsule::construct", __LINE__);
    if (block != nullptr) {
        buildSphereGrid(*this, true);
    }
}

void DBox::construct() {
    allocateMesh(*this, 18, 0, "DBox::construct", __LINE__);
    if (block == nullptr) {
        return;
    }
    static constexpr float kCorners[18][3] = {
        {-1, 1, 1},  {-1, -1, 1}, {1, 1, 1},   {1, -1, 1},  {1, 1, -1},  {1, -1, -1},
        {-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
        {1, 1, -1},  {1, 1, 1},   {-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, -1, 1},
    };
    auto* v = static_cast<float*>(block);
    for (std::uint32_t i = 0; i < 18; ++i) {
        put(v, i, 0.5f * kCorners[i][0], 0.5f * kCorners[i][1], 0.5f * kCorners[i][2]);
    }
}

void DFan::construct() {
    allocateMesh(*this, 262, 0, "DFan::construct", __LINE__);
    if (block == nullptr) {
        return;
    }
    auto* v = static_cast<float*>(block);
    const float alpha = 2.0f * kPi / 32.0f;
    for (std::uint32_t disc = 0; disc < 2; ++disc) {
        const float y = disc == 0 ? 0.5f : -0.5f;
        const std::uint32_t base = disc == 0 ? kTopDisc : kBottomDisc;
        for (std::uint32_t k = 0; k < 32; ++k) {
            const float a0 = static_cast<float>(k) * alpha;
            const float a1 = static_cast<float>(k + 1) * alpha;
            put(v, base + k * 3 + 0, 0.0f, y, 0.0f);
            put(v, base + k * 3 + 1, 0.5f * std::cos(a0), y, 0.5f * std::sin(a0));
            put(v, base + k * 3 + 2, 0.5f * std::cos(a1), y, 0.5f * std::sin(a1));
        }
    }
    for (std::uint32_t i = 0; i < 66; ++i) {
        const float phi = static_cast<float>(i / 2) * alpha;
        put(v, kSideStrip + i, 0.5f * std::cos(phi), (i % 2 == 0) ? 0.5f : -0.5f, 0.5f * std::sin(phi));
    }
    put(v, kEndCap + 0, 0.5f, 0.5f, 0.0f);
    put(v, kEndCap + 1, 0.5f, -0.5f, 0.0f);
    put(v, kEndCap + 2, 0.0f, 0.5f, 0.0f);
    put(v, kEndCap + 3, 0.0f, -0.5f, 0.0f);
}

DFigure* DFigure::getInstance() {
    return &Singleton<DFigure>::instance();
}

DFigure::DFigure() {
    _sphere.construct();
    _capsule.construct();
    _box.construct();
    _fan.construct();
}

DFigure::~DFigure() = default;

std::uint32_t DFigure::fanSteps(float angle) {
    const float turns = angle * 32.0f / (2.0f * kPi);
    if (!(turns > 0.0f)) {
        return 0; // negative and NaN angles cover nothing
    }
    return turns >= 32.0f ? 32u : static_cast<std::uint32_t>(turns);
}

void axisAngleRotation(Matrix44& out, const Vector4& axis, float angle) {
    out = Matrix44::identity();
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) {
        return;
    }
    const float s = std::sin(angle / 2.0f);
    const float qx = axis.x * s;
    const float qy = axis.y * s;
    const float qz = axis.z * s;
    const float qw = std::cos(angle / 2.0f);
    out.m[0][0] = 1.0f - 2.0f * (qy * qy + qz * qz);
    out.m[0][1] = 2.0f * (qx * qy - qw * qz);
    out.m[0][2] = 2.0f * (qx * qz + qw * qy);
    out.m[1][0] = 2.0f * (qx * qy + qw * qz);
    out.m[1][1] = 1.0f - 2.0f * (qx * qx + qz * qz);
    out.m[1][2] = 2.0f * (qy * qz - qw * qx);
    out.m[2][0] = 2.0f * (qx * qz - qw * qy);
    out.m[2][1] = 2.0f * (qy * qz + qw * qx);
    out.m[2][2] = 1.0f - 2.0f * (qx * qx + qy * qy);
    out.m[3][3] = 1.0f;
}

} // namespace Xellib
