/*
 * Builds the components behind object pawns and extra model parts, and wires them to the pawn's
 * hub. The create functions make a component, and the TObject and TParts constructors install it
 * with SetComponent before binding their shared events. Hub handlers hold the component weakly,
 * because the hub can live longer. CPartsComponent keeps two copies of its shake offset, one
 * written by the update and one taken at sync.
 */
#include "Game/Pawn/ObjectParts.h"

#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/Event.h"

namespace {

using XelEngine::Component::ComponentBase;

// A handler on the hub that outlives the component: it does nothing once the component has gone.
template <typename T, typename Apply> auto whileAlive(T* component, Apply apply) {
    // The weak reference is resolved anew at each event, and apply runs only when it still leads
    // to a component.
    return [weak = XelEngine::makeWeakComponent(component), apply](void* data) {
        if (auto* live = static_cast<T*>(XelEngine::getWeakComponent(weak))) {
            apply(*live, data);
        }
        return false;
    };
}

} // namespace

CObjectComponent::CObjectComponent(IEvent* hub) : _hub(hub) {
    // Handlers can be bound only on a CEvent. A null hub or another kind of IEvent gives a null
    // cast, and the object then ignores "Active" and "Deactive".
    if (auto* events = dynamic_cast<CEvent*>(hub)) {
        events->Bind(CHashWrap("Active"), whileAlive(this, [](CObjectComponent& object, void*) {
                         object.SetActiveAllowed(true);
                     }));
        events->Bind(CHashWrap("Deactive"), whileAlive(this, [](CObjectComponent& object, void*) {
                         object.SetActiveAllowed(false);
                     }));
    }
}

void CObjectComponent::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName(kClassName);
}

void CPartsComponent::getWorldMatrix(Xellib::Matrix44& out) {
    CModelComponent::getWorldMatrix(out);
    // Both offsets are handed over, the live one and the one from the last sync. Before the first
    // sync the drawn offset is zero.
    AddShake(out, offset, _drawnOffset);
}

void CPartsComponent::sync() {
    CModelComponent::sync();
    // Copied only here, so a later write to offset does not reach the drawn copy until the next
    // sync.
    _drawnOffset = offset;
}

void CPartsComponent::registerClassNames() {
    CModelComponent::registerClassNames();
    registerClassName(kClassName);
}

CObjectComponent* CreateObjectComponent(IEvent* hub) {
    auto* object = XelEngine::createComponent<CObjectComponent>(true, hub);
    object->state().resourceMarker = nullptr;
    // The start is requested and carried out within this call, so the caller gets an object that
    // has been through start(). CreatePartsComponent makes no such call.
    object->requestStart(true);
    object->start();
    return object;
}

CPartsComponent* CreatePartsComponent(IEvent* hub, const CStringHash& name) {
    return XelEngine::createComponent<CPartsComponent>(true, hub, name);
}

void BindEraseSubWeapon(CPartsComponent* component, const CStringHash& name, CEvent* hub) {
    if (hub == nullptr) {
        return;
    }
    hub->Bind(CHashWrap("EraseSubWeapon"),
              whileAlive(component, [hash = name.GetHash()](CPartsComponent& parts, void* data) {
                  if (data != nullptr && static_cast<const CHashWrap*>(data)->GetHash() == hash) {
                      parts.SetActiveAllowed(false);
                  }
              }));
}

TObject::TObject(CEvent* pawnHub, const CStringHash& name) : TPawnComponent(pawnHub, name) {
    CObjectComponent* object = CreateObjectComponent(pawnHub);
    SetComponent(object);
    BindShadowOutlineEvents();
    BindTransformQueries();
    BindChildTarget(object);
}

TParts::TParts(CEvent* pawnHub, const CStringHash& name, const CPartsSetting& setting)
    : TPawnComponent(pawnHub, name) {
    CPartsComponent* parts = CreatePartsComponent(pawnHub, name);
    // The first nonzero switch wins and later ones are not looked at: {0, 1, 1} binds the
    // sharpness events with true, never with false. With the first three at zero, none of these
    // model events are bound.
    if (setting.switches[0] != 0) {
        parts->BindEvents();
    } else if (setting.switches[1] != 0) {
        parts->BindSharpnessEvents(true);
    } else if (setting.switches[2] != 0) {
        parts->BindSharpnessEvents(false);
    }
    SetComponent(parts);
    BindShadowOutlineEvents();
    BindTransformSetters();
    BindModelComponent(parts);
    BindEraseSubWeapon(parts, name, pawnHub);
}

TObject* CreateObjectPart(TPawn* pawn, const CStringHash& name) {
    return AttachPart<TObject>(pawn, name);
}
