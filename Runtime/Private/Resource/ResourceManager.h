#pragma once

#include "Xellib/Source/Graphic/Qmd/Qmo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Xellib {
template <class T> class Singleton;
}

namespace XelEngine::Private {

// A motion variant (qmv): count records of recordSize bytes; a visibility table reads them as one
// byte per frame for each mesh.
struct QmvTable {
    std::int32_t count = 0;
    std::int32_t recordSize = 0;
    std::vector<const std::uint8_t*> records;
};

struct ResourceRecord {
    std::string name;
    std::uint32_t nameHash = 0;
    std::int32_t referenceCount = 0;
    std::uint8_t live = 1;
    std::uint8_t expanded = 0;
    // The built object; null when the image was refused.
    void* object = nullptr;
    std::unique_ptr<Xellib::CQmo> motion;
    std::unique_ptr<QmvTable> variant;
    std::unique_ptr<std::uint8_t[]> data;
};

// Least form: the named registry of motions (type 2) and motion variants (type 3) with reference
// counts; objects and their copies live on the heap rather than in engine memory, and models, textures
// and camera motions are not built. Records never move while they exist.
// Threads: no lock of its own; callers serialise (the action manager holds dataBaseMutex()).
class ResourceManager {
public:
    enum Type : int { kModel = 0, kTexture = 1, kMotion = 2, kMotionVariant = 3, kCameraMotion = 4 };

    static ResourceManager* getInstance();
    virtual ~ResourceManager() = default;
    virtual const char* getClassName() const { return "ResourceManager"; }

    std::int32_t findIndex(const char* name, int type, bool live) const;
    ResourceRecord* find(const char* name, int type) const;
    ResourceRecord* at(int type, std::int32_t index) const;
    std::int32_t count(int type) const;
    // Appends a record with one reference; it does not look for one of the same name.
    ResourceRecord* regist(const char* name, int type, const std::uint8_t* image, std::uint64_t size,
                           bool expanded);
    void retire(const char* name, int type);
    void remove(const char* name, int type);
    ResourceRecord* acquireMotion(const std::uint8_t* image, std::uint64_t size, const char* name,
                                  bool expanded);
    ResourceRecord* acquire(const char* name, int type, const std::uint8_t* image, std::uint64_t size);
    // A name without a live record is left alone.
    void release(const char* name, int type);

private:
    friend class Xellib::Singleton<ResourceManager>;
    ResourceManager() = default;

    std::vector<std::unique_ptr<ResourceRecord>>* list(int type) const;

    mutable std::vector<std::unique_ptr<ResourceRecord>> _lists[5];
};

// The motion object of a live motion record of that name, or null. Same threads as the registry.
Xellib::CQmo* findMotion(const char* name);
const QmvTable* findMotionVariant(const char* name);

} // namespace XelEngine::Private
