#include "Xellib/Source/Graphic/DeferredLight.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ModuleShaderConstants.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/Assert.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"

namespace Xellib {

namespace {

// Position plus the eight instance elements.
constexpr std::uint32_t kVariant = 0xFF00001;

ID3D11DeviceContext* context() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

} // namespace

DeferredLight::DeferredLight(std::int32_t slotCount, std::unique_ptr<PrimitiveSet> meshes,
                             std::unique_ptr<LightList> lights)
    : _meshes(std::move(meshes)),
      _lights(lights != nullptr ? std::move(lights) : std::make_unique<LightList>()) {
    _lights->slots.clear();
    XEL_ASSERT(_meshes != nullptr, "a deferred renderer needs its mesh set");
    if (_meshes == nullptr) {
        _meshes = std::make_unique<PrimitiveSet>(std::vector<std::shared_ptr<PrimitiveBase>>{}, 0);
        return;
    }
    if (slotCount <= 0 || slotCount > kMaxSlots) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(slotCount);
    _lights->block = MemAlign(16, count * kLightRecordSize, "..\\Xellib\\Source\\Graphic\\DeferredLight",
                              "Xellib::DeferredLight::DeferredLight", 168);
    if (_lights->block == nullptr) {
        return; // no record table entry: a renderer without slots
    }
    _lights->slots.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        _lights->slots.push_back(inRecord(new (record(i)) DeadLight()));
    }
}

DeferredLight::~DeferredLight() {
    for (std::size_t i = 0; i < _lights->slots.size(); ++i) {
        _lights->slots[i]->~ILightObject();
    }
    _lights->slots.clear();
    if (_lights->block != nullptr) {
        MemFree(_lights->block);
        _lights->block = nullptr;
    }
    _lights.reset();
    _meshes.reset();
}

void* DeferredLight::record(std::size_t index) const {
    return static_cast<std::uint8_t*>(_lights->block) + index * kLightRecordSize;
}

void DeferredLight::resetToDead(std::size_t index) {
    _lights->slots[index]->~ILightObject();
    _lights->slots[index] = inRecord(new (record(index)) DeadLight());
}

void DeferredLight::setupRenderState() {
    RenderState* state = RenderState::getInstance();
    RenderState::Description& pending = state->pending();
    pending.depthEnable = 0;
    pending.depthWrite = 0;
    pending.cullMode = 2;
    const std::int32_t mode = _meshes != nullptr ? _meshes->blendMode : 0;
    if (mode == 0 || mode == 1) {
        pending.blendEnable = 1;
        pending.blendMode = 1; // "Add"
    } else if (mode == 2 || mode == 3) {
        pending.blendEnable = 0;
        pending.blendMode = 5;
    }
    state->apply();
}

std::uint32_t DeferredLight::getShaderCode() const {
    const std::int32_t mode = _meshes != nullptr ? _meshes->blendMode : 0;
    return mode >= 0 && mode <= 3 ? shaderCode("DLOC") : 0u;
}

void DeferredLight::prepareDraw(RenderUtil::DrawDesc& desc) {
    setupRenderState();
    desc = {};
    desc.code = getShaderCode();
    desc.vertexCount = 0;
    desc.variant = kVariant;
    desc.topology = 4;
    desc.bindOnly = 0;
    desc.instanceCount = 1;
    // The input layout of (code, variant, variant) is bound with the buffers at the draw.
    Shader::getInstance()->bind(desc.code, kVariant);
}

void DeferredLight::setMatrices(const Matrix44& view, const Matrix44& projection) {
    ConstantEngine* constants = ConstantEngine::getInstance();
    Matrix44 inverse;
    invertMatrix(inverse, projection);
    constants->set(ConstantEngine::kMatrix, DeferredLightConstants::View, &view, 1);
    constants->set(ConstantEngine::kMatrix, DeferredLightConstants::Project, &projection, 1);
    constants->set(ConstantEngine::kMatrix, DeferredLightConstants::ViewProject, &inverse, 1);
    _view = view;
}

void DeferredLight::bindTextures() {
    for (std::int32_t i = 0; i < 3; ++i) {
        if (const Texture* texture = _meshes->textures[i]) {
            texture->bind(0, i);
        }
    }
}

void DeferredLight::update(const Matrix44& view) {
    ID3D11DeviceContext* c = context();
    for (auto& mesh : _meshes->meshes) {
        mesh->count = 0;
        mesh->cursor = nullptr;
        ID3D11Buffer* buffer = mesh->instance.record()->buffer;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (c != nullptr && buffer != nullptr &&
            checkD3D(c->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") >= 0) {
            mesh->cursor = static_cast<std::uint8_t*>(mapped.pData);
        }
    }
    {
        std::lock_guard lock(_slotMutex);
        _written.clear();
        PrimitiveSet::Mesh* first = _meshes->meshes.empty() ? nullptr : _meshes->meshes.front().get();
        for (std::size_t i = 0; i < _lights->slots.size(); ++i) {
            const std::shared_ptr<ILightObject>& slot = _lights->slots[i];
            if (!slot->isInUse()) {
                continue;
            }
            if (!isHeld(slot)) {
                resetToDead(i);
                continue;
            }
            const std::uint32_t before = first != nullptr ? first->count : 0;
            slot->writeInstance(view);
            if (first != nullptr && first->count != before) {
                _written.push_back({i, before * PrimitiveSet::kRecordSize, slot});
            }
        }
    }
    for (auto& mesh : _meshes->meshes) {
        if (mesh->cursor != nullptr) {
            c->Unmap(mesh->instance.record()->buffer, 0);
        }
        mesh->cursor = nullptr;
    }
}

void DeferredLight::draw(RenderUtil::DrawDesc& desc) {
    for (auto& mesh : _meshes->meshes) {
        if (mesh->count == 0 || mesh->primitive == nullptr) {
            continue;
        }
        desc.vertex = &mesh->primitive->vertex();
        desc.vertexCount = mesh->primitive->vertex().record()->count;
        desc.index = &mesh->primitive->index();
        desc.instance = &mesh->instance;
        desc.instanceCount = mesh->count;
        RenderUtil::drawIndexed(desc);
    }
}

} // namespace Xellib
