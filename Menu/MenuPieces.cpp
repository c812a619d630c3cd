#include "Menu/MenuPieces.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint32_t kLowButtons = 0xFFF;
constexpr std::uint32_t kLeftOrRightClick = 0x3;
constexpr float kBackgroundScale = 1.005f;

constexpr const char* kPausePacks[] = {"Pause_ja", "Pause_en", "Pause_zh-TW", "Pause_zh-CN", "Pause_ko"};

} // namespace

Xellib::DataTexture* FindPackImage(const CFileCatalog* catalog, const char* pack, const char* item) {
    const CFileCatalog::Entry* entry = catalog != nullptr ? catalog->Find(CHashWrap(pack)) : nullptr;
    if (entry == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return entry->GetPackItem(CHashWrap(item));
}

std::uint32_t MenuInput::Clicks() {
    return Xellib::WmMouse::getInstance()->state().pressed;
}

void PlayMenuSe(const char* name) {
    if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
        sound->PlaySe(name);
    }
}

void SetSlotStyle(CUiBase& element, std::int32_t slot, const char* style) {
    if (slot >= 0 && slot < CUiFontInfo::kSlotCount) {
        element.GetFontInfo().GetSlot(slot).styleName = style;
    }
}

void SetSlotScale(CUiBase& element, std::int32_t slot, float scale) {
    if (slot >= 0 && slot < CUiFontInfo::kSlotCount) {
        CUiFontInfo::FONT_INFO& info = element.GetFontInfo().GetSlot(slot);
        info.scale[0] = scale;
        info.scale[1] = scale;
    }
}

const char* MenuText(int category, const char* name, int subIndex) {
    const char* text = GetGameText(category, name, subIndex);
    return text != nullptr ? text : "";
}

UiHook ElementHook(std::function<void(CScriptUi& element)> call) {
    return UiHook{
        [call = std::move(call)](CUiBase& element, CUiBase*) { call(static_cast<CScriptUi&>(element)); },
        nullptr};
}

bool AnimEnded(const CUiBase& element, const char* animation) {
    return element.IsCurrentAnim(animation) && element.IsEndAnim();
}

std::int32_t CListCursor::MoveNext() {
    if (top + pos < count - 1) {
        if (pos < visible - 1) {
            ++pos;
            return 1;
        }
        ++top;
        return 2;
    }
    if (wrap) {
        top = 0;
        pos = 0;
        return 1;
    }
    return 0;
}

std::int32_t CListCursor::MovePrev() {
    if (top + pos <= 0) {
        if (wrap) {
            top = count - visible;
            pos = visible - 1;
            return 1;
        }
        return 0;
    }
    if (pos > 0) {
        --pos;
        return 1;
    }
    --top;
    return 2;
}

void CMenuBackground::Init(CScriptUi* element, CGameCom* game) {
    _element = element;
    _game = game;
    _element->SetHook(0, UiHook{[](CUiBase& self, CUiBase*) {
                                    self.setLocalScale(Xellib::Vector4(kBackgroundScale, kBackgroundScale,
                                                                       kBackgroundScale, 0.0f));
                                },
                                nullptr});
}

void CMenuBackground::Show() {
    if (_element->isRendered()) {
        return;
    }
    _element->setRender(true, false);
    _element->PlayAnim("loop");
    state = 0;
}

void CMenuBackground::UpdateHide() {
    if (state != 1) {
        return;
    }
    state = -1;
    _element->setRender(false, false);
    _element->ResetDisplay();
}

void CFreeCameraLogo::Init(CScriptUi* element, CGameCom* game, CFileCatalog* catalog) {
    _element = element;
    _game = game;
    _catalog = catalog;
}

void CFreeCameraLogo::Show() {
    state = 0;
    if (_element == nullptr) {
        return;
    }
    SetPicture();
    _element->setRender(true, true);
    _element->PlayAnim("loop");
}

void CFreeCameraLogo::SetPicture() {
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    if (language < 0 || language >= static_cast<std::int32_t>(std::size(kPausePacks))) {
        return;
    }
    _element->ChangeTexture("freeCamera_rogo", FindPackImage(_catalog, kPausePacks[language], "freeCamera"),
                            0);
}

void CFreeCameraLogo::Update() {
    const Xellib::Pad pad(0);
    if ((pad.pressed & kLowButtons) == 0 &&
        (Xellib::WmMouse::getInstance()->state().pressed & kLeftOrRightClick) == 0) {
        return;
    }
    state = 1;
    if (_element != nullptr) {
        _element->setRender(true, true);
    }
}

void CTutorialList::Fill() {
    const std::int32_t tutorials = std::min(count, kTutorials);
    for (std::int32_t i = 1; i <= tutorials; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TUTORIAL_TITLE_%03d", i);
        const char* text = GetGameText(7, name, 0);
        std::array<char, kTextSize>& slot = title[static_cast<std::size_t>(i - 1)];
        std::snprintf(slot.data(), slot.size(), "%s", text != nullptr ? text : "");
        std::snprintf(name, sizeof name, "OpenTutorial%02d", i);
        unlocked[static_cast<std::size_t>(i - 1)] = _game->GetFlag(name) != 0;
    }
}
