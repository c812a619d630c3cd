#include "PostEffect/ScreenMesh.h"

#include "Common/TMemory.h"
#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/TTimerEvent.h"
#include "Xellib/Source/System/TlsfHeap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

// Computed once at start-up and passed as the constants' names.
namespace ScreenMeshConstants {
const std::uint32_t ViewProject = Xellib::hashName("ViewProject");
const std::uint32_t Local = Xellib::hashName("Local");
const std::uint32_t Color = Xellib::hashName("Color");
} // namespace ScreenMeshConstants

namespace {

constexpr std::size_t kArenaBytes = 0x600000;
constexpr std::size_t kArenaHeader = 24;
constexpr std::size_t kBlockGranule = 16 * 1024;
constexpr float kReturnDelay = 1.0f / 6.0f;

// The TLSF heap is not locked: blocks are taken while drawing and returned by timer tasks. The memory
// registry exists before the arena, so a test reset frees the block before the registry goes.
class ScreenMeshArena {
public:
    static ScreenMeshArena& instance() { return Xellib::Singleton<ScreenMeshArena>::instance(); }
    ~ScreenMeshArena() { Xellib::MemFree(block); }

    std::mutex mutex;
    void* block = nullptr;
    Xellib::TlsfHeap* heap = nullptr;

private:
    friend class Xellib::Singleton<ScreenMeshArena>;
    ScreenMeshArena() { Xellib::Memory::getInstance(); }
};

constexpr CScreenMesh::Vertex kQuad[4] = {
    {{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f}},
    {{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}},
};

void releaseBuffer(Xellib::RenderUtil::BufferRecord* record) {
    Xellib::safeRelease(record->buffer);
}

} // namespace

void CreateScreenMeshArena() {
    ScreenMeshArena& arena = ScreenMeshArena::instance();
    std::lock_guard lock(arena.mutex);
    if (arena.block != nullptr) {
        return;
    }
    const std::size_t total = kArenaBytes + kArenaHeader;
    auto* block = static_cast<std::uint8_t*>(
        Xellib::GpuMemAlign(16, total, "CMemory::newGpu", "CreateScreenMeshArena", 155));
    if (block == nullptr) {
        return;
    }
    // The heap covers what remains of the block after its aligned start, not a full 6 MiB from there.
    void* start = Xellib::TlsfHeap::heapAddress(block + kArenaHeader);
    arena.heap = Xellib::TlsfHeap::create(start, total, block);
    arena.block = block;
}

void DestroyScreenMeshArena() {
    ScreenMeshArena& arena = ScreenMeshArena::instance();
    std::lock_guard lock(arena.mutex);
    if (arena.block != nullptr) {
        Xellib::TlsfHeap::unpoison(arena.block, kArenaBytes + kArenaHeader);
    }
    Xellib::MemFree(std::exchange(arena.block, nullptr));
    arena.heap = nullptr;
}

bool ScreenMeshArenaExists() {
    ScreenMeshArena& arena = ScreenMeshArena::instance();
    std::lock_guard lock(arena.mutex);
    return arena.heap != nullptr;
}

void* AllocateScreenMeshBlock(std::size_t size) {
    const std::size_t rounded =
        (std::max<std::size_t>(size, 1) + kBlockGranule - 1) / kBlockGranule * kBlockGranule;
    ScreenMeshArena& arena = ScreenMeshArena::instance();
    std::lock_guard lock(arena.mutex);
    return arena.heap != nullptr ? Xellib::TlsfHeap::allocate(arena.heap, rounded) : nullptr;
}

void FreeScreenMeshBlock(void* block) {
    ScreenMeshArena& arena = ScreenMeshArena::instance();
    if (block == nullptr) {
        return;
    }
    std::lock_guard lock(arena.mutex);
    if (arena.heap != nullptr) {
        Xellib::TlsfHeap::deallocate(arena.heap, block);
    }
}

void FreeScreenMeshBlockLater(void* block) {
    if (block == nullptr) {
        return;
    }
    TMemory* memory = TMemory::Current();
    if (memory == nullptr) {
        FreeScreenMeshBlock(block);
        return;
    }
    auto release = [block] { FreeScreenMeshBlock(block); };
    memory->appendChild(
        TTimerEvent<decltype(release)>::Create(release, kReturnDelay, false, nullptr, 0, false));
}

CScreenMesh::CScreenMesh() : _shaderCode(Xellib::shaderCode("3D00")) {}

CScreenMesh::~CScreenMesh() {
    ReleaseBuffers();
}

void CScreenMesh::ReleaseBuffers() {
    releaseBuffer(_vertexBuffer.record());
    releaseBuffer(_indexBuffer.record());
    FreeScreenMeshBlockLater(std::exchange(_vertexBlock, nullptr));
    FreeScreenMeshBlockLater(std::exchange(_indexBlock, nullptr));
}

bool CScreenMesh::CreateBuffers(std::uint32_t vertexCount, const Vertex* vertices) {
    ReleaseBuffers();
    _vertexCount = vertexCount;
    const std::uint32_t vertexBytes = vertexCount * static_cast<std::uint32_t>(sizeof(Vertex));
    const std::uint32_t indexBytes = vertexCount * 2;
    _vertexBlock = AllocateScreenMeshBlock(vertexBytes);
    _indexBlock = _vertexBlock != nullptr ? AllocateScreenMeshBlock(indexBytes) : nullptr;
    _failed = _indexBlock == nullptr;
    if (_failed) {
        ReleaseBuffers();
        return false;
    }
    std::memcpy(_vertexBlock, vertices, vertexBytes);
    auto* indices = static_cast<std::uint16_t*>(_indexBlock);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        indices[i] = static_cast<std::uint16_t>(i);
    }
    // Created with their contents through the device alone, so a mesh may be built off the drawing thread.
    Xellib::RenderUtil::Vertex::initialize(_vertexBuffer.record(), vertexBytes, _vertexBlock);
    Xellib::RenderUtil::Index::initialize(_indexBuffer.record(), indexBytes, _indexBlock);
    _indexBuffer.record()->value = vertexCount;
    return true;
}

void CScreenMesh::WriteVertices(const Vertex* vertices) {
    const std::uint32_t bytes = _vertexCount * static_cast<std::uint32_t>(sizeof(Vertex));
    std::memcpy(_vertexBlock, vertices, bytes);
    Xellib::RenderUtil::writeDiscard(_vertexBuffer.record(), _vertexBlock, bytes);
}

void CScreenMesh::Build() {
    CreateBuffers(4, kQuad);
}

void CScreenMesh::UpdateLocal() {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float toHeight = reference[0] / reference[1];
    const float toWidth = reference[1] / reference[0];
    local = Xellib::Matrix44{{{scale[0] * c, -scale[1] * s * toWidth, 0.0f, position[0]},
                              {scale[0] * s * toHeight, scale[1] * c, 0.0f, position[1]},
                              {0.0f, 0.0f, scale[2], position[2]},
                              {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void CScreenMesh::Draw() {
    Xellib::RenderState* state = Xellib::RenderState::getInstance();
    Xellib::RenderState::Description& pending = state->pending();
    pending.cullMode = 0;
    pending.blendEnable = 1;
    pending.blendMode = 0;
    pending.depthEnable = 0;
    pending.depthWrite = 0;
    state->apply();
    Xellib::Shader::getInstance()->bind(_shaderCode, kVariant);
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const Xellib::Matrix44 identity = Xellib::Matrix44::identity();
    constants->set(Xellib::ConstantEngine::kMatrix, ScreenMeshConstants::ViewProject, &identity, 1);
    constants->set(Xellib::ConstantEngine::kMatrix, ScreenMeshConstants::Local, &local, 1);
    constants->setFloat4Constant(ScreenMeshConstants::Color, color.data());
    constants->commit();
}

void CScreenMesh::Submit() {
    if (_failed || _vertexBuffer.record()->buffer == nullptr) {
        return;
    }
    Xellib::RenderUtil::drawIndexed({.code = _shaderCode,
                                     .variant = kVariant,
                                     .topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
                                     .vertex = &_vertexBuffer,
                                     .index = &_indexBuffer,
                                     .instanceCount = 1});
}

namespace {

// Position, colour and texture coordinates: the 2D batcher's vertex kind 2.
struct TexturedVertex {
    float position[3];
    float color[4];
    float uv[2];
};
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
            g_texturedQuad[v].position[axis] = corners[v][axis];
        }
    }
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    batcher->setTexture(texture, 0);
    batcher->draw(g_texturedQuad, 4, kTexturedKind, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
                  Xellib::shaderCode("2D00"));
}
