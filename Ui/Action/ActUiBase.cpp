/*
 * Gives HUD widgets their view of the game: it reads variables by name, picks the name that
 * belongs to the player in control and looks textures up in data packs. The member readers answer
 * with a default when the owner has no game context, while the GetVar...Fmt functions dereference
 * theirs and need a real one. PublishKegareRates writes the display variables that GetKegareRate
 * reads, so a rate is only as fresh as the last publish. The one state kept here is the set of
 * missing textures already logged.
 */
#include "Ui/Action/ActUiBase.h"

#include "Game/GameCom.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

constexpr std::size_t kNameBuffer = 64;
constexpr std::size_t kRuleName = 32;
constexpr std::size_t kRuleNameOffset = 120;

// The formatted name in a 64-byte buffer (at most 63 characters).
struct FormattedName {
    char text[kNameBuffer];
    FormattedName(const char* pattern, std::int32_t n) { std::snprintf(text, sizeof text, pattern, n); }
};

// With at 0 the name is read from bytes 120 to 151 of the record, with at 32 from bytes 152 to
// 183, so a record must hold at least 184 bytes.
UiValueName ruleName(const UiBehaviorRule& rule, std::size_t at) {
    const std::string_view text = FieldName(rule.record + kRuleNameOffset + at, kRuleName);
    return UiValueName{text, Xellib::hashName(text)};
}

// A type of its own, so that the singleton holding the set is shared with no other user of a set
// of integers.
struct MissingTextures {
    std::set<std::uint32_t> logged;
};
std::set<std::uint32_t>& missingTextures() {
    return Xellib::Singleton<MissingTextures>::instance().logged;
}

} // namespace

// The clamp runs in double because a float cannot hold 2147483647: it would round up to
// 2147483648, and casting that back is undefined. Clamping before the cast also takes care of
// infinities. NaN becomes 0 first and is then clamped like any number, so with lo 1 it gives 1.
// Within 0..999, 3.9 gives 3 and 1e10 gives 999. lo must not exceed hi.
std::int32_t LimitedInt(float value, std::int32_t lo, std::int32_t hi) {
    const double v = std::isnan(value) ? 0.0 : static_cast<double>(value);
    return static_cast<std::int32_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

// The temporary buffer lives until the end of the full expression, so the name stays valid
// throughout the lookup. The pattern must take exactly one int.
float GetVarFloatFmt(const CGameCom* game, const char* pattern, std::int32_t n) {
    return game->GetVarFloat(FormattedName(pattern, n).text);
}

std::int32_t GetVarIntFmt(const CGameCom* game, const char* pattern, std::int32_t n) {
    return game->GetVar(FormattedName(pattern, n).text);
}

std::uint8_t GetVarFlagFmt(const CGameCom* game, const char* pattern, std::int32_t n) {
    return game->GetFlag(FormattedName(pattern, n).text);
}

void CActUiBase::registerClassNames() {
    CScriptUi::registerClassNames();
    registerClassName("CActUiBase");
}

// A rule without a record carries its name ready made; otherwise the choice is made anew on each
// call, so it follows a change of player.
UiValueName CActUiBase::GetValueName(const UiBehaviorRule& rule) {
    if (rule.record == nullptr) {
        return rule.value;
    }
    return ruleName(rule, Flag("UsePlayer1") ? 0 : kRuleName);
}

bool CActUiBase::Flag(const char* name) const {
    return _owner.variables != nullptr && _owner.variables->GetFlag(name) != 0;
}

std::int32_t CActUiBase::Var(const char* name) const {
    return _owner.variables != nullptr ? _owner.variables->GetVar(name) : 0;
}

float CActUiBase::VarFloat(const char* name) const {
    return _owner.variables != nullptr ? _owner.variables->GetVarFloat(name) : 0.0f;
}

// The declared kind decides which getter is used, so an integer variable of 90 comes back as 90.0.
// Integers beyond 16777216 may lose their last digits in the float.
float CActUiBase::VarNumber(const char* name) const {
    if (_owner.variables == nullptr) {
        return 0.0f;
    }
    constexpr std::uint8_t kInt32 = 3;
    return _owner.variables->GetVariableType(name) == kInt32
               ? static_cast<float>(_owner.variables->GetVar(name))
               : _owner.variables->GetVarFloat(name);
}

std::int32_t CActUiBase::GetCurrentPlayer() const {
    return Flag("UsePlayer1") ? 1 : 2;
}

std::int32_t CActUiBase::GetCurrentPlayerId() const {
    return Var(Flag("UsePlayer1") ? "Player1ID" : "Player2ID");
}

bool CActUiBase::GetUseMainWeapon() const {
    return Flag(Flag("UsePlayer1") ? "UseMainWeaponPlayer1" : "UseMainWeaponPlayer2");
}

// Without a game context the answer is -1 rather than 0. Any positive which selects the second
// weapon.
std::int32_t CActUiBase::GetWeaponId(std::int32_t which) const {
    if (_owner.variables == nullptr) {
        return -1;
    }
    const char* pattern = which > 0 ? "Player%dWeapon2ID" : "Player%dWeapon1ID";
    return GetVarIntFmt(_owner.variables, pattern, GetCurrentPlayer());
}

float CActUiBase::GetKegareRate(std::int32_t gauge) {
    if (_owner.variables == nullptr) {
        return 0.0f;
    }
    const char* pattern = gauge > 0 ? "spt_KegareRate2Pl%d" : "spt_KegareRate1Pl%d";
    return GetVarFloatFmt(_owner.variables, pattern, GetCurrentPlayer());
}

// The weapon flag of the player in control orders the rates of both players: rate 1 of the display
// copies is the weapon in use, rate 2 the other. With the main weapon off and player 1 at 0.2 and
// 0.7, spt_KegareRate1Pl1 becomes 0.7 and spt_KegareRate2Pl1 0.2.
void CActUiBase::PublishKegareRates() {
    CGameCom* game = _owner.variables;
    if (game == nullptr) {
        return;
    }
    const bool mainWeapon = GetVarFlagFmt(game, "UseMainWeaponPlayer%d", GetCurrentPlayer()) != 0;
    game->SetFlag("spt_UseMainWeaponPl1", mainWeapon ? 1 : 0);
    game->SetFlag("spt_UseMainWeaponPl2", mainWeapon ? 0 : 1);
    const float a = game->GetVarFloat("Player1CurKegareRate1");
    const float b = game->GetVarFloat("Player1CurKegareRate2");
    const float c = game->GetVarFloat("Player2CurKegareRate1");
    const float d = game->GetVarFloat("Player2CurKegareRate2");
    game->SetVarFloat("spt_KegareRate1Pl1", mainWeapon ? a : b);
    game->SetVarFloat("spt_KegareRate2Pl1", mainWeapon ? b : a);
    game->SetVarFloat("spt_KegareRate1Pl2", mainWeapon ? c : d);
    game->SetVarFloat("spt_KegareRate2Pl2", mainWeapon ? d : c);
}

// A null catalogue, an unknown pack, a pack that is not loaded and an unknown texture all end in
// the same logged miss. The loaded check has to precede GetDataPack.
const Xellib::Texture* FindPackTexture(CFileCatalog* catalog, const char* pack, const char* texture) {
    const CFileCatalog::Entry* entry = catalog != nullptr ? catalog->Find(CHashWrap(pack)) : nullptr;
    if (entry != nullptr && entry->dataPackHandle.isLoaded()) {
        const auto& textures = entry->GetDataPack().GetTextures();
        if (const auto found = textures.find(CHashWrap(texture)); found != textures.end()) {
            return found->second;
        }
    }
    // Missing HUD data must not stop the stage: the texture stays, one log line per name (and no
    // allocation on the way, the miss repeats every frame).
    char name[160];
    std::snprintf(name, sizeof name, "%s/%s", pack, texture);
    // insert reports true only for a hash not yet in the set, which limits the log to the first
    // miss. Names are cut to 159 characters before hashing, so longer ones that differ only after
    // that count as one.
    if (missingTextures().insert(Xellib::hashName(name)).second) {
        LogRefusedUiResource("texture", name, "not in its pack");
    }
    return nullptr;
}

const Xellib::Texture* CActUiBase::PackTexture(const char* pack, const char* texture) const {
    return FindPackTexture(_owner.catalog, pack, texture);
}

void CActUiBase::PlayUnlessCurrent(const char* name) {
    if (!IsCurrentAnim(name)) {
        PlayAnim(name);
    }
}
