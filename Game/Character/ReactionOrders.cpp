/*
 * Turns events on a character's hub into action orders and state flags. bindReactionOrders
 * registers the handlers; the reactions build an order through reactionOrder and post it, while
 * death also leaves a looping end order and a transformation repeats its order from a timer. The
 * grounded flag decides whether part break, death and transform actions are ordered at that
 * moment. Break events have two sets of handlers: one posts the reaction, the other arms a single
 * report to the attacker for the next hit result.
 */
#include "Game/Character/ActionManagerComponent.h"

#include "Common/TimerEventComponent.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Presentation/FloatAmount.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

#include <string>

namespace {

const CHashWrap kSelectImmediate("SelectImmediateAction");
const CHashWrap kSelectEnd("SelectEndAction");

constexpr float kTransformRepeatSeconds = 0.1f;

struct TransformTick {
    CActionManagerComponent* owner;
    void operator()() const;
};

// Null means that no such event was asked for; it gives the default hash instead of passing null
// on to the CHashWrap constructor.
CHashWrap eventName(const char* name) {
    return name != nullptr ? CHashWrap(name) : CHashWrap();
}

// The default order playing the action, with the priorities and events given.
CActionOrder reactionOrder(const CStringHash& action, std::int32_t priority, std::int32_t runningPriority,
                           const char* startEvent = nullptr, const char* offEvent = nullptr) {
    CActionOrder order;
    order.SetAction(0, action);
    order.priority = priority;
    order.runningPriority = runningPriority;
    order.startEvent = eventName(startEvent);
    order.offEvent = eventName(offEvent);
    return order;
}

// Binds on the component's hub a handler that stays registered.
template <typename F> void on(CActionManagerComponent* self, const char* name, F handler) {
    // Returning false keeps the handler bound, whereas the one-shot handlers below return true.
    self->Bind(name, [self, handler](void* data) {
        handler(self, data);
        return false;
    });
}

} // namespace

void TransformTick::operator()() const {
    owner->OnTransformTimer();
}

void CActionManagerComponent::postReaction(const char* action, std::int32_t priority,
                                           std::int32_t runningPriority, const char* startEvent,
                                           const char* offEvent) {
    PostOrder(kSelectImmediate,
              reactionOrder(CStringHash(action), priority, runningPriority, startEvent, offEvent));
}

// intact refers to the broken part's own member flag, so clearing it first makes the test below
// see only what is left: with neck and left arm gone, breaking the right arm leaves none and posts
// nothing.
void CActionManagerComponent::PostPartBreak(bool& intact, const CStringHash& reaction) {
    intact = false;
    // The last of neck and arms to go, or a break in the air, gets no reaction of its own.
    if ((_neckIntact || _leftArmIntact || _rightArmIntact) && _grounded) {
        postReaction(reaction.GetString(), 11, 27);
    }
}

void CActionManagerComponent::PostCut(const CStringHash& reaction) {
    CActionOrder order = reactionOrder(reaction, 32, 32);
    order.noEnd = true;
    PostOrder(kSelectImmediate, order);
}

// Binds a one-shot HitResult handler, so the report waits for the hit record that names the
// attacker. BreakNeck, for instance, sends CompleteBreakNeck to the attacker's parent. A null hit
// or attacker gets no report but still uses the handler up.
void CActionManagerComponent::ArmBreakReport(const CStringHash& part) {
    static const CHashWrap kWidth("BreakWidth");
    static const CHashWrap kHeight("BreakHeight");
    // "Break..." becomes "CompleteBreak...".
    const CHashWrap completion(("Complete" + std::string(part.GetString())).c_str());
    const bool whoosh = part == kWidth || part == kHeight;
    Bind("HitResult", [whoosh, completion](void* data) {
        const auto* hit = static_cast<const AttackInfo*>(data);
        if (hit != nullptr) {
            if (whoosh) {
                hit->PlayBreakWhoosh();
            }
            if (hit->attacker != nullptr) {
                hit->attacker->GetParent()->Send(completion, nullptr);
            }
        }
        return true;
    });
}

void CActionManagerComponent::postDeathLoop() {
    // Dead may come again before Revive; dropping the earlier loop order first leaves just one for
    // _deathLoopOrder to remember.
    removeEndOrder(_deathLoopOrder);
    CActionOrder order = reactionOrder(CStringHash("Death_loop"), 12, 12);
    order.keep = true;
    _deathLoopOrder = PostOrder(kSelectEnd, order);
}

// Repeats one transform order until the row's stop event arrives. A live timer means that a
// transformation is already in progress, so a second request is ignored, even one for the other
// row.
void CActionManagerComponent::StartTransform(const TransformRow& row) {
    if (_transformTimer != nullptr) {
        return;
    }
    _transformOrder = reactionOrder(CStringHash(row.action), 29, 33, row.startEvent, row.offEvent);
    auto* timer = XelEngine::createComponent<CTimerEventComponent<TransformTick>>(true, TransformTick{this});
    timer->interval = kTransformRepeatSeconds;
    timer->repeat = true;
    attachChild(timer);
    _transformTimer = timer;
    // One-shot: the stop event ends the timer and clears the pointer. Left uncleared, the pointer
    // would dangle and StartTransform would refuse each later request.
    Bind(row.stopEvent, [this](void*) {
        if (_transformTimer != nullptr) {
            _transformTimer->setActive(false);
            XelEngine::getComponentManager()->deleteComponent(_transformTimer);
            _transformTimer = nullptr;
        }
        return true;
    });
}

void CActionManagerComponent::OnTransformTimer() {
    // In the air the transformation waits for the ground.
    if (_transformTimer != nullptr && _grounded) {
        OrderImmediate(_transformOrder);
    }
}

void CActionManagerComponent::bindReactionOrders() {
    // The priorities are read when the event comes, not when it is bound. ParryAttack is posted at
    // kParryRun, the running priority of Parry.
    on(this, "StartParryAction", [](CActionManagerComponent* self, void*) {
        self->postReaction("Parry", self->_priorities[kStep], self->_priorities[kParryRun], "OnParry",
                           "OffParry");
    });
    on(this, "SuccessParry", [](CActionManagerComponent* self, void*) {
        self->postReaction("ParryAttack", self->_priorities[kParryRun], self->_priorities[kAttackCancel],
                           "OnParryAttack", "OffParryAttack");
    });
    on(this, "SuccessGuard",
       [](CActionManagerComponent* self, void*) { self->postReaction("GuardDamage", 27, 27); });
    // The sender chooses the action: data has to point to its CStringHash and may not be null.
    on(this, "StartDamageAction", [](CActionManagerComponent* self, void* data) {
        self->PostOrder(kSelectImmediate,
                        reactionOrder(*static_cast<const CStringHash*>(data), 27, 27, "OnDamage"));
    });
    on(this, "StartStun", [](CActionManagerComponent* self, void*) {
        CActionOrder order = reactionOrder(CStringHash("Stan_in"), 28, 28);
        // reactionOrder fills slot 0 only, so the loop that goes with the entry action is added
        // here.
        order.SetAction(1, CStringHash("Stan_loop"));
        self->PostOrder(kSelectImmediate, order);
    });
    on(this, "EndStun", [](CActionManagerComponent* self, void*) { self->postReaction("Stan_out", 28, 0); });
    on(this, "Dead", [](CActionManagerComponent* self, void*) {
        self->_dead = true;
        // In the air the landing plays the death action.
        if (self->_grounded) {
            self->postReaction("Death_in_00", 31, 31);
        }
        // Posted on the ground and in the air alike; it goes to the end selection, apart from the
        // immediate entry action.
        self->postDeathLoop();
    });
    on(this, "Revive", [](CActionManagerComponent* self, void*) {
        self->_dead = false;
        self->removeEndOrder(self->_deathLoopOrder);
    });
    on(this, "DeathOnLanding", [](CActionManagerComponent* self, void*) { self->_deathOnLanding = true; });
    bindBreakReactions();
    on(this, "StartEcstasyAttack", [](CActionManagerComponent* self, void*) {
        self->postReaction("Exc", 19, 30, "OnEcstasy", "OffEcstasy");
    });
    // The flag follows the last UpdateEcstasy: an amount of 1.0 allows the attack, 0.99 does not.
    on(this, "TryEcstasyAttack", [](CActionManagerComponent* self, void*) {
        if (self->_ecstasyReady) {
            self->send("StartEcstasyAttack");
        }
    });
    on(this, "UpdateEcstasy", [](CActionManagerComponent* self, void* data) {
        self->_ecstasyReady = static_cast<const CFloatAmount*>(data)->value >= 1.0f;
    });
    on(this, "OnEcstasy", [](CActionManagerComponent* self, void*) {
        CSoundSetting sound;
        AssignUniqueModelName(sound);
        sound.cue = "cam_exc_whoosh";
        // sound is a local, so its address is good only until this handler returns.
        self->send("PlaySound", &sound);
    });
    const TransformRow rows[] = {
        {"TransformBerserk", "OnBerserkAction", "OffBerserkAction", "StartBerserk"},
        {"TransformOverBerserk", "OnOverBerserkAction", "OffOverBerserkAction", "StartOverBerserk"}};
    const char* triggers[] = {"StartBerserkAction", "StartOverBerserkAction"};
    // triggers and rows pair up by index, so their order has to match. The row is copied into the
    // handler because the array ends with this function.
    for (std::size_t i = 0; i < 2; ++i) {
        on(this, triggers[i], [row = rows[i]](CActionManagerComponent* self, void*) {
            self->StartTransform(row);
            self->send("StopCool");
        });
    }
    on(this, "StartTeleportAction", [](CActionManagerComponent* self, void*) {
        self->OrderImmediate(
            reactionOrder(CStringHash("Change_in"), 33, 33, nullptr, "OffBeforeTeleportAction"));
    });
    on(this, "StartFriendTeleportAction", [](CActionManagerComponent* self, void*) {
        self->OrderImmediate(reactionOrder(CStringHash("Change_out"), 33, 33, "OnAfterTeleportAction"));
    });
    using Flag = bool CActionManagerComponent::*;
    const std::pair<const char*, Flag> flags[] = {{"Invincible", &CActionManagerComponent::_invincible},
                                                  {"SuperArmor", &CActionManagerComponent::_superArmor},
                                                  {"Parry", &CActionManagerComponent::_parry},
                                                  {"JustAvoid", &CActionManagerComponent::_justAvoid}};
    // Closes whichever of the four states are still open by sending their End events instead of
    // clearing the flags here, so any other handler of those events runs too.
    on(this, "SafeEnd", [flags](CActionManagerComponent* self, void*) {
        float gravity = 1.0f;
        self->send("UpdateGravityScale", &gravity);
        for (const auto& [name, flag] : flags) {
            if (self->*flag) {
                self->send(CHashWrap(("End" + std::string(name)).c_str()));
            }
        }
    });
    // Binds eight handlers, a Start and an End for each name: StartParry sets _parry and EndParry
    // clears it. StartParryAction is a separate event, which orders the action.
    for (const auto& [name, flag] : flags) {
        for (const bool start : {true, false}) {
            on(this, (std::string(start ? "Start" : "End") + name).c_str(),
               [start, member = flag](CActionManagerComponent* self, void*) { self->*member = start; });
        }
    }
}

void CActionManagerComponent::bindBreakReactions() {
    using Intact = bool CActionManagerComponent::*;
    const std::pair<const char*, std::pair<Intact, const char*>> parts[] = {
        {"BreakNeck", {&CActionManagerComponent::_neckIntact, "CutHeadDamage"}},
        {"BreakRArm", {&CActionManagerComponent::_rightArmIntact, "CutDamage_r"}},
        {"BreakLArm", {&CActionManagerComponent::_leftArmIntact, "CutDamage_l"}}};
    for (const auto& [event, part] : parts) {
        on(this, event,
           [intact = part.first, reaction = CStringHash(part.second)](CActionManagerComponent* self, void*) {
               self->PostPartBreak(self->*intact, reaction);
           });
    }
    for (const auto& [event, reaction] :
         {std::pair{"BreakWidth", "CutHorizontal_l"}, std::pair{"BreakHeight", "CutVertical_l"}}) {
        on(this, event,
           [cut = CStringHash(reaction)](CActionManagerComponent* self, void*) { self->PostCut(cut); });
    }
    // A chest break takes the remaining neck and arms with it by sending their events; the flags
    // keep a part that is already gone from breaking twice.
    on(this, "BreakChest", [](CActionManagerComponent* self, void*) {
        // Each part's own handlers run before the next part is broken.
        if (self->_neckIntact) {
            self->send("BreakNeck");
        }
        if (self->_leftArmIntact) {
            self->send("BreakLArm");
        }
        if (self->_rightArmIntact) {
            self->send("BreakRArm");
        }
        // Posted after the part reactions, at priority 32 against their 11.
        self->PostCut(CStringHash("CutHorizontal_l"));
    });
    // A part's break is reported once in the character's life: the arming handler goes after its first run.
    for (const char* event :
         {"BreakNeck", "BreakLArm", "BreakRArm", "BreakWidth", "BreakHeight", "BreakChest"}) {
        // On a first BreakChest with neck and arms whole, the nested part events arm their own
        // reports as well, so up to four can wait for HitResult.
        Bind(event, [this, part = CStringHash(event)](void*) {
            ArmBreakReport(part);
            return true;
        });
    }
}
