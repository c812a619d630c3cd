#include "Runtime/Private/Effect/EffectManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Private/Effect/EffectPlay.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxModel.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Runtime/Private/Effect/FxShaderConstants.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ColorTarget.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

namespace XelEngine {

namespace {

constexpr std::uint32_t kTextureWorkBytes = 120;
// Model pack head: second word the count, from the sixth word one offset per model.
constexpr std::uint32_t kModelOffsetsAt = 20;

struct DrawGroup {
    std::int32_t order = 0;
    std::vector<EffectInstance*> queue;
};
using DrawList = std::vector<DrawGroup>;

bool anyQueued(const DrawList& list) {
    return std::any_of(list.begin(), list.end(), [](const DrawGroup& g) { return !g.queue.empty(); });
}

struct SortEntry {
    EffectInstance* instance;
    float depth;
    float elapsed;
};

void setTimer(float elapsed) {
    const float timer[4] = {Xellib::gameClock(), elapsed, 0.0f, 0.0f};
    Xellib::ConstantEngine::getInstance()->set(Xellib::ConstantEngine::kFloatArray,
                                               Fx::ShaderConstants::Timer, timer, 4);
}

// Every unit's emitter draws with the unit's colour and placement flags.
void drawUnits(EffectInstance& instance, std::vector<const EffectInstance*>& drawn) {
    if (instance.time < 0.0f) {
        return;
    }
    drawn.push_back(&instance);
    for (std::int32_t u = 0; u < instance.unitCount; ++u) {
        const Fx::EffectUnit& unit = instance.units[u];
        const Xellib::Vector4 colour{unit.colour.x, unit.colour.y, unit.colour.z, 1.0f};
        instance.unitEmitter(u)->draw(&colour, unit.placement);
    }
}

// The camera's matrices, eye and range into the effect parameters; blending on with preset 0.
void setUpCamera(Xellib::Camera* camera) {
    Fx::fxShaderDx11* shader = Fx::fxShaderDx11::getInstance();
    if (camera != nullptr) {
        shader->setView(camera->getViewMatrix());
        shader->setProject(camera->getProjectionMatrix());
        shader->setEye(camera->getPosition());
        shader->setNearFar(camera->getNear(), camera->getFar());
    }
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    pending.blendEnable = 1;
    pending.blendMode = 0;
}

} // namespace

struct EffectManager::Impl {
    struct Entry {
        std::unique_ptr<EffectDataSet> set = std::make_unique<EffectDataSet>();
        void* copy = nullptr;
        void* working = nullptr;
        void* textureWork = nullptr;
        std::unique_ptr<Xellib::DataTexture> texture;
        std::unique_ptr<Xellib::DataTexture*[]> textureArray;
        std::unique_ptr<Fx::fxModel[]> models;
        EngineMemory* memory = nullptr;
    };

    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<std::string> names;
    std::recursive_mutex mutex;
    // The draw context: lists live from a layer's before-draw callback to its draw routine.
    std::vector<SortEntry> sortBuffer;
    Xellib::Camera* camera = nullptr;
    std::int32_t sortMode = 1;
    const Xellib::Texture* sceneColour = nullptr;
    const Xellib::Texture* sceneDepth = nullptr;
    // Pass 0 sorted, pass 0 unsorted, pass 1 sorted, pass 1 unsorted.
    std::array<DrawList, 4> lists;
    std::array<EffectInstance, kSlotCount> slots{};
    std::int32_t nextSlot = 0;
    std::int32_t serial = 0;
    // Instances a play replaced: out of every handle at once, their slots kept until the deletion point,
    // as the draw side may be drawing them from the last sync's copy.
    std::vector<EffectInstance*> retired;
    int drawCount = 0;
    int captureCount = 0;
    // What the last layer drew, in order (an inspection view).
    std::vector<const EffectInstance*> drawn;

    // The groups stay with their queues emptied: a frame's lists allocate nothing once every order
    // has been seen.
    void clearLists() {
        for (DrawList& list : lists) {
            for (DrawGroup& group : list) {
                group.queue.clear();
            }
        }
    }
    void fetchSceneTextures();
    void capture();
    void drawSorted(const DrawList& list);

    static void remove(Entry& entry);
    static void beforeDrawLayer2(Xellib::Camera* camera, void* data);
    static void beforeDraw(Xellib::Camera* camera, void* data);
};

void EffectManager::Impl::remove(Entry& entry) {
    if (entry.memory != nullptr) {
        for (void* block : {entry.copy, entry.working, entry.textureWork}) {
            if (block != nullptr) {
                entry.memory->free(block);
            }
        }
    }
    entry.copy = entry.working = entry.textureWork = nullptr;
    entry.models.reset();
    entry.textureArray.reset();
    entry.texture.reset();
    entry.set.reset();
}

void EffectManager::Impl::beforeDrawLayer2(Xellib::Camera* camera, void* data) {
    Fx::fxRenderDx11::getInstance()->endFrame();
    beforeDraw(camera, data);
}

// Both layers empty every list, so layer 4 draws only what its own component walk queued.
void EffectManager::Impl::beforeDraw(Xellib::Camera* camera, void* data) {
    auto* impl = static_cast<Impl*>(data);
    impl->camera = camera;
    impl->clearLists();
}

void EffectManager::Impl::fetchSceneTextures() {
    const Xellib::PostEffectManager* post = Xellib::PostEffectManager::getInstance();
    auto* colour = const_cast<Xellib::ColorTarget*>(post->getCaptureColor());
    auto* depth = const_cast<Xellib::ColorTarget*>(post->getCaptureDepth());
    sceneColour = colour != nullptr ? colour->getTexture() : nullptr;
    sceneDepth = depth != nullptr ? depth->getTexture() : nullptr;
}

void EffectManager::Impl::capture() {
    Xellib::PostEffectManager::getInstance()->captureScene();
    ++captureCount;
    fetchSceneTextures();
}

// Back to front along the camera axis, equal depths in queue order.
void EffectManager::Impl::drawSorted(const DrawList& list) {
    Xellib::Matrix44 view = Xellib::Matrix44::identity();
    if (camera != nullptr) {
        view = camera->getViewMatrix();
    }
    for (const DrawGroup& group : list) {
        sortBuffer.clear();
        for (EffectInstance* instance : group.queue) {
            const Xellib::Matrix44& m = instance->world;
            float depth = 0.0f;
            for (int row = 0; row < 3; ++row) {
                depth += (m.m[row][3] - view.m[row][3]) * view.m[row][2];
            }
            auto at = std::upper_bound(sortBuffer.begin(), sortBuffer.end(), depth,
                                       [](float d, const SortEntry& e) { return d < e.depth; });
            sortBuffer.insert(at, SortEntry{instance, depth, instance->elapsed});
        }
        for (const SortEntry& entry : sortBuffer) {
            setTimer(entry.elapsed);
            drawUnits(*entry.instance, drawn);
        }
    }
}

EffectManager* EffectManager::getInstance() {
    // Created first, so a reset (newest first) destroys them after the manager that releases them.
    Fx::fxShaderDx11::getInstance();
    Fx::fxRenderDx11::getInstance();
    Fx::fxShaderAccessor::getInstance();
    return &Xellib::Singleton<EffectManager>::instance();
}

EffectManager::EffectManager() : _impl(std::make_unique<Impl>()) {
    Fx::fxShaderDx11::getInstance()->initialize();
    Fx::fxRenderDx11::getInstance()->initialize(kBatchVertices);
    if (ComponentManager* manager = findComponentManager()) {
        manager->addDrawCallback(&Impl::beforeDrawLayer2, 2, _impl.get());
        manager->addDrawCallback(&Impl::beforeDraw, 4, _impl.get());
        manager->addEffectDraw(2, _impl.get());
        manager->addEffectDraw(4, _impl.get());
    }
}

EffectManager::~EffectManager() {
    unregisterAll();
    Fx::fxRenderDx11::getInstance()->release();
    if (ComponentManager* manager = findComponentManager()) {
        manager->removeDrawCallback(&Impl::beforeDrawLayer2, 2, _impl.get());
        manager->removeDrawCallback(&Impl::beforeDraw, 4, _impl.get());
        manager->removeEffectDraw(2, _impl.get());
        manager->removeEffectDraw(4, _impl.get());
    }
}

void EffectManager::registerEffectData(const EffectData& data, std::string name) {
    auto owned = std::make_unique<Impl::Entry>();
    Impl::Entry& entry = *owned;
    _impl->entries.push_back(std::move(owned));
    EngineMemory* memory = getEngineMemory();
    entry.memory = memory;

    const std::string problem = EffectDataSet::check(data.image, data.size);
    if (!problem.empty()) {
        Xellib::Resource::logResourceError("effect data \"" + name + "\" left empty: " + problem);
    } else if (memory != nullptr) {
        entry.copy = memory->allocCpu(data.size, 16);
        const std::uint64_t working = EffectDataSet::workingSize(data.image, data.size);
        // An image whose tables are all empty still gets a (small) working block to build into.
        entry.working =
            working <= UINT32_MAX
                ? memory->allocCpu(static_cast<std::uint32_t>(std::max<std::uint64_t>(working, 16)), 16)
                : nullptr;
        if (entry.copy != nullptr && entry.working != nullptr) {
            std::memcpy(entry.copy, data.image, data.size);
            EffectDataSet::build(*entry.set, static_cast<std::uint8_t*>(entry.copy),
                                 static_cast<std::uint8_t*>(entry.working));
        }
    }

    entry.texture = std::make_unique<Xellib::DataTexture>();
    if (data.texturePack != nullptr && data.texturePackSize >= 8) {
        const std::uint32_t textures = Xellib::loadU32(data.texturePack + 4);
        const std::uint64_t bytes = std::uint64_t{textures} *
                                    std::max<std::uint64_t>(kTextureWorkBytes, sizeof(Xellib::TextureRecord));
        if (memory != nullptr && textures > 0 && bytes <= data.texturePackSize) {
            entry.textureWork = memory->allocCpu(static_cast<std::uint32_t>(bytes), 16);
        }
        try {
            if (textures == 0 || entry.textureWork != nullptr) {
                entry.texture->construct(data.texturePack, data.texturePackSize, entry.textureWork);
            }
        } catch (const Xellib::Resource::CorruptImage& error) {
            Xellib::Resource::logResourceError("effect textures of \"" + name +
                                               "\" refused: " + error.what());
        }
    }
    entry.textureArray = std::make_unique<Xellib::DataTexture*[]>(1);
    entry.textureArray[0] = entry.texture.get();
    entry.set->textureCount = 1;
    entry.set->textures = entry.textureArray.get();

    if (data.modelPack != nullptr) {
        try {
            const DataPack::Span head = DataPack::findHead(data.modelPack, data.modelPackSize);
            const std::uint32_t models = head.size >= 8 ? Xellib::loadU32(head.address + 4) : 0;
            if (head.size < kModelOffsetsAt || (head.size - kModelOffsetsAt) / 4 < models) {
                throw Xellib::Resource::CorruptImage("model offsets outside the head block");
            }
            entry.models = std::make_unique<Fx::fxModel[]>(models);
            for (std::uint32_t i = 0; i < models; ++i) {
                const std::uint32_t offset = Xellib::loadU32(head.address + kModelOffsetsAt + 4 * i);
                entry.models[i].reset();
                if (offset != 0 && offset < head.size) {
                    entry.models[i].build(head.address + offset, head.size - offset);
                } else {
                    entry.models[i].build(nullptr, 0);
                }
            }
            entry.set->modelCount = static_cast<std::int32_t>(models);
            entry.set->models = entry.models.get();
        } catch (const Xellib::Resource::CorruptImage& error) {
            Xellib::Resource::logResourceError("effect models of \"" + name + "\" refused: " + error.what());
            entry.models.reset();
            entry.set->modelCount = 0;
            entry.set->models = nullptr;
        }
    }
    _impl->names.push_back(std::move(name));
}

void EffectManager::unregisterAll() {
    // Instances point into the sets: any still playing ends now, and its handle finds its slot gone.
    _impl->retired.clear();
    for (EffectInstance& instance : _impl->slots) {
        if (instance.inUse.load(std::memory_order_acquire)) {
            instance.release();
        }
    }
    for (auto& entry : _impl->entries) {
        Impl::remove(*entry);
    }
    _impl->entries.clear();
    _impl->names.clear();
}

const Fx::EffectRecord* EffectManager::findEffect(std::uint32_t nameHash, const EffectDataSet** set) const {
    for (const auto& entry : _impl->entries) {
        if (const Fx::EffectRecord* effect = entry->set->findEffect(nameHash)) {
            if (set != nullptr) {
                *set = entry->set.get();
            }
            return effect;
        }
    }
    return nullptr;
}

std::size_t EffectManager::setCount() const {
    return _impl->entries.size();
}

const EffectDataSet& EffectManager::dataSet(std::size_t index) const {
    return *_impl->entries.at(index)->set;
}

const std::string& EffectManager::setName(std::size_t index) const {
    return _impl->names.at(index);
}

void EffectManager::play(const EffectPlayRequest& request, EffectPlay& handle) {
    const std::uint32_t hash = Xellib::hashName(request.name.c_str());
    const std::lock_guard<std::recursive_mutex> lock(_impl->mutex);
    if (handle.isValid()) {
        EffectInstance* replaced = handle.state().instance;
        replaced->serial.store(0, std::memory_order_release);
        _impl->retired.push_back(replaced);
    }
    handle.clear();
    const EffectDataSet* set = nullptr;
    const Fx::EffectRecord* effect = findEffect(hash, &set);
    if (effect == nullptr) {
        return;
    }
    EffectInstance* taken = nullptr;
    std::int32_t index = 0;
    for (int tested = 0; tested < kSlotCount && taken == nullptr; ++tested) {
        index = _impl->nextSlot;
        _impl->nextSlot = (_impl->nextSlot + 1) % kSlotCount;
        if (!_impl->slots[index].inUse.load(std::memory_order_acquire)) {
            taken = &_impl->slots[index];
        }
    }
    if (taken == nullptr) {
        return;
    }
    const std::int32_t serial = ++_impl->serial;
    if (!taken->fill(*effect, *set)) {
        return;
    }
    taken->serial.store(serial, std::memory_order_release);
    taken->inUse.store(true, std::memory_order_release);
    handle.attach(taken, index, serial, request.pass, request.order, request.depthSort);
    Fx::setFrameStep(1.0f);
    taken->world = request.matrix;
    taken->start(request.matrix, request.mirror != 0);
}

void EffectManager::releaseRetired() {
    const std::lock_guard<std::recursive_mutex> lock(_impl->mutex);
    for (EffectInstance* instance : _impl->retired) {
        instance->stop(true);
    }
    _impl->retired.clear();
}

const EffectInstance& EffectManager::slot(std::int32_t index) const {
    return _impl->slots.at(static_cast<std::size_t>(index));
}

std::int32_t EffectManager::slotsInUse() const {
    std::int32_t count = 0;
    for (const EffectInstance& instance : _impl->slots) {
        count += instance.inUse.load(std::memory_order_acquire) ? 1 : 0;
    }
    return count;
}

void EffectManager::addToDrawList(EffectInstance* instance, std::uint8_t pass, std::int32_t order,
                                  std::uint8_t depthSort) {
    DrawList& list = _impl->lists[(pass != 0 ? 2 : 0) + (depthSort != 0 ? 0 : 1)];
    auto at =
        std::find_if(list.begin(), list.end(), [order](const DrawGroup& g) { return g.order >= order; });
    if (at == list.end() || at->order != order) {
        at = list.insert(at, DrawGroup{order, {}});
    }
    at->queue.push_back(instance);
}

void EffectManager::drawLayer(Xellib::Camera* camera, void* data) {
    if (data == nullptr) {
        return;
    }
    auto* impl = static_cast<Impl*>(data);
    ++impl->drawCount;
    impl->drawn.clear();
    setUpCamera(camera);
    for (int pass = 0; pass < 2; ++pass) {
        const DrawList& sorted = impl->lists[2 * pass];
        const DrawList& unsorted = impl->lists[2 * pass + 1];
        if (!anyQueued(sorted) && !anyQueued(unsorted)) {
            continue;
        }
        impl->capture();
        impl->drawSorted(sorted);
        for (const DrawGroup& group : unsorted) {
            for (EffectInstance* instance : group.queue) {
                getInstance()->drawInstance(instance, camera);
            }
        }
    }
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(Fx::ShaderConstants::Color, white);
}

void EffectManager::drawInstance(EffectInstance* instance, Xellib::Camera* camera) {
    if (instance == nullptr || !instance->isAlive()) {
        return;
    }
    setUpCamera(camera);
    Fx::fxShaderDx11::getInstance()->setLocal(instance->world);
    _impl->fetchSceneTextures();
    setTimer(instance->elapsed);
    drawUnits(*instance, _impl->drawn);
}

const Xellib::Texture* EffectManager::sceneColourTexture() const {
    return _impl->sceneColour;
}

const Xellib::Texture* EffectManager::sceneDepthTexture() const {
    return _impl->sceneDepth;
}

int EffectManager::drawCount() const {
    return _impl->drawCount;
}

int EffectManager::captureCount() const {
    return _impl->captureCount;
}

const std::vector<const EffectInstance*>& EffectManager::drawnInstances() const {
    return _impl->drawn;
}

} // namespace XelEngine
