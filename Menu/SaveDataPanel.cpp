#include "Menu/SaveDataPanel.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Ui/ScriptUi.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::int32_t kLevelMax = 98; // level index of level 99

const char* gameText(const char* name, int subIndex = 0) {
    const char* text = GetGameText(0, name, subIndex);
    return text != nullptr ? text : "";
}

// A data text used as a format: read only with what it is given, cut at the buffer.
void formatNumbers(char* out, int size, const char* name, std::initializer_list<int> values) {
    FormatIntegers(out, size, gameText(name), values.begin(), static_cast<int>(values.size()));
}

void setStyle(CScriptUi* panel, std::int32_t slot, const char* style) {
    panel->GetFontInfo().GetSlot(slot).styleName = style;
}

} // namespace

void CSaveDataSummary::SplitPlayTime(std::int32_t seconds, std::int32_t& hours, std::int32_t& minutes) {
    const std::int32_t minutesTotal = std::clamp(seconds, 0, kPlayTimeMax) / 60;
    hours = minutesTotal / 60;
    minutes = minutesTotal % 60;
}

void CSaveDataSummary::FormatPlayTime(std::int32_t seconds) {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    SplitPlayTime(seconds, hours, minutes);
    formatNumbers(_playTimeText, kTextSize, "PLAYTIME_FORMAT", {hours, minutes});
}

void CSaveDataSummary::Fill(CGameCom* game) {
    _game = game;
    RefreshMoneyAndTime();
}

void CSaveDataSummary::RefreshMoneyAndTime() {
    if (_game == nullptr) {
        return;
    }
    // Saved values are outside input: a negative amount shows as none.
    formatNumbers(_moneyText, kTextSize, "MANEY_VALUE", {std::max(_game->GetVar("PlayerMoney"), 0)});
    FormatPlayTime(_game->GetVar("TotalPlayTime"));
}

void CSaveDataPanel::Bind(CGameCom* game, CMainMenuUiCtrl* controller, CFileCatalog* catalog) {
    _game = game;
    _controller = controller;
    _catalog = catalog;
    _summary.Fill(game);
    _panel = controller->GetElement("dataPanel_wnd", 0);
    WriteTitles();
    for (std::int32_t slot : {0, 1, 4, 5, 6}) {
        setStyle(_panel, slot, "SaveDataNoOut");
    }
    setStyle(_panel, 2, "SaveDataTitle");
    setStyle(_panel, 3, "SaveDataTitle");
    _panel->setRender(false, true);
    _panel->PlayAnim("out");
    _panel->SkipAnimToEnd();
}

void CSaveDataPanel::WriteTitles() {
    _panel->SetSlotString(gameText("PLAYTIME_TITLE"), 2);
    _panel->SetSlotString(gameText("MONEY_TITLE"), 3);
}

void CSaveDataPanel::Open() {
    WriteTitles();
    state = 0;
    _summary.RefreshMoneyAndTime();
    _panel->PlayAnim("in");
    RefreshCharacters();
}

void CSaveDataPanel::Close() {
    state = 2;
    _panel->PlayAnim("out");
}

bool CSaveDataPanel::StoryStarted() const {
    return _game->GetVar("StoryChapter") >= 0 || IsOpenFlagSet(*_game, "OpenChapter%02d", 0);
}

void CSaveDataPanel::Update() {
    if (state == -1 || !StoryStarted()) {
        return;
    }
    _summary.RefreshMoneyAndTime();
    switch (state) {
    case 0:
        _panel->setRender(true, true);
        if (_panel->IsCurrentAnim("in") && _panel->IsEndAnim()) {
            state = 1;
        }
        break;
    case 1:
        RefreshCharacters();
        break;
    case 2:
        if (_panel->IsCurrentAnim("out") && _panel->IsEndAnim()) {
            state = -1;
            _panel->setRender(false, true);
        }
        break;
    default:
        break;
    }
    const float scale = 0.5f * (CGameCom::GetTextLanguageIndex() == 1 ? 0.85f : 1.0f);
    for (std::int32_t slot = 4; slot <= 6; ++slot) {
        CUiFontInfo::FONT_INFO& info = _panel->GetFontInfo().GetSlot(slot);
        info.scale[0] = scale;
        info.scale[1] = scale;
    }
}

void CSaveDataPanel::RefreshCharacters() {
    for (std::int32_t heroine = 0; heroine < 3; ++heroine) {
        const bool open = IsOpenFlagSet(*_game, "OpenCharacter%02d", heroine);
        char joint[24];
        std::snprintf(joint, sizeof joint, "chara_%02d", heroine);
        _panel->SetJointVisible(joint, open ? 1 : 0);
        // A damaged level word would overflow the + 1: limited to the levels there are first.
        const std::int32_t level =
            std::clamp(_game->GetPlayerRecord(_game->GetSaveSlot(), heroine)[0], 0, kLevelMax);
        formatNumbers(_levelTexts[heroine], kTextSize, "LEVEL_FORMAT", {level + 1});
        _panel->SetSlotString(open ? _levelTexts[heroine] : "", 4 + heroine);
    }
    _panel->SetSlotString(_summary.GetMoneyText(), 1);
    _panel->SetSlotString(_summary.GetPlayTimeText(), 0);
}
