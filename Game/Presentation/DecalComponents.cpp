/*
 * Places decals in the world and draws them through a pooled renderer. Spawning takes a decal
 * object from the pool and hands it to a field decal, whose implementation child writes transform,
 * colour and texture into it; the renderer then draws the pool in its own layer. Pool changes and
 * the draw take the renderer's mutex, because they run on different threads. The field decal adds
 * a lifetime and a fade on top, and the rest manages the one blood decal renderer and finds or
 * clears live decals.
 */
#include "Game/Presentation/DecalComponents.h"

#include "Common/TimerEventComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>

using XelEngine::Component::ComponentBase;

namespace {

constexpr std::int32_t kBloodDecalCapacity = 300;
constexpr int kDecalLayer = 8;
constexpr std::int32_t kClampAddressing = 2;
// The decal draw reads the decal texture, the scene depth twice and the scene colour.
constexpr int kDecalSamplers = 4;

CDecalRendererComponent* g_bloodDecalRenderer = nullptr;

void resetDecalComponentsForTesting() {
    g_bloodDecalRenderer = nullptr;
}
const Xellib::SingletonResetRegistration g_resetDecalComponents(&resetDecalComponentsForTesting);

// A null target yields a null texture, so a missing depth capture unbinds the slots instead of
// being dereferenced.
Xellib::Texture* targetTexture(const Xellib::ColorTarget* target) {
    return target != nullptr ? const_cast<Xellib::ColorTarget*>(target)->getTexture() : nullptr;
}

// The list is emptied first, so without a component manager the caller gets an empty list and
// false, not stale entries.
bool collect(const char* className, std::vector<ComponentBase*>& found) {
    found.clear();
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        found = manager->getComponents(className);
    }
    return !found.empty();
}

void retire(ComponentBase* component) {
    component->setActive(false);
    XelEngine::getComponentManager()->deleteComponent(component);
}

// Writes the decal's running time into its elapsed field; removes the decal when the lifetime is over.
struct DecalLifeEnd {
    // A plain pointer that does not own the decal. The timer carrying it is attached as the
    // decal's child in SetLifeTime.
    CFieldDecalComponent* decal;
    void operator()() const { retire(decal); }
};

} // namespace

CDecalRendererComponent::CDecalRendererComponent(std::int32_t capacity) : _renderer(capacity) {
    // Moves the renderer out of layer 1 and into the decal layer, where the scene captures it
    // reads are used.
    setDrawLayer(1, false);
    setDrawLayer(kDecalLayer, true);
}

CDecalRendererComponent::~CDecalRendererComponent() {
    // Field decals are its children: they go first, giving their decals back while the pool and its lock
    // still stand (the base would end them after both).
    const std::vector<XelEngine::Component::ComponentBase*> children = getChildren();
    // The loop runs over a copy of the child list, so detaching a child does not disturb the
    // iteration.
    for (XelEngine::Component::ComponentBase* child : children) {
        detachChild(child);
        child->onParentDestroy();
    }
}

void CDecalRendererComponent::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName(kClassName);
}

void CDecalRendererComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    GameObject::draw(camera, layer, useSynced);
    if (camera == nullptr) {
        return;
    }
    // Held to the end of the draw, so no decal is taken, released or changed while the pool is
    // being read.
    std::lock_guard lock(_mutex);
    const Xellib::PostEffectManager* post = Xellib::PostEffectManager::getInstance();
    Xellib::PostEffectRenderer::bindTexture(post->getCaptureColor(), 3);
    Xellib::Texture* depth = targetTexture(post->getCaptureDepth());
    // The same depth texture fills slots 1 and 2 through the mesh textures, while the scene colour
    // is bound directly to slot 3 above.
    _renderer.meshes().textures[1] = depth;
    _renderer.meshes().textures[2] = depth;
    const Xellib::Matrix44 view = camera->getViewMatrix();
    const Xellib::Matrix44 projection = camera->getProjectionMatrix();
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    for (int slot = 0; slot < kDecalSamplers; ++slot) {
        pending.samplers[static_cast<std::size_t>(slot)].addressU = kClampAddressing;
        pending.samplers[static_cast<std::size_t>(slot)].addressV = kClampAddressing;
        pending.samplers[static_cast<std::size_t>(slot)].addressW = kClampAddressing;
    }
    Xellib::RenderUtil::DrawDesc desc;
    _renderer.prepareDraw(desc);
    _renderer.setMatrices(view, projection);
    Xellib::ConstantEngine::getInstance()->commit();
    _renderer.bindTextures();
    _renderer.update(view);
    _renderer.draw(desc);
}

CDecalComponent::CDecalComponent(CDecalRendererComponent* renderer, Xellib::LightHandle decal) {
    // A handle passed in is used as it is; only an empty one leads to a take from the pool. The
    // lock ends with this block, before the child is created and attached. If the pool gives
    // nothing, the child holds an empty handle and its writes do nothing.
    if (!decal && renderer != nullptr) {
        std::lock_guard lock(renderer->mutex());
        decal = renderer->renderer().acquire();
    }
    _impl = XelEngine::createComponent<CDecalComponentImpl>(true, renderer, std::move(decal));
    attachChild(_impl);
}

void CDecalComponent::setRender(bool render, bool recursive) {
    CComponentExtension::setRender(render, recursive);
    // The child is told directly, so its render factor is refreshed even when recursive is false.
    _impl->setRender(render, recursive);
}

void CDecalComponent::SetColor(const std::array<float, 4>& color) {
    _impl->SetColor(color);
}

void CDecalComponent::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName(kClassName);
}

CDecalComponentImpl::CDecalComponentImpl(CDecalRendererComponent* renderer, Xellib::LightHandle decal)
    : _decal(std::move(decal)), _renderer(renderer) {
    // The shown factor is still 0 here, so the pooled object starts with alpha 0, whatever its
    // earlier colour was.
    PushColor();
}

CDecalComponentImpl::~CDecalComponentImpl() {
    if (_renderer != nullptr) {
        // The release changes the pool and therefore needs the lock. The renderer must still exist
        // at this point, which is why its destructor detaches and ends its children first.
        std::lock_guard lock(_renderer->mutex());
        _decal.release();
    }
}

void CDecalComponentImpl::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName(kClassName);
}

void CDecalComponentImpl::setRender(bool render, bool recursive) {
    CComponentExtension::setRender(render, recursive);
    // The factor comes from the requested-state flag after the base call has run, not from the
    // argument.
    _renderFactor = extensionFlags[kRenderSet + kRequested] ? 1.0f : 0.0f;
    PushColor();
}

void CDecalComponentImpl::update(float step) {
    ComponentBase::update(step);
    // From the first update on, the shown factor stays 1 and the alpha depends on the colour and
    // the render factor alone.
    _shown = 1.0f;
    PushColor();
}

void CDecalComponentImpl::updateTransform() {
    ComponentBase::updateTransform();
    if (!_decal || _renderer == nullptr) {
        return;
    }
    Xellib::Vector4 position;
    Xellib::Vector4 scale;
    Xellib::Matrix44 world;
    getWorldPosition(position);
    getWorldScale(scale);
    getWorldMatrix(world);
    // The forward axis is the third column of the world matrix. Dividing by its length takes the
    // scale out; a zero-length axis is left as it is, which avoids a division by zero and makes
    // start and end coincide.
    Xellib::Vector4 forward{world.m[0][2], world.m[1][2], world.m[2][2], 0.0f};
    const float length = std::sqrt(Xellib::dot3(forward, forward));
    if (length > 0.0f) {
        forward = {forward.x / length, forward.y / length, forward.z / length, 0.0f};
    }
    // The start lies half the depth behind the position. At (0, 0, 10) facing +z with a z scale of
    // 4, start is (0, 0, 8) and end, one unit on, is (0, 0, 9).
    const float back = scale.z * 0.5f;
    const Xellib::Vector4 start{position.x - forward.x * back, position.y - forward.y * back,
                                position.z - forward.z * back, 1.0f};
    const Xellib::Vector4 end{start.x + forward.x, start.y + forward.y, start.z + forward.z, 1.0f};
    // Everything above works on locals, so the lock covers just the writes to the pooled object.
    std::lock_guard lock(_renderer->mutex());
    Xellib::DecalObject* object = _decal.get();
    object->setPosition(start.x, start.y, start.z, 1.0f);
    object->setDirection(start, end);
    // The decal object's Y extent is its depth, so the component's z scale goes there and its x
    // and y scales fill the XZ pair.
    object->setExtentXZ(scale.x, scale.y);
    object->setExtentY(scale.z);
}

void CDecalComponentImpl::SetTexture(const Xellib::Texture* texture) {
    _texture = texture;
    if (_decal && _renderer != nullptr) {
        std::lock_guard lock(_renderer->mutex());
        _decal.setTexture(texture);
    }
}

void CDecalComponentImpl::SetColor(const std::array<float, 4>& color) {
    _color = color;
    PushColor();
}

// Without a decal object the result is four zeros.
std::array<float, 4> CDecalComponentImpl::AppliedColor() const {
    if (!_decal) {
        return {};
    }
    const Xellib::Vector4 color = _decal.get()->getColor();
    return {color.x, color.y, color.z, color.w};
}

void CDecalComponentImpl::PushColor() {
    if (!_decal || _renderer == nullptr) {
        return;
    }
    std::lock_guard lock(_renderer->mutex());
    // A hidden decal keeps its stored colour: alpha 0.8 with render factor 0 is pushed as 0, and
    // returns as 0.8 once the factor is 1 again.
    _decal.setColor(_color[0], _color[1], _color[2], _color[3] * _shown * _renderFactor);
}

CFieldDecalComponent::CFieldDecalComponent(CDecalRendererComponent* renderer, Xellib::LightHandle decal)
    : CDecalComponent(renderer, std::move(decal)) {}

void CFieldDecalComponent::registerClassNames() {
    CDecalComponent::registerClassNames();
    registerClassName(kClassName);
}

void CFieldDecalComponent::update(float step) {
    CDecalComponent::update(step);
    // Without a fade and a lifetime the colour does not change over time, so nothing is pushed
    // again here.
    if (fade && lifeTime > 0.0f) {
        ApplyFade();
    }
}

void CFieldDecalComponent::SetColor(const std::array<float, 4>& color) {
    // The unfaded colour is kept apart from the one pushed to the child, so each fade starts from
    // the full alpha and does not compound.
    ownColor = color;
    ApplyFade();
}

void CFieldDecalComponent::ApplyFade() {
    float alpha = ownColor[3];
    if (fade && lifeTime > 0.0f) {
        const float t = elapsed / lifeTime;
        // The fourth power keeps the decal nearly opaque until late: at half its life the factor
        // is 0.9375, at 0.9 of it about 0.34.
        alpha *= 1.0f - t * t * t * t;
    }
    impl()->SetColor({ownColor[0], ownColor[1], ownColor[2], alpha});
}

void CFieldDecalComponent::SetLifeTime(float seconds) {
    // Returning here keeps a decal from getting a second timer that would also write elapsed and
    // retire it.
    if (lifeTime > 0.0f) {
        return;
    }
    lifeTime = seconds;
    auto* timer = XelEngine::createComponent<CTimerEventComponent<DecalLifeEnd>>(true, DecalLifeEnd{this});
    timer->interval = seconds;
    timer->repeat = false;
    // The timer writes its running time straight into this decal's field, which ApplyFade reads,
    // so it must not outlive the decal.
    timer->elapsedPointer = &elapsed;
    attachChild(timer);
}

CFieldDecalComponent* SpawnFieldDecal(CDecalRendererComponent* renderer, const Xellib::Texture* texture) {
    if (renderer == nullptr) {
        return nullptr;
    }
    Xellib::LightHandle decal;
    {
        // Only the pool's take: the attach below waits for the renderer's tree lock, which a worker
        // placing a decal holds while it waits for this one.
        std::lock_guard lock(renderer->mutex());
        decal = renderer->renderer().acquire();
    }
    if (!decal) {
        // A spent pool ends here, before any component is created.
        return nullptr;
    }
    // The handle is already filled, so the base constructor takes no second object from the pool.
    auto* field = XelEngine::createComponent<CFieldDecalComponent>(true, renderer, std::move(decal));
    field->requestStart(true);
    renderer->attachChild(field);
    field->impl()->SetTexture(texture);
    return field;
}

void CreateBloodDecalRenderer() {
    // An existing renderer is retired first, so creating again replaces it and the global pointer
    // refers to the newest one.
    DestroyBloodDecalRenderer();
    auto* renderer = XelEngine::createComponent<CDecalRendererComponent>(true, kBloodDecalCapacity);
    renderer->renderer().setShaderCode(Xellib::shaderCode("BLD0"));
    renderer->requestStart(true);
    g_bloodDecalRenderer = renderer;
}

void DestroyBloodDecalRenderer() {
    if (g_bloodDecalRenderer == nullptr) {
        return;
    }
    retire(g_bloodDecalRenderer);
    // Cleared at once, so BloodDecalRenderer returns null from here on and a second destroy does
    // nothing.
    g_bloodDecalRenderer = nullptr;
}

CDecalRendererComponent* BloodDecalRenderer() {
    return g_bloodDecalRenderer;
}

bool FindDecalComponents(std::vector<ComponentBase*>& found) {
    // Field decals register this class name as well as their own, so they belong to this search
    // too.
    return collect(CDecalComponent::kClassName, found);
}

bool FindFieldDecalComponents(std::vector<ComponentBase*>& found) {
    return collect(CFieldDecalComponent::kClassName, found);
}

void ClearDecalComponents() {
    std::vector<ComponentBase*> found;
    if (!FindDecalComponents(found)) {
        return;
    }
    for (ComponentBase* decal : found) {
        decal->setActive(false);
        // A decal with a parent is only deactivated here and keeps its pooled object until it is
        // destroyed.
        if (decal->getParent() == nullptr) {
            XelEngine::getComponentManager()->deleteComponent(decal);
        }
    }
}

void ClearFieldDecals() {
    std::vector<ComponentBase*> found;
    if (!FindFieldDecalComponents(found)) {
        return;
    }
    for (ComponentBase* decal : found) {
        // Unlike ClearDecalComponents, this deletes decals that still have a parent, so the
        // renderer remains while its field decals go.
        retire(decal);
    }
}
