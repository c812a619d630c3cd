#pragma once
// The character select's 3D scene: each shown heroine as a preview pawn on a small carousel that the
// preview camera turns towards the heroine being edited. first -> (catalogue) 0 -> refresh every 0.1 s.
// Threads: Update thread.

#include "Game/Scene/CharacterSelectTables.h"
#include "Game/Scene/SceneEventHub.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/VectorMath.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CGameCom;
class CPawnScript;
class CPreviewCameraComponent;
class TPawn;
class TPreviewCharacter;

// A heroine's equipment: costume (0..53), main and sub weapon (0..11); -1 for none.
struct PreviewEquipment {
    std::int32_t costume = -1;
    std::int32_t mainWeapon = -1;
    std::int32_t subWeapon = -1;
    bool operator==(const PreviewEquipment&) const = default;
};

class TCharacterSelectScene : public CTask {
public:
    static constexpr std::int32_t kDragArea = 198;
    struct Slot {
        PreviewEquipment equipment;
        TPreviewCharacter* preview = nullptr;
        float angle = 0.0f;
        bool shown = false;
    };

    // The carousel of the shown heroines, their equipment from their progress records, and the preview
    // camera (started at once).
    TCharacterSelectScene(const OpenCharacterRecord& record, CGameCom* game);
    // The slots' equipment back into the heroines' records, then into the player slots holding them.
    ~TCharacterSelectScene() override;

    // A new scene over the record, appended as the last child of the character-select task.
    static TCharacterSelectScene* Create(Xellib::Task* characterSelect, const OpenCharacterRecord& record,
                                         CGameCom* game = nullptr);

    std::int32_t first() override;
    std::int32_t update() override;
    std::int32_t event(std::int32_t number) override;

    // Turns the camera to a shown slot (animated or at once) and makes it current; with exactly two
    // heroines shown slot 0 lies at 2π, so the carousel turns back the way it came.
    void RotateTo(std::int32_t slot, bool animate);
    void SetCostume(std::int32_t heroine, std::int32_t costume);
    void SetMainWeapon(std::int32_t heroine, std::int32_t weapon);
    void SetSubWeapon(std::int32_t heroine, std::int32_t weapon);
    // Every 0.1 s: once no preview reloads, each preview whose slot changed reloads.
    void RefreshPreviews();
    // Loading, previews changed, or a preview reloading.
    bool IsBusy() const;
    void SetCameraActive(bool active);
    // The placement of the k-th shown heroine: turned by k steps about the vertical axis and set 0.5
    // out from the centre.
    Xellib::Matrix44 PlacementMatrix(std::int32_t k) const;

    const OpenCharacterRecord& Record() const { return _record; }
    const Slot& GetSlot(std::int32_t slot) const { return _slots.at(static_cast<std::size_t>(slot)); }
    std::int32_t GetCurrentSlot() const { return _current; }
    std::int32_t GetShownCount() const { return _shownCount; }
    float GetAngleStep() const { return _angleStep; }
    CPreviewCameraComponent* GetCamera() const { return _camera; }
    CFileCatalog& GetCatalog() { return _catalog; }
    CSceneEventHub& SceneHub() { return _sceneHub; }

private:
    void setChanged(std::int32_t heroine, std::int32_t PreviewEquipment::*field, std::int32_t value);

    CFileCatalog _catalog;
    OpenCharacterRecord _record;
    CGameCom* _game;
    std::array<Slot, 3> _slots{};
    CSceneEventHub _sceneHub;
    CPreviewCameraComponent* _camera = nullptr;
    std::int32_t _current = 0;
    std::int32_t _shownCount = 0;
    float _angleStep = 0.0f;
    bool _loading = true;
    bool _changed = false;
};

// A heroine standing on the carousel: its pawn built from the preview script with the slot's equipment,
// rebuilt when that equipment changes. 0 reload -> 1 load -> 2 built. Update thread.
class TPreviewCharacter : public CTask {
public:
    TPreviewCharacter(const Xellib::Matrix44& matrix, const std::string& scriptName, CFileCatalog* catalog,
                      const PreviewEquipment* slot);
    ~TPreviewCharacter() override;

    std::int32_t first() override { return Idle; }
    std::int32_t update() override { return state(); }
    std::int32_t event(std::int32_t number) override;

    // Takes the slot's equipment as the one to apply, marks itself reloading and reloads.
    void Reload();
    // Turns the pawn by the touch area's horizontal drag × 0.1, wrapped to -π..π.
    void DragTurn();
    // The pawn back to its resting yaw.
    void RestoreYaw();

    bool IsReloading() const { return _reloading; }
    bool NeedsReload() const { return !(*_slot == _applied); }
    TPawn* GetPawn() const { return _pawn; }
    const PreviewEquipment& GetApplied() const { return _applied; }
    float GetRestingYaw() const { return _restingYaw; }

private:
    Xellib::Matrix44 _matrix;
    std::string _scriptName;
    PreviewEquipment _applied;
    CFileCatalog* _catalog;
    const PreviewEquipment* _slot;
    TPawn* _pawn = nullptr;
    float _restingYaw = 0.0f;
    bool _reloading = false;
    std::unique_ptr<CPawnScript> _script;
};
