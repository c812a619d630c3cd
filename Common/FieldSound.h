#pragma once
// A stage's ambience: the "field_sound" table of ambience sets and the root object the ambience
// sources hang under. The stage scene owns one.
//
// Threads: Update thread only.

#include "Xellib/Source/Resource/DataPack.h"

#include <cstdint>

class CFileCatalog;
class CFileCatalogEntry;

namespace XelEngine {
class ComponentManager;
class GameObject;
} // namespace XelEngine

class CFieldSound {
public:
    static constexpr std::uint32_t kEntryBytes = 60;

    // Builds the root game object in place and marks it delete-with-parent.
    static XelEngine::GameObject* CreateRoot(XelEngine::ComponentManager* manager,
                                             XelEngine::GameObject*& place);
    // Requests "field_sound" through the catalogue and returns its entry.
    static CFileCatalogEntry* GetFieldSoundData(CFileCatalog* catalog);

    // Takes the pack's "head" and "info" files; nothing without a catalogue.
    void Setup(CFileCatalog* catalog);
    // The two files directly; a head too short for its count leaves the table unset.
    void SetTable(DataPack::Span head, DataPack::Span info);
    // Starts the sources of ambience set k; nothing before set-up.
    void PlayAmbience(std::int32_t set);
    void Release();

    XelEngine::GameObject* root = nullptr;

private:
    const std::uint8_t* _head = nullptr;
    DataPack::Span _info;
};

// Deletes every "ambience" component, whoever started it.
void StopAllAmbience();
