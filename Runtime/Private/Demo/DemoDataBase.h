#pragma once

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/DataBase/ListDataBase.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Xellib {
template <class T> class Singleton;
}

namespace XelEngine {

struct PackageBlock;

namespace Component {
class ComponentBase;
}

// One registered cutscene: its length and edit placement, its timeline and the resource names it
// registered, by type (0 models, 1 textures, 2 motions, 3 motion variants, 4 camera motions).
struct DemoData {
    std::string name;
    float demo_frame = 0.0f;
    bool bg_swap = false;
    Xellib::Vector4 edit_pos{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 edit_rot{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 edit_scl{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<sEvent> events;
    std::vector<std::string> modelFiles;
    std::vector<std::string> textureFiles;
    std::vector<std::string> motionFiles;
    std::vector<std::string> variantFiles;
    std::vector<std::string> cameraMotionFiles;
    std::uint32_t version = 0;
    std::uint64_t packageSize = 0;
};

// The registered cutscenes, oldest registration first. Records never move while registered, so a
// player may keep a record's address (and its timeline's) while it plays.
// Threads: the Update thread; registration and unregistration hold dataBaseMutex().
class DemoDataBase {
public:
    static DemoDataBase* getInstance();
    // Null while it has not been created.
    static DemoDataBase* peek();
    DemoDataBase(const DemoDataBase&) = delete;
    DemoDataBase& operator=(const DemoDataBase&) = delete;
    virtual ~DemoDataBase() = default;
    virtual const char* getName() const { return "DemoDataBase"; }

    // Gives back the cutscene's resources, casts, act files and event blocks; nothing for a name that
    // is not registered.
    void unregistDemo(const std::string& name);
    DemoData* findDemo(std::string_view name);
    // Whether the record of that name came from a package of the same version word and size.
    bool isSamePackage(const PackageBlock& block, std::string_view name);
    // Replaces the record of the name by a new last one, filled from the table's first row.
    void loadDemoTable(std::string_view table, const std::string& name);
    // Moves the record to the end (the newest registration).
    void moveToEnd(std::string_view name);

    const std::list<DemoData>& demos() const { return _demos; }
    std::size_t size() const { return _demos.size(); }

    // Cutscenes kept registered; 0 means no limit.
    std::int32_t keepLimit = 0;

private:
    friend class Xellib::Singleton<DemoDataBase>;
    DemoDataBase() = default;

    std::list<DemoData> _demos;
};

struct DemoCastModel {
    std::string name;
    std::string model_name;
    std::string texture_name;
    std::string bind_component;
    std::string bind_joint;
};

struct DemoCast {
    std::string cast_name;
    bool swap = false;
    std::vector<DemoCastModel> parts;
    Xellib::Vector4 last_pos{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 last_rot{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 last_scl{1.0f, 1.0f, 1.0f, 1.0f};
};

struct DemoCastList {
    std::string name;
    std::vector<DemoCast> casts;
};

// The casts of each registered cutscene, in cast-table order.
// Threads: the Update thread, under dataBaseMutex() where registration or cast set-up reads it.
class DemoCastDataBase {
public:
    static DemoCastDataBase* getInstance();
    DemoCastDataBase(const DemoCastDataBase&) = delete;
    DemoCastDataBase& operator=(const DemoCastDataBase&) = delete;
    virtual ~DemoCastDataBase() = default;
    virtual const char* getName() const { return "DemoCastDataBase"; }

    void loadCastTable(std::string_view table, const std::string& demoName);
    // (list index, cast index), -1 each when absent.
    std::pair<std::int32_t, std::int32_t> findCastIndex(std::string_view demoName,
                                                        std::string_view castName) const;
    std::vector<DemoCast*> getCasts(std::string_view demoName);
    DemoCast* findCast(std::string_view demoName, std::string_view castName);
    void removeDemo(std::string_view demoName);
    // Gives a cast object the model components of the cast's parts: the object's own model for the
    // first part of an action object, new model animations otherwise.
    void buildCastModels(Component::ComponentBase* object, std::string_view demoName,
                         std::string_view castName);

    const std::vector<DemoCastList>& lists() const { return _lists; }

private:
    friend class Xellib::Singleton<DemoCastDataBase>;
    DemoCastDataBase() = default;

    std::vector<DemoCastList> _lists;
};

// A copy of a file block in engine memory (32-byte aligned), owned by its act-file record.
struct DemoFileCopy {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

struct DemoCastActFile {
    std::string castName;
    DemoFileCopy listTable;
    DemoFileCopy eventTable;
    std::vector<DemoFileCopy> actPackages;
};

struct DemoActFileList {
    std::string name;
    std::vector<DemoCastActFile> casts;
};

// Per cast, copies of its action tables and action packages.
// Threads: the Update thread, under dataBaseMutex() where registration or cast set-up reads it.
class DemoActFileDataBase {
public:
    static DemoActFileDataBase* getInstance();
    DemoActFileDataBase(const DemoActFileDataBase&) = delete;
    DemoActFileDataBase& operator=(const DemoActFileDataBase&) = delete;
    virtual ~DemoActFileDataBase();
    virtual const char* getName() const { return "DemoActFileDataBase"; }

    std::pair<std::int32_t, std::int32_t> findIndex(std::string_view demoName,
                                                    std::string_view castName) const;
    std::pair<std::int32_t, std::int32_t> findOrAdd(std::string_view demoName, std::string_view castName);
    void setEventTables(std::string_view demoName, std::string_view castName, const void* listData,
                        std::uint32_t listSize, const void* eventData, std::uint32_t eventSize);
    void addActFile(std::string_view demoName, std::string_view castName, const void* data,
                    std::uint32_t size);
    // A copy of the record sharing its blocks; an empty record when absent.
    DemoCastActFile getCastActFiles(std::string_view demoName, std::string_view castName) const;
    void removeDemo(std::string_view demoName);

    const std::vector<DemoActFileList>& lists() const { return _lists; }

private:
    friend class Xellib::Singleton<DemoActFileDataBase>;
    DemoActFileDataBase() = default;

    std::vector<DemoActFileList> _lists;
};

// The enumeration lists of the cutscene events, shared by every cutscene and kept for the process.
class DemoListDataBase : public ListDataBase {
public:
    static DemoListDataBase* getInstance();
    virtual const char* getName() const { return "DemoListDataBase"; }

private:
    friend class Xellib::Singleton<DemoListDataBase>;
    DemoListDataBase() = default;
};

// The cutscene event types, shared by every cutscene and kept for the process.
class DemoEventDataBase : public EventDataBase {
public:
    static DemoEventDataBase* getInstance();
    virtual const char* getName() const { return "DemoEventDataBase"; }

private:
    friend class Xellib::Singleton<DemoEventDataBase>;
    DemoEventDataBase() = default;
};

// Registers a cutscene package (the image of size bytes) under the name. The same package again only
// makes it the newest registration; another one replaces the earlier registration. A package whose
// directory or data leave the image, or without entries, registers nothing. The image is read during
// the call only. Update thread.
void registDemoData(DemoDataBase* dataBase, const void* image, std::uint64_t size, const std::string& name);

// Creates the data base when needed, keeps at most 2 cutscenes and unregisters the oldest beyond that.
// Update thread.
void initDemoDataBase();

} // namespace XelEngine
