/*
 * Ties a character component to its pawn part: the constructor creates and starts the component,
 * then binds the hub events that rename it or change its look and place. Each update afterwards
 * refreshes its shadow and outline layers from the configuration.
 */
#include "Game/Character/Character.h"

#include "Common/NameHashConstants.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Pawn/CharacterStates.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/System/Config.h"

#include <string>

namespace {

constexpr int kShadowLayer = 0;
constexpr int kOutlineLayer = 5;

// A missing key counts as off, as does any value other than 1.
bool settingIsOne(const char* key) {
    std::int32_t value = 0;
    return Xellib::Config::get("System", key, value) && value == 1;
}

} // namespace

TCharacter::TCharacter(CEvent* pawnHub, const CStringHash& name, const CCharacterSetting& setting)
    : TPawnComponent(pawnHub, name) {
    auto* character = XelEngine::createComponent<CCharacterComponent>(true, pawnHub, name, setting);
    // Nothing owns the character's tree: it starts at once.
    character->requestStart(true);
    // The component must be set before events are bound, since the handlers and GetCharacter reach
    // it through GetComponent.
    SetComponent(character);
    BindModelComponent(character->modelComponent);
    BindShadowOutlineEvents();
    BindTransformEvents();
    _event.Bind(NameHashConstants::SetUserName, [this](void* data) {
        if (GetComponent() != nullptr && data != nullptr) {
            GetComponent()->setUserName(static_cast<const char*>(data));
        }
        return false;
    });
    _event.Bind(NameHashConstants::SetUniqueName, [this](void* data) {
        if (GetComponent() != nullptr && data != nullptr) {
            GetComponent()->setUniqueName(static_cast<const char*>(data), false);
        }
        return false;
    });
}

std::int32_t TCharacter::update() {
    if (XelEngine::Component::ComponentBase* component = GetComponent()) {
        // The settings are read again on each update, so a changed value shows without rebuilding
        // the character.
        component->setDrawLayer(kShadowLayer, settingIsOne("Shadow"));
        component->setDrawLayer(kOutlineLayer, settingIsOne("Outline"));
    }
    return 2;
}

CCharacterComponent* TCharacter::GetCharacter() const {
    // The unchecked cast relies on the constructor having set a CCharacterComponent; a null
    // component stays null.
    return static_cast<CCharacterComponent*>(GetComponent());
}

void BuildCharacter(TPawn* pawn, CStringHash name, std::pair<CPawnCache, CCharacterSetting> records) {
    CreateCharacterPart(pawn, name, records.second);
    records.first.ApplyToPawn(pawn);
}
