#include "Game/Character/CharacterComponent.h"

#include "Game/Character/ActionComboComponent.h"
#include "Game/Character/ActionEventer.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/BindPawnSetting.h"
#include "Game/Character/ShakeBodyComponent.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Runtime/Private/DataBase/ActionNames.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/RandomFloat.h"

#include <algorithm>

namespace {

using XelEngine::Component::Action::ComboEntry;

void onEntriesPosted(void* user, std::vector<ComboEntry*> entries) {
    static_cast<CCharacterComponent*>(user)->OnComboAction(entries);
}

constexpr std::int32_t kLastPadButton = 16;

} // namespace

CCharacterComponent::CCharacterComponent(IEvent* owner, const CStringHash& name,
                                         const CCharacterSetting& setting)
    : CEventComponent(owner, name), _alive(std::make_shared<CCharacterComponent*>(this)) {
    if (setting.movement.given != 0) {
        movementComponent = XelEngine::createComponent<CCharacterMovementComponent>(true);
        attachChild(movementComponent);
        static_assert(sizeof(CCharacterMovementComponent::Rates) == sizeof(setting.movement.values));
        std::memcpy(&movementComponent->rates, setting.movement.values.data(),
                    sizeof(setting.movement.values));
        movementComponent->settingsEnable = setting.movement.given;
        movementComponent->Setup(dynamic_cast<CEvent*>(owner));
    }
    if (setting.shake2 != 0) {
        shakeBody = XelEngine::createComponent<CShakeBodyComponent>(true);
        attachChild(shakeBody);
        shakeBody->shakeTime = setting.shake1;
        shakeBody->shakeLength = setting.shakeRest[0];
        shakeBody->amplitudeX = setting.shakeRest[1];
        shakeBody->amplitudeY = setting.shakeRest[2];
        shakeBody->amplitudeZ = setting.shakeRest[3];
    }
    minScale = setting.shakeRest[4];
    maxScale = setting.shakeRest[5];
    bindEvents();
}

CCharacterComponent::CCharacterComponent(IEvent* owner, const CActionManagerSetting& setting)
    : CEventComponent(owner, CStringHash("Character")), _alive(std::make_shared<CCharacterComponent*>(this)) {
    bindEvents();
    OnNewAction(setting);
}

CCharacterComponent::~CCharacterComponent() {
    *_alive = nullptr;
    if (comboComponent != nullptr) {
        comboComponent->data().entriesPosted = nullptr;
        comboComponent->data().entriesPostedUser = nullptr;
    }
}

void CCharacterComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("CCharacterComponent");
}

void CCharacterComponent::OnNewAction(const CActionManagerSetting& setting) {
    IEvent* owner = Hub();
    if (actionManager == nullptr) {
        actionManager = XelEngine::createComponent<CActionManagerComponent>(
            true, owner, CStringHash("ActionManager"), setting);
        attachChild(actionManager);
        _eventer = XelEngine::createComponent<CActionEventer>(true, owner);
        attachChild(_eventer);
    }
    if (comboComponent == nullptr) {
        comboComponent = XelEngine::createComponent<CActionComboComponent>(true, owner);
        attachChild(comboComponent);
        comboComponent->data().entriesPosted = &onEntriesPosted;
        comboComponent->data().entriesPostedUser = this;
    }
}

void CCharacterComponent::OnComboAction(const std::vector<ComboEntry*>& entries) {
    if (entries.empty() || entries.front() == nullptr || actionManager == nullptr) {
        return;
    }
    ComboEntry* entry = entries.front();
    actionManager->OrderComboAction(CStringHash(entry->name.c_str()));
    comboComponent->OnComboEntrySelected(entry);
}

void CCharacterComponent::playAction(const char* name) {
    if (actionManager != nullptr) {
        actionManager->playAction(name);
    }
}

void CCharacterComponent::UpdateGuard() {
    guardActive = guardEnabled && onGround && !balanceBroken && !stunned;
}

bool CCharacterComponent::AiMayRun() const {
    return aiControl && !dead && !playerControl && !stunned && !coolFinishDamage;
}

void CCharacterComponent::UpdateAiActivity() {
    // Least form: no AI component yet; AiMayRun is what it will be given.
}

std::string CCharacterComponent::GetActionKind() const {
    if (actionManager == nullptr) {
        return {};
    }
    std::string kind;
    actionManager->getCurrentActionName(&kind);
    return kind.substr(0, kind.find('\\'));
}

void CCharacterComponent::applyCharacterScale() {
    setLocalScale(Xellib::Vector4{characterScale, characterScale, characterScale, characterScale});
}

void CCharacterComponent::update(float step) {
    ComponentBase::update(step);
    const std::string kind = GetActionKind();
    if (kind != actionKind) {
        if ((actionKind == "Walk" || actionKind == "Jump") && movementComponent != nullptr) {
            movementComponent->setMoveVector(Xellib::Vector4{});
        }
        actionKind = kind;
    }
    applyCancelInput();
}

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
        if (index >= 0 && index <= kLastPadButton && (moveOrder.pressed & (1u << index)) != 0) {
            comboComponent->queueCancel();
        }
        return;
    }
}

void CCharacterComponent::bindEvents() {
    Bind("StartGround", [this](void*) {
        onGround = true;
        UpdateGuard();
        return false;
    });
    Bind("StartAir", [this](void*) {
        onGround = false;
        guardActive = false;
        return false;
    });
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
        return false;
    });
    for (const char* name : {"UnbindPawn", "EndCoolFinishDamage"}) {
        Bind(name, [this](void*) {
            if (boundParent != nullptr) {
                IEvent* holder = boundParent;
                boundParent = nullptr;
                holder->GetParent()->Send("UnbindPawnToParent", this);
            }
            return false;
        });
    }
    Bind("StartAction", [this](void* data) {
        const auto* request = static_cast<const StartActionRequest*>(data);
        if (request == nullptr || request->action == nullptr) {
            return false;
        }
        const std::uint32_t target = request->target != nullptr ? request->target->GetHash() : 0;
        if (target == 0 || target == GetComponentName().GetHash()) {
            playAction(request->action->GetString());
        }
        return false;
    });
    Bind("Dead", [this](void*) {
        dead = true;
        UpdateAiActivity();
        return false;
    });
    Bind("Revive", [this](void*) {
        dead = false;
        UpdateAiActivity();
        return false;
    });
    Bind("IsActionKind", [this](void* data) {
        const auto* query = static_cast<const ActionKindQuery*>(data);
        if (query != nullptr && query->answer != nullptr && query->text != nullptr &&
            *query->text != nullptr) {
            *query->answer = GetActionKind().find(*query->text) != std::string::npos;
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
    for (const char* name : {"StartCoolFinishAttack", "EndCoolFinishAttack"}) {
        Bind(name, [this](void* data) {
            applyCharacterScale();
            if (data != nullptr && *static_cast<const bool*>(data)) {
                Hub()->Send("ClearActionPriority", nullptr);
                Hub()->Send("StartNeutral", nullptr);
            }
            return false;
        });
    }
    Bind("OrderMove", [this](void* data) {
        moveOrder = *static_cast<const MoveOrder*>(data);
        return false;
    });
    Bind("UpdatePawnSpeed", [this](void* data) {
        const float speed = *static_cast<const float*>(data);
        setTimeScale(speed);
        if (movementComponent != nullptr) {
            movementComponent->setTimeScale(std::min(speed, 1.0f));
        }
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
        setRender(!pause, true);
        return false;
    });
    Bind("SetCharacterRender", [this](void* data) {
        setRender(*static_cast<const bool*>(data), true);
        return false;
    });
    bindPawnEvents();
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
    Bind("StartPawn", [this](void*) {
        characterScale = minScale + RandomFloat() * (maxScale - minScale);
        applyCharacterScale();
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

// Bound on the pawn's hub itself so no component owns them; once the component is gone they do
// nothing.
void CCharacterComponent::bindPawnEvents() {
    auto* hub = dynamic_cast<CEvent*>(Hub());
    if (hub == nullptr) {
        return;
    }
    const std::weak_ptr<CCharacterComponent*> alive = _alive;
    auto bind = [hub, alive](const char* name, void (*apply)(CCharacterComponent&)) {
        hub->Bind(name, [alive, apply](void*) {
            if (const auto self = alive.lock(); self && *self != nullptr) {
                apply(**self);
            }
            return false;
        });
    };
    bind("StartCoolFinishDamage", [](CCharacterComponent& self) {
        self.applyCharacterScale();
        self.coolFinishDamage = true;
        self.UpdateAiActivity();
    });
    bind("EndCoolFinishDamage", [](CCharacterComponent& self) {
        self.applyCharacterScale();
        self.coolFinishDamage = false;
        self.UpdateAiActivity();
    });
    bind("StartPlayerControl", [](CCharacterComponent& self) {
        self.playerControl = true;
        self.aiControl = false;
        self.UpdateAiActivity();
    });
    bind("StartAIControl", [](CCharacterComponent& self) {
        self.playerControl = false;
        self.aiControl = true;
        self.UpdateAiActivity();
    });
    bind("EndControl", [](CCharacterComponent& self) {
        self.playerControl = false;
        self.aiControl = false;
        self.UpdateAiActivity();
    });
    bind("BreakBalance", [](CCharacterComponent& self) {
        self.balanceBroken = true;
        self.UpdateGuard();
    });
    bind("RecoveryBalance", [](CCharacterComponent& self) {
        self.balanceBroken = false;
        self.UpdateGuard();
    });
    bind("StartStun", [](CCharacterComponent& self) {
        self.stunned = true;
        self.UpdateAiActivity();
        self.UpdateGuard();
    });
    bind("EndStun", [](CCharacterComponent& self) {
        self.stunned = false;
        self.UpdateAiActivity();
        self.UpdateGuard();
    });
}
