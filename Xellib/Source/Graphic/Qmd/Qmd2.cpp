#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include <cstring>
#include <new>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/ModuleShaderConstants.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/OverwriteShader.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

namespace {

constexpr char kSource[] = "Graphic\\Qmd\\Qmd2";
constexpr char kFunction[] = "Xellib::CQmd2::Impl::construct";
constexpr std::uint32_t kVariantCapacity = 8;
constexpr std::uint16_t kEndFrame = 65535;

static_assert(sizeof(CQmd2::MeshEntry) == Qmd2::kMeshEntry);
static_assert(sizeof(CQmd2::Attachment) == Qmd2::kAttachmentEntry);

std::uint64_t round16(std::uint64_t n) {
    return (n + 15) & ~std::uint64_t{15};
}

ID3D11DeviceContext* context() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

ID3D11Buffer* createBuffer(UINT binding, std::uint64_t bytes, const void* data) {
    SwapChain* chain = getCurrentSwapChain();
    ID3D11Device* device = chain != nullptr ? chain->getDevice() : nullptr;
    if (device == nullptr || bytes > 0xFFFFFFFFu) {
        return nullptr;
    }
    const D3D11_BUFFER_DESC desc{static_cast<UINT>(bytes), D3D11_USAGE_DEFAULT, binding, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    if (checkD3D(device->CreateBuffer(&desc, &initial, &buffer), "CreateBuffer") < 0) {
        return nullptr;
    }
    return buffer;
}

// M = Rx(x) * Ry(y) * Rz(z), identity translation.
Matrix44 restRotation(const std::uint8_t* euler) {
    Matrix44 rz;
    Matrix44 ry;
    Matrix44 rx;
    eulerToMatrix(rz, Vector4{0.0f, 0.0f, loadF32(euler + 8), 0.0f});
    eulerToMatrix(ry, Vector4{0.0f, loadF32(euler + 4), 0.0f, 0.0f});
    eulerToMatrix(rx, Vector4{loadF32(euler), 0.0f, 0.0f, 0.0f});
    Matrix44 out;
    multiplyMatrix(out, ry, rz);
    multiplyMatrix(out, rx, out);
    return out;
}

struct Variant {
    std::uint32_t code;
    std::uint32_t attributeMask;
    std::uint8_t reserved[8];
};

} // namespace

struct CQmd2::Impl {
    void* ownedCpu = nullptr;
    void* ownedGpu = nullptr;
    std::int32_t vertexCount = 0;
    std::uint8_t* block = nullptr;
    MeshEntry* meshes = nullptr;
    Attachment* attachments = nullptr;
    std::uint8_t* nodes = nullptr;
    const std::uint8_t* transforms = nullptr;
    const std::uint8_t* animations = nullptr;
    std::uint8_t* materials = nullptr;
    const std::uint8_t* rawBlock = nullptr;
    const std::uint8_t* channels = nullptr;
    const std::uint8_t* keys = nullptr;
    const std::uint8_t* textureRefs = nullptr;
    const std::uint8_t* aux12 = nullptr;
    const std::uint8_t* aux20 = nullptr;
    const std::uint8_t* palettes = nullptr;
    std::uint8_t* joints = nullptr;
    Matrix44* inverseBinds = nullptr;
    const std::uint8_t* aux4 = nullptr;
    CQmd2ObjAnime objAnime;
    CQmd2MatAnime matAnime;
    Qmd2MaterialCallback materialCallback = nullptr;
    void* materialUser = nullptr;
    const std::uint8_t* restRotationIndices = nullptr;
    Matrix44* restRotations = nullptr;
    ID3D11Buffer* vertexBuffer = nullptr;
    std::uint32_t stride = 0;
    std::int32_t nodeCount = 0;
    std::int32_t jointCount = 0;
    std::int32_t materialCount = 0;
    std::int32_t attachmentCount = 0;
    std::uint32_t variantCount = 0;
    std::uint32_t selectedVariant = 0; // 1-based, 0 = none
    std::int32_t meshCount = 0;
    Variant variants[kVariantCapacity] = {};
    const Texture* texture = nullptr;
    Resource::Handle textureHandle;
    Matrix44* heldPose = nullptr; // nothing creates the held arrays; kept for the operations that use them
    Matrix44* heldSkin = nullptr;
    const Matrix44* jointPalette = nullptr;
    std::uint32_t passFlags = 0;
    bool bound = false;
    bool materialBound = true;
    std::uint16_t flags = 0;
    std::uint16_t paletteMode = 0;
    std::uint32_t attributeMask = 0;

    std::int32_t jointParent(std::int32_t i) const {
        return loadI32(joints + std::size_t(i) * Qmd2::kJointRecord + 16);
    }
    std::int16_t poseBinding(std::int32_t i) const {
        return loadI16(joints + std::size_t(i) * Qmd2::kJointRecord + 20);
    }
    void setPoseBinding(std::int32_t i, std::int16_t v) {
        const auto bits = static_cast<std::uint16_t>(v);
        std::memcpy(joints + std::size_t(i) * Qmd2::kJointRecord + 20, &bits, 2);
    }
    std::uint32_t jointHash(std::int32_t i) const {
        return loadU32(joints + std::size_t(i) * Qmd2::kJointRecord);
    }

    void addTranslation(Matrix44& m, std::int32_t i) const {
        const std::uint8_t* joint = joints + std::size_t(i) * Qmd2::kJointRecord;
        m.m[0][3] += loadF32(joint + 4);
        m.m[1][3] += loadF32(joint + 8);
        m.m[2][3] += loadF32(joint + 12);
    }

    // The joint's local matrix from a pose (or the rest pose when null), with its translation added.
    void localMatrix(Matrix44& out, std::int32_t i, const Matrix44* pose) const {
        const std::int32_t rest =
            restRotations != nullptr ? loadI16(restRotationIndices + std::size_t(i) * 2) : -1;
        const bool rotated = rest >= 0 && jointParent(i) >= 0;
        if (pose == nullptr) {
            out = rotated ? restRotations[rest] : Matrix44::identity();
        } else if (rotated) {
            multiplyMatrix(out, restRotations[rest], *pose);
        } else {
            out = *pose;
        }
        addTranslation(out, i);
    }

    void skin(Matrix44* out, Matrix44* work, const Matrix44* poses, const std::int32_t* map,
              bool mapped) const {
        if (joints == nullptr || out == nullptr) {
            return;
        }
        if (work == nullptr) {
            work = out;
        }
        for (std::int32_t i = 0; i < jointCount; ++i) {
            Matrix44 local;
            if (!mapped) {
                const std::int16_t source = poseBinding(i);
                localMatrix(local, i, poses != nullptr ? &poses[source >= 0 ? source : i] : nullptr);
            } else if (map == nullptr || poses == nullptr) {
                localMatrix(local, i, nullptr);
            } else if (map[i] < 0 || map[i] >= jointCount) {
                local = Matrix44::identity();
                addTranslation(local, i);
            } else {
                localMatrix(local, i, &poses[map[i]]);
            }
            const std::int32_t parent = jointParent(i);
            if (parent >= 0) {
                multiplyMatrix(work[i], work[parent], local);
            } else {
                work[i] = local;
            }
        }
        for (std::int32_t j = 0; inverseBinds != nullptr && j < jointCount; ++j) {
            multiplyMatrix(out[j], work[j], inverseBinds[j]);
        }
    }

    void setBone(const Matrix44* palette) const {
        ConstantEngine::getInstance()->set(ConstantEngine::kMatrixArray, Qmd2Constants::Bone, palette,
                                           static_cast<std::uint32_t>(jointCount));
    }

    void releaseBuffers() {
        safeRelease(vertexBuffer);
        for (std::int32_t i = 0; meshes != nullptr && i < meshCount; ++i) {
            safeRelease(meshes[i].indexBuffer);
        }
    }
};

CQmd2::CQmd2() : _impl(std::make_unique<Impl>()) {}

CQmd2::~CQmd2() {
    Impl& d = *_impl;
    d.releaseBuffers();
    if (d.ownedGpu != nullptr) {
        MemFree(d.ownedGpu);
    }
    if (d.ownedCpu != nullptr) {
        MemFree(d.ownedCpu);
    }
    delete[] d.heldPose;
    delete[] d.heldSkin;
    d.textureHandle.release();
    d.objAnime.reset();
    d.matAnime.reset();
}

const char* CQmd2::getClassName() const {
    return "CQmd2";
}

void CQmd2::parseSections(Sections& out, const std::uint8_t* image, std::uint64_t size) {
    Qmd2::parseSections(out, image, size);
}

// Beyond 32 bits no block can be had; the loader then refuses the model.
std::uint32_t CQmd2::computeImageSize(const std::uint8_t* image, std::uint64_t size) {
    Sections s;
    Qmd2::parseSections(s, image, size);
    const std::uint64_t bytes = Qmd2::blockSize(s);
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

std::uint32_t CQmd2::computeStagingSize(const std::uint8_t* image, std::uint64_t size) {
    Sections s;
    Qmd2::parseSections(s, image, size);
    const std::uint64_t bytes = Qmd2::stagingSize(s);
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

std::int32_t CQmd2::construct(const std::uint8_t* image, std::uint64_t size, void* cpuBlock, void* gpuBlock) {
    Impl& d = *_impl;
    Sections s;
    Qmd2::parseSections(s, image, size);
    d.nodeCount = s.nodeCount;
    d.vertexCount = s.vertexCount;
    d.jointCount = s.jointCount;
    d.materialCount = s.materialCount;
    d.attachmentCount = s.attachmentCount;
    d.flags = s.flags;
    d.paletteMode = s.paletteMode;
    d.attributeMask = Qmd2::attributeMask(s.flags, s.jointCount);

    const std::uint64_t staging = round16(s.indexBytes) + round16(s.vertexBytes);
    if (gpuBlock == nullptr && staging != 0) {
        d.ownedGpu = GpuMemAlign(256, staging, kSource, kFunction, 855);
        gpuBlock = d.ownedGpu;
        if (gpuBlock == nullptr) {
            return 0;
        }
    }
    if (cpuBlock == nullptr) {
        d.ownedCpu = CpuMemAlign(16, Qmd2::blockSize(s), kSource, kFunction, 864);
        cpuBlock = d.ownedCpu;
        if (cpuBlock == nullptr) {
            return 0;
        }
    }

    // Header bytes 0-39, then each section on the next 16-byte boundary.
    d.block = static_cast<std::uint8_t*>(cpuBlock);
    std::memcpy(d.block, image, Qmd2::kKeptHeaderBytes);
    std::uint8_t* cursor = d.block + Qmd2::kHeaderSlot;
    const auto take = [&](std::uint64_t bytes) {
        std::uint8_t* at = cursor;
        cursor += round16(bytes);
        return at;
    };
    const auto copy = [&](const std::uint8_t* from, std::uint64_t bytes) -> std::uint8_t* {
        if (from == nullptr) {
            return nullptr;
        }
        std::uint8_t* at = take(bytes);
        std::memcpy(at, from, bytes);
        return at;
    };
    d.meshCount = s.meshCount;
    d.meshes = new (take(s.meshBytes)) MeshEntry[std::size_t(s.meshCount)]();
    d.attachments = new (take(s.attachmentBytes)) Attachment[std::size_t(s.attachmentCount)]();
    d.nodes = copy(s.nodes, s.nodeBytes);
    d.transforms = copy(s.transforms, s.transformBytes);
    d.animations = copy(s.animations, s.animationBytes);
    d.materials = take(s.materialBytes);
    if (s.materials != nullptr) {
        std::memcpy(d.materials, s.materials, s.materialBytes);
    }
    d.rawBlock = copy(s.rawBlock, s.rawBytes);
    d.channels = copy(s.channels, s.channelBytes);
    d.keys = copy(s.keys, s.keyBytes);
    d.textureRefs = copy(s.textureRefs, s.textureRefBytes);
    d.aux12 = copy(s.aux12, s.aux12Bytes);
    d.aux20 = copy(s.aux20, s.aux20Bytes);
    d.palettes = copy(s.palettes, s.paletteBytes);
    d.joints = copy(s.joints, s.jointBytes);
    for (std::int32_t i = 0; d.joints != nullptr && i < d.jointCount; ++i) {
        d.setPoseBinding(i, -1);
    }
    if (s.inverseBinds != nullptr) {
        d.inverseBinds = new (take(s.inverseBindBytes)) Matrix44[std::size_t(s.inverseBindCount)];
        for (std::int32_t i = 0; i < s.inverseBindCount; ++i) {
            for (int k = 0; k < 16; ++k) {
                // Stored transposed relative to the program's convention.
                const float v =
                    loadF32(s.inverseBinds + std::size_t(i) * Qmd2::kMatrixRecord + std::size_t(k) * 4);
                d.inverseBinds[i].m[i < d.jointCount ? k % 4 : k / 4][i < d.jointCount ? k / 4 : k % 4] = v;
            }
        }
        if (s.hasRestRotations()) {
            d.restRotationIndices = copy(s.restRotationIndices, s.restRotationIndexBytes);
            d.restRotations = new (take(std::uint64_t(d.jointCount) * Qmd2::kMatrixRecord))
                Matrix44[std::size_t(d.jointCount)];
            for (std::int32_t i = 0; i < d.jointCount; ++i) {
                d.restRotations[i] = Matrix44::identity();
            }
            for (std::int32_t i = 0; d.restRotationIndices != nullptr && i < d.jointCount; ++i) {
                const std::int16_t w = loadI16(d.restRotationIndices + std::size_t(i) * 2);
                if (w >= 0) {
                    d.restRotations[w] =
                        restRotation(s.restRotations + std::size_t(w) * Qmd2::kRestRotationRecord);
                }
            }
            if (d.restRotationIndices == nullptr) {
                d.restRotations = nullptr;
            }
        }
    }
    d.aux4 = copy(s.aux4, s.aux4Bytes);

    auto* staged = static_cast<std::uint8_t*>(gpuBlock);
    d.stride = s.stride;
    if (s.vertexCount > 0) {
        Qmd2::decodeVertices(staged, s.vertices, s.vertexCount, s.flags, s.version);
        d.vertexBuffer = createBuffer(D3D11_BIND_VERTEX_BUFFER, s.vertexBytes, staged);
        if (d.vertexBuffer == nullptr) {
            return 0;
        }
    }
    std::uint8_t* indices = staged + round16(s.vertexBytes);
    const std::uint32_t width = s.indexWidth();
    for (std::int32_t i = 0; i < s.meshCount; ++i) {
        const std::uint8_t* record = s.meshes + std::size_t(i) * Qmd2::kMeshRecord;
        const auto triangles = static_cast<std::uint32_t>(loadI32(record));
        const auto first = static_cast<std::uint64_t>(loadI32(record + 4));
        MeshEntry& mesh = d.meshes[i];
        mesh.indexCount = 3 * triangles;
        if (triangles == 0) {
            continue;
        }
        const std::uint64_t bytes = std::uint64_t(mesh.indexCount) * width;
        std::memcpy(indices, s.triangles + first * 3 * width, bytes);
        mesh.indexBuffer = createBuffer(D3D11_BIND_INDEX_BUFFER, bytes, indices);
        if (mesh.indexBuffer == nullptr) {
            return 0;
        }
        indices += bytes;
    }

    for (std::int32_t n = 0; n < d.nodeCount; ++n) {
        const std::uint8_t* node = d.nodes + std::size_t(n) * Qmd2::kNodeRecord;
        const std::int32_t first = loadI32(node + 28);
        for (std::int32_t j = 0; j < loadU16(node + 24); ++j) {
            const std::uint16_t entry = loadU16(s.attachments + std::size_t(first + j) * 2);
            Attachment& a = d.attachments[first + j];
            a.index = entry & 0xFFFu;
            switch (entry >> 12) {
            case 2:
            case 5:
            case 6:
                a.kind = kMaterial;
                a.target = d.materials + std::size_t(a.index) * Qmd2::kMaterialRecord;
                break;
            case 3:
                a.kind = kMesh;
                a.target = &d.meshes[a.index];
                break;
            case 4:
                a.kind = kPalette;
                a.target = d.palettes != nullptr ? d.palettes + std::size_t(a.index) * Qmd2::kPaletteRecord
                                                 : nullptr;
                break;
            default:
                a.kind = kNone;
                a.target = nullptr;
                break;
            }
        }
    }

    const bool sparse = s.sparseKeys();
    d.objAnime.bind(d.nodes, d.nodeCount, d.transforms, d.animations, d.keys, sparse, kEndFrame);
    d.matAnime.bind(d.materials, d.materialCount, d.channels, d.keys, sparse, kEndFrame);
    return 1;
}

void CQmd2::useTextureHandle(const Resource::Handle& handle) {
    Impl& d = *_impl;
    d.textureHandle = handle;
    d.texture = d.textureHandle.empty() ? nullptr : d.textureHandle.get();
}

void CQmd2::useTexture(const Texture* container) {
    _impl->textureHandle.release();
    _impl->texture = container;
}

const Texture* CQmd2::queryTexture() const {
    return _impl->texture;
}

void CQmd2::copyTextureHandle(Resource::Handle& out) const {
    out = _impl->textureHandle;
}

void CQmd2::setJointPalette(const Matrix44* palette) {
    _impl->jointPalette = palette;
}

void CQmd2::computeSkinMatricesMapped(Matrix44* out, Matrix44* work, const Matrix44* poses,
                                      const std::int32_t* map) const {
    _impl->skin(out, work, poses, map, true);
}

void CQmd2::computeSkinMatrices(Matrix44* out, Matrix44* work, const Matrix44* poses) const {
    _impl->skin(out, work, poses, nullptr, false);
}

void CQmd2::updateHeldSkin(const Matrix44* poses) {
    if (_impl->heldPose != nullptr && _impl->heldSkin != nullptr) {
        _impl->skin(_impl->heldSkin, _impl->heldPose, poses, nullptr, false);
    }
}

void CQmd2::bindJointsByHash(const std::uint32_t* hashes, std::int32_t count) {
    Impl& d = *_impl;
    for (std::int32_t i = 0; d.joints != nullptr && i < d.jointCount; ++i) {
        std::int16_t binding = -1;
        for (std::int32_t k = 0; hashes != nullptr && k < count && k <= 0x7FFF; ++k) {
            if (hashes[k] == d.jointHash(i)) {
                binding = static_cast<std::int16_t>(k);
                break;
            }
        }
        d.setPoseBinding(i, binding);
    }
}

void CQmd2::bindBuffers(bool reset) {
    Impl& d = *_impl;
    RenderState* state = RenderState::getInstance();
    if (reset) {
        RenderState::Description& p = state->pending();
        p.blendEnable = 1;
        p.blendMode = 0;
        p.depthEnable = 1;
        p.depthWrite = 1;
        p.depthFunc = 3;
        p.cullMode = 0;
        p.frontFace = 0;
    }
    state->apply();
    ID3D11DeviceContext* c = context();
    if (c != nullptr) {
        c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }
    if (d.paletteMode == 0 && d.jointCount != 0 && d.jointPalette != nullptr) {
        d.setBone(d.jointPalette);
    }
    if (c != nullptr) {
        const UINT offset = 0;
        c->IASetVertexBuffers(0, 1, &d.vertexBuffer, &d.stride, &offset);
    }
    d.bound = true;
}

void CQmd2::bindBuffersDefault() {
    bindBuffers(true);
}

void CQmd2::drawNode(const CQmd2Instance* argument, std::int32_t node) {
    Impl& d = *_impl;
    if (node < 0 || node >= d.nodeCount) {
        return;
    }
    const std::uint8_t* record = d.nodes + std::size_t(node) * Qmd2::kNodeRecord;
    const std::int32_t first = loadI32(record + 28);
    const std::int32_t count = loadU16(record + 24);
    ID3D11DeviceContext* c = context();
    for (std::int32_t j = 0; j < count; ++j) {
        const Attachment& a = d.attachments[first + j];
        switch (a.kind) {
        case kMaterial:
            bindMaterial(&a, argument);
            RenderState::getInstance()->apply();
            break;
        case kMesh: {
            const auto* mesh = static_cast<const MeshEntry*>(a.target);
            if (d.materialBound && c != nullptr && mesh->indexBuffer != nullptr) {
                c->IASetIndexBuffer(
                    mesh->indexBuffer,
                    (d.flags & Qmd2::kIndex32) != 0 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT, 0);
                c->DrawIndexed(mesh->indexCount, 0, 0);
            }
            break;
        }
        case kPalette:
            if (d.paletteMode != 0 && a.target != nullptr && d.jointPalette != nullptr) {
                d.setBone(d.jointPalette);
            }
            break;
        default:
            break;
        }
    }
}

void CQmd2::drawNodes(const CQmd2Instance* argument) {
    for (std::int32_t n = 0; n < _impl->nodeCount; ++n) {
        drawNode(argument, n);
    }
}

void CQmd2::drawNodePlain(std::int32_t node) {
    drawNode(nullptr, node);
}

void CQmd2::drawNodesPlain() {
    drawNodes(nullptr);
}

namespace {

// Sets a pass flag for one call and restores the flags after it.
template <class Draw> void withPassFlag(CQmd2& model, std::uint32_t flag, Draw draw) {
    const std::uint32_t before = model.getPassFlags();
    model.setPassFlags(before | flag);
    draw();
    model.setPassFlags(before);
}

} // namespace

void CQmd2::drawNodeOutline(std::int32_t node) {
    withPassFlag(*this, kPass1, [&] { drawNodePlain(node); });
}

void CQmd2::drawNodesOutline() {
    withPassFlag(*this, kPass1, [&] { drawNodesPlain(); });
}

void CQmd2::drawNodeFirstPass(std::int32_t node) {
    withPassFlag(*this, kPass0, [&] { drawNodePlain(node); });
}

void CQmd2::drawNodesFirstPass() {
    withPassFlag(*this, kPass0, [&] { drawNodesPlain(); });
}

void CQmd2::drawNodeExtra(std::int32_t node) {
    withPassFlag(*this, kPassExtra, [&] { drawNodePlain(node); });
}

void CQmd2::drawNodesExtra() {
    withPassFlag(*this, kPassExtra, [&] { drawNodesPlain(); });
}

void CQmd2::endDraw() {}

std::int32_t CQmd2::addVariant(std::uint32_t code, std::uint32_t attributeMask) {
    Impl& d = *_impl;
    for (std::uint32_t i = 0; i < d.variantCount; ++i) {
        if (d.variants[i].code == code && d.variants[i].attributeMask == attributeMask) {
            return static_cast<std::int32_t>(i);
        }
    }
    if (d.variantCount >= kVariantCapacity) {
        return -1;
    }
    d.variants[d.variantCount] = Variant{code, attributeMask, {}};
    return static_cast<std::int32_t>(d.variantCount++);
}

void CQmd2::addAndSelectVariant(std::uint32_t code) {
    selectVariantIndex(addVariant(code, _impl->attributeMask));
}

std::int32_t CQmd2::reservedQuery() const {
    return 0;
}

void CQmd2::clearVariant() {
    _impl->selectedVariant = 0;
}

bool CQmd2::selectVariant(std::uint32_t code, std::uint32_t attributeMask) {
    Impl& d = *_impl;
    for (std::uint32_t i = 0; i < d.variantCount; ++i) {
        if (d.variants[i].code == code && d.variants[i].attributeMask == attributeMask) {
            d.selectedVariant = i + 1;
            return true;
        }
    }
    return false;
}

bool CQmd2::selectVariantIndex(std::int32_t index) {
    Impl& d = *_impl;
    if (index < 0 || static_cast<std::uint32_t>(index) >= d.variantCount) {
        return false;
    }
    d.selectedVariant = static_cast<std::uint32_t>(index) + 1;
    return true;
}

void CQmd2::setMaterialCallback(Qmd2MaterialCallback callback, void* user) {
    _impl->materialCallback = callback;
    _impl->materialUser = user;
}

bool CQmd2::usesShaderCode(std::uint32_t code) const {
    const Impl& d = *_impl;
    for (std::int32_t i = 0; i < d.attachmentCount; ++i) {
        const Attachment& a = d.attachments[i];
        if (a.kind == kMaterial && loadU32(static_cast<const std::uint8_t*>(a.target) + 4) == code) {
            return true;
        }
    }
    return false;
}

void CQmd2::replaceShaderCode(std::uint32_t oldCode, std::uint32_t newCode) {
    Impl& d = *_impl;
    for (std::int32_t i = 0; i < d.attachmentCount; ++i) {
        const Attachment& a = d.attachments[i];
        if (a.kind != kMaterial) {
            continue;
        }
        std::uint8_t* material = d.materials + std::size_t(a.index) * Qmd2::kMaterialRecord;
        if (loadU32(material + 4) == oldCode) {
            std::memcpy(material + 4, &newCode, 4);
        }
    }
}

void CQmd2::getHeldJointMatrix(Matrix44& out, std::int32_t joint) const {
    const Impl& d = *_impl;
    out = d.heldPose != nullptr && joint >= 0 && joint < d.jointCount ? d.heldPose[joint]
                                                                      : Matrix44::identity();
}

void CQmd2::setHeldJointMatrix(const Matrix44& matrix, std::int32_t joint) {
    Impl& d = *_impl;
    if (d.heldPose == nullptr || d.heldSkin == nullptr || joint < 0 || joint >= d.jointCount) {
        return;
    }
    d.heldPose[joint] = matrix;
    if (d.inverseBinds != nullptr) {
        multiplyMatrix(d.heldSkin[joint], matrix, d.inverseBinds[joint]);
    }
}

std::int32_t CQmd2::findJointByHash(std::uint32_t hash) const {
    const Impl& d = *_impl;
    for (std::int32_t i = 0; d.joints != nullptr && i < d.jointCount; ++i) {
        if (d.jointHash(i) == hash) {
            return i;
        }
    }
    return -1;
}

std::int32_t CQmd2::findJointByName(const char* name) const {
    return findJointByHash(name != nullptr ? hashName(name) : 0u);
}

void CQmd2::bindMaterial(const Attachment* attachment, const CQmd2Instance* argument) {
    Impl& d = *_impl;
    d.materialBound = false;
    const auto* material = static_cast<const std::uint8_t*>(attachment->target);
    if (d.materialCallback != nullptr) {
        const void* replaced = d.materialCallback(static_cast<std::int32_t>(attachment->index),
                                                  d.materialUser, attachment, argument);
        if (replaced != nullptr) {
            material = static_cast<const std::uint8_t*>(replaced);
        }
    }
    std::uint32_t code = loadU32(material + 4);
    std::uint32_t mask = d.attributeMask;
    if ((d.passFlags & kPass1) == 0 && d.selectedVariant != 0) {
        code = d.variants[d.selectedVariant - 1].code;
    }
    if (argument != nullptr && argument->getOverwriteShader() != nullptr) {
        argument->getOverwriteShader()->rewrite(code, mask);
    }
    std::uint32_t layout = mask;
    std::int32_t index = findModelShader(code, mask, layout);
    const std::uint32_t passes = d.passFlags & (kPass0 | kPass1 | kPass2 | kPass3);
    if (passes != 0) {
        if (index < 0) {
            return;
        }
        const int pass = passes & kPass0 ? 0 : passes & kPass1 ? 1 : passes & kPass2 ? 2 : 3;
        index = modelShaderEntry(index)->passVariants[static_cast<std::size_t>(pass)];
        const ModelShaderEntry* variant = modelShaderEntry(index);
        if (variant == nullptr) {
            return;
        }
        layout = variant->attributeMask;
        code = withShaderOption(variant->code, shaderOption(code));
    } else if (index < 0) {
        code = shaderCode("QMD0");
        index = findModelShader(code, mask, layout);
        if (index < 0) {
            return;
        }
    }
    const ModelShaderEntry* entry = modelShaderEntry(index);
    if (entry->set == nullptr) {
        return;
    }
    if (d.bound) {
        RenderState::getInstance()->pending().blendMode = static_cast<std::int32_t>(entry->blendState);
    }
    entry->set->setShaders(entry->vertexShader, entry->pixelShader);
    if (!entry->set->bind(material, code, d.bound)) {
        return;
    }
    d.materialBound = true;
    if (d.texture != nullptr) {
        entry->set->bindTextures(d.texture, material, d.textureRefs, d.aux20, d.channels);
    }
    const std::uint32_t mapped = entry->set->mapShaderId(code);
    if (const Dx11Semantics* semantics = Dx11SemanticsManager::getInstance()->find(mapped, layout, mask)) {
        semantics->bind();
    }
    ConstantEngine::getInstance()->commit();
}

std::int32_t CQmd2::getNodeTexture(std::int32_t node) const {
    const Impl& d = *_impl;
    if (node < 0 || node >= d.nodeCount || d.textureRefs == nullptr) {
        return -1;
    }
    const std::uint8_t* record = d.nodes + std::size_t(node) * Qmd2::kNodeRecord;
    const std::int32_t first = loadI32(record + 28);
    const std::int32_t count = loadU16(record + 24);
    for (std::int32_t j = 0; j < count; ++j) {
        const Attachment& a = d.attachments[first + j];
        if (a.kind != kMaterial) {
            continue;
        }
        const auto* material = static_cast<const std::uint8_t*>(a.target);
        if (loadU16(material + 10) == 0) {
            return -1;
        }
        const std::uint16_t texture =
            loadU16(d.textureRefs + std::size_t(loadU16(material + 8)) * Qmd2::kTextureRefRecord + 4);
        return texture == 0xFFFF ? -1 : texture;
    }
    return -1;
}

std::int32_t CQmd2::getNodeCount() const {
    return _impl->nodeCount;
}
std::int32_t CQmd2::getJointCount() const {
    return _impl->jointCount;
}
std::int32_t CQmd2::getMeshCount() const {
    return _impl->meshCount;
}
std::int32_t CQmd2::getVertexCount() const {
    return _impl->vertexCount;
}
std::uint32_t CQmd2::getAttributeMask() const {
    return _impl->attributeMask;
}
std::uint32_t CQmd2::getPassFlags() const {
    return _impl->passFlags;
}
void CQmd2::setPassFlags(std::uint32_t flags) {
    _impl->passFlags = flags;
}
const CQmd2ObjAnime& CQmd2::getObjAnime() const {
    return _impl->objAnime;
}
const CQmd2MatAnime& CQmd2::getMatAnime() const {
    return _impl->matAnime;
}
const Matrix44* CQmd2::getInverseBindMatrices() const {
    return _impl->inverseBinds;
}
const CQmd2::MeshEntry* CQmd2::getMeshEntry(std::int32_t mesh) const {
    return mesh >= 0 && mesh < _impl->meshCount ? &_impl->meshes[mesh] : nullptr;
}
const CQmd2::Attachment* CQmd2::getAttachment(std::int32_t index) const {
    return index >= 0 && index < _impl->attachmentCount ? &_impl->attachments[index] : nullptr;
}
const std::uint8_t* CQmd2::getMaterial(std::int32_t index) const {
    return index >= 0 && index < _impl->materialCount
               ? _impl->materials + std::size_t(index) * Qmd2::kMaterialRecord
               : nullptr;
}
void CQmd2::setNodeFlag(bool on) {
    Impl& d = *_impl;
    for (std::int32_t n = 0; n < d.nodeCount; ++n) {
        std::uint8_t& flags = d.nodes[std::size_t(n) * Qmd2::kNodeRecord];
        flags = on ? std::uint8_t(flags | 1u) : std::uint8_t(flags & ~1u);
    }
}

bool CQmd2::getNodeFlag(std::int32_t node) const {
    const Impl& d = *_impl;
    return node >= 0 && node < d.nodeCount && (d.nodes[std::size_t(node) * Qmd2::kNodeRecord] & 1u) != 0;
}

CQmd2::NodeTable CQmd2::getNodeTable() const {
    return NodeTable{_impl->joints, _impl->joints != nullptr ? _impl->jointCount : 0};
}
void CQmd2::getBoundingBox(Vector4& minimum, Vector4& maximum) const {
    minimum = maximum = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const std::uint8_t* header = _impl->block;
    if (header == nullptr) {
        return;
    }
    // The first 40 header bytes head the block; the corners are at 16 and 28.
    minimum = {loadF32(header + 16), loadF32(header + 20), loadF32(header + 24), 1.0f};
    maximum = {loadF32(header + 28), loadF32(header + 32), loadF32(header + 36), 1.0f};
}

void* CQmd2::getBlock() const {
    return _impl->block;
}

} // namespace Xellib
