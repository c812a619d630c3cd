#pragma once

#include "Game/Pawn/PawnChild.h"

class CFieldComponent;
class CFieldSetting;

// The part that owns a stage's field object, built from the field entry the setting names; "Active"
// and "Deactive" on the pawn switch it without destroying it. Threads: Update thread.
class TField : public TPawnComponent {
public:
    TField(CEvent* pawnHub, const CStringHash& name, const CFieldSetting& setting);

    CFieldComponent* GetField() const;
};

// Creates and starts the field object and fills it from the setting's data pack; a pack that is not in
// the setting's resource cache leaves it empty.
CFieldComponent* CreateFieldObject(const CFieldSetting& setting);
