#include "Ui/LoadingScreen.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Platform/Rand.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <cstdio>

using namespace UiWidget;

namespace {

constexpr float kDropInterval = 6.0f;
constexpr std::int32_t kTipCategory = 3;

const char* dropJoint(std::int32_t drop, char (&name)[16]) {
    std::snprintf(name, sizeof name, "blood_%02d", drop);
    return name;
}

} // namespace

CLoadingScreen* CLoadingScreen::GetInstance() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr ? &common->GetLoadingScreen() : nullptr;
}

void CLoadingScreen::Setup(CGameCom* game, CCommonUiCtrl* screen, CFileCatalog* catalog) {
    _game = game;
    _screen = screen;
    _catalog = catalog;
    _board = screen->GetElement("loading_base", 0);
    _logo = screen->GetElement("loading_logo", 0);
}

void CLoadingScreen::LoadTip(Tip& record, std::int32_t number) {
    record.number = number;
    CopyText(record.title, kTitleSize, GetGameText(kTipCategory, "TIPS_TITLE", number));
    const char* text = GetGameText(kTipCategory, "TIPS_DISC", number);
    record.text[0] = '\0';
    ExpandButtonTags(record.text, text != nullptr ? text : "");
}

void CLoadingScreen::StartBloodIcon() {
    if (state != -1) {
        return;
    }
    state = 0;
    progress = 0.0f;
    tip = wantedTip = Crt::rand() % kLastTip;
    LoadTip(_current, tip);
    Show(_board);
    Show(_logo);
    dropTimer = 0.0f;
    layout(0.0f);
    Play(_board, "in");
    Play(_logo, "loop");
    _boundTip = _boundWanted = -1;
    layout(0.0f);

    const Xellib::Texture* drops = nullptr;
    if (_catalog != nullptr) {
        if (const CFileCatalog::Entry* entry = _catalog->Find(CHashWrap("loading_blood_icon"));
            entry != nullptr && entry->dataPackHandle.isLoaded()) {
            const auto& textures = entry->GetDataPack().GetTextures();
            if (const auto found = textures.find(CHashWrap("loading_blood_icon")); found != textures.end()) {
                drops = found->second;
            }
        }
    }
    for (std::int32_t i = 0; i < kDropCount; ++i) {
        const std::int32_t k = Crt::rand() % kDropCount;
        char name[16];
        dropJoint(i, name);
        if (_logo != nullptr) {
            if (drops != nullptr) {
                _logo->ChangeTexture(name, drops, k);
            }
            if (UI_JOINT_PARAM* param = _logo->GetJointParam(_logo->GetJointIndex(name))) {
                param->Color.x = param->Color.y = param->Color.z = 2.0f;
            }
        }
        lit[std::size_t(i)] = 0;
        SetJointVisible(_logo, name, false);
    }
    if (_screen != nullptr && _screen->GetWipe().state != 0) {
        _screen->GetWipe().state = 3;
    }
}

void CLoadingScreen::Close() {
    state = -1;
    Hide(_board);
    for (std::int32_t i = 0; i < kDropCount; ++i) {
        char name[16];
        SetJointVisible(_logo, dropJoint(i, name), false);
    }
    Hide(_logo);
}

void CLoadingScreen::Update(float dt) {
    switch (state) {
    case 0:
        tipInput();
        layout(dt);
        break;
    case 1: {
        bool all = true;
        for (std::uint8_t drop : lit) {
            all = all && drop != 0;
        }
        if (all) {
            state = 2;
        }
        tipInput();
        layout(dt);
        break;
    }
    case 2:
        state = -1;
        layout(dt);
        break;
    default:
        break;
    }
}

void CLoadingScreen::tipInput() {
    if (wantedTip != tip) {
        return;
    }
    const Xellib::Pad pad(0);
    if ((pad.pressed & kRight) != 0) {
        ++wantedTip;
        Play(_board, "right");
    } else if ((pad.pressed & kLeft) != 0) {
        --wantedTip;
        Play(_board, "left");
    }
    if (wantedTip < 0) {
        wantedTip = kLastTip;
    } else if (wantedTip > kLastTip) {
        wantedTip = 0;
    }
}

void CLoadingScreen::layout(float dt) {
    if ((IsCurrent(_board, "left") || IsCurrent(_board, "right")) && _board->GetAnimFramesPlayed() > 4 &&
        wantedTip != tip) {
        tip = wantedTip;
        LoadTip(_current, tip);
    }
    if (tip != _boundTip || wantedTip != _boundWanted) {
        _boundTip = tip;
        _boundWanted = wantedTip;
        LoadTip(_shown[0], tip);
        LoadTip(_shown[1], wantedTip);
        for (std::size_t i = 0; i < 2; ++i) {
            _expanded[i][0] = '\0';
            ExpandKeyConfigTags(_expanded[i].data(), static_cast<int>(kTextSize), _shown[i].text);
        }
        AssignText(_board, _shown[0].title, 0);
        AssignText(_board, _expanded[0].data(), 1);
        AssignText(_board, _shown[1].title, 2);
        AssignText(_board, _expanded[1].data(), 3);
    }
    dropTimer += dt;
    if (dropTimer > kDropInterval) {
        dropTimer = 0.0f;
        for (std::int32_t i = 1; i <= kDropCount; ++i) {
            std::uint8_t& drop = lit[std::size_t(i - 1)];
            const std::uint8_t now = progress * 10.0f >= static_cast<float>(i) ? 1 : 0;
            const bool lighted = drop == 0 && now != 0;
            drop = now;
            if (lighted) {
                break;
            }
        }
    }
    for (std::int32_t i = 0; i < kDropCount; ++i) {
        char name[16];
        SetJointVisible(_logo, dropJoint(i, name), lit[std::size_t(i)] != 0);
    }
    const float scale = CGameCom::GetTextLanguageIndex() == 1 ? 0.8f : 1.0f;
    SetTextScale(_board, 1, scale);
    SetTextScale(_board, 3, scale);
}
