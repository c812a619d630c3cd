#include "Xellib/Source/Graphic/DeferredDecal.h"

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/HashName.h"

namespace Xellib {

namespace {

std::int32_t checkedCapacity(std::int32_t capacity) {
    return capacity > 0 && capacity <= DeferredLight::kMaxSlots ? capacity : 0;
}

std::unique_ptr<PrimitiveSet> boxSet(std::int32_t capacity) {
    std::vector<std::shared_ptr<PrimitiveBase>> primitives{std::make_shared<BoxPrimitive>()};
    return std::make_unique<PrimitiveSet>(std::move(primitives), static_cast<std::uint32_t>(capacity));
}

} // namespace

void LightHandle::setColor(float r, float g, float b, float a) {
    // Through a copy: the object stays held for the call even if this handle is dropped meanwhile.
    const LightHandle keep = *this;
    if (keep._object != nullptr) {
        keep._object->setColor(r, g, b, a);
    }
}

void LightHandle::setExtent(float x, float z) {
    const LightHandle keep = *this;
    if (keep._object != nullptr) {
        keep._object->setExtentXZ(x, z);
    }
}

void LightHandle::setTexture(const Texture* texture) const {
    if (_textureSlot != nullptr) {
        *_textureSlot = texture;
    }
}

void LightHandle::release() {
    _object = nullptr;
    _control.reset();
    _textureSlot = nullptr;
}

DeferredDecal::DeferredDecal(std::int32_t capacity)
    : DeferredLight(checkedCapacity(capacity), boxSet(checkedCapacity(capacity)),
                    std::make_unique<LightList>()),
      _textures(slotCount(), nullptr), _shaderCode(std::make_unique<std::uint32_t>(shaderCode("DDCS"))) {}

DeferredDecal::~DeferredDecal() = default;

const BoxPrimitive& DeferredDecal::box() const {
    return static_cast<const BoxPrimitive&>(*_meshes->meshes.front()->primitive);
}

LightHandle DeferredDecal::acquire() {
    std::lock_guard lock(_slotMutex);
    for (std::size_t i = 0; i < slotCount(); ++i) {
        if (slot(i)->isInUse()) {
            continue;
        }
        const Texture** textureSlot = &_textures[i];
        std::shared_ptr<DecalObject> decal = replaceSlot<DecalObject>(i, _meshes.get(), textureSlot);
        return LightHandle(decal.get(), decal, textureSlot);
    }
    return {};
}

void DeferredDecal::setupRenderState() {
    RenderState* state = RenderState::getInstance();
    RenderState::Description& pending = state->pending();
    pending.depthEnable = 0;
    pending.depthWrite = 0;
    pending.cullMode = 2;
    pending.blendEnable = 1;
    pending.blendMode = 0; // "Normal"
    state->apply();
}

std::uint32_t DeferredDecal::getShaderCode() const {
    return *_shaderCode;
}

void DeferredDecal::bindTextures() {
    // Register 0 is each decal's own texture.
    for (std::int32_t i = 1; i < 3; ++i) {
        if (const Texture* texture = _meshes->textures[i]) {
            texture->bind(0, i);
        }
    }
}

void DeferredDecal::draw(RenderUtil::DrawDesc& desc) {
    if (_meshes->meshes.empty()) {
        return;
    }
    PrimitiveSet::Mesh& mesh = *_meshes->meshes.front();
    desc.vertex = &mesh.primitive->vertex();
    desc.vertexCount = mesh.primitive->vertex().record()->count;
    desc.index = &mesh.primitive->index();
    desc.instance = &mesh.instance;
    desc.instanceCount = 1;
    ConstantEngine* constants = ConstantEngine::getInstance();
    std::lock_guard lock(_slotMutex);
    // Only the records the update wrote: a decal taken since has none, one let go since is skipped,
    // and every other one keeps its own offset.
    for (const WrittenRecord& written : _written) {
        const std::shared_ptr<ILightObject>& light = slot(written.slot);
        const bool sameLight = !written.light.owner_before(light) && !light.owner_before(written.light);
        if (!sameLight || !light->isInUse() || !isHeld(light)) {
            continue;
        }
        const Matrix44 scaled = light->getScaledMatrix();
        Matrix44 world;
        multiplyMatrix(world, _view, scaled);
        Matrix44 inverse;
        invertMatrix(inverse, world);
        if (!light->bindDecalTexture()) {
            DebugLog::getInstance().printError("Do decal rendering pass. but dont set to decal texture.");
            continue;
        }
        constants->set(ConstantEngine::kMatrix, hashName("Local"), &scaled, 1);
        constants->set(ConstantEngine::kMatrix, hashName("LocalInv"), &inverse, 1);
        constants->commit();
        mesh.instance.record()->value = written.offset;
        RenderUtil::drawIndexed(desc);
    }
    mesh.instance.record()->value = 0;
}

} // namespace Xellib
