#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Xellib {
template <class T> class Singleton;
class CQmo;
class CQmd2;
class CQcm;
class DataTexture;
namespace Resource {
struct QmvRecord;
}
} // namespace Xellib

namespace XelEngine::Private {

struct ResourceRecord {
    std::string name;
    std::uint32_t nameHash = 0;
    std::int32_t referenceCount = 0;
    // Engine-memory blocks the registry frees: the object and the working data it was laid out into.
    void* objectBlock = nullptr;
    void* dataBlock = nullptr;
    std::uint8_t live = 1;
    // The built object (at objectBlock); null when the image was refused.
    void* object = nullptr;
    // Motions only: the object is a QmoExpand.
    std::uint8_t expanded = 0;
};

// The engine's shared, named resources built from file images the caller keeps: models, texture sets,
// motions (plain or expanded), motion variants and camera motions, counted by reference. Objects and
// their working data live in the CPU arena of the engine memory. Look-ups compare name hashes only.
// A record pointer stays valid until the next registration or removal of its type.
// Threads: no lock of its own; its callers use it from one thread at a time (the action manager holds
// dataBaseMutex()).
class ResourceManager {
public:
    enum Type : int { kModel = 0, kTexture = 1, kMotion = 2, kMotionVariant = 3, kCameraMotion = 4 };

    static ResourceManager* getInstance();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager();
    virtual const char* getClassName() const { return "ResourceManager"; }

    std::int32_t findIndex(const char* name, int type, bool live) const;
    ResourceRecord* find(const char* name, int type);
    const ResourceRecord* find(const char* name, int type) const;
    ResourceRecord* at(int type, std::int32_t index);
    std::int32_t count(int type) const;
    // Builds the object of a new record with one reference and appends it; it does not look for one of
    // the same name. An unknown type builds nothing (null).
    ResourceRecord* regist(const char* name, int type, const std::uint8_t* image, std::uint64_t size,
                           bool expanded);
    void retire(const char* name, int type);
    void remove(const char* name, int type);
    void clearType(int type);
    ResourceRecord* acquireMotion(const std::uint8_t* image, std::uint64_t size, const char* name,
                                  bool expanded);
    ResourceRecord* acquire(const char* name, int type, const std::uint8_t* image, std::uint64_t size);
    // A name without a live record is left alone.
    void release(const char* name, int type);

private:
    friend class Xellib::Singleton<ResourceManager>;
    struct Impl;
    ResourceManager();

    std::unique_ptr<Impl> _impl;
};

// The object of the live record of that name and type, or null. Same threads as the registry.
Xellib::CQmo* findMotion(const char* name);
const Xellib::Resource::QmvRecord* findMotionVariant(const char* name);
Xellib::CQmd2* findModel(const char* name);
Xellib::DataTexture* findTexture(const char* name);
Xellib::CQcm* findCameraMotion(const char* name);

} // namespace XelEngine::Private
