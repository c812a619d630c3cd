#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Character/EventComponent.h"
#include "Game/Pawn/GroupeInfo.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Player/MoveOrder.h"
#include "Runtime/Private/Obj/ActionComboObject.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CActionComboComponent;
class CActionEventer;
class CActionManagerComponent;
class CBindPawnSetting;
class CCatchAttackComopnent;
class CCharacterComponent;
class CCharacterModelComponent;
class CCharacterMovementComponent;
class CCoolFinishBindComponent;
class CPartsComponent;
class CShakeBodyComponent;
class TPawn;
struct CActionManagerSetting;
namespace XelEngine::Component::Action {
struct ComboEntry;
}

// The side record of a pawn as "UpdateGroupe" carries it.
using GroupeRecord = GroupeInfo;

// The argument of "StartAction": the action to play and the character meant (empty name: every one).
struct StartActionRequest {
    const CStringHash* action = nullptr;
    const CHashWrap* target = nullptr;
};

// The argument of "IsActionKind": whether the current action's kind contains the text.
struct ActionKindQuery {
    bool* answer = nullptr;
    const char** text = nullptr;
};

// The argument of "SetVertexMask" and "GetVertexMask": the twelve mask values of the named character.
struct VertexMaskValues {
    float* values = nullptr;
    const CHashWrap* target = nullptr;
};

// The virtual pad an AI drives a character with: the bases of the AI component.
using CAIPad = CComponentExtension<XelEngine::Component::InputPadBase>;

// Makes the AI of a character for "AddAIControl" (the character and the pawn it drives). The game
// installs the enemy AI's maker at start-up, since the character cannot see the AI; without a maker
// "AddAIControl" makes nothing. Update thread.
using AIComponentFactory = CAIPad* (*)(CCharacterComponent* character, TPawn* pawn);
void SetAIComponentFactory(AIComponentFactory factory);

// The engine object of a character pawn and the root of its component tree: it builds the model, body
// collisions, movement, body shake and damage volume from the pawn script's setting (and later the
// action manager, eventer, combo, AI, parry sensors and the cool-finish bind), keeps the combat flags its
// pawn parts set through named events (and from them whether a guard holds and whether the AI runs),
// answers the character's queries and, each frame, turns the AI's stick into a move order, resets the
// move vector on leaving a walk or jump, applies the combo's pad cancel and hands the body shake to the
// model. Update thread.
class CCharacterComponent : public CEventComponent<XelEngine::ActionComboObject> {
public:
    using ComboEntry = XelEngine::Component::Action::ComboEntry;

    CCharacterComponent(IEvent* owner, const CStringHash& name, const CCharacterSetting& setting);
    ~CCharacterComponent() override;

    void setDrawLayer(int layer, bool add) override;
    // A component joining or leaving the tree may be a part the body shake reaches.
    void onAddDescendant(XelEngine::Component::ComponentBase* descendant) override;
    void onRemoveDescendant(XelEngine::Component::ComponentBase* descendant) override;
    // The sub-components come from the constructor and "NewAction".
    void onInitialize() override {}
    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CCharacterComponent"; }
    // Play through the action manager; nothing before the first action data.
    void playAction(const char* name, const XelEngine::Component::MotionParam& params) override;
    void playAction(const char* name) override;
    // The combo's choice: the first candidate is ordered at once, then becomes the combo's entry.
    virtual void OnComboAction(std::vector<ComboEntry*> entries);

    // Makes the action manager, eventer and combo once; later data only adds to them.
    void OnNewAction(const CActionManagerSetting& request);
    // Makes the AI and its arm once, for the pawn it is to drive.
    void AddAIComponent(TPawn* pawn);
    void UpdateGuard();
    // Whether an AI of this character may run now.
    bool AiMayRun() const;
    void UpdateAiActivity();
    void ApplyCharacterScale();
    // The current action's kind up to its first backslash; empty without an action manager.
    std::string GetActionKind() const;
    // Plays the request's action when it names this character or nobody.
    void StartAction(const StartActionRequest& request);
    // The parry or just-avoid sensors, one per body collision, reporting the success event.
    void CreateCatchSensors(const CHashWrap& successEvent);
    void DestroyCatchSensors();
    // The engine's report that an attack hit one of the character's receivers: the hit judgement.
    void onAttackReceived(const XelEngine::Component::Action::AttackParam& param,
                          const XelEngine::Component::Action::AttackHits& hits,
                          XelEngine::Component::ComponentBase* receiver) override;
    // Completes the attack's hit record (position, weak-type balance, guard, damage after defense and
    // the character's damage rules) and sends "UpdateDamage", "HitDamage", "HitResult" and then
    // "SuccessGuard" or "FailedGuard" with it. An attack without a hit record is ignored.
    void onAttackHit(const XelEngine::Component::Action::AttackParam& attack,
                     const XelEngine::Component::HitList& hits);
    // A guard holds while active against an attacker that is not behind the character, never against
    // ecstasy or cool-finish hits.
    bool GuardHolds(XelEngine::Component::ComponentBase* attacker, const HitRecord& hit);
    // The "FailedGuard" reaction: maybe blood on the ground; unless guarded, "HitAttack" to the attacker
    // and the hit stop.
    void HitReaction(const HitRecord& hit);
    // The next "HitResult" tells its attacker "DefeatEnemy" (bound once, on death).
    void ReportNextKill();

    CActionEventer* GetEventer() const { return _eventer; }
    CActionComboComponent* GetCombo() const { return comboComponent; }
    CActionManagerComponent* GetActionManager() const { return actionManager; }
    const CCharacterSetting& GetSetting() const { return setting; }
    // Lives while the component does; holders of a raw pointer check it.
    std::weak_ptr<CCharacterComponent*> AliveToken() const { return _alive; }

    // What every frame reads comes first, together: a frame of many characters reads few lines of each.
    CAIPad* aiComponent = nullptr;
    CCharacterMovementComponent* movementComponent = nullptr;
    CShakeBodyComponent* shakeBody = nullptr;
    CCharacterModelComponent* modelComponent = nullptr;
    CActionManagerComponent* actionManager = nullptr;
    CActionComboComponent* comboComponent = nullptr;
    MoveOrder moveOrder{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    std::string actionKind;

private:
    // The parts under the model the shake is handed to, looked up again only after the tree changed.
    std::vector<CPartsComponent*> _shakeReceivers;
    bool _shakeReceiversStale = true;
    // The AI's stick goes out as a move order every frame.
    CEventSendCache _orderMove{CHashWrap("OrderMove")};

public:
    XelEngine::Component::ComponentBase* aiArm = nullptr;
    GroupeRecord groupe;
    CCharacterSetting setting;
    CHashWrap weakType;
    float unweakBalanceScale = 1.0f;
    CCoolFinishBindComponent* coolFinishBind = nullptr;
    std::vector<CCatchAttackComopnent*> catchSensors;
    IEvent* boundParent = nullptr;
    float characterScale = 1.0f;
    bool onGround = true;
    bool dead = false;
    bool playerControl = false;
    bool aiControl = true;
    bool balanceBroken = false;
    bool stunned = false;
    bool coolFinishDamage = false;
    bool auraBlue = false;
    bool onlyBerserkDamage = false;
    bool guardActive = false;
    bool guardEnabled = false;

private:
    void buildComponents(IEvent* owner);
    void bindEvents();
    // Bound on the pawn's hub itself; they do nothing once the component is gone.
    void bindPawnEvent(const CHashWrap& name, void (*apply)(CCharacterComponent&));
    void bindPawnBinding();
    void bindQueries();
    void bindSensorsAndControl();
    void bindStateEvents();
    void holdPawn(const CBindPawnSetting& request);
    void releaseHeldPawn();
    void unbindFromParent();
    std::string_view actionKindView() const;
    // A mask request naming this character, with somewhere to read or write.
    bool forThisCharacter(const VertexMaskValues* request) const;
    void applyAiMove();
    void applyCancelInput();
    void handShakeToModel();

    CActionEventer* _eventer = nullptr;
    std::string _actionName; // the last "GetActionName" answer
    std::shared_ptr<CCharacterComponent*> _alive;
    // Set when a holding character answered the bind; a plain hub holder is never checked.
    std::weak_ptr<CCharacterComponent*> _boundParentAlive;
    bool _holderTracked = false;
    bool _killReportBound = false;
};
