/*
 * Runs a character's cool chain from named events on the pawn's hub. Inputs are counted as they
 * arrive, and "UpdateAction" compares the counts to make the status cool or broken. update then
 * acts on a changed status by ending or creating the TCoolState child, which adds the speed factor
 * and ramps the melee scale. The child announces "StartCool" and TCool sends "EndCool"; TCool
 * listens to both to keep coolActive, which decides the condition events together with coolFrame
 * and carry.
 */
#include "Game/Character/Cool.h"

#include "Game/Character/PawnSpeedTable.h"

namespace {

// Shared by sendSpeed and the removal in TCool::update, which must name the same factor.
const CHashWrap kCool("Cool");

} // namespace

TCool::TCool(CEvent* pawnHub, const CStringHash& name, const CCoolSetting& setting)
    : TPawnChild(pawnHub, name), setting(setting) {
    bindEvents();
}

void TCool::send(const char* name, void* data) {
    if (_pawnHub != nullptr) {
        _pawnHub->Send(CHashWrap(name), data);
    }
}

void TCool::sendCondition(bool condition) {
    send(condition ? "StartCoolCondition" : "EndCoolCondition");
}

void TCool::bindEvents() {
    if (_pawnHub == nullptr) {
        return;
    }
    // Through the part's own event object: no handler outlives the part.
    const auto on = [this](const char* name, auto handler) {
        _event.Bind(CHashWrap(name), [this, handler](void*) {
            handler(*this);
            return false;
        });
    };
    for (const char* name :
         {"OnNeutral", "OnMove", "OnDash", "OnDamage", "StartGround", "StartPlayerControl"}) {
        on(name, [](TCool& self) {
            std::uint8_t reset = 1;
            self.send("UpdateCoolComboStatus", &reset);
            self.status = 0;
            self.framePending = 0;
        });
    }
    on("UpdateAction", [](TCool& self) { self.judgeActionChange(); });
    // framePending outlives the cool frame: it lets the next action change judge a chain that has
    // not begun, even after "DisableCoolFrame".
    on("EnableCoolFrame", [](TCool& self) {
        self.coolFrame = 1;
        self.framePending = 1;
        self.sendCondition(self.coolActive != 0);
    });
    on("DisableCoolFrame", [](TCool& self) {
        self.coolFrame = 0;
        self.sendCondition(self.carry != 0 && self.coolActive != 0);
    });
    on("InputAction", [](TCool& self) {
        // Counted before carry is cleared, so this input still profits from a carry left by the
        // one before.
        self.countInput();
        self.carry = 0;
    });
    for (const char* name : {"OnJump", "OnAirJump", "OnStep", "OnReload", "OnParry", "OnParryAttack"}) {
        // The carry is set after the count, so it favours the next input and not this one.
        on(name, [](TCool& self) {
            self.countInput();
            self.carry = 1;
        });
    }
    for (const auto& [name, active] : {std::pair{"StartCool", 1}, std::pair{"EndCool", 0}}) {
        on(name, [active](TCool& self) {
            self.coolActive = static_cast<std::uint8_t>(active);
            self.sendCondition((self.coolFrame != 0 || self.carry != 0) && self.coolActive != 0);
        });
    }
    on("StopCool", [](TCool& self) {
        if (self.status == 1) {
            self.status = 2;
        }
    });
}

// update clears the flag, so several input events between two updates count as one.
void TCool::countInput() {
    if (inputThisFrame != 0) {
        return;
    }
    ++inputCount;
    if (coolFrame != 0 || carry != 0) {
        ++coolInputCount;
        // Needs each counted input of this action so far to be cool, and this one to have come in
        // a cool frame without a carry.
        if (inputCount == coolInputCount && carry == 0 && status != 2) {
            send("SuccessInputCool");
        }
    }
    inputThisFrame = 1;
}

void TCool::judgeActionChange() {
    if (status == 1 || (status == 0 && framePending != 0)) {
        // Two inputs with two cool ones give status 1; two with one cool, or no input at all,
        // break the chain. Status 2 is not judged again and lasts until a reset event sets 0.
        if (inputCount > 0 && inputCount == coolInputCount) {
            status = 1;
        } else {
            std::uint8_t broken = 0;
            send("UpdateCoolComboStatus", &broken);
            status = 2;
        }
    }
    inputCount = 0;
    coolInputCount = 0;
    framePending = 0;
}

std::int32_t TCool::update() {
    inputThisFrame = 0;
    if (status == lastStatus) {
        return Running;
    }
    lastStatus = status;
    if (coolState != nullptr) {
        send("EndCool");
        CHashWrap key = kCool;
        send("RemovePawnSpeed", &key);
        coolState->setState(Finished);
        coolState = nullptr;
    }
    if (status == 1) {
        coolState = new TCoolState(_pawnHub, setting);
        appendChild(coolState);
    }
    return Running;
}

TCoolState::TCoolState(CEvent* hub, const CCoolSetting& setting) : hub(hub), setting(setting) {
    // Without a hub nothing is bound, so the scale stays 1.0 and sendSpeed, which uses the hub
    // unchecked, is not reached.
    if (hub == nullptr) {
        return;
    }
    hub->AddChild(&_event);
    const auto on = [this](const char* name, auto handler) {
        _event.Bind(CHashWrap(name), [this, handler](void* data) {
            handler(*this, data);
            return false;
        });
    };
    on("HitAttack", [](TCoolState& self, void*) {
        // The ramp is cubic: from 1.0 to 2.0 over 10 hits, hit 5 has share 0.5 and gives 1.125,
        // and hit 10 gives 2.0. Later hits change nothing, and a rampHits of 0 is never divided
        // by. Until the first hit the scale is 1.0, whatever startScale is.
        if (self.hitCount < self.setting.rampHits) {
            ++self.hitCount;
            const float share = static_cast<float>(self.hitCount) / static_cast<float>(self.setting.rampHits);
            self.meleeScale = self.setting.startScale +
                              (self.setting.maxScale - self.setting.startScale) * share * share * share;
        }
    });
    on("BlendMasterMeleeScale",
       [](TCoolState& self, void* data) { *static_cast<float*>(data) *= self.meleeScale; });
    for (const char* name : {"OnEcstasy", "StartCoolFinishAttack", "StartFinalCool", "OnParry"}) {
        on(name, [](TCoolState& self, void*) { self.sendSpeed(1.0f); });
    }
    for (const char* name :
         {"OffEcstasy", "EndCoolFinishAttack", "OnStep", "OnJump", "OnReload", "OffParry"}) {
        on(name, [](TCoolState& self, void*) { self.sendSpeed(self.setting.coolSpeed); });
    }
    sendSpeed(setting.coolSpeed);
    hub->Send(CHashWrap("StartCool"), nullptr);
}

void TCoolState::sendSpeed(float factor) {
    PawnSpeedEntry entry{kCool, factor};
    hub->Send(CHashWrap("AddPawnSpeed"), &entry);
}

TCool* BuildCool(TPawn* pawn, CStringHash name, CCoolSetting setting) {
    return AttachPart<TCool>(pawn, name, setting);
}
