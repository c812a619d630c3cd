#pragma once

#include "Game/Character/EventComponent.h"
#include "Game/Pawn/GroupeInfo.h"
#include "Game/Player/MoveOrder.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <memory>
#include <string>
#include <vector>

class CActionComboComponent;
class CActionEventer;
class CActionManagerComponent;
class CCharacterMovementComponent;
class CCharacterSetting;
class CShakeBodyComponent;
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

// The engine object of a character pawn: it builds the character's movement and body shake, keeps the
// combat flags its pawn parts set through named events (and from them whether a guard holds and
// whether the AI may run), answers the character's queries and, each frame, resets the move vector on
// leaving a walk or jump, applies the combo's pad cancel and hands the body shake on.
// Least form: derives from the component base rather than the engine's action combo object, and makes
// no model, body collisions, damage volume, AI or cool-finish bind yet. Update thread.
class CCharacterComponent : public CEventComponent<XelEngine::Component::ComponentBase> {
public:
    CCharacterComponent(IEvent* owner, const CStringHash& name, const CCharacterSetting& setting);
    // A character that gets its action data at once, as "NewAction" would give it.
    CCharacterComponent(IEvent* owner, const CActionManagerSetting& setting);
    ~CCharacterComponent() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CCharacterComponent"; }

    // Plays through the action manager; nothing before the first action data.
    void playAction(const char* name);
    // Makes the action manager, eventer and combo once; later data only adds to them.
    void OnNewAction(const CActionManagerSetting& setting);
    // The combo's choice: the first candidate is ordered at once, then becomes the combo's entry.
    void OnComboAction(const std::vector<XelEngine::Component::Action::ComboEntry*>& entries);
    void UpdateGuard();
    // Whether an AI of this character may run now.
    bool AiMayRun() const;
    void UpdateAiActivity();
    // The current action's kind up to its first backslash; empty without an action manager.
    std::string GetActionKind() const;

    CActionEventer* GetEventer() const { return _eventer; }
    CActionComboComponent* GetCombo() const { return comboComponent; }
    CActionManagerComponent* GetActionManager() const { return actionManager; }

    std::string actionKind;
    GroupeRecord groupe;
    MoveOrder moveOrder{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    CHashWrap weakType;
    float unweakBalanceScale = 1.0f;
    CCharacterMovementComponent* movementComponent = nullptr;
    CActionManagerComponent* actionManager = nullptr;
    CShakeBodyComponent* shakeBody = nullptr;
    IEvent* boundParent = nullptr;
    CActionComboComponent* comboComponent = nullptr;
    float characterScale = 1.0f;
    float minScale = 1.0f;
    float maxScale = 1.0f;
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
    void bindEvents();
    void bindPawnEvents();
    void applyCharacterScale();
    void applyCancelInput();

    CActionEventer* _eventer = nullptr;
    std::string _actionName; // the last "GetActionName" answer
    // Pawn-owned handlers outlive the component: they reach it only through this token.
    std::shared_ptr<CCharacterComponent*> _alive;
};
