/*
 * Assembles a character from child components named by its setting (model, collision bodies,
 * movement, shake, damage volume) and steers them through named events. The constructor builds
 * those children first and binds the handlers afterwards; action, combo and AI components come
 * later by event, so their pointers may still be null when a handler runs. Many handlers only flip
 * a flag and then have the guard or AI state worked out again from all the flags. Each update
 * sends the AI's stick as a move order, applies movement, looks for a cancel press and copies the
 * shake offset to the model. Carrying another pawn is a handshake between two characters, each of
 * which keeps its own end of the bond.
 */
#include "Game/Character/CharacterComponent.h"

#include "Common/NameHashConstants.h"
#include "Game/Character/ActionComboComponent.h"
#include "Game/Character/ActionEventer.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/BindPawnSetting.h"
#include "Game/Character/CatchAttackComponent.h"
#include "Game/Character/CharacterCollisionComponent.h"
#include "Game/Character/CoolFinishBindComponent.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Game/Pawn/DamageVolume.h"
#include "Game/Pawn/FieldComponent.h"
#include "Game/Pawn/ObjectParts.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Presentation/BodyParts.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Runtime/Private/DataBase/ActionNames.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/System/RandomFloat.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::Action::ComboEntry;

// Highest button index the cancel check accepts, inclusive. It also keeps the shift of 1u by that
// index within 32 bits.
constexpr std::int32_t kLastPadButton = 16;
constexpr std::uint32_t kCatchSensorGroup = 4;

// Null until a factory is set; while it is null, AddAIComponent leaves the character without an AI
// component.
AIComponentFactory g_aiFactory = nullptr;

// Registered below for the singleton reset, so a factory set before the reset is not used after
// it.
void resetAiFactory() {
    g_aiFactory = nullptr;
}
const Xellib::SingletonResetRegistration g_aiFactoryReset(&resetAiFactory);

// The combo data stores a plain function and an untyped user pointer. OnNewAction sets that
// pointer to the character, which is why the cast holds, and the destructor clears both.
void onEntriesPosted(void* user, std::vector<ComboEntry*> entries) {
    static_cast<CCharacterComponent*>(user)->OnComboAction(std::move(entries));
}

// Attached keeping its local transform, created the engine's way (deleted with its parent).
template <typename T, typename... Args> T* attachNew(ComponentBase* parent, Args&&... args) {
    T* child = XelEngine::createComponent<T>(true, std::forward<Args>(args)...);
    parent->attachChild(child);
    return child;
}

// Switches the component off before handing it to the manager, so it is already inactive however
// long the manager keeps it. With no manager it is destroyed on the spot, so callers must not use
// the pointer after this call in either case.
void deleteLater(ComponentBase* component) {
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        component->setActive(false);
        manager->deleteComponent(component);
    } else {
        delete component;
    }
}

} // namespace

// Affects only later AddAIComponent calls; a character that already has its AI component keeps it.
void SetAIComponentFactory(AIComponentFactory factory) {
    g_aiFactory = factory;
}

// _alive is a shared slot holding this character's address. Handlers placed on the pawn's hub keep
// only a weak reference to it, so they can tell when the character is gone.
CCharacterComponent::CCharacterComponent(IEvent* owner, const CStringHash& name,
                                         const CCharacterSetting& setting)
    : CEventComponent(owner, name), setting(setting), _alive(std::make_shared<CCharacterComponent*>(this)) {
    buildComponents(owner);
    bindEvents();
}

// Emptying the slot first makes a pawn-hub handler find null even if something else still keeps
// the slot itself alive.
CCharacterComponent::~CCharacterComponent() {
    *_alive = nullptr;
    // The combo data holds a raw pointer to this character, so it is unhooked here; otherwise
    // entries posted during teardown would call into a destroyed object.
    if (comboComponent != nullptr) {
        comboComponent->data().entriesPosted = nullptr;
        comboComponent->data().entriesPostedUser = nullptr;
    }
}

void CCharacterComponent::buildComponents(IEvent* owner) {
    // Null when the owner is not a CEvent. The null is passed on unchanged to the bodies, the
    // movement component and the damage volume.
    auto* pawnHub = dynamic_cast<CEvent*>(owner);
    modelComponent = attachNew<CCharacterModelComponent>(this, owner, GetComponentName());
    for (const CCharacterCollisionSetting& collision : setting.characterCollisions) {
        auto* body = attachNew<CCharacterCollisionComponent>(this);
        // The body is already attached at this point, which ApplySetting relies on to place it.
        body->ApplySetting(collision);
        body->BindPawnEvents(pawnHub);
    }
    // With nothing given, no movement component exists, which is why other methods test the
    // pointer before using it.
    if (setting.movement.given != 0) {
        movementComponent = attachNew<CCharacterMovementComponent>(this);
        // The setting's values are copied over the rates as raw bytes. The asserts catch a
        // difference in size or a type that cannot be copied this way, but not a changed field
        // order: the fields of Rates must stay in the order of the values array.
        static_assert(sizeof(CCharacterMovementComponent::Rates) == sizeof(setting.movement.values));
        static_assert(std::is_trivially_copyable_v<CCharacterMovementComponent::Rates>);
        std::memcpy(static_cast<void*>(&movementComponent->rates), setting.movement.values.data(),
                    sizeof(setting.movement.values));
        movementComponent->settingsEnable = setting.movement.given;
        movementComponent->Setup(pawnHub);
    }
    // shake2 acts only as the switch here. shakeRest holds more than shake data: entries 0 to 3
    // are the length and the three amplitudes, while 4 and 5 are the scale bounds read by the
    // StartPawn handler.
    if (setting.shake2 != 0) {
        shakeBody = attachNew<CShakeBodyComponent>(this);
        shakeBody->shakeTime = setting.shake1;
        shakeBody->shakeLength = setting.shakeRest[0];
        shakeBody->amplitudeX = setting.shakeRest[1];
        shakeBody->amplitudeY = setting.shakeRest[2];
        shakeBody->amplitudeZ = setting.shakeRest[3];
    }
    if (!setting.damageVolume.shapeKind.IsNone()) {
        auto* volume = attachNew<CDamageVolumeComponent>(this, pawnHub, setting.damageVolume);
        // Lifted along local y by the size's x: a size.x of 0.5 puts the volume at (0, 0.5, 0), so
        // changing the size also moves it.
        volume->setLocalPosition(Xellib::Vector4{0.0f, setting.damageVolume.size.x, 0.0f, 1.0f});
    }
}

// The base call goes directly to ActionGameObject, so the ActionComboObject name has to be added
// by hand here.
void CCharacterComponent::registerClassNames() {
    ActionGameObject::registerClassNames();
    registerClassName("ActionComboObject");
    registerClassName("CCharacterComponent");
}

void CCharacterComponent::setDrawLayer(int layer, bool add) {
    CEventComponent::setDrawLayer(layer, add);
    if (modelComponent != nullptr) {
        modelComponent->setDrawLayer(layer, add);
    }
}

// Both overloads ignore the request until OnNewAction has created the manager. This one goes
// through the base class, the other calls the manager directly.
void CCharacterComponent::playAction(const char* name, const XelEngine::Component::MotionParam& params) {
    if (actionManager != nullptr) {
        ActionComboObject::playAction(name, params);
    }
}

void CCharacterComponent::playAction(const char* name) {
    if (actionManager != nullptr) {
        actionManager->playAction(name);
    }
}

// Can run more than once. The first action or combo package creates its components, and later ones
// only load more data into them. The three packages are independent, and a null one is skipped.
void CCharacterComponent::OnNewAction(const CActionManagerSetting& request) {
    IEvent* owner = Hub();
    if (request.actionPackage != nullptr) {
        if (actionManager == nullptr) {
            // The manager reports its own action starts through its start callback.
            actionManager = attachNew<CActionManagerComponent>(this, owner, GetComponentName(), request);
            _eventer = attachNew<CActionEventer>(this, owner);
        }
        registActData(static_cast<const std::uint8_t*>(request.actionPackage), request.actionPackageSize);
    }
    if (request.adjustPackage != nullptr) {
        registActData(static_cast<const std::uint8_t*>(request.adjustPackage), request.adjustPackageSize);
    }
    if (request.comboPackage != nullptr) {
        if (comboComponent == nullptr) {
            comboComponent = attachNew<CActionComboComponent>(this, owner);
            // Hooked up before the first load, and only once per combo component. From here on,
            // posted entries arrive in OnComboAction.
            comboComponent->data().entriesPosted = &onEntriesPosted;
            comboComponent->data().entriesPostedUser = this;
        }
        comboComponent->loadComboData(static_cast<const std::uint8_t*>(request.comboPackage),
                                      request.comboPackageSize);
        comboComponent->selectAllTables(true);
    }
}

// Only the first entry counts; the others are dropped. The action is ordered first and the combo
// component is then told which entry was chosen. An empty list, a null first entry or a missing
// component leaves both untouched.
void CCharacterComponent::OnComboAction(std::vector<ComboEntry*> entries) {
    if (entries.empty() || entries.front() == nullptr || actionManager == nullptr ||
        comboComponent == nullptr) {
        return;
    }
    ComboEntry* entry = entries.front();
    actionManager->OrderComboAction(CStringHash(entry->name.c_str()));
    comboComponent->OnComboEntrySelected(entry);
}

// Gives the character at most one AI component: a second call returns early. The factory may
// decline by returning null, and then no arm is created either.
void CCharacterComponent::AddAIComponent(TPawn* pawn) {
    if (aiComponent != nullptr || g_aiFactory == nullptr) {
        return;
    }
    aiComponent = g_aiFactory(this, pawn);
    if (aiComponent == nullptr) {
        return;
    }
    attachChild(aiComponent);
    aiArm = attachNew<ComponentBase>(this);
    // Follows the character's position and scale; its rotation is its own until "UpdateAiArm".
    SetFollowParent(aiArm, true, false, true);
    // Control events may have arrived before the AI component existed, when there was nothing to
    // switch. This brings the new component in line with the flags stored so far.
    UpdateAiActivity();
}

// Call after changing any of the four flags. Because the result is derived and not toggled,
// overlapping causes work out: if balance breaks during a stun, EndStun alone does not bring the
// guard back; RecoveryBalance must come too.
void CCharacterComponent::UpdateGuard() {
    guardActive = guardEnabled && onGround && !balanceBroken && !stunned;
}

// aiControl is the permission and the other four flags are vetoes. A veto leaves aiControl alone,
// so after StartAIControl and StartStun the AI stops, and EndStun lets it go on without a new
// control event. A death in between still holds it back.
bool CCharacterComponent::AiMayRun() const {
    return aiControl && !dead && !playerControl && !stunned && !coolFinishDamage;
}

// Must follow every change to a flag read by AiMayRun. Without an AI component the flags are
// simply kept for AddAIComponent.
void CCharacterComponent::UpdateAiActivity() {
    if (aiComponent != nullptr) {
        aiComponent->SetActiveAllowed(AiMayRun());
    }
}

// Writes the stored scale to all axes. The cool-finish handlers call it again, which overwrites
// any other local scale set in the meantime.
void CCharacterComponent::ApplyCharacterScale() {
    setLocalScale(Xellib::Vector4{characterScale, characterScale, characterScale, characterScale});
}

// The part of the folder name before the first backslash: "Walk\Front" gives "Walk", and a name
// with no backslash is returned whole. The view points into the manager's own text, so copy it if
// it must outlast a change of action. Without a manager or a current table it is empty.
std::string_view CCharacterComponent::actionKindView() const {
    if (actionManager == nullptr || actionManager->state().currentTable == nullptr) {
        return {};
    }
    const std::string_view folder = actionManager->state().folderName;
    return folder.substr(0, folder.find('\\'));
}

std::string CCharacterComponent::GetActionKind() const {
    return std::string(actionKindView());
}

// A missing target or a target hash of 0 addresses every character that receives the request;
// otherwise the hash must equal this component's name.
void CCharacterComponent::StartAction(const StartActionRequest& request) {
    if (request.action == nullptr) {
        return;
    }
    const std::uint32_t target = request.target != nullptr ? request.target->GetHash() : 0;
    if (target == 0 || target == GetComponentName().GetHash()) {
        playAction(request.action->GetString());
    }
}

// Lays one sensor over each collision body by applying the same settings. Existing sensors go
// first, so parry and just-avoid sensors never coexist; the event name is what tells the two uses
// apart.
void CCharacterComponent::CreateCatchSensors(const CHashWrap& successEvent) {
    DestroyCatchSensors();
    for (const CCharacterCollisionSetting& collision : setting.characterCollisions) {
        auto* sensor = attachNew<CCatchAttackComopnent>(this);
        collision.ApplyToCollision(sensor);
        // Set after ApplyToCollision, so this group stands whatever the setting wrote.
        sensor->group = kCatchSensorGroup;
        sensor->eventHub = this;
        // Copied at creation: a later UpdateGroupe event does not reach sensors that already
        // exist.
        sensor->groupe = groupe;
        sensor->contactEvent = successEvent;
        catchSensors.push_back(sensor);
    }
}

void CCharacterComponent::DestroyCatchSensors() {
    for (CCatchAttackComopnent* sensor : catchSensors) {
        deleteLater(sensor);
    }
    catchSensors.clear();
}

// The order matters: the AI's order is sent before ApplyMoveOrder so it can count in the same
// frame, and the shake is handed over last.
void CCharacterComponent::update(float step) {
    ComponentBase::update(step);
    const std::string_view kind = actionKindView();
    if (kind != actionKind) {
        // actionKind still holds the previous kind here. Leaving "Walk" or "Jump" resets the move
        // vector, so the old movement does not carry into the next action; going from "Walk" to
        // "Jump" resets it too, while entering "Walk" from another kind does not.
        if ((actionKind == "Walk" || actionKind == "Jump") && movementComponent != nullptr) {
            movementComponent->setMoveVector(Xellib::Vector4{});
        }
        // Stored as a copy, because the view refers to text that the manager changes with the next
        // action.
        actionKind.assign(kind);
    }
    applyAiMove();
    if (movementComponent != nullptr) {
        movementComponent->ApplyMoveOrder();
    }
    applyCancelInput();
    handShakeToModel();
}

// Treats the AI component as a pad: its trigger bits and left stick become the same kind of move
// order that the OrderMove handler stores. An inactive AI sends nothing, not even a zero order.
void CCharacterComponent::applyAiMove() {
    if (aiComponent == nullptr || !aiComponent->isActive()) {
        return;
    }
    MoveOrder order{};
    order.pressed = aiComponent->getTrigger();
    const XelEngine::Component::InputPadBase::Stick stick = aiComponent->getLeftStick();
    Xellib::Vector4 rotation;
    getWorldRotation(rotation);
    // The stick's y goes into z, so a stick of (0.5, 1) becomes the ground vector (0.5, 0, 1). The
    // character's yaw is passed along for the direction.
    ResolveStickDirection(order, Xellib::Vector4{stick.x, 0.0f, stick.y, 0.0f}, rotation.y, 0.0f);
    // The order lives on this stack frame, so a receiver that needs it later has to copy it.
    Hub()->Send(_orderMove, &order);
}

// Queues a cancel when the button of the current table's "Cancel" entry is among the pressed bits.
// Nothing is queued while the current entry is itself "Cancel", so the cancel does not retrigger
// itself.
void CCharacterComponent::applyCancelInput() {
    if (comboComponent == nullptr || moveOrder.pressed == 0) {
        return;
    }
    const auto& data = comboComponent->data();
    if (data.currentTable == nullptr ||
        (data.currentEntry != nullptr && data.currentEntry->name == "Cancel")) {
        return;
    }
    for (const auto& entry : data.currentTable->entries) {
        if (entry->name != "Cancel") {
            continue;
        }
        const std::int32_t index = XelEngine::Component::Action::InputIndexOfName(entry->inputText);
        // The range test must come before the shift, which is undefined for a negative index.
        // Index 3 tests bit 0x8 and index 16 tests 0x10000.
        if (index >= 0 && index <= kLastPadButton && (moveOrder.pressed & (1u << index)) != 0) {
            comboComponent->queueCancel();
        }
        // The first "Cancel" entry decides, pressed or not; further entries of that name are not
        // looked at.
        return;
    }
}

// Copies the current offset every frame, not only while shaking, so the model and parts also
// follow when the offset changes back. The part list is cached, and the search through the model's
// descendants runs only after one was added or removed.
void CCharacterComponent::handShakeToModel() {
    if (modelComponent == nullptr || shakeBody == nullptr) {
        return;
    }
    modelComponent->shakeOffset = shakeBody->offset;
    // Attached parts (weapons) shake with the body.
    if (_shakeReceiversStale) {
        _shakeReceiversStale = false;
        _shakeReceivers.clear();
        for (ComponentBase* part : modelComponent->getComponentsByClass(CPartsComponent::kClassName)) {
            _shakeReceivers.push_back(static_cast<CPartsComponent*>(part));
        }
    }
    for (CPartsComponent* part : _shakeReceivers) {
        part->offset = shakeBody->offset;
    }
}

// Only marks the list. However many descendants arrive in a frame, the list is rebuilt once, at
// the next handover.
void CCharacterComponent::onAddDescendant(ComponentBase* descendant) {
    CEventComponent::onAddDescendant(descendant);
    _shakeReceiversStale = true;
}

// The list may now hold a pointer to the removed part. It is not used before handShakeToModel has
// rebuilt it, so this flag must be set on every removal.
void CCharacterComponent::onRemoveDescendant(ComponentBase* descendant) {
    CEventComponent::onRemoveDescendant(descendant);
    _shakeReceiversStale = true;
}

void CCharacterComponent::holdPawn(const CBindPawnSetting& request) {
    // A holder keeps one bind: the one it replaces lets its pawn go first.
    releaseHeldPawn();
    coolFinishBind = XelEngine::createComponent<CCoolFinishBindComponent>(true);
    coolFinishBind->setLocalRotation(Xellib::Vector4{0.0f, request.yaw, 0.0f, 0.0f});
    coolFinishBind->Hold(request);
    // The bond hangs on the model when there is one, so the joint named below is looked up there;
    // otherwise it hangs on the character itself.
    ComponentBase* parent = modelComponent != nullptr ? static_cast<ComponentBase*>(modelComponent) : this;
    parent->attachChild(coolFinishBind);
    // The name sits in a fixed array and has no terminator when it fills it completely, so its
    // length is bounded by the array size.
    coolFinishBind->setParentJoint(
        std::string(request.jointName.data(), strnlen(request.jointName.data(), request.jointName.size())));
}

void CCharacterComponent::releaseHeldPawn() {
    if (coolFinishBind == nullptr) {
        return;
    }
    CCoolFinishBindComponent* bind = coolFinishBind;
    // Cleared before anything else happens, so a release triggered again by the steps below finds
    // nothing to do.
    coolFinishBind = nullptr;
    Xellib::Vector4 from;
    getWorldPosition(from);
    bind->SetActiveAllowed(false);
    if (CCharacterComponent* held = bind->GetHeld()) {
        // Put down clear of walls: where the line from the holder to the carried pawn first meets one.
        Xellib::Vector4 to;
        held->getWorldPosition(to);
        RayResult ray;
        // Without a hit the pawn stays where it was carried.
        if (CastRayPassThrough(ray, from, to, 0)) {
            held->setLocalPosition(ray.position);
        }
    }
    deleteLater(bind);
}

// Ends the bond from the carried side. boundParent is cleared before the message goes out, so when
// UnbindPawn and EndCoolFinishDamage both arrive, only the first sends anything.
void CCharacterComponent::unbindFromParent() {
    if (boundParent == nullptr) {
        return;
    }
    IEvent* holder = boundParent;
    boundParent = nullptr;
    // A holder whose character is gone has taken its hub with it.
    if (_holderTracked && _boundParentAlive.expired()) {
        return;
    }
    // The receiver compares this address with the character it holds, so it must be sent as a
    // CCharacterComponent pointer; a pointer to a base class could carry a different address.
    holder->GetParent()->Send("UnbindPawnToParent", this);
}

// Gate for the two handlers that copy a whole mask. It covers the model pointer as well, so they
// use it without a further test. The length of the values array cannot be checked here: it must
// match the model's mask.
bool CCharacterComponent::forThisCharacter(const VertexMaskValues* request) const {
    return modelComponent != nullptr && request != nullptr && request->values != nullptr &&
           request->target != nullptr && request->target->GetHash() == GetComponentName().GetHash();
}

// Binds on the pawn's hub instead of on this component. That hub can outlive the character, so the
// handler holds a weak reference and does nothing once the character is gone. Taking a plain
// function pointer keeps callers from capturing a raw this. If the hub is not a CEvent, nothing is
// bound.
void CCharacterComponent::bindPawnEvent(const CHashWrap& name, void (*apply)(CCharacterComponent&)) {
    auto* hub = dynamic_cast<CEvent*>(Hub());
    if (hub == nullptr) {
        return;
    }
    hub->Bind(name, [alive = std::weak_ptr<CCharacterComponent*>(_alive), apply](void*) {
        if (const auto self = alive.lock(); self && *self != nullptr) {
            apply(**self);
        }
        return false;
    });
}

void CCharacterComponent::bindEvents() {
    // StartPawn has a second handler in bindStateEvents, which draws the scale.
    Bind("StartPawn", [this](void* data) {
        if (const auto* pawn = static_cast<const TPawn*>(data)) {
            setUserName(pawn->GetName().c_str());
        }
        return true;
    });
    Bind("StartGround", [this](void*) {
        onGround = true;
        UpdateGuard();
        return false;
    });
    // Clears guardActive directly: with onGround false, UpdateGuard could only give the same
    // result.
    Bind("StartAir", [this](void*) {
        onGround = false;
        guardActive = false;
        return false;
    });
    bindPawnBinding();
    Bind("StartAction", [this](void* data) {
        if (data != nullptr) {
            StartAction(*static_cast<const StartActionRequest*>(data));
        }
        return false;
    });
    Bind("AddAIControl", [this](void* data) {
        AddAIComponent(static_cast<TPawn*>(data));
        return false;
    });
    Bind("UpdateMoveJointName", [this](void* data) {
        if (modelComponent != nullptr && data != nullptr) {
            modelComponent->setRootNode(static_cast<const CStringHash*>(data)->GetString());
        }
        return false;
    });
    Bind("Dead", [this](void*) {
        dead = true;
        UpdateAiActivity();
        ReportNextKill();
        return false;
    });
    // Dead leaves the control flags alone, so the AI resumes only if it had control and no other
    // veto is set.
    Bind("Revive", [this](void*) {
        dead = false;
        UpdateAiActivity();
        return false;
    });
    bindQueries();
    bindSensorsAndControl();
    bindStateEvents();
}

// BindPawn reaches the character to be carried, which adds itself to the request and passes it to
// the holder's side as BindPawnToParent. There the holder adds its life token and takes the pawn.
// UnbindPawnToParent later travels the same way to let go.
void CCharacterComponent::bindPawnBinding() {
    Bind("BindPawn", [this](void* data) {
        auto* request = static_cast<CBindPawnSetting*>(data);
        // Without a holder there is nobody to carry the pawn.
        if (request == nullptr || request->holder == nullptr) {
            return false;
        }
        request->child = this;
        request->childEvents = this;
        request->holder->GetParent()->Send("BindPawnToParent", request);
        boundParent = request->holder;
        // Read only after Send, since the holder's handler writes the token into the request
        // during that call.
        _boundParentAlive = request->holderAlive;
        // Tells a holder that never supplied a token from one that has died since. For the first,
        // unbindFromParent sends its message without a life check; for the second it sends
        // nothing.
        _holderTracked = !request->holderAlive.expired();
        return false;
    });
    Bind("BindPawnToParent", [this](void* data) {
        if (data != nullptr) {
            auto* request = static_cast<CBindPawnSetting*>(data);
            request->holderAlive = AliveToken();
            holdPawn(*request);
        }
        return false;
    });
    for (const char* name : {"UnbindPawn", "EndCoolFinishDamage"}) {
        Bind(name, [this](void*) {
            unbindFromParent();
            return false;
        });
    }
    Bind("UnbindPawnToParent", [this](void* data) {
        // A pawn whose bind was replaced by a newer one does not release the newer pawn.
        const CCharacterComponent* held = coolFinishBind != nullptr ? coolFinishBind->GetHeld() : nullptr;
        // Null data releases whatever is held, and a bond that holds nobody is removed no matter
        // who asks.
        if (data == nullptr || held == nullptr || held == data) {
            releaseHeldPawn();
        }
        return false;
    });
}

// Queries answer through the data pointer, so the sender must pass the exact type the handler
// casts to, such as a float for the motion frames. Without a model the frame queries write
// nothing, and the sender's variable keeps its earlier value.
void CCharacterComponent::bindQueries() {
    // Matches any part of the kind, not the whole: asking for "Walk" is also true for a kind
    // "WalkFast".
    Bind("IsActionKind", [this](void* data) {
        const auto* query = static_cast<const ActionKindQuery*>(data);
        if (query != nullptr && query->answer != nullptr && query->text != nullptr &&
            *query->text != nullptr) {
            *query->answer = actionKindView().find(*query->text) != std::string_view::npos;
        }
        return false;
    });
    Bind("GetActionName", [this](void* data) {
        // The text stays valid until the next query.
        _actionName = actionManager != nullptr ? actionManager->getCurrentActionName() : std::string();
        *static_cast<const char**>(data) = _actionName.c_str();
        return false;
    });
    Bind("UpdateGroupe", [this](void* data) {
        groupe = *static_cast<const GroupeRecord*>(data);
        return false;
    });
    // Start and end are handled alike. Null or false data only restores the scale; true also
    // clears the action priority and then asks for neutral.
    for (const char* name : {"StartCoolFinishAttack", "EndCoolFinishAttack"}) {
        Bind(name, [this](void* data) {
            ApplyCharacterScale();
            if (data != nullptr && *static_cast<const bool*>(data)) {
                Hub()->Send("ClearActionPriority", nullptr);
                Hub()->Send("StartNeutral", nullptr);
            }
            return false;
        });
    }
    bindPawnEvent(CHashWrap("StartCoolFinishDamage"), [](CCharacterComponent& self) {
        self.ApplyCharacterScale();
        self.coolFinishDamage = true;
        self.UpdateAiActivity();
    });
    // Separate from the EndCoolFinishDamage handler in bindPawnBinding: that one sits on this
    // component and ends the bond, this one sits on the pawn's hub and lifts the AI veto.
    bindPawnEvent(CHashWrap("EndCoolFinishDamage"), [](CCharacterComponent& self) {
        self.ApplyCharacterScale();
        self.coolFinishDamage = false;
        self.UpdateAiActivity();
    });
    Bind("GetNowMotionFrame", [this](void* data) {
        if (modelComponent != nullptr) {
            *static_cast<float*>(data) = modelComponent->getFrame();
        }
        return false;
    });
    Bind("GetMaxMotionFrame", [this](void* data) {
        if (modelComponent == nullptr) {
            return false;
        }
        // A positive end frame from the play state wins. With an end frame of 0 and a motion of 90
        // frames the answer is 90; with no motion either, it is 0.
        const float last = modelComponent->getPlayState().endFrame;
        const Xellib::CQmo* motion = modelComponent->getMotion();
        *static_cast<float*>(data) =
            last > 0.0f ? last : (motion != nullptr ? static_cast<float>(motion->getFrameCount()) : 0.0f);
        return false;
    });
    // The arm does not inherit the character's rotation, so the world rotation can be stored as
    // its local one. It then stays fixed until the next such event.
    Bind(NameHashConstants::UpdateAiArm, [this](void*) {
        if (aiArm != nullptr) {
            Xellib::Vector4 rotation;
            getWorldRotation(rotation);
            aiArm->setLocalRotation(rotation);
        }
        return false;
    });
    Bind(NameHashConstants::OrderMove, [this](void* data) {
        moveOrder = *static_cast<const MoveOrder*>(data);
        return false;
    });
    // A mask value of 1 hides a body part and 0 shows it. The value is captured through an
    // initializer because before C++20 a lambda could not capture a structured binding by name.
    for (const auto& [name, value] : {std::pair{"ShowVertexMask", 0.0f}, std::pair{"HideVertexMask", 1.0f}}) {
        Bind(name, [this, value = value](void* data) {
            const auto* request = static_cast<const VertexMaskRequest*>(data);
            if (modelComponent != nullptr && request != nullptr && request->mask != nullptr &&
                request->model != nullptr && request->model->GetHash() == GetComponentName().GetHash()) {
                modelComponent->vertexColorMask[static_cast<std::size_t>(*FindBodyPart(*request->mask))] =
                    value;
            }
            return false;
        });
    }
    Bind("SetVertexMask", [this](void* data) {
        const auto* request = static_cast<const VertexMaskValues*>(data);
        if (forThisCharacter(request)) {
            std::copy_n(request->values, modelComponent->vertexColorMask.size(),
                        modelComponent->vertexColorMask.begin());
        }
        return false;
    });
    Bind("GetVertexMask", [this](void* data) {
        const auto* request = static_cast<const VertexMaskValues*>(data);
        if (forThisCharacter(request)) {
            std::copy(modelComponent->vertexColorMask.begin(), modelComponent->vertexColorMask.end(),
                      request->values);
        }
        return false;
    });
    Bind("UpdatePawnSpeed", [this](void* data) {
        const float speed = *static_cast<const float*>(data);
        setTimeScale(speed);
        if (movementComponent != nullptr) {
            // Movement's own scale is capped at 1: a speed of 2 sets 2 on the character but 1
            // here, while 0.5 sets 0.5 on both.
            movementComponent->setTimeScale(std::min(speed, 1.0f));
        }
        return false;
    });
}

void CCharacterComponent::bindSensorsAndControl() {
    Bind("StartParry", [this](void*) {
        CreateCatchSensors(CHashWrap("SuccessParry"));
        return false;
    });
    Bind("StartJustAvoid", [this](void*) {
        CreateCatchSensors(CHashWrap("SuccessJustAvoid"));
        return false;
    });
    // UpdateAction removes the sensors as well, so they go even when the matching end event does
    // not come.
    for (const char* name : {"UpdateAction", "EndParry", "EndJustAvoid"}) {
        Bind(name, [this](void*) {
            DestroyCatchSensors();
            return false;
        });
    }
    Bind("SuccessJustAvoid", [this](void*) {
        Hub()->Send("StartCameraZoom", nullptr);
        CSoundSetting sound;
        AssignUniqueModelName(sound);
        sound.cue = "cam_whoosh_2";
        Hub()->Send(NameHashConstants::PlaySound, &sound);
        return false;
    });
    Bind("GetCharacterComponent", [this](void* data) {
        *static_cast<CCharacterComponent**>(data) = this;
        return false;
    });
    Bind("SetCharacterActive", [this](void* data) {
        SetActiveAllowed(*static_cast<const bool*>(data));
        return false;
    });
    Bind("SetCharacterPause", [this](void* data) {
        const bool pause = *static_cast<const bool*>(data);
        setPause(pause, true);
        // Pausing also hides the character. Ending the pause turns rendering on again, even if
        // SetCharacterRender had switched it off before.
        setRender(!pause, true);
        return false;
    });
    Bind("SetCharacterRender", [this](void* data) {
        setRender(*static_cast<const bool*>(data), true);
        return false;
    });
    // The three control events each write both flags, which keeps player and AI control from being
    // set together; EndControl leaves neither.
    bindPawnEvent(CHashWrap("StartPlayerControl"), [](CCharacterComponent& self) {
        self.playerControl = true;
        self.aiControl = false;
        self.UpdateAiActivity();
    });
    bindPawnEvent(CHashWrap("StartAIControl"), [](CCharacterComponent& self) {
        self.playerControl = false;
        self.aiControl = true;
        self.UpdateAiActivity();
    });
    bindPawnEvent(CHashWrap("EndControl"), [](CCharacterComponent& self) {
        self.playerControl = false;
        self.aiControl = false;
        self.UpdateAiActivity();
    });
    // Affects the guard only: AiMayRun does not read balanceBroken, so the AI keeps running.
    bindPawnEvent(CHashWrap("BreakBalance"), [](CCharacterComponent& self) {
        self.balanceBroken = true;
        self.UpdateGuard();
    });
    bindPawnEvent(CHashWrap("RecoveryBalance"), [](CCharacterComponent& self) {
        self.balanceBroken = false;
        self.UpdateGuard();
    });
    // A stun is read by both derived states, so both have to be worked out again, here and in
    // EndStun.
    bindPawnEvent(CHashWrap("StartStun"), [](CCharacterComponent& self) {
        self.stunned = true;
        self.UpdateAiActivity();
        self.UpdateGuard();
    });
    bindPawnEvent(CHashWrap("EndStun"), [](CCharacterComponent& self) {
        self.stunned = false;
        self.UpdateAiActivity();
        self.UpdateGuard();
    });
}

void CCharacterComponent::bindStateEvents() {
    Bind("StartAuraBlue", [this](void*) {
        auraBlue = true;
        return false;
    });
    Bind("EnableOnlyBerserkDamage", [this](void*) {
        onlyBerserkDamage = true;
        return false;
    });
    Bind("DisableOnlyBerserkDamage", [this](void*) {
        onlyBerserkDamage = false;
        return false;
    });
    Bind("UpdateWeakType", [this](void* data) {
        weakType = CHashWrap(static_cast<const CHashWrap*>(data)->GetHash());
        return false;
    });
    Bind("UpdateUnweakBalanceScale", [this](void* data) {
        unweakBalanceScale = *static_cast<const float*>(data);
        return false;
    });
    Bind(NameHashConstants::NewAction, [this](void* data) {
        if (data != nullptr) {
            OnNewAction(*static_cast<const CActionManagerSetting*>(data));
        }
        return false;
    });
    Bind("StartPawn", [this](void*) {
        const float minScale = setting.shakeRest[4];
        const float maxScale = setting.shakeRest[5];
        // Picks a scale between the two bounds: with 0.9 and 1.1, a random value of 0.5 gives 1.0.
        // Equal bounds give a fixed scale.
        characterScale = minScale + RandomFloat() * (maxScale - minScale);
        ApplyCharacterScale();
        return true;
    });
    Bind("Active", [this](void*) {
        SetActiveAllowed(true);
        return false;
    });
    Bind("Deactive", [this](void*) {
        SetActiveAllowed(false);
        return false;
    });
    // Without a model the matrix in the request stays as the sender left it.
    Bind(NameHashConstants::GetJointMatrix, [this](void* data) {
        auto* request = static_cast<JointMatrixRequest*>(data);
        if (modelComponent != nullptr) {
            request->matrix = modelComponent->getJointWorldMatrix(request->joint.GetHash());
        }
        return false;
    });
    // Grants permission only; the guard becomes active if the character is also on the ground,
    // balanced and not stunned.
    Bind("EnableGuard", [this](void*) {
        guardEnabled = true;
        UpdateGuard();
        return false;
    });
    Bind("DisableGuard", [this](void*) {
        guardEnabled = false;
        UpdateGuard();
        return false;
    });
    Bind("FailedGuard", [this](void* data) {
        if (data != nullptr) {
            HitReaction(*static_cast<const HitRecord*>(data));
        }
        return false;
    });
    // Changes the sender's own setting in place, so the new parent name is still there after the
    // event returns.
    Bind("PlayCharacterSound", [this](void* data) {
        auto* sound = static_cast<CSoundSetting*>(data);
        // The sound hangs on this character.
        sound->bind.parentName = GetComponentName();
        Hub()->Send(NameHashConstants::PlaySound, sound);
        return false;
    });
    // Does nothing for a character whose setting had shake2 at 0, as it has no shake component.
    Bind("StartShake", [this](void*) {
        if (shakeBody != nullptr) {
            shakeBody->Start();
        }
        return false;
    });
    Bind("EndShake", [this](void*) {
        if (shakeBody != nullptr) {
            shakeBody->Stop();
        }
        return false;
    });
}
