#include "Game/Pawn/PawnChild.h"

#include "Common/NameHashConstants.h"
#include "Game/Character/BindChildSetting.h"
#include "Game/Pawn/PawnCache.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/TTimerEvent.h"

namespace {

using XelEngine::Component::ComponentBase;
using Xellib::Matrix44;
using Xellib::Vector4;

// A handler of a transform block: apply(component, value) when the block is meant for the part.
template <typename Apply> auto transformHandler(TPawnComponent* part, bool acceptUnnamed, Apply apply) {
    return [part, acceptUnnamed, apply](void* data) {
        const auto* block = static_cast<const PawnTransformBlock*>(data);
        ComponentBase* component = part->GetComponent();
        if (block != nullptr && component != nullptr && part->IsAddressed(block->name, acceptUnnamed)) {
            apply(*component, block->value);
        }
        return false;
    };
}

void bindTransformSetters(TPawnComponent* part, bool acceptUnnamed) {
    CEventDeleter& event = part->OwnEvent();
    event.Bind(NameHashConstants::SetTrans,
               transformHandler(part, acceptUnnamed, [](ComponentBase& c, void* value) {
                   c.setLocalPosition(*static_cast<const Vector4*>(value));
               }));
    event.Bind(NameHashConstants::SetRotate,
               transformHandler(part, acceptUnnamed, [](ComponentBase& c, void* value) {
                   c.setLocalRotation(*static_cast<const Vector4*>(value));
               }));
    event.Bind(NameHashConstants::SetScale,
               transformHandler(part, acceptUnnamed, [](ComponentBase& c, void* value) {
                   c.setLocalScale(*static_cast<const Vector4*>(value));
               }));
    event.Bind(NameHashConstants::SetMatrix,
               transformHandler(part, acceptUnnamed, [](ComponentBase& c, void* value) {
                   c.setWorldMatrix(*static_cast<const Matrix44*>(value));
               }));
}

// Lets the child go where it stands: its world transform becomes its local one.
void releaseInPlace(ComponentBase* child) {
    Vector4 position;
    Vector4 rotation;
    Vector4 scale;
    child->getWorldPosition(position);
    child->getWorldRotation(rotation);
    child->getWorldScale(scale);
    SetFollowParent(child, false, false, false);
    child->setLocalPosition(position);
    child->setLocalRotation(rotation);
    child->setLocalScale(scale);
}

struct ReleaseChild {
    ComponentBase* child;
    void operator()() const { releaseInPlace(child); }
};

} // namespace

TPawnChild::TPawnChild(CEvent* pawnHub, const CStringHash& name) : _partName(name), _pawnHub(pawnHub) {
    if (_pawnHub != nullptr) {
        _pawnHub->AddChild(&_event);
    }
}

TPawnChild::~TPawnChild() {
    _event.RemoveAllHandlers();
}

bool TPawnChild::IsAddressed(const CHashWrap* name, bool acceptUnnamed) const {
    const std::uint32_t hash = name != nullptr ? name->GetHash() : 0;
    return hash == _partName.GetHash() || (acceptUnnamed && hash == 0);
}

TPawnComponent::~TPawnComponent() {
    XelEngine::releaseOwnedComponent(_component);
    _component = nullptr;
}

void TPawnComponent::SetComponent(ComponentBase* component) {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (_component != nullptr && _component != component && manager != nullptr) {
        _component->setActive(false);
        manager->deleteComponent(_component);
    }
    _component = component;
}

ComponentBase* TPawnComponent::TakeComponent() {
    ComponentBase* component = _component;
    _component = nullptr;
    return component;
}

void TPawnComponent::BindTransformSetters() {
    bindTransformSetters(this, false);
}

void TPawnComponent::BindTransformQueries() {
    // Each event has a list of its own, so binding the getters first changes no answer order.
    _event.Bind(NameHashConstants::GetTrans, transformHandler(this, true, [](ComponentBase& c, void* value) {
                    c.getWorldPosition(*static_cast<Vector4*>(value));
                }));
    _event.Bind(NameHashConstants::GetRotate, transformHandler(this, true, [](ComponentBase& c, void* value) {
                    c.getWorldRotation(*static_cast<Vector4*>(value));
                }));
    bindTransformSetters(this, true);
}

void TPawnComponent::BindShadowOutlineEvents() {
    _event.Bind(NameHashConstants::UpdateRender,
                transformHandler(this, true, [](ComponentBase& c, void* value) {
                    c.setRender(*static_cast<const std::uint8_t*>(value) != 0, true);
                }));
    if (_pawnHub == nullptr) {
        return;
    }
    // These stay on the pawn: only parts that live as long as their pawn bind them.
    const struct {
        const char* event;
        int layer;
        bool on;
    } switches[] = {{"EnableCastShadow", 0, true},
                    {"DisableCastShadow", 0, false},
                    {"EnableOutline", 5, true},
                    {"DisableOutline", 5, false}};
    for (const auto& s : switches) {
        _pawnHub->Bind(CHashWrap(s.event), [this, layer = s.layer, on = s.on](void* data) {
            const auto* target = static_cast<const CHashWrap*>(data);
            if (_component != nullptr && (target == nullptr || target->GetHash() == _partName.GetHash())) {
                _component->setDrawLayer(layer, on);
            }
            return false;
        });
    }
}

std::int32_t TPawnComponent::UpdateShadowOutline() {
    if (_component != nullptr) {
        std::int32_t shadow = 0;
        std::int32_t outline = 0;
        Xellib::Config::get("System", "Shadow", shadow);
        Xellib::Config::get("System", "Outline", outline);
        _component->setDrawLayer(0, shadow == 1);
        _component->setDrawLayer(5, outline == 1);
    }
    return Running;
}

void TPawnComponent::BindModelComponent(ComponentBase* model) {
    BindChildTarget(model);
}

void TPawnComponent::BindChildTarget(ComponentBase* component) {
    RegisterBindChildTarget(this);
    if (component == nullptr || _pawnHub == nullptr) {
        return;
    }
    _pawnHub->Bind(NameHashConstants::BindChildToParent, [name = _partName.GetHash(), component](void* data) {
        auto* request = static_cast<CBindChildSetting*>(data);
        ComponentBase* child = request->childComponent;
        if (request->parentName.GetHash() != name || child == nullptr) {
            return false;
        }
        component->attachChild(child);
        child->setParentJoint(request->jointName);
        SetFollowParent(child, request->followPosition != 0, request->followRotation != 0,
                        request->followScale != 0);
        if (request->releaseDelay >= 0.0f && request->childPart != nullptr) {
            // On the display's step: the release waits while the window has no focus.
            auto* timer = TTimerEvent<ReleaseChild>::Create(ReleaseChild{child}, request->releaseDelay, false,
                                                            nullptr, 0, false);
            request->childPart->appendChild(timer);
        }
        return false;
    });
}

void RegisterBindChildTarget(TPawnComponent* part) {
    part->OwnEvent().Bind(NameHashConstants::BindChild, [part](void* data) {
        auto* request = static_cast<CBindChildSetting*>(data);
        if (request->childName.GetHash() == part->GetPartName().GetHash() && part->GetPawnHub() != nullptr) {
            request->childComponent = part->GetComponent();
            request->childPart = part;
            part->GetPawnHub()->Send(NameHashConstants::BindChildToParent, request);
        }
        return false;
    });
}

void SetFollowParent(ComponentBase* component, bool position, bool rotation, bool scale) {
    component->impl().inheritanceMask = (position ? 1u : 0u) | (rotation ? 2u : 0u) | (scale ? 4u : 0u);
    ComponentBase::markDirty(component);
}
