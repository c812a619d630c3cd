/*
 * Keeps the scene's post-effect settings and draws with them. Registering or removing a handle
 * leads to Refresh, which loads the top handle's document and either sends it out at once or posts
 * event 0, where a TPostEffectLerp child starts sending blended steps. Both ways end in the same
 * "UpdatePostEffect" event, whose handlers store the block, apply it and pass it to the
 * directional light. sync then copies the block for the drawing side, where Draw composites the
 * layer, hands the camera to the kit and runs it. InstallPostEffectHooks connects these steps to
 * the engine root.
 */
#include "PostEffect/TPostEffect.h"

#include "Common/ScreenColorQuad.h"
#include "Common/WorldFrameStep.h"
#include "PostEffect/PostEffectHandle.h"
#include "PostEffect/TDirectionalLight.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/TXelEngine.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::int32_t kDefaultCopy = -1; // "2D00" for the renderer's copy

// Gives null for a null task and for a task of another type, so the hooks below do nothing in both
// cases.
TPostEffect* asPostEffect(Xellib::Task* task) {
    return dynamic_cast<TPostEffect*>(task);
}

void sendUpdate(IEvent* owner, const PostEffectSettings& settings) {
    if (owner != nullptr) {
        owner->Send(CHashWrap("UpdatePostEffect"), const_cast<PostEffectSettings*>(&settings));
    }
}

} // namespace

// Turns a std::exception into a log line and false, so Refresh can skip its update and a blend
// under construction can carry on with the block it already has.
bool LoadPostEffectDocument(PostEffectSettings& settings, const CStringHash& name) {
    try {
        PostEffectSettings::Load(settings, name);
        return true;
    } catch (const std::exception& error) {
        DebugPrintf("PostEffect \"%s\" could not be read (%s); the look stays as it was.\n", name.GetString(),
                    error.what());
        return false;
    }
}

TPostEffect::TPostEffect(IEvent* owner) : _owner(owner) {
    _screenMesh.SetShaderCode(Xellib::shaderCode("FPE0"));
    _kit.SetRestartTask(this);
}

TPostEffect::~TPostEffect() {
    _events.RemoveAllHandlers();
    if (_owner != nullptr && _started) {
        _owner->RemoveChild(&_events);
    }
    if (_layerHandedOver) {
        Xellib::PostEffectManager::getInstance()->getLayerManager().releaseLayers();
    }
    if (_started) {
        // The resize callbacks point into the kit wrapper that goes with this task.
        Xellib::Hardware::getInstance()->setResizeCallbacks(nullptr, nullptr);
    }
    // The kit wrapper's own destructor clears kit-ready, shuts the kit down and frees its heaps.
}

std::int32_t TPostEffect::first() {
    // The kit starts before the handlers are bound: starting it writes the initial values over its
    // variables and would wipe out a look applied earlier.
    _kit.Init();
    Xellib::PostEffectManager* manager = Xellib::PostEffectManager::getInstance();
    _layer.width = manager->getWidth();
    _layer.height = manager->getHeight();
    _layer.allocWidth = 1920;
    _layer.allocHeight = 1080;
    _layer.colors = {Xellib::PostEffectTargetFormat{}};
    _layer.depth = 1;
    bindHandlers();
    _started = true;
    return Idle;
}

void TPostEffect::bindHandlers() {
    if (_owner == nullptr) {
        return;
    }
    _owner->AddChild(&_events);
    _events.Bind(CHashWrap("UpdatePostEffect"), [this](void* data) {
        if (data != nullptr) {
            onUpdatePostEffect(*static_cast<const PostEffectSettings*>(data));
        }
        return false;
    });
    // The light exists only when there is an owner. It is created before the second
    // "UpdatePostEffect" handler is bound, because that handler dereferences _light without a
    // check.
    _light = new TDirectionalLight();
    appendChild(_light);
    _events.Bind(CHashWrap("UpdatePostEffect"), [this](void* data) {
        if (data != nullptr) {
            static_cast<const PostEffectSettings*>(data)->ApplyToLight(*_light);
        }
        return false;
    });
    _events.Bind(CHashWrap("RegisterPostEffect"), [this](void* data) {
        onRegister(static_cast<CPostEffectHandle*>(data));
        return false;
    });
    _events.Bind(CHashWrap("UnregisterPostEffect"), [this](void* data) {
        onUnregister(static_cast<CPostEffectHandle*>(data));
        return false;
    });
    _events.Bind(CHashWrap("ResizeWindowPostEffect"), [this](void*) {
        Refresh();
        return false;
    });
    _events.Bind(CHashWrap("SkipNextPostEffectLerp"), [this](void*) {
        _skipNextBlend = true;
        return false;
    });
    for (const char* name : {"ToDefaultResolution", "ToActionResolution", "ToDemoResolution"}) {
        _events.Bind(CHashWrap(name), [](void*) { return false; });
    }
}

void TPostEffect::onUpdatePostEffect(const PostEffectSettings& settings) {
    // Refresh sends _settings itself, so the copy is skipped for that address; a blend sends its
    // own block, which is copied and so becomes the start of the next blend.
    if (&settings != &_settings) {
        _settings = settings;
    }
    _settings.Apply(_owner);
}

void TPostEffect::onRegister(CPostEffectHandle* handle) {
    if (handle == nullptr) {
        return;
    }
    // When the list is empty, the first handle is applied at once instead of blended to. This has
    // to be asked before Add puts the new handle in the list.
    if (TopHandle() == nullptr) {
        _skipNextBlend = true;
    }
    if (_handles.Add(handle, handle->priority)) {
        Refresh();
    }
}

void TPostEffect::onUnregister(CPostEffectHandle* handle) {
    if (_handles.Remove(handle)) {
        Refresh();
    }
}

CPostEffectHandle* TPostEffect::TopHandle() const {
    return _handles.TopAs<CPostEffectHandle>();
}

void TPostEffect::Refresh() {
    CPostEffectHandle* top = TopHandle();
    if (top == nullptr) {
        return;
    }
    // A running blend is stopped first, or its next step would overwrite the newer look. _settings
    // still holds its last step, so a following blend starts from there without a jump.
    if (_blend != nullptr) {
        _blend->setState(Finished);
        _blend = nullptr;
    }
    // The negated test also sends a NaN weight, along with zero and negative ones, down the
    // immediate path; the weight is later the divisor of the blend's progress.
    if (_skipNextBlend || !(top->weight > 0.0f)) {
        _skipNextBlend = false;
        if (LoadPostEffectDocument(_settings, top->name)) {
            sendUpdate(_owner, _settings);
        }
        return;
    }
    // Event 0 looks up the top handle again, so if the top changes before the event arrives, the
    // blend goes to the new one.
    PostEventAfter(this, 0.0f, 0);
}

std::int32_t TPostEffect::event(std::int32_t argument) {
    // Checked before the argument, because a pending blend event may be the one that brings the
    // news of a restart.
    if (_kit.TakeRestarted()) {
        // A resize restarted the kit with its initial variables and no colour grading.
        _settings.Apply(_owner);
    }
    if (argument == 0) {
        if (CPostEffectHandle* top = TopHandle()) {
            _blend = new TPostEffectLerp(_owner, _settings, *top);
            appendChild(_blend);
        }
    }
    return Idle;
}

void TPostEffect::sync() {
    // The layers are the drawing thread's: handed over here, registered as the next draw begins.
    if (_started && !_layerHandedOver) {
        Xellib::PostEffectManager::getInstance()->getLayerManager().requestLayers({_layer});
        _layerHandedOver = true;
    }
    _drawSettings = _settings;
}

void TPostEffect::CompositeLayer() {
    Xellib::PostEffectManager* manager = Xellib::PostEffectManager::getInstance();
    Xellib::PostEffectManager::LayerManager& layers = manager->getLayerManager();
    layers.endFrame();
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    pending.blendEnable = 0;
    pending.depthEnable = 0;
    pending.depthWrite = 0;
    const Xellib::PostEffectManager::LayerManager::Layer* layer =
        layers.getLayerCount() > 0 ? layers.getLayer(0) : nullptr;
    const Xellib::Texture* texture =
        layer != nullptr ? Xellib::PostEffectRenderer::textureOf(layer->target.getColor(0)) : nullptr;
    Xellib::PostEffectRenderer::getInstance()->copyTexture(texture, kDefaultCopy, false);
}

void TPostEffect::DrawScreenFilter() {
    if (!_screenMeshBuilt) {
        // Built here rather than at construction: the mesh's buffers belong to the drawing thread.
        _screenMesh.Build();
        _screenMeshBuilt = true;
    }
    _drawSettings.DrawScreenFilter(_screenMesh);
}

void TPostEffect::Draw() {
    CompositeLayer();
    XelEngine::ComponentManager* components = XelEngine::findComponentManager();
    Xellib::Camera* camera = components != nullptr ? components->getLayerCamera(1) : nullptr;
    if (camera == nullptr) {
        return;
    }
    CameraSnapshot now;
    now.nearValue = camera->getNear();
    now.farValue = camera->getFar();
    now.fov = camera->getFov();
    const Xellib::Matrix44 view = camera->getViewMatrix();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Writes the transpose: view.m[1][2] lands at 2 * 4 + 1 = 9.
            now.view[static_cast<std::size_t>(column * 4 + row)] = view.m[row][column];
        }
    }
    // The stored camera goes in as the previous one before it is replaced. The kit's near and far
    // do not travel here; pushFrame takes them from the depth-of-field variables.
    Yebis::setCamera(now.fov, now.view, _previousCamera.fov, _previousCamera.view);
    _previousCamera = now;
    DrawScreenColorQuad(_drawSettings);
    _drawSettings.RenderKit(*camera);
    Xellib::RenderState::getInstance()->resetFrame();
}

// All three blocks are copies, so the steps that overwrite the task's settings do not disturb the
// blend. _to starts as the current block; if the document cannot be read, the blend runs from a
// look to itself.
TPostEffectLerp::TPostEffectLerp(IEvent* owner, const PostEffectSettings& current,
                                 const CPostEffectHandle& handle)
    : _from(current), _to(current), _current(current), _owner(owner), _duration(handle.weight) {
    LoadPostEffectDocument(_to, handle.name);
}

std::int32_t TPostEffectLerp::first() {
    auto* timer =
        TTimerEvent<PostOnlyCallable>::Create(PostOnlyCallable{}, _duration, false, &_elapsed, 0, true);
    timer->timeSource = &GetGameTimerDeltaTime;
    appendChild(timer);
    return update();
}

std::int32_t TPostEffectLerp::update() {
    // With a duration of 2 and 0.5 elapsed, the step is 0.25 of the way from _from to _to.
    PostEffectSettings::Lerp(_current, _from, _to, _elapsed / _duration);
    sendUpdate(_owner, _current);
    return Running;
}

std::int32_t TPostEffectLerp::event(std::int32_t) {
    // Sends the exact target, since the last step may have fallen short of it.
    sendUpdate(_owner, _to);
    return Idle;
}

void DrawScreenColorQuad(const PostEffectSettings& settings) {
    float colours[4][4];
    for (int corner = 0; corner < 4; ++corner) {
        std::copy(settings.cornerColours[static_cast<std::size_t>(corner)].begin(),
                  settings.cornerColours[static_cast<std::size_t>(corner)].end(), colours[corner]);
    }
    DrawScreenColorQuad(colours, settings.blendMode);
}

void InstallPostEffectHooks(const Xellib::Texture* (*findEffectTexture)(const char* name)) {
    XelEngine::setPostEffectHooks({
        .createTask = [](IEvent* owner) -> Xellib::Task* { return new TPostEffect(owner); },
        .beginFrame =
            [](Xellib::Task* task) {
                if (TPostEffect* postEffect = asPostEffect(task)) {
                    postEffect->DrawSettings().BeginFrame();
                }
            },
        .drawScreenFilter =
            [](Xellib::Task* task) {
                if (TPostEffect* postEffect = asPostEffect(task)) {
                    postEffect->DrawScreenFilter();
                }
            },
        .draw =
            [](Xellib::Task* task) {
                if (TPostEffect* postEffect = asPostEffect(task)) {
                    postEffect->Draw();
                }
            },
        .drawScreenColorQuad = &DrawScreenColorQuad,
        .findEffectTexture = findEffectTexture,
    });
}
