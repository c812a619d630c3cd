/*
 * Shows the unlocked heroines as a carousel of up to three pictures and keeps the chosen one in
 * the game variable "CharacterCursor". Setup fetches the elements and has to run before the rest.
 * Open rebuilds the slots from the unlock flags, HandleInput changes only the cursor, that
 * variable and the target angles, and UpdateLayout moves each slot's angle towards its target and
 * places the pictures. A turn is therefore seen only while UpdateLayout keeps being called.
 */
#include "Ui/Pause/PauseCharaSelect.h"

#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuPieces.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::uint32_t kRight = 1u << 1;
constexpr std::uint32_t kLeft = 1u << 3;
constexpr const char* kJoints[] = {"j_character00", "j_character01", "j_character02"};
constexpr const char* kPictures[] = {"ui_pause_character_eko", "ui_pause_character_venn",
                                     "ui_pause_character_oru"};
constexpr std::int32_t kSelectedPriority = 410;
constexpr std::int32_t kOtherPriority = 420;
constexpr std::int32_t kArrowPriority = 401;

// The slot angles of a carousel of 1, 2 or 3 heroines.
float slotAngle(std::int32_t count, std::int32_t slot) {
    // The count picks the row, so it must be 1 to 3. Three heroines stand a third of a turn apart
    // (about 2.094 radians); two are 2.513 apart, so not exactly opposite each other.
    static constexpr float kAngles[3][3] = {{0.0f}, {0.0f, 2.5132742f}, {0.0f, 2.094393f, 4.188786f}};
    return kAngles[count - 1][slot];
}

Xellib::Vector4 jointTranslation(CScriptUi* element, const char* joint) {
    const Xellib::Matrix44 m = element->GetJointWorldMatrix(element->GetJointIndex(joint));
    return Xellib::Vector4(m.m[0][3], m.m[1][3], m.m[2][3], 1.0f);
}

} // namespace

void CPauseCharaSelect::Setup(CGameCom* game, CMenuCtrlBase* owner, CFileCatalog* catalog) {
    _game = game;
    _owner = owner;
    _catalog = catalog;
    for (std::int32_t i = 0; i < kSlots; ++i) {
        _elements[std::size_t(i)] = owner->GetElement("ui_pause_playerStatus_chara00", i);
    }
    _arrow = owner->GetElement("ui_pause_select_arrow", 0);
    _status = owner->GetElement("ui_pause_playerStatus", 0);
    emptySlots();
}

void CPauseCharaSelect::emptySlots() {
    slots = {};
    count = 0;
}

void CPauseCharaSelect::showPicture(std::int32_t slot) {
    const Slot& s = slots[std::size_t(slot)];
    _elements[std::size_t(slot)]->SetJointImage("character",
                                                FindPackImage(_catalog, "status_chara", s.picture.data()));
}

void CPauseCharaSelect::Open() {
    const std::int32_t wanted = _game != nullptr ? _game->GetVar("CharacterCursor") : 0;
    emptySlots();
    // Slots are filled without gaps, so a slot number is not a character number: with 0 and 2
    // unlocked, character 2 sits in slot 1 and count is 2.
    for (std::int32_t character = 0; character < kSlots; ++character) {
        if (_game == nullptr || !IsOpenFlagSet(*_game, "OpenCharacter%02d", character)) {
            continue;
        }
        Slot& slot = slots[std::size_t(count)];
        slot.character = character;
        slot.present = true;
        std::snprintf(slot.picture.data(), slot.picture.size(), "%s", kPictures[character]);
        ++count;
    }
    // The variable holds a character (as the input stores it): its slot, the first when it is absent.
    cursor = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (slots[std::size_t(i)].character == wanted) {
            cursor = i;
        }
    }
    // The pages read the variable as the heroine they show: it names the one in front.
    if (count > 0 && _game != nullptr) {
        // Replaces a wanted character that is locked: with 1 wanted and only 0 and 2 unlocked, the
        // variable becomes 0. With nobody unlocked it keeps its value.
        _game->SetVar("CharacterCursor", slots[std::size_t(cursor)].character);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        Slot& slot = slots[std::size_t(i)];
        slot.selected = i == cursor;
        slot.angle = slot.targetAngle = slotAngle(count, (i + cursor) % count);
    }
    for (std::int32_t i = 0; i < kSlots; ++i) {
        CScriptUi* element = _elements[std::size_t(i)];
        const Slot& slot = slots[std::size_t(i)];
        if (slot.present) {
            showPicture(i);
        }
        element->setRender(slot.present, true);
        element->PlayAnim(slot.selected ? "on" : "off");
    }
    UpdateLayout(0.0f);
}

// Slots, count and cursor are kept, so a later UpdateLayout shows the arrow again when count is
// above 1.
void CPauseCharaSelect::Hide() {
    for (CScriptUi* element : _elements) {
        element->setRender(false, true);
    }
    _arrow->setRender(false, true);
}

void CPauseCharaSelect::HandleInput() {
    if (count == 0) {
        return;
    }
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kPreviousArea, kNextArea, 0);
    const std::int32_t before = cursor;
    std::int32_t step = 0;
    if ((pad.pressed & kRight) != 0 || hits.IsAreaClicked(kNextArea)) {
        step = 1;
    } else if ((pad.pressed & kLeft) != 0 || hits.IsAreaClicked(kPreviousArea)) {
        step = -1;
    }
    if (step == 0) {
        return;
    }
    // Adding count keeps the remainder from going negative: a step left from 0 among three gives
    // (0 - 1 + 3) % 3 = 2.
    cursor = (cursor + step + count) % count;
    for (std::int32_t k = 0; k < kSlots; ++k) {
        float turn = 0.0f;
        if (count > 1) {
            const std::int32_t c = cursor + k;
            turn = slotAngle(count, c % count) - slotAngle(count, (c + step + count) % count);
            // Keeps all slots turning the way that was pressed. With three heroines and the cursor
            // going from 0 to 1, slot 0 gets 2.094 - 4.189, already negative, but slot 1 gets
            // 4.189 - 0, so a full turn is taken off.
            if (step > 0 && turn >= 0.0f) {
                turn -= kFullTurn;
            } else if (step < 0 && turn < 0.0f) {
                turn += kFullTurn;
            }
        }
        // Added to the target and never wrapped, so quick presses accumulate and the angle eases
        // through all of them.
        slots[std::size_t(k)].targetAngle += turn;
    }
    if (cursor != before) {
        if (_game != nullptr) {
            _game->SetVar("CharacterCursor", slots[std::size_t(cursor)].character);
        }
        PlayMenuSe("sys_cursor_1");
    }
}

void CPauseCharaSelect::UpdateLayout(float dt) {
    for (std::int32_t k = 0; k < kSlots; ++k) {
        const float angle = slots[std::size_t(k)].angle;
        // Angle 0 gives x -512 and y -5; angle 2.094 gives x about -356 and y about 2.5.
        _status->SetJointPosition(kJoints[k], std::sin(angle) * 180.0f - 512.0f, -5.0f * std::cos(angle),
                                  0.0f, 1.0f);
    }
    Xellib::Vector4 scale;
    _status->getWorldScale(scale);
    const float s = scale.x;
    for (std::int32_t k = 0; k < kSlots; ++k) {
        Slot& slot = slots[std::size_t(k)];
        CScriptUi* element = _elements[std::size_t(k)];
        slot.selected = k == cursor;
        // Covers 0.1 * dt of what is left: with dt 1 a gap of 2.0 shrinks to 1.8. Open passes 0 to
        // place everything without moving an angle.
        slot.angle += (slot.targetAngle - slot.angle) * 0.1f * dt;
        element->SetPriority(slot.selected ? kSelectedPriority : kOtherPriority);
        element->setWorldPosition(jointTranslation(_status, kJoints[k]));
        if (!slot.present) {
            continue;
        }
        showPicture(k);
        const char* animation = slot.selected ? "on" : "off";
        if (!element->IsCurrentAnim(animation)) {
            element->PlayAnim(animation);
        }
        // Full size at angle 0, down to 0.85 - 0.15 = 0.7 of it half a turn away.
        const float size = s * (0.85f + 0.15f * std::cos(slot.angle));
        element->setLocalScale(Xellib::Vector4(size, size, size, 1.0f));
    }
    _arrow->setRender(count > 1, true);
    if (count > 1) {
        _arrow->SetPriority(kArrowPriority);
        _arrow->setWorldPosition(jointTranslation(_status, "j_arrow"));
        _arrow->setLocalScale(Xellib::Vector4(s, s, s, 1.0f));
    }
    // Has to come after the priorities set above, so that the sort sees this call's selection.
    SortUiRoot();
}
