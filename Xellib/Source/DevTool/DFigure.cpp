#include "Xellib/Source/DevTool/DFigure.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Xellib {

namespace {

constexpr const char* kSourceFile = "Xellib/Source/DevTool/DFigure.cpp";
constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kShaderCode = shaderCode("3D00");
constexpr std::uint32_t kShaderVariant = 1;
constexpr std::uint32_t kStride = 12;

// This module's own hashes of its shader-constant names.
const std::uint32_t g_viewProjectHash = hashName("ViewProject");
const std::uint32_t g_localHash = hashName("Local");
const std::uint32_t g_colorHash = hashName("Color");

void allocateMesh(DMesh& mesh, std::uint32_t vertices, std::uint32_t indices, const char* function,
                  int line) {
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
            put(v, i * 17 + j, 0.5f * std::sin(theta) * std::cos(phi), y,
                0.5f * std::sin(theta) * std::sin(phi));
        }
    }
    auto* indices =
        reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(mesh.block) + mesh.vertexCount * 12);
    std::uint32_t n = 0;
    for (std::uint32_t r = 0; r < 16; ++r) {
        for (std::uint32_t s = 0; s < 16; ++s) {
            const auto a = static_cast<std::uint16_t>(r * 17 + s);
            const std::uint16_t tri[6] = {
                a, static_cast<std::uint16_t>(a + 1),  static_cast<std::uint16_t>(a + 18),
                a, static_cast<std::uint16_t>(a + 18), static_cast<std::uint16_t>(a + 17)};
            std::memcpy(indices + n, tri, sizeof(tri));
            n += 6;
        }
    }
}

// Buffers live for one draw; the index buffer either holds the mesh's indices or counts 0, 1, 2 ...
class DrawBuffers {
public:
    DrawBuffers(ID3D11Device* device, ID3D11DeviceContext* context, const DMesh& mesh) {
        const D3D11_BUFFER_DESC vertexDesc{
            mesh.vertexCount * kStride, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA vertexData{mesh.vertices(), 0, 0};
        checkD3D(device->CreateBuffer(&vertexDesc, &vertexData, &_vertices), "CreateBuffer");
        if (mesh.indexCount > 0) {
            const D3D11_BUFFER_DESC indexDesc{
                mesh.indexCount * 2, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
            const D3D11_SUBRESOURCE_DATA indexData{mesh.indices(), 0, 0};
            checkD3D(device->CreateBuffer(&indexDesc, &indexData, &_indices), "CreateBuffer");
        } else {
            const D3D11_BUFFER_DESC indexDesc{mesh.vertexCount * 2,
                                              D3D11_USAGE_DYNAMIC,
                                              D3D11_BIND_INDEX_BUFFER,
                                              D3D11_CPU_ACCESS_WRITE,
                                              0,
                                              0};
            checkD3D(device->CreateBuffer(&indexDesc, nullptr, &_indices), "CreateBuffer");
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (_indices != nullptr &&
                checkD3D(context->Map(_indices, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") >= 0) {
                auto* out = static_cast<std::uint16_t*>(mapped.pData);
                for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
                    out[i] = static_cast<std::uint16_t>(i);
                }
                context->Unmap(_indices, 0);
            }
        }
    }
    DrawBuffers(const DrawBuffers&) = delete;
    DrawBuffers& operator=(const DrawBuffers&) = delete;
    ~DrawBuffers() {
        safeRelease(_vertices);
        safeRelease(_indices);
    }

    bool ready() const { return _vertices != nullptr && _indices != nullptr; }

    // Selects a run of the mesh by the vertex-buffer offset; the indices always start at 0.
    void bind(ID3D11DeviceContext* context, std::uint32_t firstVertex) const {
        const UINT stride = kStride;
        const UINT offset = firstVertex * kStride;
        context->IASetVertexBuffers(0, 1, &_vertices, &stride, &offset);
        context->IASetIndexBuffer(_indices, DXGI_FORMAT_R16_UINT, 0);
    }

private:
    ID3D11Buffer* _vertices = nullptr;
    ID3D11Buffer* _indices = nullptr;
};

struct DrawTarget {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
};

DrawTarget currentTarget() {
    SwapChain* chain = getCurrentSwapChain();
    if (chain == nullptr) {
        return {};
    }
    return {chain->getDevice(), chain->getContext()};
}

// Render state, shader and input layout of every figure draw.
void bindPipeline(ID3D11DeviceContext* context) {
    RenderState::getInstance()->apply();
    Shader::getInstance()->bind(kShaderCode, kShaderVariant);
    if (const Dx11Semantics* layout =
            Dx11SemanticsManager::getInstance()->find(kShaderCode, kShaderVariant, 1)) {
        layout->bind();
    } else {
        context->IASetInputLayout(nullptr);
    }
}

void setConstants(const IFigure& figure, const Matrix44& local) {
    ConstantEngine* constants = ConstantEngine::getInstance();
    constants->set(ConstantEngine::kMatrix, g_viewProjectHash, &figure.viewProject, 1);
    constants->set(ConstantEngine::kMatrix, g_localHash, &local, 1);
    constants->set(ConstantEngine::kFloat4, g_colorHash, &figure.color, 1);
    constants->commit();
}

void setLocal(const Matrix44& local) {
    ConstantEngine* constants = ConstantEngine::getInstance();
    constants->set(ConstantEngine::kMatrix, g_localHash, &local, 1);
    constants->commit();
}

void drawRun(ID3D11DeviceContext* context, const DrawBuffers& buffers, D3D11_PRIMITIVE_TOPOLOGY topology,
             std::uint32_t firstVertex, std::uint32_t indexCount, std::uint32_t startIndex = 0) {
    if (indexCount == 0) {
        return;
    }
    buffers.bind(context, firstVertex);
    context->IASetPrimitiveTopology(topology);
    context->DrawIndexed(indexCount, startIndex, 0);
}

template <typename Draw>
void drawMesh(const DMesh& mesh, const IFigure& figure, const Matrix44& local, Draw draw) {
    const DrawTarget target = currentTarget();
    if (target.device == nullptr || target.context == nullptr) {
        return;
    }
    bindPipeline(target.context);
    const DrawBuffers buffers(target.device, target.context, mesh);
    if (!buffers.ready()) {
        return;
    }
    setConstants(figure, local);
    draw(target.context, buffers);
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
    return reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(block) +
                                                  vertexCount * 12u);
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
        {-1, 1, 1},  {-1, -1, 1},  {1, 1, 1},    {1, -1, 1},  {1, 1, -1},  {1, -1, -1},
        {-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1},   {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
        {1, 1, -1},  {1, 1, 1},    {-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, -1, 1},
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

void DFigure::drawSphere(const ISphere& figure) {
    drawMesh(_sphere, figure, figure.local, [](ID3D11DeviceContext* context, const DrawBuffers& buffers) {
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, 1536);
    });
}

void DFigure::drawCapsule(const ICapsule& figure) {
    drawMesh(_capsule, figure, figure.local, [](ID3D11DeviceContext* context, const DrawBuffers& buffers) {
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, 768, 0);
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, 768, 768);
    });
}

void DFigure::drawBox(const IBox& figure) {
    drawMesh(_box, figure, figure.local, [](ID3D11DeviceContext* context, const DrawBuffers& buffers) {
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 0, 10);
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 0, 4, 10);
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 0, 4, 14);
    });
}

void DFigure::drawFan(const IFan& figure) {
    if (!(figure.angle >= 0.0f)) {
        return; // a negative or NaN angle opens no sector: not even the side and the caps
    }
    Matrix44 rotation;
    axisAngleRotation(rotation, {0.0f, 1.0f, 0.0f, 0.0f}, (figure.angle - kPi) / 2.0f);
    Matrix44 local;
    multiplyMatrix(local, figure.local, rotation);
    const std::uint32_t t = fanSteps(figure.angle);
    drawMesh(_fan, figure, local, [&](ID3D11DeviceContext* context, const DrawBuffers& buffers) {
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, DFan::kTopDisc, 3 * t);
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, DFan::kBottomDisc, 3 * t);
        drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, DFan::kSideStrip, 2 * t + 2);
        if (t < 32) {
            drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, DFan::kEndCap, 4);
            Matrix44 back;
            axisAngleRotation(back, {0.0f, 1.0f, 0.0f, 0.0f}, -static_cast<float>(t) * 2.0f * kPi / 32.0f);
            multiplyMatrix(local, local, back);
            setLocal(local);
            drawRun(context, buffers, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, DFan::kEndCap, 4);
        }
    });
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
