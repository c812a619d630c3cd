/*
 * Draws quads on the screen in two ways. CScreenMesh owns the vertex and index buffers made by
 * Build; Prepare binds the shader and sets pending state and constants, and Submit applies them
 * and issues the draw, so a caller can replace constants between the two. DrawTexturedScreenQuad
 * keeps no GPU buffers here: it writes the corners into a shared vertex array and passes that to
 * the 2D batcher.
 */
#include "Game/Presentation/ScreenMesh.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "Xellib/Source/System/VectorMath.h"

// Computed once at start-up and passed as the constants' names.
namespace ScreenMeshConstants {
const std::uint32_t ViewProject = Xellib::hashName("ViewProject");
const std::uint32_t Local = Xellib::hashName("Local");
const std::uint32_t Color = Xellib::hashName("Color");
} // namespace ScreenMeshConstants

namespace {

struct ScreenVertex {
    float position[3];
    float uv[2];
};
// Three position floats and two texture floats of 4 bytes make 20, the stride Submit gives the
// input assembler.
static_assert(sizeof(ScreenVertex) == 20);

// The order matters for the strip: vertices 0, 1, 2 form the first triangle and 1, 2, 3 the
// second. The vertical texture coordinate runs against y, so the top edge at y = 1 takes 0.
constexpr ScreenVertex kQuad[4] = {
    {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 0.0f}},
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 1.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f}},
};
constexpr std::uint16_t kIndices[4] = {0, 1, 2, 3};

ID3D11Buffer* makeBuffer(ID3D11Device* device, const void* data, UINT size, UINT binding) {
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = size;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = binding;
    D3D11_SUBRESOURCE_DATA initial{};
    initial.pSysMem = data;
    ID3D11Buffer* buffer = nullptr;
    // The result code is not passed on; a null buffer is the sign of failure, and Submit tests for
    // it. On success the caller owns the reference and has to release it.
    device->CreateBuffer(&desc, &initial, &buffer);
    return buffer;
}

} // namespace

CScreenMesh::~CScreenMesh() {
    Release();
}

void CScreenMesh::Release() {
    Xellib::safeRelease(_vertexBuffer);
    Xellib::safeRelease(_indexBuffer);
}

void CScreenMesh::Build() {
    // The old buffers are released before the device is looked up, so a call without a device
    // gives them up too.
    Release();
    Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
    ID3D11Device* device = chain != nullptr ? chain->getDevice() : nullptr;
    if (device == nullptr) {
        return;
    }
    _vertexBuffer = makeBuffer(device, kQuad, sizeof kQuad, D3D11_BIND_VERTEX_BUFFER);
    _indexBuffer = makeBuffer(device, kIndices, sizeof kIndices, D3D11_BIND_INDEX_BUFFER);
}

void CScreenMesh::Prepare() {
    // These values go into the pending description and take effect when Submit calls apply, so
    // other code that changes it in between would alter this draw.
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    pending.cullMode = 0;
    pending.blendEnable = 0;
    pending.depthEnable = 0;
    pending.depthWrite = 0;
    Xellib::Shader::getInstance()->bind(_shaderCode, kVariant);
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const Xellib::Matrix44 identity = Xellib::Matrix44::identity();
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    constants->set(Xellib::ConstantEngine::kMatrix, ScreenMeshConstants::ViewProject, &identity, 1);
    constants->set(Xellib::ConstantEngine::kMatrix, ScreenMeshConstants::Local, &identity, 1);
    constants->setFloat4Constant(ScreenMeshConstants::Color, kWhite);
}

void CScreenMesh::Submit() {
    Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
    ID3D11DeviceContext* context = chain != nullptr ? chain->getContext() : nullptr;
    if (context == nullptr || _vertexBuffer == nullptr || _indexBuffer == nullptr) {
        return;
    }
    Xellib::RenderState::getInstance()->apply();
    Xellib::ConstantEngine::getInstance()->commit();
    // The lookup uses the same code and variant that Prepare bound, so the shader code must not
    // change between Prepare and Submit.
    if (const Xellib::Dx11Semantics* semantics =
            Xellib::Dx11SemanticsManager::getInstance()->find(_shaderCode, kVariant, kVariant)) {
        semantics->bind();
    }
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    const UINT stride = sizeof(ScreenVertex);
    const UINT offset = 0;
    context->IASetVertexBuffers(0, 1, &_vertexBuffer, &stride, &offset);
    // The index format has to match the 16-bit element type of kIndices.
    context->IASetIndexBuffer(_indexBuffer, DXGI_FORMAT_R16_UINT, 0);
    context->DrawIndexed(4, 0, 0);
}

namespace {

// Position, colour and texture coordinates: the 2D batcher's vertex kind 2.
struct TexturedVertex {
    float position[3];
    float color[4];
    float uv[2];
};
// Three, four and two floats make nine, or 36 bytes; the batcher is told only the kind number, so
// the layout has to stay in step with it.
static_assert(sizeof(TexturedVertex) == 36);

constexpr std::int32_t kTexturedKind = 2;

// The positions are rewritten by every draw; colours and texture coordinates stay.
TexturedVertex g_texturedQuad[4] = {
    {{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f}},
    {{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}},
};

} // namespace

void DrawTexturedScreenQuad(const Xellib::Texture* texture, const float corners[4][3]) {
    for (int v = 0; v < 4; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            // All twelve coordinates are overwritten, so nothing is left from the previous call.
            // The array is shared by every caller, which is why calls must not overlap on
            // different threads.
            g_texturedQuad[v].position[axis] = corners[v][axis];
        }
    }
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    batcher->setTexture(texture, 0);
    batcher->draw(g_texturedQuad, 4, kTexturedKind, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
                  Xellib::shaderCode("2D00"));
}
