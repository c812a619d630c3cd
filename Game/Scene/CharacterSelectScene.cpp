#include "Game/Scene/CharacterSelectScene.h"

#include "Common/WrapAngle.h"
#include "Game/Boot/Load.h"
#include "Game/Camera/PreviewCamera.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScript.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cmath>
#include <exception>
#include <numbers>

namespace {

constexpr std::uint64_t kCharacterSelectSceneArenaBytes = 0x20000000; // 512 MiB
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kRefreshSeconds = 0.1f;
constexpr float kDragTurnFactor = 0.1f;
constexpr const char* kPostEffect = "CharacterSelect";

bool shownIn(const OpenCharacterRecord& record, std::size_t slot) {
    const std::uint8_t flags[3] = {record.open0, record.open1, record.open2};
    return flags[slot] != 0;
}

struct PreviewRefresh {
    TCharacterSelectScene* scene;
    void operator()() const { scene->RefreshPreviews(); }
};

} // namespace

TCharacterSelectScene* TCharacterSelectScene::Create(Xellib::Task* characterSelect,
                                                     const OpenCharacterRecord& record, CGameCom* game) {
    auto* scene = new TCharacterSelectScene(record, game);
    characterSelect->appendChild(scene);
    return scene;
}

TCharacterSelectScene::TCharacterSelectScene(const OpenCharacterRecord& record, CGameCom* game)
    : _record(record), _game(game), _sceneHub(game != nullptr ? game->eventObject : nullptr) {
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        _slots[slot].shown = shownIn(record, slot);
        _shownCount += _slots[slot].shown ? 1 : 0;
    }
    _angleStep = _shownCount > 0 ? kTwoPi / static_cast<float>(_shownCount) : 0.0f;
    std::int32_t rank = 0;
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        if (!_slots[slot].shown) {
            continue;
        }
        _slots[slot].angle = static_cast<float>(rank++) * _angleStep;
        if (_game != nullptr) {
            const std::int32_t* progress =
                _game->GetPlayerRecord(_game->GetSaveSlot(), static_cast<std::int32_t>(slot));
            _slots[slot].equipment = {progress[8], progress[6], progress[7]};
        }
    }
    _sceneHub.SetPostEffectName(kPostEffect);
    _sceneHub.RefreshPostEffect();
    if (XelEngine::findComponentManager() != nullptr) {
        _camera = CreatePreviewCamera(PreviewCameraCreation{});
    }
}

TCharacterSelectScene::~TCharacterSelectScene() {
    if (_game != nullptr) {
        for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
            const PreviewEquipment& equipment = _slots[slot].equipment;
            if (equipment.costume == -1) {
                continue;
            }
            std::int32_t* progress =
                _game->GetPlayerRecord(_game->GetSaveSlot(), static_cast<std::int32_t>(slot));
            progress[8] = equipment.costume;
            progress[6] = equipment.mainWeapon;
            progress[7] = equipment.subWeapon;
        }
        _game->RefreshPlayerSlots();
    }
    if (_camera != nullptr && XelEngine::findComponentManager() != nullptr) {
        ReleasePreviewCamera(_camera);
    }
}

Xellib::Matrix44 TCharacterSelectScene::PlacementMatrix(std::int32_t k) const {
    const float a = static_cast<float>(k) * _angleStep;
    const float c = std::cos(a);
    const float s = std::sin(a);
    Xellib::Matrix44 m;
    m.m[0][0] = c;
    m.m[0][2] = s;
    m.m[0][3] = 0.5f * s;
    m.m[1][1] = 1.0f;
    m.m[1][3] = -0.1f;
    m.m[2][0] = -s;
    m.m[2][2] = c;
    m.m[2][3] = 0.5f * c;
    m.m[3][3] = 1.0f;
    return m;
}

std::int32_t TCharacterSelectScene::first() {
    _catalog.Initialize(kCharacterSelectSceneArenaBytes);
    TLoad* load = CreateLoadTask(this, 0);
    std::int32_t k = 0;
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        if (!_slots[slot].shown) {
            continue;
        }
        auto* preview = new TPreviewCharacter(PlacementMatrix(k++), PreviewCharacterName(slot), &_catalog,
                                              &_slots[slot].equipment);
        appendChild(preview);
        _slots[slot].preview = preview;
    }
    load->AddCacheResource(&_catalog);
    return Idle;
}

std::int32_t TCharacterSelectScene::event(std::int32_t number) {
    if (number != 0) {
        return state();
    }
    _catalog.MarkAllDone();
    appendChild(
        TTimerEvent<PreviewRefresh>::Create(PreviewRefresh{this}, kRefreshSeconds, true, nullptr, 0, false));
    _loading = false;
    return Running;
}

std::int32_t TCharacterSelectScene::update() {
    if (TPreviewCharacter* preview = _slots[static_cast<std::size_t>(_current)].preview) {
        preview->DragTurn();
    }
    return Running;
}

void TCharacterSelectScene::RefreshPreviews() {
    for (const Slot& slot : _slots) {
        if (slot.preview != nullptr && slot.preview->IsReloading()) {
            return;
        }
    }
    if (!_changed) {
        return;
    }
    _changed = false;
    for (const Slot& slot : _slots) {
        if (slot.preview != nullptr && slot.preview->NeedsReload()) {
            slot.preview->Reload();
        }
    }
}

bool TCharacterSelectScene::IsBusy() const {
    if (_loading || _changed) {
        return true;
    }
    for (const Slot& slot : _slots) {
        if (slot.preview != nullptr && slot.preview->IsReloading()) {
            return true;
        }
    }
    return false;
}

void TCharacterSelectScene::RotateTo(std::int32_t slot, bool animate) {
    if (slot == _current || _shownCount == 0 || !_slots.at(static_cast<std::size_t>(slot)).shown) {
        return;
    }
    if (TPreviewCharacter* preview = _slots[static_cast<std::size_t>(_current)].preview) {
        preview->RestoreYaw();
    }
    const float target =
        _shownCount == 2 && slot == 0 ? kTwoPi : _slots[static_cast<std::size_t>(slot)].angle;
    if (_camera != nullptr) {
        _camera->TurnTo(target, animate);
    }
    _current = slot;
}

void TCharacterSelectScene::setChanged(std::int32_t heroine, std::int32_t PreviewEquipment::*field,
                                       std::int32_t value) {
    if (heroine < 0 || heroine > 2 || !_slots[static_cast<std::size_t>(heroine)].shown) {
        return;
    }
    _slots[static_cast<std::size_t>(heroine)].equipment.*field = value;
    _changed = true;
}

void TCharacterSelectScene::SetCostume(std::int32_t heroine, std::int32_t costume) {
    setChanged(heroine, &PreviewEquipment::costume, costume);
}

void TCharacterSelectScene::SetMainWeapon(std::int32_t heroine, std::int32_t weapon) {
    setChanged(heroine, &PreviewEquipment::mainWeapon, weapon);
}

void TCharacterSelectScene::SetSubWeapon(std::int32_t heroine, std::int32_t weapon) {
    setChanged(heroine, &PreviewEquipment::subWeapon, weapon);
}

void TCharacterSelectScene::SetCameraActive(bool active) {
    if (_camera != nullptr) {
        _camera->setActive(active);
    }
}

TPreviewCharacter::TPreviewCharacter(const Xellib::Matrix44& matrix, const std::string& scriptName,
                                     CFileCatalog* catalog, const PreviewEquipment* slot)
    : _matrix(matrix), _scriptName(scriptName), _catalog(catalog), _slot(slot) {
    if (NeedsReload()) {
        Reload();
    }
}

TPreviewCharacter::~TPreviewCharacter() = default;

void TPreviewCharacter::Reload() {
    _applied = *_slot;
    _reloading = true;
    postEvent(0);
}

std::int32_t TPreviewCharacter::event(std::int32_t number) {
    switch (number) {
    case 0:
        if (_pawn != nullptr) {
            _pawn->Send(CHashWrap("Disappear"), nullptr);
            _pawn = nullptr;
        }
        PostEventAfter(this, 0.0f, 1);
        break;
    case 1: {
        TLoad* load = CreateLoadTask(this, 2);
        if (_script != nullptr) {
            _script->ReleaseResources();
        }
        _script = std::make_unique<CPawnScript>(_catalog);
        _script->SelectEquipResources(_applied.costume, _applied.mainWeapon, _applied.subWeapon);
        try {
            _script->Load(_scriptName.c_str());
            _script->LoadResources();
        } catch (const std::exception& error) {
            // Without its script the heroine is not shown; the select goes on.
            Xellib::DebugLog::getInstance().printError(
                tsd::string(("preview " + _scriptName + " refused: " + error.what()).c_str()));
            _script.reset();
        }
        load->AddCacheResource(_catalog);
        break;
    }
    case 2:
        if (_catalog != nullptr) {
            _catalog->MarkAllDone();
        }
        if (_pawn != nullptr) {
            _pawn->Send(CHashWrap("Disappear"), nullptr);
            _pawn = nullptr;
        }
        if (_script != nullptr) {
            _pawn = CreatePawnTask(this, nullptr);
            BuildPawnFromScript(_script.get(), _pawn);
            _pawn->SetMatrix(_matrix);
            _restingYaw = _pawn->GetRotateY();
        }
        _reloading = false;
        break;
    default:
        break;
    }
    return Idle;
}

void TPreviewCharacter::DragTurn() {
    if (_pawn == nullptr) {
        return;
    }
    const float x = CUiScrollArea(TCharacterSelectScene::kDragArea, 0.0f).GetDragRateX();
    if (x == 0.0f) {
        return;
    }
    _pawn->SetRotateY(wrapAngle(_pawn->GetRotateY() + x * kDragTurnFactor));
}

void TPreviewCharacter::RestoreYaw() {
    if (_pawn != nullptr) {
        _pawn->SetRotateY(_restingYaw);
    }
}
