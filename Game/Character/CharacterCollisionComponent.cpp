#include "Game/Character/CharacterCollisionComponent.h"

void CCharacterCollisionComponent::registerClassNames() {
    CollisionBlock::registerClassNames();
    registerClassName(kClassName);
}

void CCharacterCollisionComponent::ApplySetting(const CCharacterCollisionSetting& setting) {
    _setting = setting;
    _setting.ApplyToCollision(this);
    if (_setting.sizeGiven != 0 && _setting.transformGiven == 0) {
        // The shape stands on the origin: its centre is a radius above it.
        setLocalPosition(Xellib::Vector4{0.0f, _setting.radius, 0.0f, 1.0f});
    } else {
        setLocalPosition(_setting.position);
        setLocalRotation(_setting.rotation);
        setLocalScale(_setting.scale);
    }
    mask = _setting.mask;
    group = _setting.group;
    blockData().pushPower = _setting.value3;
    blockData().pushResistance = _setting.value4;
}

void CCharacterCollisionComponent::BindPawnEvents(CEvent* pawnHub) {
    if (_pawnHub == nullptr) {
        _pawnHub = pawnHub;
    }
}
