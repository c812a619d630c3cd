#include "Game/Demo/DemoScreen.h"

#include "Game/Demo/AppEventerDemo.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int kLayer = DemoIllustComponent::kLayer;
constexpr int kWorldLayer = 1;
constexpr std::int32_t kColouredVertex = 1;
constexpr std::int32_t kTexturedVertex = 2;
constexpr std::int32_t kTriangleStrip = 5;
constexpr float kVisibleAlpha = 1e-4f;

void setScreenState() {
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    pending.blendEnable = 1;
    pending.cullMode = 0;
}

// Switches off and hands to the manager every component of the class it knows.
void retireAll(const char* className) {
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    if (manager == nullptr) {
        return;
    }
    for (XelEngine::Component::ComponentBase* found : manager->getComponents(className)) {
        found->setActive(false);
        manager->deleteComponent(found);
    }
}

template <typename T> T* createScreenComponent() {
    auto* created = XelEngine::createComponent<T>(true);
    created->requestStart(true);
    return created;
}

const Xellib::Texture* findIllustTexture(const DataPack::Head& pack, const std::string& name) {
    const auto& textures = pack.GetTextures();
    const auto found = textures.find(CHashWrap(name.c_str()));
    return found != textures.end() ? found->second : nullptr;
}

void drawIllust(const Xellib::Texture* texture, float alpha) {
    struct Vertex {
        float position[3];
        float colour[4];
        float uv[2];
    };
    const std::array<Vertex, 4> vertices{{{{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, alpha}, {0.0f, 0.0f}},
                                          {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, alpha}, {1.0f, 0.0f}},
                                          {{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, alpha}, {0.0f, 1.0f}},
                                          {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, alpha}, {1.0f, 1.0f}}}};
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    batcher->setTexture(texture, 0);
    batcher->draw(vertices.data(), 4, kTexturedVertex, kTriangleStrip, Xellib::shaderCode("2D00"));
    // The pack may go with the stage: the batcher keeps no texture of it.
    batcher->setTexture(nullptr, -1);
}

} // namespace

DemoIllustComponent::DemoIllustComponent() {
    setDrawLayer(kWorldLayer, false);
    setDrawLayer(kLayer, true);
}

void DemoIllustComponent::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName(kClassName);
}

void DemoIllustComponent::Publish(const IllustSlot& previous, const IllustSlot& current,
                                  CFileCatalog* catalog) {
    _param.previous = previous;
    _param.current = current;
    _param.catalog = catalog;
}

void DemoIllustComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    GameObject::draw(camera, layer, useSynced);
    if (layer != kLayer) {
        return;
    }
    const SyncParam& param = XelEngine::useSyncedValues() ? _param.drawSide() : _param;
    if (param.previous.name.empty() && param.current.name.empty()) {
        return;
    }
    if (param.previous.alpha <= 0.0f && param.current.alpha <= 0.0f) {
        return;
    }
    CFileCatalog::Entry* entry =
        param.catalog != nullptr ? param.catalog->Find(CHashWrap("demo_illust")) : nullptr;
    if (entry == nullptr) {
        return;
    }
    const DataPack::Head* pack = nullptr;
    try {
        pack = &entry->GetDataPack();
    } catch (const std::domain_error&) {
        return;
    }
    setScreenState();
    // The older image under the newer: a cross-fade holds the old one opaque while the new one comes in.
    for (const IllustSlot* slot : {&param.previous, &param.current}) {
        if (slot->alpha < kVisibleAlpha || slot->name.empty()) {
            continue;
        }
        // An image the pack lacks is left out; the other slot still draws.
        if (const Xellib::Texture* texture = findIllustTexture(*pack, slot->name)) {
            drawIllust(texture, slot->alpha);
        }
    }
}

DemoFadeComponent::DemoFadeComponent() {
    setDrawLayer(kWorldLayer, false);
    setDrawLayer(kLayer, true);
}

void DemoFadeComponent::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName(kClassName);
}

void DemoFadeComponent::sync() {
    setDrawLayer(kWorldLayer, false);
    setDrawLayer(kLayer, true);
}

void DemoFadeComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    GameObject::draw(camera, layer, useSynced);
    if (layer != kLayer) {
        return;
    }
    const float opacity = XelEngine::useSyncedValues() ? _param.drawSide().opacity : _param.opacity;
    if (opacity <= 0.001f) {
        return;
    }
    struct Vertex {
        float position[3];
        float colour[4];
    };
    const std::array<Vertex, 4> vertices{{{{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, opacity}},
                                          {{1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, opacity}},
                                          {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, opacity}},
                                          {{1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, opacity}}}};
    setScreenState();
    Xellib::Render2D::getInstance()->draw(vertices.data(), 4, kColouredVertex, kTriangleStrip,
                                          Xellib::shaderCode("2D00"));
}

TDemoIllust::TDemoIllust(IEvent* sceneHub, CFileCatalog* dataCatalog) : dataCatalog(dataCatalog) {
    sceneHub->AddChild(&_event);
    _event.Bind(CHashWrap("DispDemoIllust"), [this](void* data) {
        const auto* request = static_cast<const DemoIllustRequest*>(data);
        show(request->name != nullptr ? request->name : "", request->swapFrames);
        return false;
    });
    _event.Bind(CHashWrap("OutDemoIllust"), [this](void* data) {
        hide(*static_cast<const float*>(data));
        return false;
    });
    component = createScreenComponent<DemoIllustComponent>();
    publish();
}

TDemoIllust::~TDemoIllust() {
    retireAll(DemoIllustComponent::kClassName);
}

std::int32_t TDemoIllust::update() {
    const float step = GetTimerDeltaTime();
    for (IllustSlot* slot : {&previous, &current}) {
        if (slot->name.empty()) {
            continue;
        }
        slot->alpha = std::clamp(slot->alpha + step * slot->speed, -1.0f, 1.0f);
        if (slot->alpha <= kVisibleAlpha) {
            slot->name.clear();
        }
    }
    publish();
    return Running;
}

void TDemoIllust::show(const char* name, float swapFrames) {
    previous = current;
    previous.alpha = 1.0f;
    previous.speed = 0.0f;
    current.name = name;
    current.speed = swapFrames > 1.0f ? 1.0f / swapFrames : 0.0f;
    current.alpha = current.speed <= 0.001f ? 1.0f : 0.0f;
    publish();
}

void TDemoIllust::hide(float swapFrames) {
    previous = current;
    if (previous.name.empty()) {
        return;
    }
    previous.speed = swapFrames > 1.0f ? -1.0f / swapFrames : 0.0f;
    if (std::fabs(previous.speed) <= kVisibleAlpha) {
        previous.name.clear();
    }
    current.name.clear();
    publish();
}

void TDemoIllust::clear() {
    previous = IllustSlot{"", 1.0f, 0.0f};
    current = IllustSlot{"", 1.0f, 0.0f};
    publish();
}

void TDemoIllust::publish() {
    if (component != nullptr) {
        component->Publish(previous, current, dataCatalog);
    }
}

TDemoFade::TDemoFade(IEvent* sceneHub) {
    sceneHub->AddChild(&_event);
    _event.Bind(CHashWrap("DemoFadeIn"), [this](void* data) {
        fadeIn(*static_cast<const float*>(data));
        return false;
    });
    _event.Bind(CHashWrap("DemoFadeOut"), [this](void* data) {
        fadeOut(*static_cast<const float*>(data));
        return false;
    });
    _event.Bind(CHashWrap("DemoFadeReset"), [this](void*) {
        reset();
        return false;
    });
    component = createScreenComponent<DemoFadeComponent>();
}

TDemoFade::~TDemoFade() {
    retireAll(DemoFadeComponent::kClassName);
}

std::int32_t TDemoFade::update() {
    value = std::clamp(value + GetTimerDeltaTime() * speed, 0.0f, 1.0f);
    component->SetOpacity(value);
    component->setRender(mode != kOff, true);
    return Running;
}

void TDemoFade::fadeIn(float frames) {
    speed = frames > 0.01f ? -1.0f / frames : -1.0f;
    mode = kFadingIn;
    value = 1.0f;
}

void TDemoFade::fadeOut(float frames) {
    speed = frames > 0.01f ? 1.0f / frames : 1.0f;
    mode = kFadingOut;
    value = 0.0f;
}

void TDemoFade::reset() {
    mode = kOff;
    value = 0.0f;
}
