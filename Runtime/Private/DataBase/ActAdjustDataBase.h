#pragma once

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/DataBase/ListDataBase.h"
#include "Runtime/Private/DataBase/TextConvert.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Xellib {
template <class T> class Singleton;
}

namespace XelEngine::Component::Action {

// The adjust record of one action: its "_base_info_" row and the events that follow it.
struct ActRecord {
    std::string folderName;
    std::string actName;
    std::uint32_t nameHash = 0;
    std::string refActName;
    float totalFrame = -1.0f;
    std::int32_t loop = -1;
    std::string presetName;
    std::int32_t moveRotCtrl = 0;
    float moveSpeed = 1.0f;
    float rotSpeed = 1.0f;
    std::vector<sEvent> events;
};

struct EventPriset {
    std::string name;
    std::vector<sEvent> events;
};

// Carries registAdjDataBase. Threads: the engine root's start-up (update thread); loads hold
// dataBaseMutex().
class ActAdjustDataBase {
public:
    static ActAdjustDataBase* getInstance();
    virtual ~ActAdjustDataBase() = default;
    virtual const char* getName() const { return "ActAdjustDataBase"; }

    // Reloads the lists, event types (presets stay) and damage reactions from an "AdjDataBase"
    // package; other packages are ignored. Entries are used by position (0 lists, 1 events, 2
    // reactions); a package with fewer entries loads those present.
    void registAdjDataBase(const void* image, std::uint64_t size);

private:
    friend class Xellib::Singleton<ActAdjustDataBase>;
    ActAdjustDataBase() = default;
};

// The enumeration lists of the action events, shared by every action manager.
class ActAdjustListDataBase : public ListDataBase {
public:
    // Threads: any.
    static ActAdjustListDataBase* getInstance();
    virtual const char* getName() const { return "ActAdjustListDataBase"; }

private:
    friend class Xellib::Singleton<ActAdjustListDataBase>;
    ActAdjustListDataBase() = default;
};

// The action event types and the event presets.
class ActAdjustEventDataBase : public EventDataBase {
public:
    static ActAdjustEventDataBase* getInstance();
    // The first table holds the definitions, every further one is a preset table.
    void loadFromText(const void* text, std::size_t size, const ListDataBase* lists, int mode,
                      bool editorData) override;
    virtual const char* getName() const { return "ActAdjustEventDataBase"; }

    void loadPriset(std::string_view table);
    void registPriset(std::string_view name, const std::vector<sEvent>& events);
    // The first preset of exactly that name, or null.
    const EventPriset* findPriset(std::string_view name) const;
    const std::vector<EventPriset>& prisets() const { return _prisets; }

private:
    friend class Xellib::Singleton<ActAdjustEventDataBase>;
    ActAdjustEventDataBase() = default;

    std::vector<EventPriset> _prisets;
};

struct ActDamageRecord {
    std::string name;
    std::vector<std::string> groundActions;
    SyntaxVector groundBlowRate{0, 0, 0, 1};
    bool groundTurn = false;
    bool groundBound = false;
    std::vector<std::string> airActions;
    SyntaxVector airBlowRate{0, 0, 0, 1};
    bool airTurn = false;
    bool airBound = false;
    float beforeMoveRate = 0.0f;
};

// The damage reactions, looked up by the attack's damage action name.
class ActAdjustDamageDataBase {
public:
    static ActAdjustDamageDataBase* getInstance();
    virtual ~ActAdjustDamageDataBase() = default;
    virtual const char* getName() const { return "ActAdjustDamageDataBase"; }

    // Replaces every record by those of the text's first table.
    void loadTable(const void* text, std::size_t size);
    void clear();
    const ActDamageRecord* find(std::string_view name) const;
    const std::vector<ActDamageRecord>& records() const { return _records; }

private:
    friend class Xellib::Singleton<ActAdjustDamageDataBase>;
    ActAdjustDamageDataBase() = default;

    std::vector<ActDamageRecord> _records;
};

struct ActMotionBlendEntry {
    std::string motionFile;
    float rateX = 0.0f;
    float rateY = 0.0f;
};

struct ActMotionBlendRecord {
    std::string name;
    std::vector<ActMotionBlendEntry> entries;
};

// Motion names that stand for several motion files placed at blend rates.
class ActMotionBlendDataBase {
public:
    static ActMotionBlendDataBase* getInstance();
    virtual ~ActMotionBlendDataBase() = default;
    virtual const char* getName() const { return "ActMotionBlendDataBase"; }

    // Adds the blends of the text's first table, replacing the entries of those that exist.
    void loadTable(const void* text, std::size_t size);
    const ActMotionBlendRecord* find(std::string_view name) const;
    const std::vector<ActMotionBlendRecord>& records() const { return _records; }

private:
    friend class Xellib::Singleton<ActMotionBlendDataBase>;
    ActMotionBlendDataBase() = default;

    std::vector<ActMotionBlendRecord> _records;
};

// One motion an action plays; empty texts are values not given.
struct ActionMotionEntry {
    std::string targetName;
    std::string qmoName;
    std::string qmvName;
    std::string qmaName;
    std::string cmpStartFrame;
    std::string cmpEndFrame;
    std::string cmpPlaySpeed;
    std::string cmpFusion;
    std::string cmpLoop;
};

// One action of an action table: the motions it plays, its frames and automatic transitions.
struct ActTableRecord {
    std::string name;
    std::uint32_t id = 0;
    std::int32_t version = 0;
    std::vector<ActionMotionEntry> motions;
    float startFrame = 0.0f;
    float endFrame = -1.0f;
    float playSpeed = 1.0f;
    float fusionFrame = 0.0f;
    std::uint8_t isLoop = 0;
    std::uint8_t isMotExpand = 0;
    std::int32_t nextFlow[3] = {0, 0, 0};
    std::string nextName[3];
};

// The name hash of the part after the last backslash (the whole name without one).
std::uint32_t actionIdOf(std::string_view fullName);

// A cached package: its key and the records read from it once. The list never moves.
template <class Record> struct ActFileRecord {
    std::uint32_t keyHash = 0;
    std::uint64_t extent = 0;
    std::uint32_t stamp = 0;
    std::unique_ptr<std::vector<Record>> records;
};

// Parses each action and adjust package once for every action manager that registers it; a package
// is known by its key (name hashes, extent, stamp), not its address. Entries are never removed.
// Threads: the registering thread, under dataBaseMutex() (taken here too).
class ActFileConstructDataBase {
public:
    static ActFileConstructDataBase* getInstance();
    virtual ~ActFileConstructDataBase() = default;
    virtual const char* getName() const { return "ActFileConstructDataBase"; }

    // False when the image is no package.
    static bool computePackageKey(const void* image, std::uint64_t size, std::uint32_t* keyHash,
                                  std::uint64_t* extent, std::uint32_t* stamp);
    std::int32_t findActFile(const void* image, std::uint64_t size) const;
    std::int32_t findAdjustFile(const void* image, std::uint64_t size) const;
    // Append a new entry without looking for an existing one; callers find first.
    std::int32_t addActFile(const void* image, std::uint64_t size);
    std::int32_t addAdjustFile(const void* image, std::uint64_t size);
    void buildActTable(const void* image, std::uint64_t size, std::vector<ActTableRecord>& records) const;
    void buildAdjustTable(const void* image, std::uint64_t size, std::vector<ActRecord>& records) const;
    // The records of an entry; an index outside the list gives an empty list.
    const std::vector<ActTableRecord>& actFileRecords(std::int32_t index) const;
    const std::vector<ActRecord>& adjustFileRecords(std::int32_t index) const;
    std::size_t actFileCount() const { return _actFiles.size(); }
    std::size_t adjustFileCount() const { return _adjustFiles.size(); }

    // Event data blocks come from the engine CPU arena and belong to the holder of the records.
    void readAdjustTable(std::string_view table, std::vector<ActRecord>& records) const;
    std::vector<std::string> readAdjustActNames(std::string_view table) const;

private:
    friend class Xellib::Singleton<ActFileConstructDataBase>;
    ActFileConstructDataBase() = default;

    std::vector<ActFileRecord<ActTableRecord>> _actFiles;
    std::vector<ActFileRecord<ActRecord>> _adjustFiles;
};

std::string stripPrisetPrefix(std::string_view text);

} // namespace XelEngine::Component::Action
