#pragma once

#include "Game/Character/AttackInfo.h"
#include "Game/Character/EventComponent.h"
#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"

#include <cstdint>
#include <string>

class CShake;
namespace XelEngine {
class EffectObject;
}

// The argument of "UpdateGravityScale" and "ResetGravity".
struct GravityScale {
    float scale = 1.0f;
};

// The argument of "EnableAiMove".
struct AiMoveRequest {
    std::uint8_t rotate = 0;
    std::uint8_t move = 0;
};

// The game's handler set for a character's action timelines: the engine's handlers plus the game's own
// events (cool frames, jumps, gravity, AI movement, camera zoom and shakes, ground knocks, reloads,
// teleports, the cool timing bar), each turned into one event on the character's hub. It keeps the
// character's live attack info and tracks the ground material under it. Threads: Update thread.
class CActionEventer : public CEventComponent<XelEngine::Component::Action::Eventer::EventerActionDefault> {
public:
    using sEvent = XelEngine::sEvent;

    // Joins the owner's event object and binds the attack info and the state handlers; a timer
    // re-detects the ground material every half second.
    explicit CActionEventer(IEvent* owner);
    ~CActionEventer() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "CActionEventer"; }
    void onEventStart(sEvent* event) override;
    void onEventEnd(sEvent* event) override;
    void onActionChanged(const std::vector<sEvent>* events) override;
    void _startComboStart(const sEvent& event) override;
    // Attacks and bullets carry a copy of the live attack info; bullets are bound to the character.
    XelEngine::AttackGameObject* _startAttack_Melee(const sEvent& event) override;
    void _startAttack_Bullet(const sEvent& event) override;
    // Effects on the ground material's variant, placed by the event and bound to a joint of a model.
    void _startEffect_OneShot(const sEvent& event) override;
    void _startEffect_Loop(const sEvent& event) override;
    void _endComboStart(const sEvent& event) override;
    void _endComboStartOnChange(const sEvent& event) override;
    void _startComboStartOnChange(const sEvent& event) override;
    std::string convertEffectName(const std::string& value, const std::string& eventName,
                                  const std::string& variableName) override;

    // Casts below the standing character and reports a changed material with "UpdateMaterial".
    void UpdateGroundMaterial();
    // Centres the shake on the event's bind position plus "pos" and requests it, if the character's
    // standing lets it receive the shake.
    void RequestShake(const sEvent& event, CShake& shake);
    // The world position of the joint "bind_joint" of the model "bind_comp" under the character's root;
    // zero without such a model.
    Xellib::Vector4 GetBindPosition(const sEvent& event);

    AttackInfo& GetAttackInfo() { return _attackInfo; }
    std::int32_t GetGroundMaterial() const { return _groundMaterial; }
    float GetWeaponSharpnessRate() const { return _weaponSharpnessRate; }
    bool IsCoolPerfectPending() const { return _coolPerfectPending != 0; }

protected:
    void send(const CHashWrap& name, void* data = nullptr);
    // The character's root component.
    XelEngine::Component::ComponentBase* characterRoot();

    AttackInfo _attackInfo;
    std::int32_t _groundMaterial = 0;
    float _weaponSharpnessRate = 1.0f;
    std::uint8_t _grounded = 1;
    std::uint8_t _playerFriend = 0;
    std::uint8_t _notPlayerControlled = 1;
    std::uint8_t _coolPerfectPending = 0;
    std::uint8_t _mainWeapon = 1;

private:
    template <typename F> void bind(const char* name, F handler);
    void bindEvents();
    void startGameEvent(const sEvent& event);
    void endGameEvent(const sEvent& event);
    XelEngine::EffectObject* playEffect(const sEvent& event);
};
