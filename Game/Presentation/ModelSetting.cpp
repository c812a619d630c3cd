/*
 * Fills a model request from a cached attachment: it picks one model and its textures out of a
 * loaded data pack, then resolves the soft-body images by name through the global start settings.
 * The model half tolerates an absent resource, while the physics half throws when its settings are
 * absent.
 */
#include "Game/Presentation/ModelSetting.h"

#include "Common/StartSettingsReader.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <stdexcept>

namespace {

Physics::Image imageOf(const DataPack::Span& span) {
    return Physics::Image{span.address, span.size};
}

} // namespace

void CModelSetting::Init(const CPawnCacheModel& entry, const CStringHash& target, CCacheResource* cache) {
    targetName = target;
    const CFileCatalogEntry* resource = cache != nullptr ? cache->Find(entry.resourceName) : nullptr;
    std::uint32_t key = entry.modelName.GetHash();
    if (resource != nullptr && resource->dataPackHandle.isLoaded()) {
        const DataPack::Head& pack = resource->GetDataPack();
        if (key == 0) {
            key = resource->GetFirstModelHash().GetHash();
        }
        model = &const_cast<CModelLoadData&>(hashTableAt(pack.GetModels(), CHashWrap(key))).model;
        // Unlike the model, textures are optional: a key without an entry gives null instead of an
        // exception.
        const auto texture = pack.GetTextures().find(CHashWrap(key));
        textures = texture != pack.GetTextures().end() ? texture->second : nullptr;
    }
    modelId = key;
    if (entry.physicsName.empty()) {
        return;
    }
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    settings->GetGroup(CHashWrap("Root"));
    physicsTag = imageOf(settings->GetPhysicsTag(entry.physicsName.c_str()));
    physicsCollisionTag = imageOf(settings->GetPhysicsCollisionTag(entry.physicsName.c_str()));
    // A negative index means no bust physics, so bustPhysics stays empty while the chain images
    // are still used.
    if (entry.bustPhysicsIndex >= 0) {
        bustIndex = entry.bustPhysicsIndex;
        const CHashWrap bustName(hashTableAt(settings->GetRoot().names, CHashWrap("BustPhysics")).GetHash());
        const CStartSettingsReader::ModelPhysics pack = settings->GetModelPhysics();
        if (pack.entry == nullptr) {
            throw std::domain_error("Null pointer access. I am unavailable.");
        }
        bustPhysics = imageOf(hashTableAt(pack.entry->GetDataPack().GetBinaries(), bustName));
    }
    // Set last, so an exception from a lookup above leaves a fresh request marked as having no
    // physics.
    hasPhysics = true;
}
