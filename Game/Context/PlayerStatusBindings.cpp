#include "Game/Context/PlayerStatusBindings.h"

#include "Game/Context/GameCom.h"
#include "Game/Context/PlayerSlot.h"
#include "Game/Context/PracticeSettings.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Game/Presentation/FloatAmount.h"
#include "Xellib/Source/System/Event.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Positions of the slot's variable names.
enum Variable {
    kBouga = 0,
    kBousou,
    kId,
    kWeapon1Id,
    kWeapon2Id,
    kUseMainWeapon,
    kCurHp,
    kMaxHp,
    kHpRate,
    kAutoHeelMaxHpRate,
    kEnableExc1,
    kEnableExc2,
    kEnableExc3,
    kCurExcRate1,
    kCurExcRate2,
    kCurExcRate3,
    kCurKegareRate1,
    kCurKegareRate2,
    kCurBousouRate,
    kItemRate1,
    kItemRate2,
    kItemRate3,
    kBougaRate,
    kComboTimeScale,
};

struct Binder {
    CPlayerSlot& slot;
    CGameCom& game;
    CEvent& event;

    // A copy: the handlers outlive any later renaming of the slot.
    std::string name(Variable variable) const { return slot.variableNames[variable]; }

    // Every handler stays bound.
    template <typename F> void on(const char* eventName, F body) const {
        event.Bind(CHashWrap(eventName), [body](void* data) {
            body(data);
            return false;
        });
    }
    // A gauge part's value (current × scale) into a float variable.
    void gaugeRate(const char* eventName, Variable variable) const {
        CGameCom* context = &game;
        std::string target = name(variable);
        on(eventName, [context, target](void* data) {
            const auto* gauge = static_cast<const CFloatAmount*>(data);
            context->SetVarFloat(target.c_str(), gauge->Rate());
        });
    }
    void gaugeValue(const char* eventName, Variable variable) const {
        CGameCom* context = &game;
        std::string target = name(variable);
        on(eventName, [context, target](void* data) {
            context->SetVarFloat(target.c_str(), static_cast<const CFloatAmount*>(data)->value);
        });
    }
    void setFlags(const char* eventName, std::initializer_list<Variable> variables,
                  std::uint32_t value) const {
        CGameCom* context = &game;
        std::vector<std::string> targets;
        for (Variable variable : variables) {
            targets.push_back(name(variable));
        }
        on(eventName, [context, targets, value](void*) {
            for (const std::string& target : targets) {
                context->SetFlag(target.c_str(), value);
            }
        });
    }
    // A float the argument points to; a null argument writes nothing.
    void pointedFloat(const char* eventName, Variable variable) const {
        CGameCom* context = &game;
        std::string target = name(variable);
        on(eventName, [context, target](void* data) {
            if (data != nullptr) {
                context->SetVarFloat(target.c_str(), *static_cast<const float*>(data));
            }
        });
    }
};

// The address of a rate; a receiver may write its result flag behind it.
struct RateRequest {
    float rate;
    std::uint8_t done;
};

} // namespace

void BindPlayerStatusEvents(CPlayerSlot& slot, CGameCom& game, CEvent& pawnEvent) {
    const Binder bind{slot, game, pawnEvent};
    game.SetVar(bind.name(kId).c_str(), slot.characterIndex);
    game.SetVar(bind.name(kWeapon1Id).c_str(), slot.mainWeapon);
    game.SetVar(bind.name(kWeapon2Id).c_str(), slot.subWeapon);

    CGameCom* context = &game;
    const std::string curHp = bind.name(kCurHp);
    const std::string hpRate = bind.name(kHpRate);
    bind.on("UpdateHealth", [context, curHp, hpRate](void* data) {
        const auto* health = static_cast<const CFloatAmount*>(data);
        context->SetVarFloat(curHp.c_str(), health->value);
        context->SetVarFloat(hpRate.c_str(), health->max > 0.0f ? health->value / health->max : 0.0f);
    });
    const std::string maxHp = bind.name(kMaxHp);
    bind.on("UpdateMaxHealth", [context, maxHp](void* data) {
        context->SetVarFloat(maxHp.c_str(), static_cast<const CFloatAmount*>(data)->max);
    });
    const std::array<std::string, 3> stocks = {bind.name(kCurExcRate1), bind.name(kCurExcRate2),
                                               bind.name(kCurExcRate3)};
    bind.on("UpdateEcstasy", [context, stocks](void* data) {
        const float current = static_cast<const CFloatAmount*>(data)->value;
        for (int i = 0; i < 3; ++i) {
            context->SetVarFloat(stocks[static_cast<std::size_t>(i)].c_str(),
                                 std::clamp(current - static_cast<float>(i), 0.0f, 1.0f));
        }
    });
    const std::array<std::string, 3> enables = {bind.name(kEnableExc1), bind.name(kEnableExc2),
                                                bind.name(kEnableExc3)};
    bind.on("UpdateMaxEcstasy", [context, enables](void* data) {
        const float maximum = static_cast<const CFloatAmount*>(data)->max;
        for (int i = 0; i < 3; ++i) {
            context->SetFlag(enables[static_cast<std::size_t>(i)].c_str(),
                             maximum > static_cast<float>(i) ? 1 : 0);
        }
    });
    bind.gaugeValue("UpdateBerserkRate", kCurBousouRate);
    bind.gaugeValue("UpdateOverBerserkRate", kBougaRate);
    bind.setFlags("StartBerserk", {kBousou}, 1);
    bind.setFlags("StartOverBerserk", {kBouga}, 1);
    bind.setFlags("StartHigh", {kBouga, kBousou}, 0);
    bind.setFlags("StartMainWeapon", {kUseMainWeapon}, 1);
    bind.setFlags("StartSubWeapon", {kUseMainWeapon}, 0);
    const std::array<std::string, 2> kegare = {bind.name(kCurKegareRate1), bind.name(kCurKegareRate2)};
    bind.on("UpdateWeaponSharpness", [context, kegare](void* data) {
        const auto* weapon = static_cast<const WeaponEntry*>(data);
        context->SetVarFloat(kegare[weapon->isMain != 0 ? 0 : 1].c_str(), 1.0f - weapon->sharpness.Rate());
    });
    bind.gaugeRate("UpdateInstanceAttackBuff", kItemRate1);
    bind.gaugeRate("UpdateInstanceSpeedBuff", kItemRate2);
    bind.gaugeRate("UpdateInstanceInvBuff", kItemRate3);
    bind.pointedFloat("BlendChainTimeScale", kComboTimeScale);
    bind.pointedFloat("UpdateRegainRate", kAutoHeelMaxHpRate);

    pawnEvent.GetParent()->Send(CHashWrap("SendPlayerUI"), nullptr);
}

void ApplyPracticeSettings(const CPracticeSettings& settings, TPawn& pawn) {
    if (settings.mode == 1 || settings.mode == 3) {
        pawn.Send(CHashWrap("PracticeInvincible"), nullptr);
    } else {
        // The health part may answer in the flag behind the rate.
        RateRequest request{settings.playerHealthRate, 0};
        pawn.Send(CHashWrap("RateSetHealth"), &request);
    }
    if (settings.playerBerserkRate >= 1.0f) {
        pawn.Send(CHashWrap("StartBerserk"), nullptr);
    } else {
        float rate = settings.playerBerserkRate;
        pawn.Send(CHashWrap("RateSetBerserk"), &rate);
    }
    if (settings.keepEcstasyFull != 0) {
        pawn.Send(CHashWrap("KeepEcstasyFull"), nullptr);
    }
}
