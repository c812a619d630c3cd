#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class IEvent;

// Send volumes test receive volumes, and nothing else through these bits.
inline constexpr std::uint32_t kSendVolumeMask = 0x8000;
inline constexpr std::uint32_t kReceiveVolumeGroup = 0x8000;

// What a send volume tells the receive volumes it touches: the events and their arguments, and the
// volume's serial. A value may point into the shared payload, which lives as long as any copy of the
// record, so a contact never reads a destroyed volume.
struct SendRecord {
    CHashWrap enterEvent;
    CHashWrap leaveEvent;
    std::uint64_t enterValue = 0;
    std::uint64_t leaveValue = 0;
    std::uint32_t serial = 0;
    std::shared_ptr<const void> payload;
};

// A shape that announces itself to every receive volume it overlaps. Each one made gets the next
// serial of one process-wide counter (the first gets 1). Update thread.
class CSendVolumeComponent : public CComponentExtension<XelEngine::Component::CollisionBase> {
public:
    static constexpr const char* kClassName = "CSendVolumeComponent";

    CSendVolumeComponent(const CPawnScriptShape& shape, SendRecord record);
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    const SendRecord& GetRecord() const { return _record; }

private:
    SendRecord _record;
};

// A pawn's receiver of send volumes: the first frame of an overlap sends the send volume's enter event
// to the pawn's hub, and 0.1 seconds after its last frame the leave event. Update thread.
class CReceiveVolumeComponent : public CComponentExtension<XelEngine::Component::CollisionBase> {
public:
    static constexpr const char* kClassName = "CReceiveVolumeComponent";
    static constexpr float kLeaveDelay = 0.1f;

    struct Contact {
        IEvent* hub = nullptr;
        // A copy: the send volume may go while the contact lives.
        SendRecord record;
        XelEngine::Component::ComponentBase* timer = nullptr;
        float elapsed = 0.0f;
    };

    CReceiveVolumeComponent(IEvent* pawnHub, const CPawnScriptShape& shape);
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    // One frame of touching the send volume of the record.
    void OnSendContact(const SendRecord& record);
    // Sends every contact's leave event at once and forgets them all.
    void ClearContacts();
    std::size_t ContactCount() const { return _contacts.size(); }

private:
    struct Expire {
        CReceiveVolumeComponent* volume;
        std::uint32_t serial;
        void operator()() const;
    };
    static void onHit(void* self, XelEngine::Component::HitList hits, XelEngine::Component::CollisionBase*);
    void expire(std::uint32_t serial);

    std::unordered_map<std::uint32_t, Contact> _contacts;
    IEvent* _pawnHub;
};

// The root game object of a send, post-effect or event volume, with its one collision child. Update
// thread.
class CVolumeComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    explicit CVolumeComponent(XelEngine::Component::CollisionBase* child);
    XelEngine::Component::CollisionBase* GetCollision() const { return _collision; }

private:
    XelEngine::Component::CollisionBase* _collision;
};

// The volume parts: each owns its component and is placed by its transform setters or bound under
// another part. Update thread.
class TSendVolume : public TPawnComponent {
public:
    TSendVolume(CEvent* pawnHub, const CStringHash& name, const CSendVolumeSetting& setting);
    CSendVolumeComponent* GetSendVolume() const;
};

// A send volume whose events are "StartPostVolume" and "EndPostVolume" with its post-effect setting
// (the settings the handle names loaded into it), so the receiver switches the area's look on and off.
class TPostVolume : public TPawnComponent {
public:
    TPostVolume(CEvent* pawnHub, const CStringHash& name, const CPostVolumeSetting& setting);
    CSendVolumeComponent* GetSendVolume() const;
    const CPostVolumeSetting& GetSetting() const { return *_setting; }

private:
    std::shared_ptr<CPostVolumeSetting> _setting;
};

// An event volume: its contacts become events of its own pawn.
class TVolume : public TPawnComponent {
public:
    TVolume(CEvent* pawnHub, const CStringHash& name, const CVolumeSetting& setting);
};

// The pawn's receive volume; a "Finish" naming it, or any posted event, ends it, and
// "RemoveEventVolume" lets every current contact leave at once.
class TReceiveVolume : public TPawnComponent {
public:
    TReceiveVolume(CEvent* pawnHub, const CStringHash& name, const CPawnScriptShape& setting);
    std::int32_t first() override { return Idle; }
    std::int32_t event(std::int32_t) override { return Finished; }
    CReceiveVolumeComponent* GetReceiveVolume() const;
};

// The part factory of the event volume element: the part, then its binding and placement.
TVolume* CreateVolumePart(TPawn* pawn, const CStringHash& name, const CVolumeSetting& setting);
