#pragma once

#include "Ui/ScriptUi.h"

#include <cstdint>

class CFileCatalog;
class CGameCom;

// Variables whose names hold one integer ("Player%dCurHp"): the name is formatted into 64 bytes (at
// most 63 characters) and read as the store reads it; an undeclared name fails as the store fails.
// Update thread.
float GetVarFloatFmt(const CGameCom* game, const char* pattern, std::int32_t n);
std::int32_t GetVarIntFmt(const CGameCom* game, const char* pattern, std::int32_t n);
std::uint8_t GetVarFlagFmt(const CGameCom* game, const char* pattern, std::int32_t n);

// A float as a whole number within lo..hi, truncated towards zero; NaN counts as 0. Any thread.
std::int32_t LimitedInt(float value, std::int32_t lo, std::int32_t hi);

// The texture of that name in a data pack of the catalogue; null (with one log line per name) when the
// pack or the texture is missing. Update thread.
const Xellib::Texture* FindPackTexture(CFileCatalog* catalog, const char* pack, const char* texture);

// A widget of the action HUD: an element that reads per-player variables for whichever of the two
// players is in control. Widgets keep no game state; they poll the game context by name.
// Threads: as CUiBase (Update thread).
class CActUiBase : public CScriptUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CActUiBase"; }
    // HUD rules hold two 32-byte names: the first for player 1, the second for player 2.
    UiValueName GetValueName(const UiBehaviorRule& rule) override;

    // The controller calls it on every widget at the end of its Init.
    virtual void OnInit() {}
    // The controller calls it just before deleting the widget.
    virtual void OnRelease() {}
    virtual void OnUnused() {}
    // "spt_KegareRate1Pl%d" (gauge 0) or "spt_KegareRate2Pl%d" (gauge 1) of the current player.
    virtual float GetKegareRate(std::int32_t gauge);
    // Copies the current rates into the display copies, ordered by the weapon in use.
    virtual void PublishKegareRates();

    // 1 while "UsePlayer1" is set, else 2.
    std::int32_t GetCurrentPlayer() const;
    std::int32_t GetCurrentPlayerId() const;
    bool GetUseMainWeapon() const;
    // "Player%dWeapon1ID" (which 0) or "Player%dWeapon2ID" (which 1) of the current player.
    std::int32_t GetWeaponId(std::int32_t which) const;

    CGameCom* GetGame() const { return _owner.variables; }
    // Variables of the owner by name; false, 0 without an owner.
    bool Flag(const char* name) const;
    std::int32_t Var(const char* name) const;
    float VarFloat(const char* name) const;
    // A 32-bit or float variable as a float, by its declared kind (callers write some of them as whole
    // frames, others as floats).
    float VarNumber(const char* name) const;

protected:
    // The texture of that name in a data pack of the element's catalogue; null when missing.
    const Xellib::Texture* PackTexture(const char* pack, const char* texture) const;
    // Plays the animation unless it is current.
    void PlayUnlessCurrent(const char* name);
    // Render for the element and its subtree.
    void SetRenderTree(bool on) { setRender(on, true); }
    bool IsCurrentEnded(const char* name) const { return IsCurrentAnim(name) && IsEndAnim(); }
};
