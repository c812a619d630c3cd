/*
 * Gives a character its solid body and turns what the body touches into events on the pawn's hub.
 * The setting supplies shape, joint, mask and group; pawn events then switch the body's activity
 * and its contact words as the character dies, uses a gadget or changes control. Each update works
 * out the grid cells under the body's corners, and acceptPartner uses them to drop pairs of
 * characters that are apart. Hits on event volumes become pickups or goddess recovery, while other
 * hits go on to the block base class.
 */
#include "Game/Character/CharacterCollisionComponent.h"

#include "Common/StartSettingsReader.h"
#include "Game/Presentation/TransAmount.h"
#include "Runtime/Private/Obj/ActionGameObject.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <stdexcept>

using XelEngine::Component::CollisionBase;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::HitList;
using namespace CharacterContactBits;

namespace {

// A float of the start settings' "Root" entry; a missing entry or key throws.
float rootFloat(const char* key) {
    // The table holds floats as raw 32-bit patterns, so the bits are reinterpreted and not
    // converted: the integer 0x3F800000 reads as 1.0.
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return std::bit_cast<float>(hashTableAt(settings->GetRoot().secondNumbers, CHashWrap(key)));
}

const std::string& rootText(const char* key) {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return hashTableAt(settings->GetRoot().texts, CHashWrap(key));
}

} // namespace

void CCharacterCollisionSetting::ApplyToCollision(CollisionBase* collision) const {
    if (collision == nullptr) {
        return;
    }
    CPawnScriptShape::ApplyToCollision(collision);
    CBindChildSetting bindCopy = bind;
    bindCopy.childName = CStringHash("collision");
    // A body counts as bound only when it names a parent other than itself; an empty name has hash
    // 0.
    const bool bound = bindCopy.parentName.GetHash() != 0 && bindCopy.parentName != bindCopy.childName;
    // With a size but no transform, an unbound body is raised by its radius: a radius of 0.5 puts
    // the centre at height 0.5, so a round body rests on the character's origin.
    if (sizeGiven != 0 && transformGiven == 0) {
        // A body on a joint keeps the joint's place.
        if (!bound) {
            collision->setLocalPosition(Xellib::Vector4{0.0f, radius, 0.0f, 1.0f});
        }
    } else {
        collision->setLocalPosition(position);
        collision->setLocalRotation(rotation);
        collision->setLocalScale(scale);
    }
    if (!bound) {
        return;
    }
    // The joint belongs to the model of the root object, so the collision must already be attached
    // under the character. Without a model it stays where it is, with the local transform set
    // above.
    auto* character = dynamic_cast<XelEngine::ActionGameObject*>(collision->getRoot());
    if (character == nullptr || character->getModelAnim() == nullptr) {
        return;
    }
    character->getModelAnim()->attachChild(collision);
    collision->setParentJoint(bindCopy.jointName);
    // One bit for each part of the joint's transform that is followed: position and scale without
    // rotation give 1 + 4 = 5.
    collision->impl().inheritanceMask = (bindCopy.followPosition != 0 ? 1u : 0u) |
                                        (bindCopy.followRotation != 0 ? 2u : 0u) |
                                        (bindCopy.followScale != 0 ? 4u : 0u);
}

CCharacterCollisionComponent::CCharacterCollisionComponent() = default;

CCharacterCollisionComponent::~CCharacterCollisionComponent() {
    // The handlers capture this object, so they must not outlive it.
    _events.RemoveAllHandlers();
}

void CCharacterCollisionComponent::registerClassNames() {
    CollisionBlock::registerClassNames();
    registerClassName("CCharacterCollisionComponent");
}

void CCharacterCollisionComponent::ApplySetting(const CCharacterCollisionSetting& setting) {
    _setting = setting;
    _setting.ApplyToCollision(this);
    XelEngine::Component::BlockData& block = blockData();
    block.pushPower = _setting.value3;
    block.pushResistance = _setting.value4;
    block.isStatic = _setting.switch1;
    block.groundAware = _setting.switch2;
    mask = _setting.mask;
    group = _setting.group;
    // A named shape is measured by its longest side, any other by its radius. Only a measure
    // strictly above the limit makes the body large, which exempts it from the cell test in
    // acceptPartner.
    const float measure = setting.shapeKind.GetHash() != 0
                              ? std::max({setting.size.x, setting.size.y, setting.size.z})
                              : setting.radius;
    _large = measure > kLargeMeasure ? 1 : 0;
    UpdateActivity();
}

void CCharacterCollisionComponent::BindPawnEvents(IEvent* pawnEventObject) {
    // Binding happens once; a second call would register each handler twice.
    if (_pawnEventObject != nullptr || pawnEventObject == nullptr) {
        return;
    }
    _pawnEventObject = pawnEventObject;
    pawnEventObject->AddChild(&_events);
    const auto bind = [this](const char* name, auto change) {
        _events.Bind(name, [this, change](void*) {
            change();
            return false;
        });
    };
    bind("Dead", [this] { _dead = 1, UpdateDisabledWords(); });
    bind("Revive", [this] { _dead = 0, UpdateDisabledWords(); });
    bind("OnGadget", [this] { _gadgetHold = 0, UpdateDisabledWords(); });
    bind("OffGadget", [this] { _gadgetHold = 1, UpdateDisabledWords(); });
    bind("StartGadget", [this] { _gadgetHold = 1, UpdateDisabledWords(); });
    bind("EnableTouch", [this] { _touchEnabled = 1, UpdateActivity(); });
    bind("DisableTouch", [this] { _touchEnabled = 0, UpdateActivity(); });
    bind("StartCoolFinishDamage", [this] { _coolFinishDamage = 1, UpdateActivity(); });
    bind("EndCoolFinishDamage", [this] { _coolFinishDamage = 0, UpdateActivity(); });
    bind("StartPlayerControl", [this] { SetPlayerControl(true); });
    bind("StartAIControl", [this] { SetPlayerControl(false); });
    bind("EndControl", [this] { SetPlayerControl(false); });
    bind("StartAuraFire", [this] { _auraFire = 1; });
}

void CCharacterCollisionComponent::setActive(bool active) {
    // The wish is stored apart from the permission, so a body switched on during cool-finish
    // damage still has its request on record when that damage ends.
    extensionFlags[kActiveSet + kRequested] = active;
    UpdateActivity();
}

void CCharacterCollisionComponent::UpdateActivity() {
    extensionFlags[kActiveSet + kAllowed] = _touchEnabled != 0 && _coolFinishDamage == 0;
    // Calls the base version by name, since this class's own setActive would call back into
    // UpdateActivity without end.
    CComponentExtension::setActive(extensionFlags[kActiveSet + kRequested]);
}

void CCharacterCollisionComponent::UpdateDisabledWords() {
    const std::uint8_t disabled = (_dead != 0 || _gadgetHold != 0) ? 1 : 0;
    // Death and gadget hold can overlap, and the words may be saved only on the first of them. If
    // "OffGadget" after "Dead" saved again, it would store the zero mask and the disabled group
    // over the real ones. The words return only when both causes are gone.
    if (disabled == _contactsDisabled) {
        return;
    }
    _contactsDisabled = disabled;
    if (disabled != 0) {
        _savedMask = mask;
        _savedGroup = group;
        mask = 0;
        group = kDisabledGroup;
    } else {
        mask = _savedMask;
        group = _savedGroup;
    }
}

void CCharacterCollisionComponent::SetPlayerControl(bool player) {
    if (player) {
        mask |= kPlayerControl;
        group |= kPlayerControl;
    } else {
        mask &= ~kPlayerControl;
        group &= ~kPlayerControl;
    }
    _playerControlled = player ? 1 : 0;
    // Taking control inside a goddess area starts recovery and losing it there stops it; no volume
    // was touched, so none is passed.
    UpdateGoddessRecovery(nullptr);
}

void CCharacterCollisionComponent::UpdateGoddessRecovery(CollisionBase* volume) {
    // Recovery needs both player control and presence in the area. The comparison below makes the
    // events fire only when that combined state changes, not on every call.
    const std::uint8_t want = (_playerControlled != 0 && _inGoddessArea != 0) ? 1 : 0;
    if (want == _recovering) {
        return;
    }
    if (want == 0) {
        _recovering = 0;
        Send("EndGoddessRevovery", nullptr);
        return;
    }
    // Read first: missing settings throw before anything started.
    CTransAmountSetting recovery;
    recovery.name = CStringHash(rootText("HPName").c_str());
    // The same event name that is sent above when recovery stops, so both places must change
    // together.
    recovery.endEvent = CHashWrap("EndGoddessRevovery");
    recovery.hub = _pawnEventObject;
    // Sets no level of its own at which the rise would stop.
    recovery.target = FLT_MAX;
    recovery.speed = rootFloat("GoddessAddHealth");
    // Set before the sends, so a handler that leads back here finds recovery already running and
    // does not start it twice.
    _recovering = 1;
    Send("StartGoddessRevovery", volume);
    Send("TransHealth", &recovery);
}

void CCharacterCollisionComponent::LeaveGoddessArea() {
    _inGoddessArea = 0;
    UpdateGoddessRecovery(nullptr);
}

void CCharacterCollisionComponent::Send(const char* name, void* data) {
    if (_pawnEventObject != nullptr && _pawnEventObject->GetParent() != nullptr) {
        _pawnEventObject->GetParent()->Send(name, data);
    }
}

void CCharacterCollisionComponent::update(float step) {
    CollisionBlock::update(step);
    Xellib::Vector4 at;
    getWorldPosition(at);
    const float r = _setting.radius;
    // The corners of a square around the body, all at its own height. With a radius of 0.5, a
    // scale of 1 and x at 3.2, the corners at 3.7 and 2.7 fall in cells 3 and 2.
    const float points[4][2] = {
        {at.x + r, at.z + r}, {at.x - r, at.z + r}, {at.x + r, at.z - r}, {at.x - r, at.z - r}};
    for (int i = 0; i < 4; ++i) {
        Probe& probe = _probes[i];
        // Truncation toward zero: the cells on both sides of 0 share index 0.
        probe.cell[0] = static_cast<std::int32_t>(probe.scale * points[i][0]);
        probe.cell[1] = static_cast<std::int32_t>(probe.scale * at.y);
        probe.cell[2] = static_cast<std::int32_t>(probe.scale * points[i][1]);
    }
    // The cell bounds of the four probes let SharesProbeCell reject distant bodies without
    // comparing corners.
    for (int axis = 0; axis < 3; ++axis) {
        _cellMin[axis] = _probes[0].cell[axis];
        _cellMax[axis] = _probes[0].cell[axis];
        for (const Probe& probe : _probes) {
            _cellMin[axis] = std::min(_cellMin[axis], probe.cell[axis]);
            _cellMax[axis] = std::max(_cellMax[axis], probe.cell[axis]);
        }
    }
}

bool CCharacterCollisionComponent::SharesProbeCell(const CCharacterCollisionComponent& other) const {
    if (_cellMin[0] > other._cellMax[0] || other._cellMin[0] > _cellMax[0] ||
        _cellMin[2] > other._cellMax[2] || other._cellMin[2] > _cellMax[2] ||
        _cellMin[1] > other._cellMax[1] || other._cellMin[1] > _cellMax[1]) {
        return false;
    }
    // Overlapping bounds do not prove a shared cell: corners in cells 0 and 2 enclose cell 1
    // without touching it. So the corners are compared pair by pair, 16 at most.
    for (const Probe& own : _probes) {
        for (const Probe& theirs : other._probes) {
            if (own.cell[0] == theirs.cell[0] && own.cell[1] == theirs.cell[1] &&
                own.cell[2] == theirs.cell[2]) {
                return true;
            }
        }
    }
    return false;
}

bool CCharacterCollisionComponent::acceptPartner(CollisionBase* partner) {
    CCharacterCollisionComponent* other = AsCharacter(partner);
    // The cell test applies only between two characters of ordinary size. The corners of a large
    // body can lie on either side of a smaller one, and the test would then drop a real contact.
    if (other == nullptr || _large != 0 || other->_large != 0) {
        return true;
    }
    return SharesProbeCell(*other);
}

void CCharacterCollisionComponent::onHit(HitList& hits) {
    // Event volumes return before the block response, so they do not act on the character as solid
    // bodies.
    if (auto* volume = dynamic_cast<CEventCollisionComopnent*>(hits.partner)) {
        TouchEventVolume(volume);
        return;
    }
    // The event goes to the touched character's hub, not to this one's, and the normal block
    // response still follows.
    if (_auraFire != 0) {
        if (auto* other = dynamic_cast<CCharacterCollisionComponent*>(hits.partner)) {
            if (other->_pawnEventObject != nullptr && other->_pawnEventObject->GetParent() != nullptr) {
                other->_pawnEventObject->GetParent()->Send("TryAuraFire", nullptr);
            }
        }
    }
    CollisionBlock::onHit(hits);
}

void CCharacterCollisionComponent::TouchEventVolume(CEventCollisionComopnent* volume) {
    const std::uint32_t kinds = volume->group;
    // The first matching kind wins: a goddess area is never also a pickup, and a volume with both
    // pickup bits sends only "Pickup".
    if ((kinds & kGoddessArea) != 0) {
        // An existing monitor means the body is already inside, so later hits only mark the
        // contact as seen. The entry steps below run once, and the monitor carries
        // LeaveGoddessArea as its callback for the exit.
        if (_goddessMonitor != nullptr) {
            _goddessMonitor->contactSeen = 1;
            return;
        }
        EnsureMonitor<CAutoMonitorComponent<CCharacterCollisionComponent,
                                            &CCharacterCollisionComponent::LeaveGoddessArea>>(
            this, _goddessMonitor);
        // Must be set before the call below, which decides from this flag.
        _inGoddessArea = 1;
        UpdateGoddessRecovery(volume);
    } else if ((kinds & kPickup) != 0) {
        Send("Pickup", nullptr);
    } else if ((kinds & kRedOrb) != 0) {
        Send("PickupRedOrb", nullptr);
        Send("Pickup", nullptr);
    }
}

// The order matters: ApplySetting looks for the model through the root and so needs the collision
// attached first, and the pawn events are bound last, when the mask and group they save and change
// already hold the setting's values.
CCharacterCollisionComponent* CreateCharacterCollision(ComponentBase* character,
                                                       const CCharacterCollisionSetting& setting,
                                                       IEvent* pawnEventObject) {
    auto* collision = XelEngine::createComponent<CCharacterCollisionComponent>(true);
    if (character != nullptr) {
        character->attachChild(collision);
    }
    collision->ApplySetting(setting);
    collision->BindPawnEvents(pawnEventObject);
    return collision;
}
