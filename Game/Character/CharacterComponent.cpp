#include "Game/Character/CharacterComponent.h"

#include "Game/Character/ActionComboComponent.h"
#include "Game/Character/ActionEventer.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace {

void onEntriesPosted(void* user, std::vector<XelEngine::Component::Action::ComboEntry*> entries) {
    static_cast<CCharacterComponent*>(user)->OnComboEntriesPosted(entries);
}

} // namespace

CCharacterComponent::CCharacterComponent(IEvent* owner, const CActionManagerSetting& setting)
    : CEventComponent(owner, CStringHash("Character")) {
    _eventer = XelEngine::createComponent<CActionEventer>(true, owner);
    _combo = XelEngine::createComponent<CActionComboComponent>(true, owner);
    _actionManager = XelEngine::createComponent<CActionManagerComponent>(
        true, owner, CStringHash("ActionManager"), setting);
    attachChild(_actionManager);
    attachChild(_eventer);
    attachChild(_combo);
    _combo->data().entriesPosted = &onEntriesPosted;
    _combo->data().entriesPostedUser = this;
}

CCharacterComponent::~CCharacterComponent() {
    if (_combo != nullptr) {
        _combo->data().entriesPosted = nullptr;
        _combo->data().entriesPostedUser = nullptr;
    }
}

void CCharacterComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("CCharacterComponent");
}

void CCharacterComponent::OnComboEntriesPosted(
    const std::vector<XelEngine::Component::Action::ComboEntry*>& entries) {
    if (entries.empty() || entries.front() == nullptr) {
        return;
    }
    XelEngine::Component::Action::ComboEntry* entry = entries.front();
    _actionManager->OrderComboAction(CStringHash(entry->name.c_str()));
    _combo->OnComboEntrySelected(entry);
}
