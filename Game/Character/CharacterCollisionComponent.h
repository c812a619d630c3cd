#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/PawnScriptShape.h"
#include "Game/Presentation/EventCollisionComponent.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

// Group bits of event volumes the body reacts to.
namespace CharacterContactBits {
inline constexpr std::uint32_t kGoddessArea = 0x1000;
inline constexpr std::uint32_t kRedOrb = 0x4000;
inline constexpr std::uint32_t kPickup = 0x20000;
// Set in both words while the player controls the character.
inline constexpr std::uint32_t kPlayerControl = 0x67000;
// The only group of a dead body or one holding a gadget.
inline constexpr std::uint32_t kDisabledGroup = 2;
} // namespace CharacterContactBits

// The body of a character in the collision world: a blocking body shaped and weighted by a collision
// setting of the pawn script. Small bodies meet in the shape test only when they share a coarse cell;
// contacts with event volumes become pickups, red orbs and goddess recovery, and a body under aura fire
// passes it on to the bodies it touches. It follows its pawn's state (control, death, gadgets, touch,
// cool-finish damage) through the pawn's events.
// Threads: Update thread (its update, the collision pair pass and the pawn's event handlers).
class CCharacterCollisionComponent : public CComponentExtension<XelEngine::Component::CollisionBlock> {
public:
    // Scale of a grid probe: one cell is 3 units wide.
    static constexpr float kProbeScale = 0.33333334f;
    // A body whose size measure exceeds this always goes to the shape test.
    static constexpr float kLargeMeasure = 1.5f;

    struct Probe {
        float scale = kProbeScale;
        std::int32_t cell[3] = {0, 0, 0};
    };

    static constexpr const char kClassName[] = "CCharacterCollisionComponent";

    CCharacterCollisionComponent();
    ~CCharacterCollisionComponent() override;

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    void setActive(bool active) override;
    // Refreshes the grid probes from the world position.
    void update(float step) override;
    // The pair cull: false only for two small characters that share no probe cell.
    bool acceptPartner(XelEngine::Component::CollisionBase* partner) override;
    // Event volumes become pawn events; another body passes aura fire on and is pushed out.
    void onHit(XelEngine::Component::HitList& hits) override;

    // Copies and applies the setting once the component is attached: shape and place, block weights,
    // words, the large flag and the activity.
    void ApplySetting(const CCharacterCollisionSetting& setting);
    // Binds the pawn's state events on its hub; a second call is ignored.
    void BindPawnEvents(IEvent* pawnEventObject);

    // The canCollideWith of the pair test.
    bool canCollideWith(XelEngine::Component::CollisionBase* partner) { return acceptPartner(partner); }

    const CCharacterCollisionSetting& GetSetting() const { return _setting; }
    IEvent* GetPawnHub() const { return _pawnEventObject; }
    const Probe& GetProbe(int index) const { return _probes[index]; }
    bool IsLarge() const { return _large != 0; }
    bool IsRecovering() const { return _recovering != 0; }
    CMonitorComponent* GoddessMonitor() const { return _goddessMonitor; }

private:
    void UpdateActivity();
    // Dead or holding a gadget: the words go to mask 0, group 2 and come back when both clear.
    void UpdateDisabledWords();
    // Recovery runs while the player controls the body inside a goddess area.
    void UpdateGoddessRecovery(XelEngine::Component::CollisionBase* volume);
    void SetPlayerControl(bool player);
    void TouchEventVolume(CEventCollisionComopnent* volume);
    // The goddess monitor's end: no goddess contact for a whole frame.
    void LeaveGoddessArea();
    void Send(const char* name, void* data);
    bool SharesProbeCell(const CCharacterCollisionComponent& other) const;
    // The partner as a character body: the class name, one virtual call, stands for a cast on the
    // pair pass's hot path.
    static CCharacterCollisionComponent* AsCharacter(XelEngine::Component::CollisionBase* partner) {
        return partner->getClassName() == kClassName ? static_cast<CCharacterCollisionComponent*>(partner)
                                                     : nullptr;
    }

    // What the pair cull reads of a partner comes first, on one line after the engine's records: the
    // smallest and largest probe cell per axis (pairs whose ranges miss share no cell), the probes.
    std::int32_t _cellMin[3] = {0, 0, 0};
    std::int32_t _cellMax[3] = {0, 0, 0};
    std::uint8_t _large = 0;
    Probe _probes[4];
    CCharacterCollisionSetting _setting;
    IEvent* _pawnEventObject = nullptr;
    // Owns the handlers bound on the pawn's hub.
    CEvent _events;
    CMonitorComponent* _goddessMonitor = nullptr;
    std::uint32_t _savedMask = 0;
    std::uint32_t _savedGroup = 0;
    std::uint8_t _coolFinishDamage = 0;
    std::uint8_t _touchEnabled = 1;
    std::uint8_t _playerControlled = 0;
    std::uint8_t _inGoddessArea = 0;
    std::uint8_t _recovering = 0;
    std::uint8_t _auraFire = 0;
    std::uint8_t _dead = 0;
    std::uint8_t _gadgetHold = 0;
    std::uint8_t _contactsDisabled = 0;
};

// One body per setting, created through the component manager, attached below the character's
// component, set up and bound to the pawn's events; the first is the character's main collision.
// Update thread.
CCharacterCollisionComponent* CreateCharacterCollision(XelEngine::Component::ComponentBase* character,
                                                       const CCharacterCollisionSetting& setting,
                                                       IEvent* pawnEventObject);
