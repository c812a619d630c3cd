#include "Game/Scene/CharacterSelect.h"

#include "Common/SystemSound.h"
#include "Game/Boot/Load.h"
#include "Game/Context/GameCom.h"
#include "Game/Scene/CharacterSelectScene.h"
#include "Game/Scene/CharacterSelectTables.h"
#include "Game/Scene/Music.h"
#include "Menu/PauseUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <stdexcept>
#include <string>

namespace {

constexpr std::uint64_t kCatalogArenaBytes = 0x4000000; // 64 MiB
constexpr std::int32_t kCostumeVoiceKind = 2;
constexpr std::int32_t kLastCostume = 53;

bool isHeroine(std::int32_t value) {
    return value >= 0 && value <= 2;
}

} // namespace

TCharacterSelect* CreateCharacterSelect(CTask* creator, CGameCom* game,
                                        const CharacterSelectRequest& request) {
    auto* select = new TCharacterSelect(game, request);
    creator->appendChild(select);
    return select;
}

TCharacterSelect::TCharacterSelect(CGameCom* game, const CharacterSelectRequest& request)
    : CMenuModeTask(game, request.confirmEvent), _request(request), _select(request.missionFlag != 0, game),
      _music(game) {}

TCharacterSelect::~TCharacterSelect() = default;

bool TCharacterSelect::isOpen(std::int32_t heroine) const {
    const OpenCharacterRecord& record = OpenCharacters();
    return heroine == 0   ? record.open0 != 0
           : heroine == 1 ? record.open1 != 0
                          : heroine == 2 && record.open2 != 0;
}

bool TCharacterSelect::sceneBusy() const {
    return _scene != nullptr && _scene->IsBusy();
}

std::int32_t TCharacterSelect::first() {
    OpenCharacterRecord& record = OpenCharacters();
    record.owner = this;
    record.open0 = 1;
    record.open1 = Game()->GetFlag("OpenCharacter01") != 0 ? 1 : 0;
    record.open2 = Game()->GetFlag("OpenCharacter02") != 0 ? 1 : 0;
    _scene = TCharacterSelectScene::Create(this, record, Game());
    _catalog.Initialize(kCatalogArenaBytes);
    PostStep(1);
    return Idle;
}

std::int32_t TCharacterSelect::Step(std::int32_t number) {
    CGameCom& game = *Game();
    switch (number) {
    case 1:
        _select.Init();
        LoadScreen(_select, _catalog, "CharacterSelect", 2);
        return Idle;
    case 2:
        try {
            BuildScreen(_select, _catalog, 3);
        } catch (const std::out_of_range& error) {
            // An incomplete screen is not shown: the select ends as cancelled.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("CharacterSelect refused: ") + error.what()).c_str()));
            _select.Release();
            PostStep(3);
        }
        return Idle;
    case 3:
        for (std::int32_t heroine = 0; heroine < 3; ++heroine) {
            const std::int32_t* record = game.GetPlayerRecord(game.GetSaveSlot(), heroine);
            _mirror[static_cast<std::size_t>(heroine)] = {heroine, record[8], record[6], record[7]};
        }
        return Running;
    case 4:
        _confirmed = false;
        PostStep(5);
        return Idle;
    case 5:
        return Running;
    case 6:
        ApplyChoice();
        PostStep(7);
        return Running;
    case 8:
        _music.Init();
        _music.Load(&_catalog, "Music");
        CreateLoadTask(this, 9);
        return Idle;
    case 9:
        if (!IsInfoWindowSettled()) {
            PostStep(9);
            return Idle;
        }
        CloseInfoWindowIfShown();
        _catalog.MarkAllDone();
        SetupScreenOrRefuse(_music);
        if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
            pause->OpenSmartphone(true);
        }
        appendChild(new TMusic(&game, 10));
        if (_scene != nullptr) {
            _scene->suspendTree();
            _scene->SetCameraActive(false);
        }
        return Idle;
    case 10:
        OpenInfoWindow(0);
        _music.HideAll();
        if (_scene != nullptr) {
            _scene->resumeTree();
            _scene->SetCameraActive(true);
        }
        PostStep(11);
        return Idle;
    case 11:
        if (!IsInfoWindowSettled()) {
            PostStep(11);
            return Idle;
        }
        if (CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance()) {
            pause->CloseSmartphone(true);
            pause->HideAll();
        }
        _music.Release();
        CloseInfoWindowIfShown();
        _select.Resume();
        _select.phase = 1;
        _select.result = -1;
        PostStep(5);
        return Idle;
    case 12:
        _select.Release();
        game.RequestWriteSave();
        return ReportEvent(_confirmed ? _request.confirmEvent : _request.cancelEvent);
    default:
        return state();
    }
}

std::int32_t TCharacterSelect::update() {
    switch (_state) {
    case 3:
        if (IsInfoWindowSettled() && !sceneBusy() && !IsStepPending()) {
            if (_select.IsBuilt()) {
                _select.open = true;
                _select.phase = 1;
                _select.result = -1;
                _select.Open();
                _select.ShowMenuTitle();
            }
            CloseInfoWindowIfShown();
            PostStep(4);
        }
        break;
    case 5:
    case 6:
        if (IsStepPending()) {
            break;
        }
        _select.Update(GetTimerDeltaTime());
        if (sceneBusy()) {
            break;
        }
        SyncPreviews();
        if (_select.phase == 0) {
            _confirmed = _select.result == CCharaSelectUiCtrl::kConfirm;
            OpenInfoWindow(_confirmed ? 1 : 0);
            if (_confirmed) {
                PostStep(6);
            } else {
                PostStep(7);
                _music.Release();
            }
        } else if (_select.phase == 3 && _select.result == CCharaSelectUiCtrl::kMusic) {
            _select.result = -1;
            CloseHicPanel();
            OpenInfoWindow(1);
            PostStep(8);
        }
        break;
    case 7:
        if (IsInfoWindowSettled() && !IsStepPending()) {
            _select.open = false;
            _select.phase = 0;
            _select.HideAll();
            PostStep(12);
        }
        break;
    default:
        break;
    }
    return Running;
}

void TCharacterSelect::SyncPreviews() {
    const std::int32_t focus = _select.GetFocus();
    const std::int32_t wanted = focus >= 0 && focus <= 3   ? _select.GetRowCharacter(0)
                                : focus >= 4 && focus <= 7 ? _select.GetRowCharacter(1)
                                                           : -1;
    if (wanted != _shown && isHeroine(wanted) && _scene != nullptr) {
        _scene->RotateTo(wanted, true);
        _shown = wanted;
    }
    for (std::size_t i = 0; i < _mirror.size(); ++i) {
        const CCharaSelectUiCtrl::Entry entry = _select.GetEntry(static_cast<std::int32_t>(i));
        CCharaSelectUiCtrl::Entry& mirror = _mirror[i];
        if (!isHeroine(entry.heroine) || !isOpen(entry.heroine)) {
            continue;
        }
        if (entry.heroine == mirror.heroine && entry.costume == mirror.costume &&
            entry.mainWeapon == mirror.mainWeapon && entry.subWeapon == mirror.subWeapon) {
            continue;
        }
        const bool costumeChanged = entry.heroine == mirror.heroine && entry.costume != mirror.costume;
        mirror = entry;
        if (_scene != nullptr) {
            if (entry.costume >= 0) {
                _scene->SetCostume(entry.heroine, entry.costume);
            }
            if (entry.mainWeapon >= 0) {
                _scene->SetMainWeapon(entry.heroine, entry.mainWeapon);
            }
            if (entry.subWeapon >= 0) {
                _scene->SetSubWeapon(entry.heroine, entry.subWeapon);
            }
        }
        if (costumeChanged) {
            playCostumeVoice(entry.costume);
        }
    }
}

std::array<std::int32_t, 2> TCharacterSelect::CostumeVoice(std::int32_t costume) {
    switch (costume) {
    case 0:
    case 3:
        return {0, 0};
    case 1:
    case 2:
    case 4:
    case 5:
        return {0, 2};
    case 6:
        return {1, 0};
    case 9:
        return {1, 1};
    case 7:
    case 8:
    case 10:
    case 11:
        return {1, 2};
    case 12:
    case 13:
    case 14:
        return {2, 0};
    case 15:
    case 16:
    case 17:
        return {2, 1};
    default:
        break;
    }
    if (costume < 18 || costume > kLastCostume) {
        return {-1, -1};
    }
    // From 18 on the costumes come in runs of three per heroine, nine to a set.
    static constexpr std::array<std::array<std::int32_t, 2>, 3> kRuns = {{{0, 2}, {1, 2}, {2, 1}}};
    return kRuns[static_cast<std::size_t>((costume - 18) % 9 / 3)];
}

void TCharacterSelect::playCostumeVoice(std::int32_t costume) const {
    const std::array<std::int32_t, 2> voice = CostumeVoice(costume);
    CSystemSound* sound = CSystemSound::GetGlobal();
    if (voice[0] >= 0 && sound != nullptr) {
        sound->PlayVoice(voice[0], kCostumeVoiceKind, false, voice[1]);
    }
}

void TCharacterSelect::ApplyChoice() {
    CGameCom& game = *Game();
    const std::int32_t main = _select.GetRowCharacter(0);
    if (!isHeroine(main)) {
        game.SetPlayerCharacter(game.player1, -1);
    } else if (isOpen(main)) {
        game.SetPlayerCharacter(game.player1, main);
    }
    const std::int32_t partner = _select.GetRowCharacter(1);
    if (!isHeroine(partner)) {
        game.SetPlayerCharacter(game.player2, -1);
    } else if (isOpen(partner)) {
        game.SetPlayerCharacter(game.player2, partner);
    }
}
