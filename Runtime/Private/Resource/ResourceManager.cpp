#include "Runtime/Private/Resource/ResourceManager.h"

#include "Runtime/Private/System/EngineAssert.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Qmd/Qcm.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/ResourceErrorLog.h"
#include "Xellib/Source/Resource/TypePolicies.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

#include <new>
#include <string>

namespace XelEngine::Private {
namespace {

constexpr int kTypeCount = 5;
constexpr const char* kPath = "Runtime\\Private\\Resource\\ResourceManager";

std::uint32_t hashOf(const char* name) {
    return Xellib::hashName(name == nullptr ? "" : name);
}

// An empty working block still gets a few bytes, so a valid empty image is not a missing block.
void* allocData(EngineMemory& memory, std::uint64_t size) {
    if (size > 0xFFFFFFFFu) {
        return nullptr;
    }
    return memory.allocCpu(size == 0 ? 16u : static_cast<std::uint32_t>(size), 16);
}

void destroyObject(int type, void* object) {
    switch (type) {
    case ResourceManager::kModel:
        static_cast<Xellib::CQmd2*>(object)->~CQmd2();
        break;
    case ResourceManager::kTexture:
        static_cast<Xellib::DataTexture*>(object)->~DataTexture();
        break;
    case ResourceManager::kMotion:
        static_cast<Xellib::CQmo*>(object)->~CQmo(); // virtual: an expanded motion goes as one
        break;
    case ResourceManager::kCameraMotion:
        static_cast<Xellib::CQcm*>(object)->~CQcm();
        break;
    default: // the qmv record is plain data
        break;
    }
}

// The working-data size of an image of the type; throws CorruptImage for an image it cannot size.
std::uint64_t dataSize(int type, bool expanded, const std::uint8_t* image, std::uint64_t size) {
    switch (type) {
    case ResourceManager::kModel:
        return Xellib::CQmd2::computeImageSize(image, size);
    case ResourceManager::kTexture: {
        const std::uint64_t count = image != nullptr && size >= 8 ? Xellib::loadU32(image + 4) : 0;
        // Every texture of the set has an offset word in the image.
        if (count * 4 > size) {
            throw Xellib::Resource::CorruptImage("texture set: more textures than the image holds");
        }
        return count * sizeof(Xellib::TextureRecord);
    }
    case ResourceManager::kMotion: {
        const std::uint64_t bytes = expanded ? Xellib::QmoExpand::computeBlockSize(image, size)
                                             : Xellib::CQmo::computeImageSize(image, size);
        if (bytes == 0) {
            throw Xellib::Resource::CorruptImage("motion: head cut short");
        }
        return bytes;
    }
    case ResourceManager::kMotionVariant:
        return Xellib::Resource::qmvBlockSize(image,
                                              size > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(size));
    case ResourceManager::kCameraMotion: {
        const std::uint64_t bytes = Xellib::CQcm::computeImageSize(image, size);
        if (bytes == 0) {
            throw Xellib::Resource::CorruptImage("camera motion: head cut short");
        }
        return bytes;
    }
    default:
        return 0;
    }
}

template <class T> T* place(void* block) {
    return new (block) T();
}

// Constructs the object in its block and lays the image out into the data block; false when the image
// is refused. Throws CorruptImage like the objects' own construction.
bool buildObject(int type, bool expanded, const std::uint8_t* image, std::uint64_t size, void* objectBlock,
                 void* dataBlock, void*& object) {
    const auto size32 = static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
    switch (type) {
    case ResourceManager::kModel: {
        auto* model = place<Xellib::CQmd2>(objectBlock);
        object = model;
        return model->construct(image, size, dataBlock, nullptr) != 0;
    }
    case ResourceManager::kTexture: {
        auto* texture = place<Xellib::DataTexture>(objectBlock);
        object = texture;
        if (image != nullptr) {
            texture->construct(image, size32, dataBlock);
        }
        return true;
    }
    case ResourceManager::kMotion: {
        Xellib::CQmo* motion =
            expanded ? place<Xellib::QmoExpand>(objectBlock) : place<Xellib::CQmo>(objectBlock);
        object = motion;
        return motion->construct(image, size, dataBlock) == 0;
    }
    case ResourceManager::kMotionVariant: {
        auto* variant = place<Xellib::Resource::QmvRecord>(objectBlock);
        object = variant;
        Xellib::Resource::constructQmv(*variant, image, size32, dataBlock);
        return true;
    }
    case ResourceManager::kCameraMotion: {
        auto* camera = place<Xellib::CQcm>(objectBlock);
        object = camera;
        return camera->construct(image, size, dataBlock) == 0;
    }
    default:
        return false;
    }
}

constexpr std::size_t kObjectSizes[kTypeCount] = {
    sizeof(Xellib::CQmd2), sizeof(Xellib::DataTexture),
    sizeof(Xellib::QmoExpand) > sizeof(Xellib::CQmo) ? sizeof(Xellib::QmoExpand) : sizeof(Xellib::CQmo),
    sizeof(Xellib::Resource::QmvRecord), sizeof(Xellib::CQcm)};

} // namespace

struct ResourceManager::Impl {
    std::vector<ResourceRecord> lists[kTypeCount];

    std::vector<ResourceRecord>* list(int type) {
        return type >= 0 && type < kTypeCount ? &lists[type] : nullptr;
    }

    // The engine memory at tear-down, when the engine may already be gone: its arena went with it.
    static EngineMemory* memoryIfAny() {
        return findComponentManager() != nullptr ? getEngineMemory() : nullptr;
    }

    // Without an engine the arena the objects lived in is gone with them: the record is only forgotten.
    static void freeBlocks(int type, ResourceRecord& record) {
        if (EngineMemory* memory = memoryIfAny()) {
            if (record.object != nullptr) {
                destroyObject(type, record.object);
            }
            memory->free(record.dataBlock);
            memory->free(record.objectBlock);
        }
        record.object = nullptr;
        record.dataBlock = nullptr;
        record.objectBlock = nullptr;
    }

    // Builds into fresh engine-memory blocks; a refused image leaves the record without object or
    // blocks, so its references still count.
    static void build(int type, bool expanded, const std::uint8_t* image, std::uint64_t size,
                      ResourceRecord& record) {
        EngineMemory* memory = getEngineMemory();
        if (memory == nullptr) {
            return;
        }
        std::uint64_t bytes = 0;
        try {
            bytes = dataSize(type, expanded, image, size);
        } catch (const Xellib::Resource::CorruptImage& error) {
            Xellib::Resource::logResourceError("ResourceManager: \"" + record.name +
                                               "\" not built: " + error.what());
            return;
        }
        record.objectBlock = memory->allocCpu(static_cast<std::uint32_t>(kObjectSizes[type]), 32);
        record.dataBlock = allocData(*memory, bytes);
        if (record.dataBlock == nullptr || record.objectBlock == nullptr) {
            assertReport("data_p", kPath, 236);
            freeBlocks(type, record);
            return;
        }
        bool built = false;
        std::string why = "image refused";
        try {
            built =
                buildObject(type, expanded, image, size, record.objectBlock, record.dataBlock, record.object);
        } catch (const Xellib::Resource::CorruptImage& error) {
            why = error.what();
        }
        if (!built) {
            Xellib::Resource::logResourceError("ResourceManager: \"" + record.name + "\" not built: " + why);
            freeBlocks(type, record);
        }
    }
};

ResourceManager::ResourceManager() : _impl(std::make_unique<Impl>()) {}

ResourceManager::~ResourceManager() {
    for (int type = 0; type < kTypeCount; ++type) {
        clearType(type);
    }
}

ResourceManager* ResourceManager::getInstance() {
    return &Xellib::Singleton<ResourceManager>::instance();
}

std::int32_t ResourceManager::findIndex(const char* name, int type, bool live) const {
    const auto* records = _impl->list(type);
    if (records == nullptr) {
        return -1;
    }
    const std::uint32_t hash = hashOf(name);
    for (std::size_t i = 0; i < records->size(); ++i) {
        const ResourceRecord& record = (*records)[i];
        if (record.nameHash == hash && (record.live != 0) == live) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

ResourceRecord* ResourceManager::at(int type, std::int32_t index) {
    auto* records = _impl->list(type);
    if (records == nullptr || index < 0 || static_cast<std::size_t>(index) >= records->size()) {
        return nullptr;
    }
    return &(*records)[static_cast<std::size_t>(index)];
}

ResourceRecord* ResourceManager::find(const char* name, int type) {
    return at(type, findIndex(name, type, true));
}

const ResourceRecord* ResourceManager::find(const char* name, int type) const {
    return const_cast<ResourceManager*>(this)->find(name, type);
}

std::int32_t ResourceManager::count(int type) const {
    const auto* records = _impl->list(type);
    return records == nullptr ? 0 : static_cast<std::int32_t>(records->size());
}

ResourceRecord* ResourceManager::regist(const char* name, int type, const std::uint8_t* image,
                                        std::uint64_t size, bool expanded) {
    auto* records = _impl->list(type);
    if (records == nullptr) {
        return nullptr;
    }
    ResourceRecord record;
    record.name = name == nullptr ? "" : name;
    record.nameHash = hashOf(name);
    record.referenceCount = 1;
    record.expanded = type == kMotion && expanded ? 1 : 0;
    Impl::build(type, record.expanded != 0, image, size, record);
    records->push_back(std::move(record));
    return &records->back();
}

void ResourceManager::retire(const char* name, int type) {
    if (ResourceRecord* record = find(name, type)) {
        record->live = 0;
    }
}

void ResourceManager::remove(const char* name, int type) {
    auto* records = _impl->list(type);
    if (records == nullptr) {
        return;
    }
    for (const bool live : {true, false}) {
        for (std::int32_t i = findIndex(name, type, live); i >= 0; i = findIndex(name, type, live)) {
            Impl::freeBlocks(type, (*records)[static_cast<std::size_t>(i)]);
            records->erase(records->begin() + i);
        }
    }
}

void ResourceManager::clearType(int type) {
    auto* records = _impl->list(type);
    if (records == nullptr) {
        return;
    }
    for (ResourceRecord& record : *records) {
        Impl::freeBlocks(type, record);
    }
    records->clear();
}

ResourceRecord* ResourceManager::acquireMotion(const std::uint8_t* image, std::uint64_t size,
                                               const char* name, bool expanded) {
    ResourceRecord* live = find(name, kMotion);
    if (live != nullptr && expanded && live->expanded == 0) {
        const std::int32_t references = ++live->referenceCount;
        retire(name, kMotion);
        ResourceRecord* record = regist(name, kMotion, image, size, true);
        record->referenceCount = references;
        return record;
    }
    if (live != nullptr) {
        ++live->referenceCount;
        return live;
    }
    return regist(name, kMotion, image, size, expanded);
}

ResourceRecord* ResourceManager::acquire(const char* name, int type, const std::uint8_t* image,
                                         std::uint64_t size) {
    if (ResourceRecord* live = find(name, type)) {
        ++live->referenceCount;
        return live;
    }
    return regist(name, type, image, size, false);
}

void ResourceManager::release(const char* name, int type) {
    ResourceRecord* live = find(name, type);
    if (live == nullptr) {
        return;
    }
    if (--live->referenceCount < 1) {
        remove(name, type);
    }
}

namespace {
template <class T> T* findObject(const char* name, int type) {
    const ResourceRecord* record = ResourceManager::getInstance()->find(name, type);
    return record == nullptr ? nullptr : static_cast<T*>(record->object);
}
} // namespace

Xellib::CQmo* findMotion(const char* name) {
    return findObject<Xellib::CQmo>(name, ResourceManager::kMotion);
}

const Xellib::Resource::QmvRecord* findMotionVariant(const char* name) {
    return findObject<Xellib::Resource::QmvRecord>(name, ResourceManager::kMotionVariant);
}

Xellib::CQmd2* findModel(const char* name) {
    return findObject<Xellib::CQmd2>(name, ResourceManager::kModel);
}

Xellib::DataTexture* findTexture(const char* name) {
    return findObject<Xellib::DataTexture>(name, ResourceManager::kTexture);
}

Xellib::CQcm* findCameraMotion(const char* name) {
    return findObject<Xellib::CQcm>(name, ResourceManager::kCameraMotion);
}

} // namespace XelEngine::Private
