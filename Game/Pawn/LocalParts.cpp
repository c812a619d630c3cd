/*
 * Implements two parts a pawn can carry: one that spawns and builds a second pawn, and one that
 * holds a post effect on. TLocalPawn prepares its attack record and reads the source vertex mask
 * in its constructor, then does the spawning in first(), where the child has to be built before it
 * can be placed and masked. TLocalPost leaves registration to a child task, so the effect's
 * lifetime follows the task tree. Data passes between pawns as pointers in hub events, which the
 * receiver fills in place.
 */
#include "Game/Pawn/LocalParts.h"

#include "Common/NameHashConstants.h"
#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <algorithm>

TLocalPawn::TLocalPawn(CEvent* pawnHub, const CStringHash& name, const CLocalPawnSetting& setting,
                       std::uint8_t berserk, TPawnManager* owner)
    : TPawnComponent(pawnHub, name), _setting(setting), _owner(owner) {
    _attackInfo.groups.enemyFire = 1;
    _attackInfo.berserk = berserk;
    // Any nonzero berserk gives a scale of 2.5; zero gives 1.0, which leaves a multiplied value
    // unchanged.
    _attackInfo.berserkScale = berserk != 0 ? 2.5f : 1.0f;
    ComponentPlacement placement;
    SetComponent(CreateBoundComponent(placement));
    BindShadowOutlineEvents();
    BindTransformSetters();
    RegisterBindChildTarget(this);
    // The mask is copied here and kept until first() merges it. Without a hub or a source name,
    // _vertexMaskRead stays 0 and the merge is skipped.
    if (!_setting.cache.vertexMaskFrom.IsNone() && pawnHub != nullptr) {
        VertexMaskBlock block;
        block.name = _setting.cache.vertexMaskFrom;
        pawnHub->Send(CHashWrap("GetVertexMask"), &block);
        _vertexMask = block.mask;
        _vertexMaskRead = 1;
    }
}

std::int32_t TLocalPawn::first() {
    if (_owner == nullptr) {
        return Finished;
    }
    _child = _owner->SpawnChildPawn();
    // Stays -1 when there is no hub or no handler answers, which is also a new pawn's own default
    // index.
    std::int32_t textureIndex = -1;
    if (_pawnHub != nullptr) {
        _pawnHub->Send(NameHashConstants::GetTextureIndex, &textureIndex);
    }
    _child->Send(NameHashConstants::SetTextureIndex, &textureIndex);
    TPawn* child = _child;
    // Bound before the build, so an "EndBuild" sent during it is not missed. The handler holds its
    // own copy of the attack record and does not refer back to this part.
    _child->Bind(NameHashConstants::EndBuild, [child, info = _attackInfo](void*) mutable {
        child->Send(NameHashConstants::UpdateDamage, &info);
        return true;
    });
    if (_setting.script != nullptr) {
        BuildPawnFromScript(_setting.script, _child);
    } else {
        Xellib::DebugLog::getInstance().printError(
            tsd::string("local pawn without a script is left unbuilt"));
    }
    // Position, rotation and scale travel as events to the child's parts, so this has to follow
    // the build that makes them. The spot is read once; update() does not move the child after it.
    if (XelEngine::Component::ComponentBase* spot = GetComponent()) {
        Xellib::Vector4 position;
        Xellib::Vector4 rotation;
        Xellib::Vector4 scale;
        spot->getWorldPosition(position);
        spot->getWorldRotation(rotation);
        spot->getWorldScale(scale);
        _child->SetTrans(position);
        _child->SetRotate(rotation);
        _child->SetScale(scale);
    }
    if (_vertexMaskRead != 0 && !_setting.cache.vertexMaskTo.IsNone()) {
        VertexMaskBlock block;
        block.name = _setting.cache.vertexMaskTo;
        _child->Send(CHashWrap("GetVertexMask"), &block);
        // Each element keeps the larger value: 0.2 here and 0.7 in the child gives 0.7. If the
        // child leaves the block unanswered its zeros lose to any positive value of the source
        // mask.
        for (std::size_t i = 0; i < block.mask.size(); ++i) {
            block.mask[i] = std::max(block.mask[i], _vertexMask[i]);
        }
        _child->Send(CHashWrap("SetVertexMask"), &block);
    }
    return Idle;
}

TPostEffectRegister::TPostEffectRegister(IEvent* hub, const CPostEffectHandle& handle) : _hub(hub) {
    CopyPostEffectHandle(_handle, handle);
}

TPostEffectRegister::~TPostEffectRegister() {
    if (_hub != nullptr) {
        _hub->Send(CHashWrap("UnregisterPostEffect"), &_handle);
    }
}

std::int32_t TPostEffectRegister::first() {
    if (_hub != nullptr) {
        _hub->Send(CHashWrap("RegisterPostEffect"), &_handle);
    }
    return Idle;
}

TLocalPost::TLocalPost(CEvent* pawnHub, const CStringHash& name, const CPostEffectHandle& handle)
    : TPawnChild(pawnHub, name) {
    CopyPostEffectHandle(_handle, handle);
    // The name is compared by hash, and a "Finish" without data is ignored. A match posts event 0,
    // which event() turns into Finished.
    _event.Bind(NameHashConstants::Finish, [this](void* data) {
        if (data != nullptr && static_cast<const CHashWrap*>(data)->GetHash() == _partName.GetHash()) {
            postEvent(0);
        }
        return false;
    });
}

std::int32_t TLocalPost::first() {
    // Remains null if the pawn has no system hub to give; the register task then sends nothing.
    IEvent* systemHub = nullptr;
    if (_pawnHub != nullptr) {
        _pawnHub->Send(NameHashConstants::GetSystemEvent, &systemHub);
    }
    appendChild(new TPostEffectRegister(systemHub, _handle));
    return Idle;
}

TLocalPost* CreateLocalPostPart(TPawn* pawn, const CStringHash& name, const CPostEffectHandle& handle) {
    return AttachPart<TLocalPost>(pawn, name, handle);
}

TLocalPawn* CreateLocalPawnPart(TPawn* pawn, const CStringHash& name, const CLocalPawnSetting& setting,
                                std::uint8_t berserk, TPawnManager* owner) {
    return AttachPart<TLocalPawn>(pawn, name, setting, berserk, owner);
}
