#include "Menu/Result/ResultUiCtrl.h"

#include "Game/Context/GameCom.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiRoot.h"

#include <algorithm>

CResultUiCtrl::~CResultUiCtrl() {
    CMenuCtrlBase::Release();
}

void CResultUiCtrl::Init() {
    CMenuCtrlBase::Init();
    state = -1;
    decision = -1;
    _entries = {};
    _chapter = 0;
}

void CResultUiCtrl::Setup() {
    Build(kLayer);
    _panel.Setup(_owner, this, _catalog);
    _levelUp.Setup(_owner, this, _catalog);
    SortUiRoot();
}

void CResultUiCtrl::Start(const CResultData& data, const std::array<LEVELUP_INFO, 2>& entries,
                          const std::vector<std::string>& messages, std::int32_t chapter) {
    if (!IsBuilt()) {
        return;
    }
    _chapter = chapter;
    decision = -1;
    state = 0;
    _entries = entries;
    _panel.Start(data, chapter);
    GetElement("ui_result_bg", 0)->SetPriority(kBackgroundPriority);
    SortUiRoot();
    _levelUp.SetMessages(messages);
}

void CResultUiCtrl::Resume() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->CloseInfoWindow();
    }
    state = 4;
    decision = -1;
    for (const auto& [key, element] : GetElements()) {
        element->setActive(true);
    }
    if (IsBuilt()) {
        GetElement("ui_result_bg", 0)->SetPriority(kBackgroundPriority);
    }
    SortUiRoot();
}

void CResultUiCtrl::Hide() {
    state = -1;
    for (const auto& [key, element] : GetElements()) {
        element->setActive(false);
    }
}

void CResultUiCtrl::HideAll() {
    if (!IsBuilt()) {
        return;
    }
    state = -1;
    for (const auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}

bool CResultUiCtrl::StoryContinues(const CGameCom* game, std::int32_t chapter) {
    return game != nullptr && game->gameMode == 1 && game->StoryStartKind() != 2 && chapter < 24;
}

void CResultUiCtrl::WriteExperience(const LEVELUP_INFO& entry) {
    if (entry.character < 0 || _owner == nullptr) {
        return;
    }
    std::int32_t* record = _owner->GetPlayerRecord(_owner->GetSaveSlot(), entry.character);
    record[1] = std::clamp(entry.experience, 0, kMaxExperience);
}

void CResultUiCtrl::OpenSecond() {
    if (HasLevelUp(_entries[1])) {
        _levelUp.Open(_entries[1]);
        state = 3;
    } else {
        WriteExperience(_entries[1]);
        state = 4;
    }
}

void CResultUiCtrl::UpdateScreen(float step) {
    switch (state) {
    case 0:
        if (_panel.GetPhase() == -1) {
            _levelUp.OpenMessages();
            state = 1;
        }
        break;
    case 1:
        if (_levelUp.GetState() == CLevelUpPanel::kReady) {
            if (HasLevelUp(_entries[0])) {
                _levelUp.Open(_entries[0]);
                state = 2;
            } else {
                WriteExperience(_entries[0]);
                OpenSecond();
            }
        }
        break;
    case 2:
        if (_levelUp.GetState() == CLevelUpPanel::kClosed) {
            OpenSecond();
        }
        break;
    case 3:
        if (_levelUp.GetState() == CLevelUpPanel::kClosed) {
            state = 4;
        }
        break;
    case 4:
        _panel.OpenNextChoice(CanContinueStory());
        state = 5;
        [[fallthrough]];
    case 5:
        if (_panel.GetChoice() != 0) {
            ActOnChoice(_panel.GetChoice());
            state = 6;
        }
        break;
    case 6:
        state = -1;
        break;
    default:
        break;
    }
    if (state != -1) {
        _panel.Update(step);
        _levelUp.Update();
    }
}

void CResultUiCtrl::ActOnChoice(std::int32_t choice) {
    CGameCom& game = *_owner;
    switch (choice) {
    case 1:
    case 4:
        if (game.gameMode != 1) {
            decision = 4;
        } else if (CanContinueStory()) {
            decision = 0;
            game.SetFlag("UseInitialCharacter", game.IsFinalChapterCleared() && choice == 1 ? 0 : 1);
        } else {
            decision = 3;
            game.SetVar("StoryChapter", -1);
        }
        break;
    case 2:
        decision = 3;
        break;
    case 3:
        decision = 1;
        game.SetFlag("UseInitialCharacter", 0);
        break;
    default:
        break;
    }
}
