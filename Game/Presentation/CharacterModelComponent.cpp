/*
 * Turns events sent to a character's model into per-part dead effects and a tension state, and
 * adds the body shake to its world matrix. The tension handlers bound here only record the state,
 * which SyncAppearance later replays as events on another pawn. The shake is held twice: sync
 * copies the live value for the drawing side.
 */
#include "Game/Presentation/CharacterModelComponent.h"

#include "Game/Pawn/Pawn.h"
#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace {

constexpr const char* kBodyParts[8] = {"RHead", "LHead", "RBody", "LBody", "RArm", "LArm", "RLeg", "LLeg"};

} // namespace

CCharacterModelComponent::CCharacterModelComponent(IEvent* owner, const CStringHash& name)
    : CModelComponent(owner, name) {
    for (const char* edge : {"Start", "End"}) {
        for (int i = 0; i < 8; ++i) {
            const std::string partEvent = std::string(edge) + kBodyParts[i] + "DeadEffect";
            const CHashWrap partHash(partEvent.c_str());
            // Eight handlers share StartDeadEffect and eight share EndDeadEffect. Each sends its
            // own part's event, such as StartRHeadDeadEffect, only while that part's mask value is
            // 0 or less.
            Bind(CHashWrap((std::string(edge) + "DeadEffect").c_str()), [this, i, partHash](void*) {
                if (vertexColorMask[static_cast<std::size_t>(i)] <= 0.0f && Hub() != nullptr) {
                    Hub()->Send(partHash, nullptr);
                }
                return false;
            });
        }
    }
    // The comma expression stores the state, then returns false.
    Bind(CHashWrap("StartHigh"), [this](void*) { return tension = High, false; });
    Bind(CHashWrap("StartBerserk"), [this](void*) { return tension = Berserk, false; });
    Bind(CHashWrap("StartOverBerserk"), [this](void*) { return tension = OverBerserk, false; });
    Bind(CHashWrap("SyncAppearance"), [this](void* data) {
        if (data != nullptr) {
            SyncAppearance(static_cast<TPawn*>(data));
        }
        return false;
    });
    BindEvents();
}

void CCharacterModelComponent::registerClassNames() {
    CModelComponent::registerClassNames();
    registerClassName(kClassName);
}

void CCharacterModelComponent::getWorldMatrix(Matrix44& out) {
    ComponentBase::getWorldMatrix(out);
    AddShake(out, shakeOffset, _drawnShakeOffset);
}

void CCharacterModelComponent::sync() {
    CModelComponent::sync();
    _drawnShakeOffset = shakeOffset;
}

void CCharacterModelComponent::SyncAppearance(TPawn* other) {
    switch (tension) {
    case Berserk:
        other->Send(CHashWrap("StartBerserk"), nullptr);
        other->Send(CHashWrap("SetBloodRate"), &skinRate);
        break;
    case OverBerserk:
        // Unlike the other states, this one is sent without a blood rate.
        other->Send(CHashWrap("StartOverBerserk"), nullptr);
        break;
    default:
        other->Send(CHashWrap("StartHigh"), nullptr);
        other->Send(CHashWrap("SetBloodRate"), &skinRate);
        break;
    }
}

// The effect times are scaled in place, so each quick roll shortens them again: a length of 10
// becomes 4, then 1.6. The delay is computed afresh: 1 to 3 with remainder 500 gives 2, while a
// quick roll takes the minimum and gives 0.1.
void DeathTiming::Roll(bool quick) {
    const float f1 = quick ? 0.1f : 1.0f;
    const float f2 = quick ? 0.4f : 1.0f;
    const float d =
        quick ? delayMin : delayMin + static_cast<float>(Crt::rand() % 1000) * 0.001f * (delayMax - delayMin);
    delay = d * f1;
    effectLead *= f2;
    effectLength *= f2;
}
