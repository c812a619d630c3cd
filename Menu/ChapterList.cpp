/*
 * Runs the chapter, mission and survival select as a state machine driven once per Update call.
 * Opening takes over the game mode, bounds the cursors and fills four slots around the index
 * cursor. Input then moves the cursors, while listStep and windowStep hold further input back
 * until the clips of the strip and window have played. A confirmed start is written into the game
 * context before the exit clips run, and result and state tell the owner how far it has come. Bind
 * must come first, because the element pointers, texts and callbacks are set up there.
 */
#include "Menu/ChapterList.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Script/FlowIndex.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Menu/MissionSelectJoints.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int32_t kChapterCount = CGameCom::kChapterCount;
constexpr std::int32_t kMissionCount = CGameCom::kMissionCount;

// Touch areas of the list and its start window.
constexpr std::int32_t kDecideArea = 32;
constexpr std::int32_t kWheelArea = 45;
constexpr std::int32_t kYesArea = 57;
constexpr std::int32_t kNoArea = 58;

// Not the complement of IsSurvivalFlavour: that one takes modes 2 and 3, so mode 4 belongs to
// neither test.
bool chapterIsStoryMode(std::int32_t mode) {
    return mode == 1 || mode == 5;
}
// Cuts the text to N - 1 characters plus the terminator, and a null text leaves an empty string,
// so the buffers can be handed to the elements without a check.
template <std::size_t N> void copyText(std::array<char, N>& out, const char* text) {
    std::snprintf(out.data(), N, "%s", text != nullptr ? text : "");
}

// The strip's clip for one step of the shown difficulty, and whether it plays backwards.
struct StripClip {
    const char* name;
    bool reverse;
};
// Neighbouring difficulties share one clip, played forwards one way and backwards the other: 1 to
// 2 is "01_02", 2 to 1 is the same clip reversed. The pair 0 and 1 is the other way round, since
// "01_00" runs forwards when going down. The tables are indexed by the step's start, so the caller
// must move one difficulty at a time.
StripClip stripClip(std::int32_t from, std::int32_t to) {
    static const StripClip kDown[] = {
        {"01_00", false}, {"01_02", true}, {"02_03", true}, {"03_04", true}}; // from 1..4 down
    static const StripClip kUp[] = {
        {"01_00", true}, {"01_02", false}, {"02_03", false}, {"03_04", false}}; // from 0..3 up
    if (to < from) {
        // Going down starts at 1 at the lowest, hence the shift by one: from 3 takes entry 2,
        // "02_03" reversed.
        return kDown[std::clamp(from, 1, 4) - 1];
    }
    return kUp[std::clamp(from, 0, 3)];
}

void play(CScriptUi* element, const char* animation, bool reverse = false) {
    if (reverse) {
        element->PlayAnimReverse(animation);
    } else {
        element->PlayAnim(animation);
    }
}

} // namespace

// The checked access raises std::out_of_range for a negative slot too, as the cast turns it into a
// huge index.
float CChapterList::SLOT_SCALE(std::int32_t slot) {
    return MissionSelectJoints.at(static_cast<std::size_t>(slot)).horizontalScale;
}

CChapterList::CChapterList() = default;

// Bind gives the cursors a raw pointer to this list, so the callbacks are released before the
// list's members go away.
CChapterList::~CChapterList() {
    indexCursor.ReleaseCallback();
    difficultyCursor.ReleaseCallback();
    confirmCursor.ReleaseCallback();
}

// Looks up the elements, sets the fixed texts and styles and wires the callbacks. The cursors keep
// this as owner and the slot hooks capture it, so the list must stay at its address from here on,
// which the deleted copy operations support.
void CChapterList::Bind(CGameCom* game, CMenuCtrlBase* controller) {
    _game = game;
    _controller = controller;
    _root = controller->GetElement("ui_gamemode_mission_select", 0);
    _recordPanel = controller->GetElement("ui_gamemode_time", 0);
    _carousel = controller->GetElement("ui_gamemode_mission_list", 0);
    for (std::int32_t k = 0; k < kSlotCount; ++k) {
        _slotElements[static_cast<std::size_t>(k)] = controller->GetElement("ui_gamemode_mission00", k);
    }
    _strip = controller->GetElement("ui_gamemode_difficulty", 0);
    _window = controller->GetElement("ui_gamemode_window", 0);
    for (std::int32_t k = 0; k < 2; ++k) {
        _buttons[static_cast<std::size_t>(k)] = controller->GetElement("ui_gamemode_window_button00", k);
    }
    _arrow = controller->GetElement("ui_gamemode_difficulty_arrow", 0);
    for (CScriptUi* slot : _slotElements) {
        SetSlotStyle(*slot, 0, "MissonName");
        SetSlotStyle(*slot, 1, "MissonNo");
    }
    // Ten text slots, two for each of the five difficulties, the layout pushLabels writes.
    for (std::int32_t s = 0; s < 10; ++s) {
        SetSlotStyle(*_strip, s, "MissonDiff");
    }
    SetSlotStyle(*_window, 0, "ChapCheck");
    SetSlotStyle(*_window, 1, "ChapCheck");
    SetSlotStyle(*_window, 2, "ChapTitle");
    SetSlotStyle(*_window, 4, "ChapDesc");
    for (CScriptUi* button : _buttons) {
        SetSlotStyle(*button, 0, "MissonDiff");
    }

    // Starting values only: openCommon works out the difficulty, the entry count and the index
    // bounds again for the flavour it opens.
    shownDifficulty = game->difficulty;
    entryCount = game->CountOpenChapters();
    indexCursor.lowerBound = 0;
    indexCursor.upperBound = entryCount - 1;

    copyText(_yesText, MenuText("YES", 0));
    copyText(_noText, MenuText("NO", 0));
    _buttons[0]->SetSlotString(_yesText.data(), 0);
    _buttons[1]->SetSlotString(_noText.data(), 0);
    char expanded[kButtonTagBufferSize] = {};
    ExpandButtonTags(expanded, MenuText("L1_BTN", 0));
    copyText(l1Text, expanded);
    // Emptied before the second expansion, so that nothing of the L1 text is left in the shared
    // buffer.
    expanded[0] = '\0';
    ExpandButtonTags(expanded, MenuText("R1_BTN", 0));
    copyText(r1Text, expanded);
    _arrow->SetSlotString(l1Text.data(), 0);
    _arrow->SetSlotString(r1Text.data(), 1);

    indexCursor.boundMode = CValueCursor::kClamp;
    indexCursor.owner = this;
    // Moving the index refills the slots from here, so whoever changes indexCursor.value directly
    // has to call onChange or RefreshSlots itself. While the list is closed the callback does
    // nothing, neither redraw nor sound.
    indexCursor.onChange = [](std::int32_t, void* owner) {
        auto* list = static_cast<CChapterList*>(owner);
        if (list->state != kClosed) {
            list->RefreshSlots();
            PlayMenuSe("sys_cursor_1");
        }
    };
    difficultyCursor.lowerBound = 1;
    difficultyCursor.upperBound = 4;
    difficultyCursor.boundMode = CValueCursor::kClamp;
    difficultyCursor.value = game->difficulty;
    confirmCursor.lowerBound = 0;
    confirmCursor.upperBound = 1;
    confirmCursor.value = 0;
    confirmCursor.boundMode = CValueCursor::kWrap;
    confirmCursor.owner = this;
    confirmCursor.onChange = [](std::int32_t, void* owner) {
        if (static_cast<CChapterList*>(owner)->state != kClosed) {
            PlayMenuSe("sys_cursor_1");
        }
    };

    _window->setRender(false, true);
    _window->PlayAnim("out");
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    // The description shrinks for three of the languages: index 1 ends at 0.75 * 0.75 = 0.5625,
    // indices 2 and 3 at 0.675, the others at 0.75.
    const float factor = language == 1 ? 0.75f : (language == 2 || language == 3) ? 0.9f : 1.0f;
    CUiFontInfo::FONT_INFO& description = _window->GetFontInfo().GetSlot(4);
    description.scale[0] = description.scale[1] = 0.75f * factor;

    for (CScriptUi* slot : _slotElements) {
        // Sets the carousel scale from inside the element's own hook, using the element's index as
        // the slot number. The index therefore has to stay within the joint table, or SLOT_SCALE
        // raises.
        slot->SetHook(1, UiHook{[this](CUiBase& element, CUiBase*) {
                                    if (state != kClosed) {
                                        const float scale = SLOT_SCALE(element.GetIndex());
                                        element.setLocalScale(Xellib::Vector4(scale, scale, 1.0f, 0.0f));
                                    }
                                },
                                nullptr});
    }
}

// Depends on openMode, not on the context's current game mode, so it is meaningful only after
// openCommon has stored the mode.
std::int32_t CChapterList::countOpenEntries() const {
    return IsSurvivalFlavour() ? _game->CountOpenMissions() : _game->CountOpenChapters();
}

bool CChapterList::isDifficultyOpen(std::int32_t n) const {
    return IsSurvivalFlavour() ? IsMissionDifficultyOpen(*_game, n) : IsChapterDifficultyOpen(*_game, n);
}

// Walks the ids upwards and counts the open flags until position + 1 of them are found. With ids
// 0, 2 and 3 open, position 1 passes id 0 (one found) and id 1 (locked) and stops at id 2.
// Position 7 stops at id 3, because the search also ends once the open count is reached.
std::int32_t CChapterList::GetEntryId(std::int32_t position) const {
    if (position < 0) {
        return position;
    }
    const bool survival = IsSurvivalFlavour();
    const std::int32_t count = countOpenEntries();
    const std::int32_t limit = survival ? kMissionCount : kChapterCount;
    const char* pattern = survival ? "OpenMission%02d" : "OpenChapter%02d";
    std::int32_t found = 0;
    std::int32_t last = -1;
    for (std::int32_t id = 0; id < limit && found < position + 1 && found < count; ++id) {
        last = id;
        found += IsOpenFlagSet(*_game, pattern, id) ? 1 : 0;
    }
    return last;
}

// The thresholds build on each other, so the number of open difficulties is also the highest one:
// a record of 60 opens 1 and 2. openCommon and enterSurvivalEntry use that count as the cursor's
// upper bound, and their loops over 0 to 4 rely on the default answering false.
bool CChapterList::IsSurvivalDifficultyOpen(std::int32_t j) const {
    const std::int32_t record = _game->GetVar("SurvivalMissionRecord");
    switch (j) {
    case 1:
        return record >= 0;
    case 2:
        return record > 50;
    case 3:
        return record > 100;
    default:
        return false;
    }
}

// In the story flavour this overwrites the context's selected chapter while the player is merely
// browsing. That is why openCommon saves the old value and the kLeaving state puts it back.
void CChapterList::SetTagEntry(std::int32_t id) {
    if (IsSurvivalFlavour()) {
        _game->SetVar("SelectSurvivalID", id);
    } else {
        _game->currentChapter = id;
    }
}

// A locked difficulty gets an empty label instead of being left out, so the strip positions stay
// fixed. Label 0 is blank in both flavours, and missions show nothing above 2.
void CChapterList::fillDifficultyLabels() {
    for (std::int32_t i = 0; i < 5; ++i) {
        const bool shown = i != 0 && isDifficultyOpen(i) && !(IsSurvivalFlavour() && i > 2);
        copyText(difficultyLabels[static_cast<std::size_t>(i)], shown ? MenuText("DIFFICULT", i) : "");
    }
}

// Label i goes to text slot 2 * i and the slot after it is blanked: label 4 fills slot 8 and
// clears slot 9. Starting from 1 leaves the texts of difficulty 0 as they were.
void CChapterList::pushLabels(const std::array<std::array<char, kLabelSize>, 5>& labels, std::int32_t from) {
    for (std::int32_t i = from; i < 5; ++i) {
        _strip->SetSlotString(labels[static_cast<std::size_t>(i)].data(), 2 * i);
        _strip->SetSlotString(_emptyText.data(), 2 * i + 1);
    }
}

void CChapterList::OpenChapterSelect() {
    openCommon(false);
}

void CChapterList::OpenSurvivalSelect() {
    openCommon(true);
}

// The shared opening. The flag picks texts and bounds, but the open counts and difficulty flags
// follow the context's game mode, so the caller must have set a mode that fits the flag. An
// unbound list just reports itself open.
void CChapterList::openCommon(bool survival) {
    result = 0;
    if (!IsBound()) {
        state = kList;
        return;
    }
    // Taken before RefreshSlots runs, which overwrites the selected chapter through SetTagEntry.
    savedSelectedChapter = _game->currentChapter;
    SetMenuTitle(survival ? 13 : 5, _root->GetPriority() - (survival ? 0 : 1));
    SortUiRoot();
    // Must precede fillDifficultyLabels and countOpenEntries, which ask IsSurvivalFlavour. Keeping
    // the mode of the opening also holds the flavour steady when CommitSelection changes the
    // context's game mode.
    openMode = _game->gameMode;
    _root->SetSlotString(_emptyText.data(), 0);
    _root->SetSlotString(_emptyText.data(), 1);
    copyText(_startMessage, MenuText(survival ? "START_SURVIVAL_MSG" : "START_CHAPTER_MSG", 0));
    _window->SetSlotString(_startMessage.data(), 3);

    fillDifficultyLabels();
    difficultyCursor.value = _game->difficulty;
    if (survival) {
        difficultyCursor.lowerBound = 1;
        difficultyCursor.upperBound = 2;
        for (std::int32_t j = 0; j < 5; ++j) {
            const bool open = j >= 1 && j <= 3 && IsSurvivalDifficultyOpen(j);
            copyText(survivalLabels[static_cast<std::size_t>(j)],
                     open ? MenuText("SURVIVAL_DIFFICULT", j - 1) : "");
        }
    } else {
        pushLabels(difficultyLabels, 0);
        std::int32_t highest = 0;
        for (std::int32_t i = 0; i < 5; ++i) {
            // The scan does not stop at a gap: with 1, 2 and 4 open the bound is 4, and
            // HandleListInput skips the locked 3 on the way.
            highest = isDifficultyOpen(i) ? i : highest;
        }
        difficultyCursor.lowerBound = 1;
        difficultyCursor.upperBound = highest;
    }
    // The context's difficulty may lie outside this flavour's bounds, for example 4 in the mission
    // list, which becomes 2. The strip starts at the result, so no step is pending.
    difficultyCursor.value = difficultyCursor.Adjust(difficultyCursor.value, CValueCursor::kClamp);
    shownDifficulty = difficultyCursor.value;

    entryCount = countOpenEntries();
    indexCursor.lowerBound = 0;
    indexCursor.upperBound = entryCount - 1;
    // Returns to the entry remembered for this flavour, clamped in case fewer entries are open now
    // than when it was stored.
    indexCursor.value =
        indexCursor.Adjust(survival ? lastMissionIndex : lastChapterIndex, CValueCursor::kClamp);
    // The first position of the survival flavour has its own labels and difficulty range. With a
    // record of 60 two difficulties are open, so the bound becomes 2 and the cursor starts there.
    if (survival && indexCursor.value == 0) {
        pushLabels(survivalLabels, 1);
        std::int32_t open = 0;
        for (std::int32_t j = 0; j < 5; ++j) {
            open += IsSurvivalDifficultyOpen(j) ? 1 : 0;
        }
        difficultyCursor.upperBound = open;
        difficultyCursor.value = difficultyCursor.Adjust(open, CValueCursor::kClamp);
        shownDifficulty = difficultyCursor.value;
    }

    _arrow->PlayAnim("loop");
    _arrow->setRender(true, true);
    _root->PlayAnim("in");
    _root->setRender(true, true);
    _carousel->PlayAnim("anim0");
    _carousel->setRender(true, true);
    _recordPanel->PlayAnim("in");
    // The record panel is put straight at the end of its clip, so the records stand in place from
    // the first frame.
    _recordPanel->SkipAnimToEnd();
    _recordPanel->setRender(true, true);
    _window->setRender(false, true);
    _window->PlayAnim("out");
    CloseMenuFilters();
    switch (shownDifficulty) {
    case 0:
        _strip->PlayAnimReverse("00_out");
        break;
    case 1:
        _strip->PlayAnim("in");
        break;
    default:
        // From 2 up the exit clip played backwards serves as the entrance: difficulty 3 uses
        // "03_out" reversed.
        _strip->PlayAnimReverse(FormatVariableName("%02d_out", std::clamp(shownDifficulty, 2, 4)).text);
        break;
    }
    _strip->setRender(true, true);

    state = kList;
    // Step 0 holds input back until the root's "in" clip has ended.
    listStep = 0;
    windowStep = 0;
    UpdateList();
    RefreshSlots();
    OpenMenuHelp(MenuText(survival ? "SURVIVAL_HELP" : "CHAPTER_HELP", 0),
                 MenuText(survival ? "SURVIVAL_KEYHELP" : "CHAPTER_KEYHELP", 0));
}

// Starts the exit clips and returns at once; the list is still visible afterwards. Update's
// kClosing branch waits for the root, the record panel and the strip before it sets kClosed. The
// result is left untouched, so callers set it themselves.
void CChapterList::Close() {
    if (!IsBound()) {
        state = kClosing;
        return;
    }
    const std::int32_t d = difficultyCursor.value;
    if (d <= 0) {
        _strip->PlayAnimReverse("in");
    } else if (d == 1) {
        _strip->PlayAnim("00_out");
    } else {
        _strip->PlayAnim(FormatVariableName("%02d_out", std::min(d, 4)).text);
    }
    _root->PlayAnimReverse("in");
    _recordPanel->PlayAnimReverse("in");
    _arrow->setRender(false, true);
    for (CScriptUi* slot : _slotElements) {
        slot->setRender(false, true);
    }
    CloseMenuTitle();
    CloseMenuHelp();
    CloseMenuFilters();
    _window->setRender(false, true);
    _window->PlayAnim("out");
    state = kClosing;
}

// Fills the four slots around the index cursor, slot 1 being the centre. The records are read for
// the cursor's difficulty, not for shownDifficulty, so they already show the target while the
// strip is still moving. With no open entry the previous contents stay.
void CChapterList::RefreshSlots() {
    if (!IsBound() || entryCount <= 0) {
        return;
    }
    for (std::int32_t k = 0; k < kSlotCount; ++k) {
        // At index 0 with two entries the positions are -1, 0, 1 and 2, so slots 1 and 2 are shown
        // and the outer ones hidden.
        const std::int32_t p = indexCursor.value - 1 + k;
        SLOT& slot = slots[static_cast<std::size_t>(k)];
        CScriptUi* element = _slotElements[static_cast<std::size_t>(k)];
        slot.shown = p >= 0 && p < entryCount;
        element->setRender(slot.shown, true);
        if (!slot.shown) {
            continue;
        }
        const std::int32_t id = GetEntryId(p);
        // Set before Setup so that value tags in this entry's texts refer to this entry. After the
        // loop the tag entry is that of the last shown slot, not of the centre, so the selected
        // chapter must not be read as the player's choice while browsing.
        SetTagEntry(id);
        slot.entry.Setup(*_game, id, difficultyCursor.value);
        element->SetSlotString(slot.entry.titleText != nullptr ? slot.entry.titleText : "", 1);
        element->SetSlotString(slot.entry.idText, 0);
    }
    if (slots[1].shown) {
        // An entry the data could not describe has no picture, and one the pack lacks is said: either
        // shows an empty frame.
        Xellib::DataTexture* image = nullptr;
        if (slots[1].entry.thumbnailName[0] != '\0') {
            try {
                image =
                    FindPackImage(_controller->GetCatalog(), "thumbnail_icon", slots[1].entry.thumbnailName);
            } catch (const std::out_of_range& error) {
                Xellib::DebugLog::getInstance().printError(tsd::string(
                    (std::string("thumbnail ") + slots[1].entry.thumbnailName + " refused: " + error.what())
                        .c_str()));
            }
        }
        // The list and the start window carry the same picture, so the window needs no image work
        // of its own when it opens.
        for (CScriptUi* element : {_root, _window}) {
            element->SetJointImage("thumbnail_img00", image);
            element->SetJointVisible("thumbnail_img00", image != nullptr ? 1 : 0);
        }
    }
    // The arrows sit on the centre slot alone and appear on the sides where a neighbour is shown,
    // so they vanish at the ends of the list.
    for (std::int32_t k = 0; k < kSlotCount; ++k) {
        CScriptUi* element = _slotElements[static_cast<std::size_t>(k)];
        element->SetJointVisible("select_arrow_l", k == 1 && slots[0].shown ? 1 : 0);
        element->SetJointVisible("select_arrow_r", k == 1 && slots[2].shown ? 1 : 0);
    }
    ShowRecord();
}

// Writes the centre entry's time and score digit by digit as images. It reads slots[1], so
// RefreshSlots has to fill the slots first, as it does before calling this.
void CChapterList::ShowRecord() {
    if (!IsBound()) {
        return;
    }
    const CFileCatalog* catalog = _controller->GetCatalog();
    const auto digit = [catalog](std::int32_t d) {
        return FindPackImage(catalog, "time_count", FormatVariableName("ui_action_time_num_%d", d).text);
    };
    const CChapterInfo& entry = slots[1].entry;
    const std::int32_t t = std::max(entry.bestTime, 0);
    // The time is split as seconds: 3725 gives 1, 2 and 5, shown as 01 02 05. Each part keeps its
    // last two digits, so 100 hours would read 00.
    const std::int32_t parts[] = {t / 3600, (t / 60) % 60, t % 60};
    const char* joints[][2] = {
        {"time_num_h0", "time_num_h1"}, {"time_num_m0", "time_num_m1"}, {"time_num_s0", "time_num_s1"}};
    for (std::size_t i = 0; i < 3; ++i) {
        _recordPanel->SetJointImage(joints[i][0], digit(parts[i] / 10 % 10));
        _recordPanel->SetJointImage(joints[i][1], digit(parts[i] % 10));
    }
    const std::int32_t score = std::max(entry.bestScore, 0);
    // Starts at one so that a score of 0 still shows a single zero.
    std::int32_t digits = 1;
    for (std::int32_t rest = score / 10; rest > 0; rest /= 10) {
        ++digits;
    }
    std::int32_t rest = score;
    for (std::int32_t place = 0; place < 9; ++place) {
        // Runs from the units in joint 08 leftwards. For 1250 there are four digits: joints 08 to
        // 05 get 0, 5, 2 and 1, and joints 04 to 00 are hidden as leading zeros.
        const VariableName joint = FormatVariableName("score_num_%02d", 8 - place);
        _recordPanel->SetJointImage(joint.text, digit(rest % 10));
        _recordPanel->SetJointVisible(joint.text, place < digits ? 1 : 0);
        rest /= 10;
    }
}

// Starts the clip for one step towards the cursor but does not change shownDifficulty; runListStep
// does that when the clip has ended. Going from 1 to 3 thus takes two calls, "01_02" and then
// "02_03". The slots are refreshed even when no step is due.
void CChapterList::StepDifficultyStrip() {
    if (!IsBound()) {
        return;
    }
    const std::int32_t target = difficultyCursor.value;
    if (shownDifficulty != target) {
        const std::int32_t next = shownDifficulty + (shownDifficulty > target ? -1 : 1);
        const StripClip clip = stripClip(shownDifficulty, next);
        play(_strip, clip.name, clip.reverse);
        _arrow->PlayAnim(next < shownDifficulty ? "L" : "R");
    }
    RefreshSlots();
}

// Copies the centre entry into the window, so the slots must be up to date. Text slot 3 is missing
// here because openCommon fills it with the start message.
void CChapterList::SetWindowTexts() {
    const CChapterInfo& entry = slots[1].entry;
    _window->SetSlotString(entry.idText, 0);
    _window->SetSlotString(entry.difficultyText, 1);
    _window->SetSlotString(entry.titleText != nullptr ? entry.titleText : "", 2);
    _window->SetSlotString(entry.infoText != nullptr ? entry.infoText : "", 4);
}

// Each flavour keeps its own position, which openCommon restores at the next opening.
void CChapterList::rememberCentre() {
    (IsSurvivalFlavour() ? lastMissionIndex : lastChapterIndex) = indexCursor.value;
}

bool CChapterList::carouselScrolling() const {
    return _carousel->IsCurrentAnim("left") || _carousel->IsCurrentAnim("right");
}

void CChapterList::closeInfoWindowAfterIn() {
    if (_root->IsCurrentAnim("in") && _root->IsEndAnim()) {
        CloseMenuInfoWindow();
    }
}

// One frame of the list. The state's branch runs first and may change the state; the fonts and
// buttons are then set for whatever state results, unless the list has just closed.
void CChapterList::Update() {
    if (!IsBound()) {
        return;
    }
    for (CScriptUi* slot : _slotElements) {
        slot->GetFontInfo().GetSlot(1).param.lineSpacing = -8.0f;
    }
    switch (state) {
    case kClosed:
        return;
    case kList:
        closeInfoWindowAfterIn();
        // Input rests while the carousel plays a scroll clip, so a second scroll cannot start
        // before the index has followed the first.
        if (!carouselScrolling()) {
            UpdateList();
            if (state == kClosed || state == kClosing) {
                return;
            }
            // In the survival flavour position 0 is handed to its own state, which swaps the
            // difficulty range. This also brings the list back there after the start window was
            // declined, as that returns to kList.
            if (indexCursor.value == 0 && IsSurvivalFlavour()) {
                enterSurvivalEntry();
            }
        }
        rememberCentre();
        break;
    case kWindow:
        UpdateConfirmWindow();
        break;
    case kClosing: {
        // These three are hidden one by one as their exit clips end, but the list counts as closed
        // only when all three are done.
        for (CScriptUi* element : {_root, _recordPanel, _strip}) {
            if (IsAnimDone(element)) {
                element->setRender(false, true);
            }
        }
        rememberCentre();
        if (IsAnimDone(_root) && IsAnimDone(_recordPanel) && IsAnimDone(_strip)) {
            hideAll();
            state = kClosed;
            return;
        }
        break;
    }
    case kSurvivalEntry:
        closeInfoWindowAfterIn();
        if (!carouselScrolling()) {
            UpdateSurvivalEntry();
            if (state == kClosed || state == kClosing) {
                return;
            }
            // A scroll started on the survival entry returns to this state with the index already
            // at 1, and this check then moves it on to the mission list.
            if (indexCursor.value > 0 && !chapterIsStoryMode(openMode)) {
                leaveSurvivalEntry();
            }
        }
        break;
    case kScrollBack:
        // The index changes only after the carousel has left its scroll clip, so the slots keep
        // their old entries during the movement. returnState brings back the state the scroll
        // began in, kList or kSurvivalEntry.
        if (!_carousel->IsCurrentAnim("right")) {
            indexCursor.StepDown();
            state = returnState;
        }
        break;
    case kScrollOn:
        if (!_carousel->IsCurrentAnim("left")) {
            indexCursor.StepUp();
            state = returnState;
        }
        break;
    case kLeaving:
        // Leaving waits for the information window to settle, then undoes the browsing's writes to
        // the selected chapter before closing.
        if (IsMenuInfoWindowSettled()) {
            result = -1;
            _game->currentChapter = savedSelectedChapter;
            Close();
        }
        break;
    default:
        break;
    }
    if (state == kClosed) {
        return;
    }
    const bool english = CGameCom::GetTextLanguageIndex() == 1;
    for (std::int32_t k = 0; k < kSlotCount; ++k) {
        CUiFontInfoQk7& fonts = _slotElements[static_cast<std::size_t>(k)]->GetFontInfo();
        // The texts follow the size of their slot. Language index 1 gets a smaller title: at slot
        // scale 1 the number is drawn at 1.2 and the title at 0.85 instead of 1.
        const float scale = SLOT_SCALE(k);
        fonts.GetSlot(0).scale[0] = fonts.GetSlot(0).scale[1] = 1.2f * scale;
        fonts.GetSlot(1).scale[0] = fonts.GetSlot(1).scale[1] = scale * (english ? 0.85f : 1.0f);
    }
    presentButtons();
}

// Saves the mission difficulty and switches the cursor to the survival range. The remembered
// survival difficulty is limited to what is open: 3 remembered with two open gives 2.
void CChapterList::enterSurvivalEntry() {
    std::int32_t open = 0;
    for (std::int32_t j = 0; j < 5; ++j) {
        open += IsSurvivalDifficultyOpen(j) ? 1 : 0;
    }
    missionDifficulty = difficultyCursor.value;
    difficultyCursor.lowerBound = 1;
    difficultyCursor.upperBound = open;
    difficultyCursor.value = difficultyCursor.Adjust(difficultyCursor.value, CValueCursor::kClamp);
    difficultyCursor.value = std::min(survivalDifficulty, std::max(open, 1));
    difficultyCursor.onChange(difficultyCursor.value, difficultyCursor.owner);
    // Step 2 blocks input while the strip walks from the shown difficulty to the new one.
    listStep = 2;
    StepDifficultyStrip();
    state = kSurvivalEntry;
}

// The counterpart of enterSurvivalEntry: restores the mission range 1 to 2 and the difficulty
// saved on entry. The value is set directly, so onChange is called by hand.
void CChapterList::leaveSurvivalEntry() {
    difficultyCursor.lowerBound = 1;
    difficultyCursor.upperBound = 2;
    difficultyCursor.value = difficultyCursor.Adjust(difficultyCursor.value, CValueCursor::kClamp);
    survivalDifficulty = difficultyCursor.value;
    difficultyCursor.value = missionDifficulty < 2 ? 1 : 2;
    difficultyCursor.onChange(difficultyCursor.value, difficultyCursor.owner);
    listStep = 2;
    StepDifficultyStrip();
    state = kList;
}

// The list's small sequence: 0 waits for the opening clip, 1 takes input once the information
// window is closed, 2 walks the strip to the cursor's difficulty.
void CChapterList::runListStep() {
    switch (listStep) {
    case 0:
        if (_root->GetCurrentAnim() != 0 && _root->IsCurrentAnim("in") && _root->IsEndAnim()) {
            listStep = 1;
        }
        break;
    case 1:
        if (IsMenuInfoWindowClosed()) {
            HandleListInput();
        }
        break;
    case 2:
        if (_strip->IsEndAnim()) {
            // The clip that just ended covered one difficulty, so the shown value moves by one.
            // From 1 to 3 it becomes 2, the next clip starts, and at 3 input opens again.
            shownDifficulty += shownDifficulty < difficultyCursor.value ? 1 : -1;
            if (shownDifficulty == difficultyCursor.value) {
                listStep = 1;
            } else {
                StepDifficultyStrip();
            }
        }
        break;
    default:
        break;
    }
}

// The centre slot loops and the others rest; a clip already current is not restarted, since this
// runs every frame. The dimming to 0.3 and the arrow texts are set in the list state and otherwise
// left alone.
void CChapterList::presentSlots(bool listState) {
    for (std::int32_t k = 0; k < kSlotCount; ++k) {
        CScriptUi* slot = _slotElements[static_cast<std::size_t>(k)];
        PlayAnimUnlessCurrent(slot, k == 1 ? "loop" : "off");
        if (listState) {
            CUiFontInfoQk7& fonts = slot->GetFontInfo();
            fonts.GetSlot(0).alphaMul = fonts.GetSlot(1).alphaMul = k == 1 ? 1.0f : 0.3f;
        }
    }
    if (listState) {
        _arrow->SetSlotString(l1Text.data(), 0);
        _arrow->SetSlotString(r1Text.data(), 1);
    }
}

void CChapterList::UpdateList() {
    // Step 2 moves shownDifficulty by one without asking whether it has arrived. Without this
    // check a strip already at 2 with target 2 would go to 1 and have to walk back.
    if (listStep == 2 && shownDifficulty == difficultyCursor.value) {
        listStep = 1;
    }
    runListStep();
    presentSlots(true);
}

// Puts the survival labels on the strip each frame. Once the index has moved to a mission the
// mission labels are pushed over them, in the same Update call that leaves this state.
void CChapterList::UpdateSurvivalEntry() {
    pushLabels(survivalLabels, 1);
    if (listStep == 1) {
        if (IsMenuInfoWindowClosed()) {
            HandleListInput();
        }
        if (indexCursor.value > 0) {
            pushLabels(difficultyLabels, 0);
        }
    } else {
        runListStep();
    }
    presentSlots(false);
}

// Difficulty keys win over scrolling, and deciding or cancelling is looked at only when neither
// took effect. A key pressed at the end of its range therefore still lets a decision through in
// the same frame.
void CChapterList::HandleListInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kDecideArea, kNoArea, kWheelArea);
    const auto clickedIn = [&hits](std::initializer_list<std::int32_t> areas) {
        return std::any_of(areas.begin(), areas.end(),
                           [&hits](std::int32_t a) { return hits.IsAreaClicked(a); });
    };
    const bool decide = (pad.pressed & MenuPad::kDecide) != 0 || hits.IsAreaClicked(kDecideArea);
    const bool cancel = (pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked();
    const bool previous = (pad.repeated & MenuPad::kLeft) != 0 || hits.IsWheelUp() || clickedIn({48, 49});
    const bool next = (pad.repeated & MenuPad::kRight) != 0 || hits.IsWheelDown() || clickedIn({47, 50, 51});
    const bool down = (pad.repeated & MenuPad::kL1) != 0 || clickedIn({53, 55});
    const bool up = (pad.repeated & MenuPad::kR1) != 0 || clickedIn({54, 56});

    const std::int32_t old = difficultyCursor.value;
    if (down) {
        // The strip starts its walk from the difficulty before the step, so the old value is kept
        // here before the cursor moves.
        shownDifficulty = old;
        difficultyCursor.StepDown();
    } else if (up) {
        shownDifficulty = old;
        difficultyCursor.StepUp();
    } else if (previous) {
        if (!_carousel->IsCurrentAnim("right") && indexCursor.value != 0) {
            _carousel->PlayAnim("right");
            // The scroll can begin from the list or from the survival entry, so the current state
            // is stored for the return. The index itself is stepped in Update after the clip.
            returnState = state;
            state = kScrollBack;
            return;
        }
    } else if (next) {
        if (!_carousel->IsCurrentAnim("left") && indexCursor.value + 1 != entryCount) {
            _carousel->PlayAnim("left");
            returnState = state;
            state = kScrollOn;
            return;
        }
    }

    if (difficultyCursor.value == old) {
        if (decide) {
            if (entryCount <= 0) {
                return; // nothing to start
            }
            SetWindowTexts();
            _window->PlayAnim("in");
            _window->setRender(true, true);
            PlayMenuSe("sys_decision_2");
            state = kWindow;
            OpenMenuFilters(_window->GetPriority() + 1);
            // The window opens with Yes selected, whatever was chosen last time.
            confirmCursor.value = 0;
            windowStep = 0;
        } else if (cancel) {
            state = kLeaving;
            PlayMenuSe("sys_cancel_1");
            OpenMenuInfoWindow(1);
        }
        return;
    }

    // A locked difficulty is passed over, at most five candidates either way.
    const std::int32_t n = difficultyCursor.value;
    // With 1, 2 and 4 open, going up from 2 first gives 3; candidate 3 is locked, so 4 is taken.
    const std::int32_t direction = down ? -1 : 1;
    std::int32_t found = n;
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t candidate = std::clamp(n + direction * i, 0, 4);
        if (isDifficultyOpen(candidate)) {
            found = candidate;
            break;
        }
    }
    if (found == old) {
        difficultyCursor.value = old;
        return;
    }
    difficultyCursor.value = found;
    difficultyCursor.onChange(found, difficultyCursor.owner);
    // The open entries are counted again and the index clamped before its onChange refills the
    // slots, so no slot is filled from a position past the end.
    entryCount = countOpenEntries();
    indexCursor.lowerBound = 0;
    indexCursor.upperBound = entryCount - 1;
    indexCursor.value = indexCursor.Adjust(indexCursor.value, CValueCursor::kClamp);
    indexCursor.onChange(indexCursor.value, indexCursor.owner);
    PlayMenuSe("sys_cursor_1");
    StepDifficultyStrip();
    // Set last, so input stays closed until runListStep has brought the strip to the new
    // difficulty.
    listStep = 2;
}

// The window's sequence: 0 waits for the buttons to appear, 1 takes input, 2 lets the pushed
// button finish, 3 waits for the exit clip and then either closes the list or returns to it.
void CChapterList::UpdateConfirmWindow() {
    switch (windowStep) {
    case 0:
        if (ShowButtonsOnceIn(_window, _buttons)) {
            windowStep = 1;
        }
        break;
    case 1:
        HandleConfirmInput();
        break;
    case 2: {
        if (LeaveWindowAfterPush(_window, _buttons, confirmCursor.value)) {
            windowStep = 3;
        }
        break;
    }
    case 3:
        CloseMenuFilters();
        if (IsAnimDone(_window)) {
            for (CScriptUi* element : {_window, _buttons[0], _buttons[1]}) {
                element->setRender(false, true);
                element->ResetDisplay();
            }
            const bool survivalEntry = IsSurvivalFlavour() && GetEntryId(indexCursor.value) == 0;
            if (result == 1) {
                Close();
                OpenMenuInfoWindow(1);
                // Separates the survival run (3) from a mission (2) for the started game. The
                // story modes do not pass this test and keep their value.
                if ((_game->gameMode == 2 || _game->gameMode == 3)) {
                    _game->gameMode = survivalEntry ? 3 : 2;
                }
            } else {
                if (survivalEntry) {
                    // Remembered because the list returns through kList, from where
                    // enterSurvivalEntry reads this value and would otherwise bring back an older
                    // difficulty.
                    survivalDifficulty = difficultyCursor.value;
                }
                state = kList;
            }
        }
        break;
    default:
        break;
    }
}

// The mouse position is applied first and the pad after it, and the decision is read last. A click
// on No thus selects No and confirms it in the same frame.
void CChapterList::HandleConfirmInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kYesArea, kNoArea, 0);
    if (hits.IsCursorIn(kYesArea) && confirmCursor.value != 0) {
        confirmCursor.StepDown();
    } else if (hits.IsCursorIn(kNoArea) && confirmCursor.value != 1) {
        confirmCursor.StepUp();
    }
    if ((pad.repeated & MenuPad::kLeft) != 0) {
        confirmCursor.StepDown();
    } else if ((pad.repeated & MenuPad::kRight) != 0) {
        confirmCursor.StepUp();
    }
    if ((pad.pressed & MenuPad::kDecide) != 0 || hits.IsClicked()) {
        if (confirmCursor.value == 0) {
            CommitSelection();
            // Turns 1 as soon as Yes is pressed, while the window and the list still have their
            // exit clips to play. An owner that needs the list gone must also wait for state to
            // become kClosed.
            result = 1;
        }
        _buttons[static_cast<std::size_t>(confirmCursor.value)]->PlayAnim("push");
        PlayMenuSe("sys_decision_2");
        windowStep = 2;
    } else if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        PlayMenuSe("sys_cancel_1");
        // Cancelling pushes no button, so it starts the exit clip itself and skips step 2. The
        // result stays 0, which sends the list back to browsing.
        _window->PlayAnim("out");
        windowStep = 3;
    }
}

// Writes difficulty, selected entry and script into the game context. It runs when Yes is pressed,
// before the window leaves, so the cursors still hold the player's choice.
void CChapterList::CommitSelection() {
    CGameCom& game = *_game;
    const std::int32_t d = std::clamp(difficultyCursor.value, 0, 4);
    if (d != game.difficulty) {
        game.difficulty = game.gameMode == 4 ? 1 : d;
    }
    game.StoryStartKind() = 2;
    // The shown entry is started: its id, not its position among the open entries.
    const std::int32_t id = GetEntryId(indexCursor.value);
    if (!IsSurvivalFlavour()) {
        game.currentChapter = id;
        // Entry ids count from 0 and the script number from 1: the entry with id 0 starts script
        // 1.
        game.SetChapterScript(id + 1, difficultyCursor.value);
        return;
    }
    // In this flavour the context keeps the carousel position, while the script below takes the
    // id. With ids 0 and 2 open, the second entry stores 1 and starts mission 2.
    game.currentChapter = indexCursor.value;
    if (id != 0) {
        game.SetMissionScript(id, difficultyCursor.value);
        return;
    }
    // The start waves match the records that open them: difficulty 2 needs a record above 50 and
    // starts at wave 51, difficulty 3 above 100 and starts at 101. survivalStartWave holds the
    // count before it, here 50 or 100, and 0 for a start at wave 1.
    const std::int32_t wave = d == 2 ? 51 : d == 3 ? 101 : 1;
    game.SetSurvivalScript(wave);
    game.survivalStartWave = wave - 1;
    game.gameMode = 3;
}

void CChapterList::presentButtons() {
    ShowSelectedButton(_buttons, confirmCursor.value);
}

// Called once the exit clips are done; running it earlier would cut them off. It also covers
// elements that have no exit clip of their own, such as the carousel.
void CChapterList::hideAll() {
    for (CScriptUi* element :
         {_root, _recordPanel, _carousel, _slotElements[0], _slotElements[1], _slotElements[2],
          _slotElements[3], _strip, _window, _buttons[0], _buttons[1], _arrow}) {
        element->setRender(false, true);
        element->ResetDisplay();
    }
}
