#include "Runtime/Private/Resource/ResourceManager.h"

#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>

namespace XelEngine::Private {
namespace {

std::uint32_t hashOf(const char* name) {
    return Xellib::hashName(name == nullptr ? "" : name);
}

// Lays a qmv image out: f32 record size at 0, i32 count at 4, records from 16. A table that does not
// fit the image is refused.
std::unique_ptr<QmvTable> buildVariant(const std::uint8_t* image, std::uint64_t size) {
    if (image == nullptr || size < 16) {
        return nullptr;
    }
    const float recordSize = Xellib::loadF32(image);
    const std::int32_t count = static_cast<std::int32_t>(Xellib::loadU32(image + 4));
    if (!(recordSize >= 0.0f && recordSize < 2147483647.0f) || count < 0) {
        return nullptr;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(recordSize);
    if (16 + bytes * static_cast<std::uint64_t>(count) > size) {
        return nullptr;
    }
    auto table = std::make_unique<QmvTable>();
    table->count = count;
    table->recordSize = static_cast<std::int32_t>(bytes);
    for (std::int32_t i = 0; i < count; ++i) {
        table->records.push_back(image + 16 + bytes * static_cast<std::uint64_t>(i));
    }
    return table;
}

} // namespace

ResourceManager* ResourceManager::getInstance() {
    return &Xellib::Singleton<ResourceManager>::instance();
}

std::vector<std::unique_ptr<ResourceRecord>>* ResourceManager::list(int type) const {
    return type >= 0 && type < 5 ? &_lists[type] : nullptr;
}

std::int32_t ResourceManager::findIndex(const char* name, int type, bool live) const {
    const auto* records = list(type);
    if (records == nullptr) {
        return -1;
    }
    const std::uint32_t hash = hashOf(name);
    for (std::size_t i = 0; i < records->size(); ++i) {
        const ResourceRecord& record = *(*records)[i];
        if (record.nameHash == hash && (record.live != 0) == live) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

ResourceRecord* ResourceManager::at(int type, std::int32_t index) const {
    const auto* records = list(type);
    if (records == nullptr || index < 0 || static_cast<std::size_t>(index) >= records->size()) {
        return nullptr;
    }
    return (*records)[static_cast<std::size_t>(index)].get();
}

ResourceRecord* ResourceManager::find(const char* name, int type) const {
    return at(type, findIndex(name, type, true));
}

std::int32_t ResourceManager::count(int type) const {
    const auto* records = list(type);
    return records == nullptr ? 0 : static_cast<std::int32_t>(records->size());
}

ResourceRecord* ResourceManager::regist(const char* name, int type, const std::uint8_t* image,
                                        std::uint64_t size, bool expanded) {
    auto* records = list(type);
    if (records == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<ResourceRecord>();
    record->name = name == nullptr ? "" : name;
    record->nameHash = hashOf(name);
    record->referenceCount = 1;
    if (type == kMotion) {
        record->expanded = expanded ? 1 : 0;
        std::unique_ptr<Xellib::CQmo> motion;
        int built = -1;
        if (expanded) {
            motion = std::make_unique<Xellib::QmoExpand>();
            built = motion->construct(image, size, nullptr);
        } else {
            motion = std::make_unique<Xellib::CQmo>();
            const std::uint64_t copySize = Xellib::CQmo::computeImageSize(image, size);
            if (copySize > 0) {
                record->data = std::make_unique<std::uint8_t[]>(copySize);
                built = motion->construct(image, size, record->data.get());
            }
        }
        if (built == 0) {
            record->motion = std::move(motion);
            record->object = record->motion.get();
        }
    } else if (type == kMotionVariant) {
        record->variant = buildVariant(image, size);
        record->object = record->variant.get();
    }
    records->push_back(std::move(record));
    return records->back().get();
}

void ResourceManager::retire(const char* name, int type) {
    if (ResourceRecord* record = find(name, type)) {
        record->live = 0;
    }
}

void ResourceManager::remove(const char* name, int type) {
    auto* records = list(type);
    if (records == nullptr) {
        return;
    }
    for (const bool live : {true, false}) {
        for (std::int32_t i = findIndex(name, type, live); i >= 0; i = findIndex(name, type, live)) {
            records->erase(records->begin() + i);
        }
    }
}

ResourceRecord* ResourceManager::acquireMotion(const std::uint8_t* image, std::uint64_t size,
                                               const char* name, bool expanded) {
    ResourceRecord* live = find(name, kMotion);
    if (live != nullptr && expanded && live->expanded == 0) {
        const std::int32_t references = live->referenceCount + 1;
        live->referenceCount = references;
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

Xellib::CQmo* findMotion(const char* name) {
    const ResourceRecord* record = ResourceManager::getInstance()->find(name, ResourceManager::kMotion);
    return record == nullptr ? nullptr : record->motion.get();
}

const QmvTable* findMotionVariant(const char* name) {
    const ResourceRecord* record =
        ResourceManager::getInstance()->find(name, ResourceManager::kMotionVariant);
    return record == nullptr ? nullptr : record->variant.get();
}

} // namespace XelEngine::Private
