#include "Game/Pawn/Field.h"

#include "Game/Pawn/FieldComponent.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Resource/FileCatalog.h"

CFieldComponent* CreateFieldObject(const CFieldSetting& setting) {
    auto* field = XelEngine::createComponent<CFieldComponent>(true);
    field->requestStart(true);
    const CFileCatalogEntry* entry =
        setting.cacheResource != nullptr ? setting.cacheResource->Find(setting.resourceName) : nullptr;
    if (entry != nullptr && entry->dataPackHandle.getDataPack() != nullptr) {
        field->LoadFieldEntry(*entry->dataPackHandle.getDataPack());
    }
    return field;
}

TField::TField(CEvent* pawnHub, const CStringHash& name, const CFieldSetting& setting)
    : TPawnComponent(pawnHub, name) {
    SetComponent(CreateFieldObject(setting));
    BindShadowOutlineEvents();
    if (pawnHub == nullptr) {
        return;
    }
    _event.Bind("Active", [this](void*) {
        GetComponent()->setActive(true);
        return false;
    });
    _event.Bind("Deactive", [this](void*) {
        GetComponent()->setActive(false);
        return false;
    });
}

CFieldComponent* TField::GetField() const {
    return static_cast<CFieldComponent*>(GetComponent());
}
