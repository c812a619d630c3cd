#pragma once

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Obj/Component/Action/EventPlayerBase.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Xellib {
class CQmo;
}

namespace XelEngine::Component {
class Movement;
}

namespace XelEngine::Component::Action {

using MotionPlayParams = MotionParam;

// One Movement's rates as the current action changed them.
struct SavedMoveRotSpeed {
    Movement* movementComponent = nullptr;
    std::int32_t control = 0;
    float oldMoveRate = 1.0f;
    float oldRotRate = 1.0f;
    float newMoveRate = 1.0f;
    float newRotRate = 1.0f;
};

struct BlendWeights {
    std::vector<Xellib::CQmo*> blendMotions;
    std::vector<float> blendWeights;
};

// Asked before the action changes: (eventer, old name, new name, adjust record or null) -> allowed.
using ActionChangeQuery = bool (*)(ComponentBase* eventer, const std::string& oldName,
                                   const std::string& newName, const ActRecord* record);
// Told after the action changed: (data, old name, new name, adjust record or null).
using ActionChangeListener = void (*)(void* data, const std::string& oldName, const std::string& newName,
                                      const ActRecord* record);

// Gives an actor its actions: action tables (motions, frames, transitions) and adjust records (event
// timelines, movement control) registered from packages, played on the ModelAnims of its tree.
// Records never move once added, so the current table, record and timeline survive registrations.
// Threads: registration on the data-pack loader thread or the Update thread, under dataBaseMutex();
// playback and everything else on the Update thread.
class ActManager : public EventPlayerBase {
public:
    struct Impl {
        std::vector<std::pair<std::uint32_t, ModelAnim*>> modelAnims;
        std::vector<std::string> motionNames;
        std::vector<std::string> variantNames;
        std::string actionName;
        std::string folderName;
        std::string requestedName;
        std::vector<std::string> folderParts;
        ActTableRecord* currentTable = nullptr;
        ActRecord* currentRecord = nullptr;
        std::int32_t transitionCodes[3] = {0, 0, 0};
        std::string transitionNames[3];
        WeakComponentRef motionAnim;
        WeakComponentRef movement;
        float blendParameter[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::uint8_t blendActive = 0;
        float actionFrame = 0.0f;
        float actionTime = 0.0f;
        std::uint8_t askingQueries = 0;
        std::vector<ActionChangeQuery> queryCallbacks;
        std::vector<ComponentBase*> queryEventers;
        std::vector<ActionChangeListener> listenerCallbacks;
        std::vector<void*> listenerData;
        std::vector<SavedMoveRotSpeed> savedSpeeds;
    };

    ActManager();
    ~ActManager() override;

    void update(float step) override;
    void onTreeChanged() override;
    void registerClassNames() override;
    const char* getClassName() const override { return "ActManager"; }
    virtual void runFrameEvents(float prev, float cur, const std::vector<sEvent*>* continuing);
    virtual BlendWeights& computeBlendWeights(BlendWeights& out,
                                              const std::vector<ActMotionBlendEntry>& points,
                                              const float position[4]);
    virtual void loadActTable(const std::uint8_t* block, std::uint64_t size, std::int32_t version);
    virtual void loadAdjustTable(const std::uint8_t* block, std::uint64_t size);

    // Registers one package block by its type; the size bounds every read of it.
    void registActData(const std::uint8_t* block, std::uint64_t size, std::int32_t version);
    bool hasAction(std::string_view name) const;
    ActTableRecord* findActTable(std::string_view name);
    const ActTableRecord* findActTable(std::string_view name) const;
    float getActionLength(const ActRecord& record) const;

    void playAction(const char* name, const MotionPlayParams* overrides = nullptr);
    void stopAction(bool clearMotions);
    std::string getCurrentActionName(std::string* actionName = nullptr,
                                     std::string* folderName = nullptr) const;
    bool isMotionFinished() const;
    float getMotionLength() const;

    void addActionChangeQuery(ComponentBase* eventer, ActionChangeQuery query);
    bool removeActionChangeQuery(ComponentBase* eventer, ActionChangeQuery query);
    void addActionChangeListener(ActionChangeListener callback, void* data);
    bool removeActionChangeListener(ActionChangeListener callback, void* data);
    bool canChangeAction(const std::string& newName);
    // The engine's name for canChangeAction.
    bool notifyActionChange(const std::string& newName) { return canChangeAction(newName); }

    Impl& state() { return *_impl; }
    const Impl& state() const { return *_impl; }
    const std::deque<ActTableRecord>& actTables() const { return _actTables; }
    const std::deque<ActRecord>& actRecords() const { return _actRecords; }

private:
    void registBlock(const std::uint8_t* block, std::uint64_t size, std::int32_t version,
                     std::vector<const std::uint8_t*>& enclosing);
    void mergeTable(const ActTableRecord& record, std::int32_t version);
    void applyPreset(ActRecord& record);
    std::vector<std::string> collectExpandedNames() const;
    void registerMotion(const std::string& name, const std::uint8_t* data, std::uint64_t size,
                        const std::vector<std::string>& expanded);
    float motionFrameCount(const ActTableRecord& table) const;

    void findContinuingEvents(const ActRecord& record, std::vector<sEvent*>& oldEvents,
                              std::vector<sEvent*>& newEvents);
    void applyMoveRotCtrl(std::int32_t control, float moveRate, float rotRate);
    void setupTransitions(const ActTableRecord& table);
    void playMotionEntry(const ActionMotionEntry& entry, const ActTableRecord& table, const ActRecord* record,
                         const MotionPlayParams* overrides);
    bool transitionHolds(std::int32_t code) const;
    Movement* resolveMovement() const;

    std::unique_ptr<Impl> _impl;
    std::deque<ActTableRecord> _actTables;
    std::deque<ActRecord> _actRecords;
};

} // namespace XelEngine::Component::Action
