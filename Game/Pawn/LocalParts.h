#pragma once

#include "Game/Character/AttackInfo.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "PostEffect/PostEffectHandle.h"

#include <array>
#include <cstdint>

class IEvent;
class TPawnManager;

// The argument of "GetVertexMask" and "SetVertexMask": the twelve mask values (answered or given) of
// the named model.
struct VertexMaskBlock {
    std::array<float, 12> mask{};
    CStringHash name;
};

// Brings a second pawn along: at its first update it spawns a child pawn under the pawn's owner, builds
// it from the setting's script, places it at the part's spot and hands it the pawn's texture index,
// the larger of the two vertex masks and an attack record of its own. Update thread.
class TLocalPawn : public TPawnComponent {
public:
    TLocalPawn(CEvent* pawnHub, const CStringHash& name, const CLocalPawnSetting& setting,
               std::uint8_t berserk, TPawnManager* owner);

    std::int32_t first() override;
    std::int32_t update() override { return UpdateShadowOutline(); }

    const AttackInfo& GetAttackInfo() const { return _attackInfo; }
    TPawn* GetChild() const { return _child; }

private:
    CLocalPawnSetting _setting;
    std::array<float, 12> _vertexMask{};
    std::uint8_t _vertexMaskRead = 0;
    AttackInfo _attackInfo;
    TPawnManager* _owner;
    TPawn* _child = nullptr;
};

// Keeps a post effect registered with a hub for as long as it lives. Update thread.
class TPostEffectRegister : public CTask {
public:
    TPostEffectRegister(IEvent* hub, const CPostEffectHandle& handle);
    // Unregisters the handle.
    ~TPostEffectRegister() override;
    // Registers the handle, then idles.
    std::int32_t first() override;

    const CPostEffectHandle& GetHandle() const { return _handle; }

private:
    CPostEffectHandle _handle;
    IEvent* _hub;
};

// Keeps the pawn script's post effect on, through a register task on the scene's system event hub,
// until a "Finish" naming it ends the part. Update thread.
class TLocalPost : public TPawnChild {
public:
    TLocalPost(CEvent* pawnHub, const CStringHash& name, const CPostEffectHandle& handle);

    std::int32_t first() override;
    std::int32_t event(std::int32_t) override { return Finished; }

private:
    CPostEffectHandle _handle;
};

TLocalPost* CreateLocalPostPart(TPawn* pawn, const CStringHash& name, const CPostEffectHandle& handle);
TLocalPawn* CreateLocalPawnPart(TPawn* pawn, const CStringHash& name, const CLocalPawnSetting& setting,
                                std::uint8_t berserk, TPawnManager* owner);
