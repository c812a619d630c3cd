#pragma once

#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <set>

class CBindChildSetting;
class CPawnScript;
class TPawnManager;
class TPlayerController;

// The argument of the transform events: the value, then the part addressed; the empty name addresses
// the pawn's main body part.
struct PawnTransformBlock {
    void* value;
    const CStringHash* name;
};

// The argument of "IsActionKind": the answer, then the kind asked about.
struct ActionKindBlock {
    std::uint8_t* answer;
    const char** kind;
};

// The argument of "GetHealthRate", the same for every sender: the gauge, its fill rate (0 to 1) and
// its maximum.
struct HealthRateBlock {
    CStringHash name;
    float rate = 0.0f;
    float maximum = 0.0f;
};

// A character, enemy, object, item or gadget on a stage: a task whose abilities are parts (its child
// tasks), driven and questioned through named events on its own hub.
// Threads: Update thread.
class TPawn : public CTask, public CEvent {
public:
    // The hub "GetSystemEvent" answers with; may be null.
    explicit TPawn(IEvent* systemEventHub);
    ~TPawn() override;

    // Idles from the start: the walk still visits the parts and delivers posted events.
    std::int32_t first() override;
    // 0 ends the pawn (the reap then removes it with its parts); anything else idles.
    std::int32_t event(std::int32_t argument) override;

    // Stores the hub and answers "GetSystemEvent" with it; only the first call counts.
    void SetSystemEventHub(IEvent* hub);

    void SetTrans(const Xellib::Vector4& position);
    Xellib::Vector4 GetTrans();
    void SetRotate(const Xellib::Vector4& angles);
    void SetRotateY(float yaw);
    Xellib::Vector4 GetRotate();
    float GetRotateY();
    void SetScale(const Xellib::Vector4& scale);
    void SetScaleUniform(float scale);
    void SetMatrix(const Xellib::Matrix44& matrix);
    bool IsAttacking();
    // kind: 2 for a blow, 1 for other damage, 0 when not damaged; written only when not null.
    bool IsDamaged(std::int32_t* kind);
    float GetHealthRate(const CStringHash& gauge);
    // The rate of the gauge the start settings name as "HPName" under "Root".
    float GetHpRate();
    tsd::string GetName() const { return _name; }
    CHashWrap GetNameHash() const { return _nameHash; }

    // Asks the parts to attach the named part as the setting says (nothing when the parent name is
    // empty or the part's own).
    void RequestBindChild(const CStringHash& partName, const CBindChildSetting& setting);
    void SendSwapModel(const CStringHash& model, std::uint32_t value);
    void SendSwapModelTexture(const CStringHash& model, const void* data, std::uint32_t value);

    // Tags ("Action", "Dead", "Corpse", "Boss", ...), also called the part table.
    void AddTag(const CHashWrap& tag) { _tags.insert(tag.GetHash()); }
    void RemoveTag(const CHashWrap& tag) { _tags.erase(tag.GetHash()); }
    bool HasTag(const CHashWrap& tag) const { return _tags.count(tag.GetHash()) != 0; }

    // The event object through which the pawn's handlers sit on a pawn manager's hub.
    CEventDeleter& ManagerEvent() { return _managerEvent; }
    IEvent* GetSystemEvent() const { return _systemEvent; }
    TPawnManager* GetOwner() const { return _owner; }
    void SetOwner(TPawnManager* owner) { _owner = owner; }
    CPawnScript* GetScript() const { return _script; }
    // Name, its hash and the script, stored when the pawn is built.
    void SetBuilt(const char* name, CPawnScript* script);
    // A placed pawn's drop on death: the last hit's drop bonus and, when its owner's drop test passes at
    // "Dead", a drop of the kind (0-9) where it stands after the killing hit. The owner must be set.
    void BindDamageHandlers(std::int32_t dropKind);
    // Set by a controller that takes the pawn over; null until then.
    TPlayerController* GetController() const { return _controller; }
    void SetController(TPlayerController* controller) { _controller = controller; }

    std::uint32_t materialId = 7;
    std::int32_t textureIndex = -1;
    float dropBonus = 0.0f;
    std::uint8_t autoDisappear = 1;
    std::uint8_t grounded = 1;
    std::uint8_t berserk = 0;
    std::uint8_t berserkHit = 0;
    // 1 between the pawn's "StartCoolCondition" and "EndCoolCondition"; the clot item reads it.
    std::uint8_t coolCondition = 0;

private:
    Xellib::Vector4 queryVector(const CHashWrap& event);
    Xellib::Vector4 queryVector(CEventSendCache& event);
    void sendVector(const CHashWrap& event, Xellib::Vector4 value);
    bool isActionKind(const char* kind);

    // Asked by every AI and walker each frame.
    CEventSendCache _getTrans{CHashWrap("GetTrans")};
    std::set<std::uint32_t> _tags;
    CEventDeleter _managerEvent;
    tsd::string _name;
    CHashWrap _nameHash;
    IEvent* _systemEvent = nullptr;
    bool _systemEventSet = false;
    TPawnManager* _owner = nullptr;
    CPawnScript* _script = nullptr;
    TPlayerController* _controller = nullptr;
};

// Makes a pawn as the last child of parent (priority 16) and returns it.
TPawn* CreatePawnTask(Xellib::Task* parent, IEvent* systemEventHub);

// The pawn answers "RunSelecter" on the manager hub (visits the iterator it is given) until it goes.
void BindRunSelecterHandler(CEventDeleter& managerEvent, IEvent* managerHub, TPawn* pawn);
