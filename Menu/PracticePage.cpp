/*
 * Turns pad, wheel and touch input into eight integer settings, shows them as rows of text and, on
 * start, writes them into the game context's practice block. Bind must come first, because it
 * finds the elements and installs the hooks; Open then resets the settings, and Update steps the
 * state until closing ends at -1. Input handling changes the state, the cursor and the values,
 * while the hooks read them to set the animation, text and style of each row. Each step of a value
 * goes through Normalize, which holds the range of every entry.
 */
#include "Menu/PracticePage.h"

#include "Common/StartSettingsReader.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// unlockId picks the flag that opens the enemy: 3 gives "OpenPracticeEnemy03". largestCount is the
// fallback for enemies without a usable start setting, and name is the key for looking that
// setting up.
struct EnemyRow {
    std::int32_t unlockId;
    std::int32_t largestCount;
    std::int32_t nameIndex;
    const char* name;
};
// Row order is the order in which the enemy entry steps through the list. nameIndex is stored
// because positions shift when locked rows are skipped: with just zk00_zmbman and bs00_gurnavet
// open, the latter sits at list position 1 but keeps nameIndex 9.
constexpr EnemyRow kEnemyTable[] = {{3, 100, 0, "zk00_zmbman"},        {7, 100, 1, "zk01_zmbwoman"},
                                    {8, 100, 2, "zk02_zmbfatman"},     {10, 100, 3, "zk03_zmbcop"},
                                    {12, 100, 4, "zk03_zmbcop02"},     {13, 100, 5, "zk04_zmbsoldier"},
                                    {14, 100, 6, "zk04_zmbsoldier01"}, {15, 100, 7, "zk05_zmbdog"},
                                    {16, 100, 8, "zk06_mudman"},       {20, 1, 9, "bs00_gurnavet"},
                                    {21, 1, 10, "bs01_pell"},          {22, 1, 11, "bs02_mirelo"},
                                    {23, 1, 12, "bs03_hazek"},         {29, 1, 13, "bs05_zmbbaby01"},
                                    {26, 1, 14, "bs06_zmbbear"},       {34, 1, 15, "bs01_pell01"},
                                    {24, 1, 16, "bs04_evilhazek"},     {27, 1, 17, "bs07_ixa"},
                                    {35, 1, 18, "bs11_oru01"},         {36, 1, 19, "bs09_eko"},
                                    {31, 1, 20, "bs10_venn"},          {32, 1, 21, "bs11_oru"}};

// Indexed by the chosen difficulty minus lowestDifficulty, so difficulty 2 reads
// "PracticeHardLevel".
constexpr const char* kLevelEntries[] = {"PracticeNormalLevel", "PracticeHardLevel", "PracticeViolentLevel"};

// Entries of the three kinds of row, by the element index of their kind.
constexpr std::int32_t kValueEntries[] = {0, 1, 3, 4, 5};
// A position here is the index of a "menu_panel_00" element, as a position in kValueEntries is
// that of a "menu_panel_03" element. Both must agree with the element list in Bind, or a hook
// would show another entry's value.
constexpr std::int32_t kToggleEntries[] = {2, 6, 7};
// The option text of each toggle entry's "on" side.
constexpr std::int32_t kToggleOptions[] = {1, 2, 3};

// Touch areas.
constexpr std::int32_t kFirstDecrease = 95;
// The decrease, increase and row areas are three runs of eight in entry order: 95 to 102, 103 to
// 110 and 111 to 118. The input code finds the entry by subtraction, so a click on area 106 raises
// entry 3.
constexpr std::int32_t kFirstIncrease = 103;
constexpr std::int32_t kFirstRow = 111;
constexpr std::int32_t kStartArea = 119;
constexpr std::int32_t kPracticeWheelArea = 120;

// The int under the enemy's name of a start-settings entry. Settings without the entry or the enemy
// are refused with a log line and the fallback is used, so the practice still starts.
std::int32_t startSetting(const char* entry, const char* enemy, std::int32_t fallback) {
    CStartSettingsReader* reader = CStartSettingsReader::GetGlobal();
    if (reader == nullptr) {
        return fallback;
    }
    // An out_of_range from the group lookup is swallowed so that a missing group and a missing
    // enemy end in the same log line and fallback. A null reader has already returned without
    // logging.
    try {
        const CStartSettingsReader::Group& group = reader->GetGroup(CHashWrap(entry));
        const auto found = group.firstNumbers.find(CHashWrap(enemy));
        if (found != group.firstNumbers.end()) {
            return static_cast<std::int32_t>(found->second);
        }
    } catch (const std::out_of_range&) {
    }
    Xellib::DebugLog::getInstance().printError(
        tsd::string((std::string("start settings: no ") + entry + " for " + enemy).c_str()));
    return fallback;
}

// The largest count an enemy is fought in ("PracticeEnemyMax").
std::int32_t GetPracticeEnemyMax(const char* enemy, std::int32_t fallback) {
    return startSetting("PracticeEnemyMax", enemy, fallback);
}

// The enemy's level at a practice difficulty (0 normal, 1 hard, 2 violent).
std::int32_t GetPracticeLevel(std::int32_t index, const char* enemy, std::int32_t fallback) {
    return startSetting(kLevelEntries[std::clamp(index, 0, 2)], enemy, fallback);
}

// Jumps to the opposite end instead of carrying the excess over, which suits steps of one: in 0 to
// 100, -1 gives 100 and 101 gives 0, but 105 gives 0 as well.
std::int32_t wrapInto(std::int32_t value, std::int32_t lower, std::int32_t upper) {
    return value < lower ? upper : value > upper ? lower : value;
}

} // namespace

// Runs on every Open, so the list is emptied first to avoid duplicates, and choices from an
// earlier visit are dropped.
void CPracticePage::CPracticeSettings::Reset(const CGameCom& game) {
    enemies.clear();
    for (const EnemyRow& row : kEnemyTable) {
        if (!IsOpenFlagSet(game, "OpenPracticeEnemy%02d", row.unlockId)) {
            continue;
        }
        ENEMY enemy;
        enemy.unlockId = row.unlockId;
        enemy.largestCount = GetPracticeEnemyMax(row.name, row.largestCount);
        enemy.nameIndex = row.nameIndex;
        std::snprintf(enemy.name, sizeof enemy.name, "%s", row.name);
        enemies.push_back(enemy);
    }
    // In entry order: full health, empty gauge, toggle off, first unlocked enemy, one opponent,
    // lowest difficulty, both remaining toggles off.
    values = {100, 0, 0, 0, 1, lowestDifficulty, 0, 0};
    if (IsOpenFlagSet(game, "OpenChapterDifficulty%02d", 3)) {
        highestDifficulty = 3;
    }
}

// The pointer leads into the enemies vector, so it must not be kept across a Reset. An empty list
// gives null for whatever index is stored.
const CPracticePage::ENEMY* CPracticePage::CPracticeSettings::GetEnemy() const {
    const std::int32_t index = values[3];
    return index >= 0 && index < static_cast<std::int32_t>(enemies.size())
               ? &enemies[static_cast<std::size_t>(index)]
               : nullptr;
}

std::int32_t CPracticePage::CPracticeSettings::Normalize(std::int32_t entry, std::int32_t value) {
    switch (entry) {
    case 0:
        // 101 is the step past full health that percentText shows as infinity and ApplySettings
        // turns into a mode bit. Stepping down from 1 proposes 0 and lands on 101; stepping up
        // from 101 proposes 102 and lands on 1.
        return value <= 0 ? 101 : value >= 102 ? 1 : value;
    case 1:
        return wrapInto(value, 0, 100);
    case 3:
        return wrapInto(value, 0, static_cast<std::int32_t>(enemies.size()) - 1);
    case 4: {
        const ENEMY* enemy = GetEnemy();
        // The limit follows the selected enemy, and max keeps it at 1 or more even if the start
        // settings hold 0 or less. With no enemy the count is 1.
        const std::int32_t largest = enemy != nullptr ? std::max(enemy->largestCount, 1) : 1;
        // Stored as well as returned, so a count left over from another enemy corrects itself: 40
        // chosen at a limit of 100 becomes 1 once an enemy with a limit of 1 is selected.
        values[4] = value <= 0 ? largest : value > largest ? 1 : value;
        return values[4];
    }
    case 5:
        return wrapInto(value, lowestDifficulty, highestDifficulty);
    case 2:
    case 6:
    case 7:
        return std::clamp(value, 0, 1);
    default:
        return 0;
    }
}

void CPracticePage::Bind(CGameCom* game, CMainMenuUiCtrl* controller) {
    _game = game;
    _controller = controller;
    if (game != nullptr) {
        settings.Reset(*game);
    }
    _base = controller->GetElement("practice_base", 0);
    // Listed by entry number, while the second member counts within its own panel kind. Entry 3 is
    // therefore "menu_panel_03" number 2, because entry 2 is a toggle.
    const std::pair<const char*, std::int32_t> elements[kEntryCount] = {
        {"menu_panel_03", 0}, {"menu_panel_03", 1}, {"menu_panel_00", 0}, {"menu_panel_03", 2},
        {"menu_panel_03", 3}, {"menu_panel_03", 4}, {"menu_panel_00", 1}, {"menu_panel_00", 2}};
    for (std::int32_t i = 0; i < kEntryCount; ++i) {
        _entries[static_cast<std::size_t>(i)] = controller->GetElement(elements[i].first, elements[i].second);
    }
    _startButton = controller->GetElement("menu_panel_start", 0);
    setLabels();
    for (std::int32_t entry : kValueEntries) {
        // The hooks capture this page, so it must stay at the same address for as long as the
        // elements can call them.
        GetEntry(entry)->SetHook(1, UiHook{[this](CUiBase& element, CUiBase*) {
                                               UpdateValueItem(static_cast<CScriptUi&>(element));
                                           },
                                           nullptr});
    }
    for (std::int32_t entry : kToggleEntries) {
        GetEntry(entry)->SetHook(1, UiHook{[this](CUiBase& element, CUiBase*) {
                                               UpdateToggleItem(static_cast<CScriptUi&>(element));
                                           },
                                           nullptr});
    }
    _startButton->SetHook(
        1, UiHook{[this](CUiBase& element, CUiBase*) { UpdateStartButton(static_cast<CScriptUi&>(element)); },
                  nullptr});
}

void CPracticePage::setLabels() {
    for (std::int32_t i = 0; i < kEntryCount; ++i) {
        GetEntry(i)->SetSlotString(MenuText("PRACTICE_ITEM", i), 0);
    }
    for (std::size_t k = 0; k < 3; ++k) {
        CScriptUi* toggle = GetEntry(kToggleEntries[k]);
        // Slot 1 holds the text for value 0 and slot 2 the one for value 1; UpdateToggleItem
        // highlights one of them.
        toggle->SetSlotString(MenuText("PRACTICE_SELECTION", 0), 1);
        toggle->SetSlotString(MenuText("PRACTICE_SELECTION", kToggleOptions[k]), 2);
    }
}

void CPracticePage::showHelp(std::int32_t entry) {
    OpenMenuHelp(MenuText("PRACTICE_HELP", entry), MenuText("PRACTICE_KEYHELP", 0));
}

// The cursor is left alone, so a reopened page starts on the entry it was last on, though the
// values return to their defaults.
void CPracticePage::Open() {
    state = 0;
    result = -1;
    if (!IsBound()) {
        return;
    }
    settings.Reset(*_game);
    SetMenuTitle(6, 300);
    setLabels();
    _base->PlayAnim("in");
    RefreshValueTexts();
    showHelp(cursor);
}

void CPracticePage::Update() {
    if (!IsBound()) {
        return;
    }
    switch (state) {
    case 0:
        // The base becomes visible on the first Update after Open, and list input is read from the
        // next one on.
        _base->setRender(true, true);
        state = 1;
        break;
    case 1:
        HandleListInput();
        RefreshValueTexts();
        break;
    case 2:
        // Must come before the input: HandleStartInput may go back to the list and show that
        // entry's help, or close the help, and either has to be the last word.
        showHelp(8);
        HandleStartInput();
        break;
    case 3:
        // Both the page's own animation and the menu title must have finished before -1 reports
        // the page as closed. The result was already set when closing began.
        if (_base->IsCurrentAnim("out") && _base->IsEndAnim() && IsMenuTitleHidden()) {
            state = -1;
            _base->setRender(false, true);
        }
        break;
    default:
        break;
    }
}

void CPracticePage::close(std::int32_t outcome) {
    result = outcome;
    state = 3;
    _base->PlayAnim("out");
    CloseMenuTitle();
    CloseMenuHelp();
}

void CPracticePage::HandleListInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kFirstDecrease, kStartArea, kPracticeWheelArea);
    if ((pad.pressed & MenuPad::kDecide) != 0) {
        PlayMenuSe("sys_decision_2");
        state = 2;
        return;
    }
    if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        PlayMenuSe("sys_cancel_1");
        close(1);
        return;
    }
    // Taken before any input is applied, so answerMove can tell a cursor move from a changed value
    // and from a step that had no effect.
    const std::int32_t before = cursor;
    // Stays bound to the entry the cursor was on at the start. The arrow click below moves the
    // cursor first and so needs a reference of its own.
    std::int32_t& value = settings.values[static_cast<std::size_t>(cursor)];
    const std::int32_t previous = settings.Normalize(cursor, value);
    std::int32_t move = 0; // -1 left, 1 right
    if ((pad.repeated & MenuPad::kUp) != 0 || hits.IsWheelUp()) {
        --cursor;
    } else if ((pad.repeated & MenuPad::kDown) != 0 || hits.IsWheelDown()) {
        ++cursor;
    } else if ((pad.repeated & MenuPad::kRight) != 0) {
        value = settings.Normalize(cursor, value + 1);
        move = 1;
    } else if ((pad.repeated & MenuPad::kLeft) != 0) {
        value = settings.Normalize(cursor, value - 1);
        move = -1;
    } else if (const std::int32_t clicked = hits.GetClickedArea();
               clicked >= kFirstDecrease && clicked < kFirstRow) {
        const bool increase = clicked >= kFirstIncrease;
        cursor = clicked - (increase ? kFirstIncrease : kFirstDecrease);
        move = increase ? 1 : -1;
        std::int32_t& clickedValue = settings.values[static_cast<std::size_t>(cursor)];
        clickedValue = settings.Normalize(cursor, clickedValue + move);
    } else if (const std::int32_t moved = hits.GetMovedArea(); moved >= kFirstRow && moved <= kStartArea) {
        // The start area passes this test too: 119 - 111 gives 8, which the range check below
        // turns into the start button state.
        cursor = moved - kFirstRow;
    }
    // Leaving the list at either end leads to the start button, from which up goes to the last
    // entry and down to the first, closing the ring. The clamp keeps the cursor a valid index into
    // values meanwhile.
    if (cursor < 0 || cursor >= kEntryCount) {
        state = 2;
        PlayMenuSe("sys_cursor_1");
        cursor = std::clamp(cursor, 0, kEntryCount - 1);
        return;
    }
    answerMove(before, previous, move);
}

// A cursor move takes precedence, so clicking an arrow on another row changes its value but plays
// just the cursor sound, without the arrow animation.
void CPracticePage::answerMove(std::int32_t before, std::int32_t previous, std::int32_t move) {
    const std::int32_t current =
        settings.Normalize(cursor, settings.values[static_cast<std::size_t>(cursor)]);
    if (cursor != before) {
        PlayMenuSe("sys_cursor_1");
        showHelp(cursor);
    } else if (current != previous) {
        PlayMenuSe("sys_cursor_1");
        if (move != 0) {
            GetEntry(cursor)->PlayAnim(move > 0 ? "right" : "left");
        }
    } else if (move != 0) {
        // A step was asked for but the value stayed the same, such as pressing right on a toggle
        // already at 1 or on the count of an enemy limited to 1.
        PlayMenuSe("sys_ng_1");
    }
}

void CPracticePage::HandleStartInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kFirstDecrease, kStartArea, kPracticeWheelArea);
    if ((pad.pressed & MenuPad::kDecide) != 0 || hits.IsClicked()) {
        if (settings.GetEnemy() == nullptr) {
            PlayMenuSe("sys_ng_1"); // nothing to fight
            return;
        }
        // The block is filled and the flow script named before close sets result to 0, so whoever
        // reads that result finds both in place.
        ApplySettings();
        _game->SetFlowScriptName("test_00spt");
        close(0);
        PlayMenuSe("sys_decision_2");
        return;
    }
    if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        PlayMenuSe("sys_cancel_1");
        close(1);
        return;
    }
    if ((pad.repeated & MenuPad::kUp) != 0 || hits.IsWheelUp()) {
        cursor = kEntryCount - 1;
    } else if ((pad.repeated & MenuPad::kDown) != 0 || hits.IsWheelDown()) {
        cursor = 0;
    } else if (const std::int32_t moved = hits.GetMovedArea(); moved >= kFirstRow && moved < kStartArea) {
        cursor = moved - kFirstRow;
    } else {
        return;
    }
    state = 1;
    PlayMenuSe("sys_cursor_1");
    showHelp(cursor);
}

void CPracticePage::ApplySettings() {
    // Two types share one name here: s is the page's nested class, and the leading :: on block
    // selects the global one.
    CPracticeSettings& s = settings;
    ::CPracticeSettings& block = _game->practice;
    // The infinity setting 101 would give 1.01, so the rate is capped at 1; the difference
    // survives in mode below.
    block.playerHealthRate = std::clamp(static_cast<float>(s.values[0]) / 100.0f, 0.01f, 1.0f);
    block.playerBerserkRate = static_cast<float>(s.values[1]) / 100.0f;
    block.keepEcstasyFull = s.values[2] != 0 ? 1 : 0;
    const ENEMY* enemy = s.GetEnemy();
    const char* name = enemy != nullptr ? enemy->name : "";
    block.enemyName = CStringHash(name);
    block.value = s.Normalize(4, s.values[4]);
    // The block's present level is the fallback, so an enemy without a setting leaves it
    // unchanged.
    block.enemyLevel = GetPracticeLevel(s.values[5] - s.lowestDifficulty, name, block.enemyLevel);
    block.enemyIdle = s.values[6] != 0 ? 1 : 0;
    // Two independent bits: 1 for infinite health and 2 for entry 7 being on, so both together
    // give 3.
    block.mode = (s.values[0] > 100 ? 1 : 0) + (s.values[7] == 1 ? 2 : 0);
    block.stageName = CStringHash("bg06_arena");
}

void CPracticePage::percentText(std::array<char, kTextSize>& out, std::int32_t value) const {
    if (value > 100) {
        std::snprintf(out.data(), out.size(), "%s", MenuText("PRACTICE_INFINITY", 0));
        return;
    }
    const char* format = MenuText("PERCENT_POINT", 0);
    // The data writes a bare percent sign after the number.
    if (std::strcmp(format, "%d%") == 0) {
        format = "%d%%";
    }
    FormatIntegers(out.data(), static_cast<int>(out.size()), format, &value, 1);
}

// Texts are indexed by value row, not by entry: text 2 belongs to entry 3. Running after the list
// input lets a new enemy and its corrected count appear in the same update.
void CPracticePage::RefreshValueTexts() {
    percentText(valueTexts[0], settings.values[0]);
    percentText(valueTexts[1], settings.values[1]);
    const ENEMY* enemy = settings.GetEnemy();
    std::snprintf(valueTexts[2].data(), kTextSize, "%s",
                  enemy != nullptr ? MenuText("ENEMY_TYPE", enemy->nameIndex, 1) : "");
    if (enemy != nullptr) {
        std::snprintf(valueTexts[3].data(), kTextSize, "%d", settings.Normalize(4, settings.values[4]));
    } else {
        valueTexts[3][0] = '\0';
    }
    std::snprintf(valueTexts[4].data(), kTextSize, "%s", MenuText("DIFFICULT", settings.values[5]));
    valueTexts[5][0] = '\0';
}

// In state 2 every row goes dark, because the start button has the focus although the cursor still
// names an entry. A row playing "left" or "right" is left alone so the loop does not cut off the
// answer to a step.
void CPracticePage::showFocus(CScriptUi& element, std::int32_t entry) const {
    if (state == 2 || cursor != entry) {
        PlayAnimUnlessCurrent(&element, "offLoop");
    } else if (!element.IsCurrentAnim("onLoop") && !element.IsCurrentAnim("left") &&
               !element.IsCurrentAnim("right")) {
        element.PlayAnim("onLoop");
    }
}

void CPracticePage::UpdateValueItem(CScriptUi& element) {
    if (state == -1) {
        return;
    }
    // The element's index within its panel kind selects both the entry and the text; the clamp
    // keeps it inside kValueEntries.
    const std::int32_t index = std::clamp(element.GetIndex(), 0, 4);
    const std::int32_t entry = kValueEntries[index];
    showFocus(element, entry);
    element.SetSlotString(valueTexts[static_cast<std::size_t>(index)].data(), 1);
    SetSlotStyle(element, 1, "PopFury36Red");
}

void CPracticePage::UpdateToggleItem(CScriptUi& element) {
    if (state == -1) {
        return;
    }
    const std::int32_t entry = kToggleEntries[std::clamp(element.GetIndex(), 0, 2)];
    showFocus(element, entry);
    const bool on = settings.Normalize(entry, settings.values[static_cast<std::size_t>(entry)]) == 1;
    SetSlotStyle(element, 1, on ? "PopFury36Gray" : "PopFury36Red");
    SetSlotStyle(element, 2, on ? "PopFury36Red" : "PopFury36Gray");
}

void CPracticePage::UpdateStartButton(CScriptUi& element) {
    if (state == -1) {
        return;
    }
    PlayAnimUnlessCurrent(&element, state == 2 ? "onLoop" : "offLoop");
}
