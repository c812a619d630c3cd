#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/ModelComponent.h"
#include "Runtime/Private/Obj/GameObject.h"

class IEvent;

// An object pawn's own root game object, to which the pawn script adds models and collisions. The
// pawn's "Deactive" switches it off whatever it wants itself, and "Active" gives it back its own wish.
// Update thread.
class CObjectComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    static constexpr const char* kClassName = "CObjectComponent";

    explicit CObjectComponent(IEvent* hub);
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    IEvent* GetHub() const { return _hub; }

private:
    IEvent* _hub;
};

// An extra model of a pawn (a weapon, say), drawn with an offset the character writes from its body
// shake, so attached parts shake with the body while their local transforms stay. Update thread; the
// draw side reads the offset the sync copied.
class CPartsComponent : public CModelComponent {
public:
    static constexpr const char* kClassName = "CPartsComponent";

    using CModelComponent::CModelComponent;
    void getWorldMatrix(Xellib::Matrix44& out) override;
    void sync() override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    // Written by the character's update.
    Xellib::Vector4 offset{0.0f, 0.0f, 0.0f, 0.0f};

private:
    Xellib::Vector4 _drawnOffset{0.0f, 0.0f, 0.0f, 0.0f};
};

// The object pawn's body part: its object answers the pawn's transform queries and takes other parts'
// components under it. Update thread.
class TObject : public TPawnComponent {
public:
    TObject(CEvent* pawnHub, const CStringHash& name);
    std::int32_t update() override { return UpdateShadowOutline(); }
    CObjectComponent* GetObject() const { return static_cast<CObjectComponent*>(GetComponent()); }
};

// An extra model part: the full model events, or the main or sub weapon's sharpness look, by the first
// switch set; "EraseSubWeapon" naming it hides it for good. Update thread.
class TParts : public TPawnComponent {
public:
    TParts(CEvent* pawnHub, const CStringHash& name, const CPartsSetting& setting);
    std::int32_t update() override { return UpdateShadowOutline(); }
    CPartsComponent* GetParts() const { return static_cast<CPartsComponent*>(GetComponent()); }
};

CObjectComponent* CreateObjectComponent(IEvent* hub);
CPartsComponent* CreatePartsComponent(IEvent* hub, const CStringHash& name);
// On the hub for its life: an "EraseSubWeapon" naming the part switches the component off for good
// (nothing once the component has gone).
void BindEraseSubWeapon(CPartsComponent* component, const CStringHash& name, CEvent* hub);
TObject* CreateObjectPart(TPawn* pawn, const CStringHash& name);
