#pragma once

#include "Runtime/Private/Obj/FieldMapObject.h"

// Least form: the game's field object; on start it becomes the component manager's field object;
// the field's map and collision data come with the pawn module.
class CFieldComponent : public XelEngine::FieldMapObject {
public:
    void onStart() override;
};
