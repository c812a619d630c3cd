#pragma once

#include "Game/Character/EventComponent.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <vector>

class CActionComboComponent;
class CActionEventer;
class CActionManagerComponent;
struct CActionManagerSetting;
namespace XelEngine::Component::Action {
struct ComboEntry;
}

// Least form: a character's component as far as its action road needs it: it creates the action
// eventer, the combo component and the action manager component under itself on the character's event
// object, and plays the first combo entry the combo posts in a frame. Movement, hit dispatch and the
// body shake come with the character. Update thread.
class CCharacterComponent : public CEventComponent<XelEngine::Component::ComponentBase> {
public:
    CCharacterComponent(IEvent* owner, const CActionManagerSetting& setting);
    ~CCharacterComponent() override;

    void registerClassNames() override;
    const char* getClassName() const override { return "CCharacterComponent"; }

    // Orders the first entry's action, then makes the entry the combo's current one.
    void OnComboEntriesPosted(const std::vector<XelEngine::Component::Action::ComboEntry*>& entries);

    CActionEventer* GetEventer() const { return _eventer; }
    CActionComboComponent* GetCombo() const { return _combo; }
    CActionManagerComponent* GetActionManager() const { return _actionManager; }

private:
    CActionEventer* _eventer = nullptr;
    CActionComboComponent* _combo = nullptr;
    CActionManagerComponent* _actionManager = nullptr;
};
