#pragma once

#include "Game/Scene/CharacterSelectTables.h"
#include "Xellib/Source/System/CTask.h"

// The character select's 3D scene. Least form: keeps its creation record (game context and the three
// shown bytes); the preview heroines, carousel and preview camera come with the character select.
// Threads: Update thread.
class TCharacterSelectScene : public CTask {
public:
    explicit TCharacterSelectScene(const OpenCharacterRecord& record) : _record(record) {}

    // A new scene over the record, appended as the last child of the character-select task.
    static TCharacterSelectScene* Create(Xellib::Task* characterSelect, const OpenCharacterRecord& record);

    const OpenCharacterRecord& Record() const { return _record; }

private:
    OpenCharacterRecord _record;
};
