#include "Runtime/Private/Effect/EffectManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Private/Effect/FxModel.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

namespace XelEngine {

namespace {

constexpr std::uint32_t kTextureWorkBytes = 120;
// Model pack head: second word the count, from the sixth word one offset per model.
constexpr std::uint32_t kModelOffsetsAt = 20;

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
    std::array<EffectInstance, kSlotCount> slots{};
    std::int32_t nextSlot = 0;
    std::int32_t serial = 0;
    int drawCount = 0;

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

void EffectManager::Impl::beforeDrawLayer2(Xellib::Camera*, void*) {
    Fx::fxRenderDx11::getInstance()->endFrame();
}

void EffectManager::Impl::beforeDraw(Xellib::Camera*, void*) {}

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

void EffectManager::drawLayer(Xellib::Camera*, void* data) {
    if (data != nullptr) {
        ++static_cast<Impl*>(data)->drawCount;
    }
}

int EffectManager::drawCount() const {
    return _impl->drawCount;
}

} // namespace XelEngine
