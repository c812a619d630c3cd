#pragma once

#include "Game/Pawn/Pawn.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <string>
#include <utility>

namespace XelEngine::Component {
class ComponentBase;
}
class CSoundSetting;

// A pawn's part: a child task of the pawn that answers named events on the pawn's hub, addressed by
// its part name. Threads: Update thread.
class TPawnChild : public CTask {
public:
    // pawnHub may be null for a part built without a pawn.
    TPawnChild(CEvent* pawnHub, const CStringHash& name);
    ~TPawnChild() override;

    // Handlers registered through it go with the part.
    CEventDeleter& OwnEvent() { return _event; }
    const CStringHash& GetPartName() const { return _partName; }
    CEvent* GetPawnHub() const { return _pawnHub; }
    // Whether a block naming this part (or, when allowed, no part) is meant for it.
    bool IsAddressed(const CHashWrap* name, bool acceptUnnamed) const;

protected:
    CEventDeleter _event;
    CStringHash _partName;
    CEvent* _pawnHub;
};

// A part that owns one engine component.
class TPawnComponent : public TPawnChild {
public:
    using TPawnChild::TPawnChild;
    // Hands the component to the manager's deferred deletion.
    ~TPawnComponent() override;

    XelEngine::Component::ComponentBase* GetComponent() const { return _component; }
    // A previous component is switched off and deleted by the manager.
    void SetComponent(XelEngine::Component::ComponentBase* component);
    // Lets the component go without deleting it (it is left to the world); returns it.
    XelEngine::Component::ComponentBase* TakeComponent();

    // "SetTrans", "SetRotate", "SetScale", "SetMatrix" addressed to the part's name.
    void BindTransformSetters();
    // The queries and setters addressed to the part's name or to no name: the main body part's.
    void BindTransformQueries();
    void BindTransformEvents() { BindTransformQueries(); }
    // "UpdateRender" and the shadow and outline switches.
    void BindShadowOutlineEvents();
    // The body parts' update: draw layers 0 and 5 of the component as the "Shadow" and "Outline"
    // settings of "System" say (on for 1); keeps running.
    std::int32_t UpdateShadowOutline();
    // Answers "BindChild" for this part and hangs requested children under the given component.
    void BindModelComponent(XelEngine::Component::ComponentBase* model);
    void BindChildTarget(XelEngine::Component::ComponentBase* component);

private:
    XelEngine::Component::ComponentBase* _component = nullptr;
};

// On "BindChild" naming the part: fills the request's child slots and sends "BindChildToParent".
void RegisterBindChildTarget(TPawnComponent* part);

// Sets or clears the three follow-parent bits (position 1, rotation 2, scale 4) of a component.
void SetFollowParent(XelEngine::Component::ComponentBase* component, bool position, bool rotation,
                     bool scale);

// Makes a part on the pawn: constructed with the pawn's hub, then the last child task of the pawn
// (priority 16). Null pawn: no part.
template <typename Part, typename... Args> Part* AttachPart(TPawn* pawn, Args&&... args) {
    if (pawn == nullptr) {
        return nullptr;
    }
    auto* part = new Part(static_cast<CEvent*>(pawn), std::forward<Args>(args)...);
    pawn->appendChild(part);
    return part;
}

// The sound part (TSound) of "PlaySound", under the given name.
TPawnChild* CreateSoundPart(TPawn* pawn, const CStringHash& name, const CSoundSetting& setting);
