#pragma once

#include "Menu/CharaSelect/CharaSelectTitle.h"
#include "Menu/MenuCtrlBase.h"
#include "Ui/UiHitArea.h"

#include <array>
#include <cstdint>
#include <vector>

class CCharaSelectMenu;
class CCharaSelectUiCtrl;
class CFileCatalog;
class CGameCom;
class CScriptUi;

using CharaSelectText = std::array<char, 64>;

// What the select knows of one character (a fourth record stands for no character and is never filled):
// her list positions, ids and names of costume, main and sub weapon (kind 0, 1, 2).
struct CCharaSelectRecord {
    std::int32_t character = -1;
    std::array<std::int32_t, 3> position{};
    std::array<std::int32_t, 3> id{-1, -1, -1};
    CharaSelectText characterName{};
    std::array<CharaSelectText, 3> names{};
    bool unlocked = false;
};

// One entry of a character's costume or weapon list.
struct CEquipChoice {
    std::int32_t character = -1;
    std::int32_t kind = -1;
    std::int32_t id = -1;
    CharaSelectText name{};
    bool unlocked = false;
};

// What both kinds of panel hold: display state (0 idle, 1 to be shown, 2 focused, 3 not focused), the
// focus slot it answers to, its text and its links.
struct CCharaSelectPanelBase {
    std::int32_t state = 0;
    std::int32_t panelId = 0;
    CharaSelectText text{};
    CGameCom* gameCom = nullptr;
    CFileCatalog* resources = nullptr;
    CCharaSelectUiCtrl* screen = nullptr;
    CScriptUi* element = nullptr;
    CCharaSelectMenu* menu = nullptr;
    std::int32_t elementIndex = 0;
};

// The character panel of a row; its character 3 (or anything outside 0..2) means none.
class CCharaPanel : public CCharaSelectPanelBase {
public:
    static constexpr std::int32_t kNone = 3;

    // The first unlocked character from c on that the other row does not hold (3 when none); a negative c
    // is kept.
    void SetCharacter(std::int32_t c);
    void Update();
    void RefreshEyes();
    std::int32_t GetOtherRowCharacter() const;

    std::int32_t character = kNone;
    std::array<bool, 4> unlocked{};
};

// The costume, main or sub weapon panel of a row.
class CEquipPanel : public CCharaSelectPanelBase {
public:
    void Show();
    void Update();
    void RefreshIcon();
    std::int32_t GetCategoryIcon() const { return kind; }

    std::int32_t row = 0;
    std::int32_t kind = 0;
};

// The selection of the character select: focus 0-3 row 0 (character, costume, main, sub weapon), 4-7
// row 1, 8 the start button; the characters' choice lists from the unlock table; the list windows and
// dialogs of the common window. One step a frame. Update thread.
class CCharaSelectMenu {
public:
    static constexpr std::int32_t kListSize = 20;
    static constexpr std::int32_t kStart = 8;
    static constexpr std::int32_t kOnStart = 18;

    explicit CCharaSelectMenu(bool fixedCharacters) : fixedCharacters(fixedCharacters) {}

    // Finds the elements (a missing one raises "invalid unordered_map<K, T> key") and wires the panels.
    void Setup(CGameCom* game, CCharaSelectUiCtrl& screen);
    void Open();
    void Resume();
    void Update();

    void BuildLists();
    void ReadRecords();
    void FindListPositions();
    void InitCharaPanels();
    void InitEquipPanels();
    void FillRow(std::int32_t row);
    void RefreshTexts();
    void RefreshHelp();
    bool OpenCharacterList();
    bool OpenCostumeList() { return openEquipList(0); }
    bool OpenMainWeaponList() { return openEquipList(1); }
    bool OpenSubWeaponList() { return openEquipList(2); }
    void UpdateBrowse();
    void UpdateStart();
    void FocusStart();

    // The character of a row's panel.
    std::int32_t RowCharacter(std::int32_t row) const { return charaPanels.at(std::size_t(row)).character; }

    std::int32_t state = -1;
    // 0 none, 1 confirmed, 2 music select requested, -2 cancelled.
    std::int32_t result = 0;
    CScriptUi* window = nullptr;
    CScriptUi* startButton = nullptr;
    CGameCom* gameCom = nullptr;
    CFileCatalog* resources = nullptr;
    std::int32_t focus = 0;
    std::array<CCharaSelectRecord, 4> records{};
    std::array<std::array<std::array<CEquipChoice, kListSize>, 3>, 4> choices{};
    std::array<std::array<std::int32_t, 3>, 4> counts{};
    std::vector<CEquipChoice> listEntries;
    std::vector<std::int32_t> listCharacters;
    bool fixedCharacters;
    std::array<CCharaPanel, 2> charaPanels{};
    std::array<CEquipPanel, 6> equipPanels{};

private:
    bool openEquipList(std::int32_t kind);
    // Icon refresh, both row fills and the texts after a row's character changed.
    void refreshRows();
    // Cancel, Triangle or Square (the right button cancels too); false when none was pressed.
    bool leaveButtons(std::uint32_t pressed);
    static CUiHitArea focusAreas();
    // The focus after the step's cursor input; true when it moved.
    bool moveFocus(const CUiHitArea& hits);
    void chooseEquip(std::int32_t kind);
    void fillIcons();
    void browse();
    std::int32_t positionOf(std::int32_t character, std::int32_t kind, std::int32_t id) const;
    std::vector<CharaSelectText> _listNames;
    std::vector<std::uint8_t> _listEnabled;
};

// The character select screen: before a chapter, mission or survival run the player sets the leader
// (row 0) and a partner (row 1) with each character's costume and weapons, confirms, cancels or hands
// over to the music select. The character-select task drives it. Update thread.
class CCharaSelectUiCtrl : public CMenuScreen<CCharaSelectUiCtrl> {
public:
    // What the task hands to the preview: a character's choices (character -1 when she is locked).
    struct Entry {
        std::int32_t heroine = -1;
        std::int32_t costume = -1;
        std::int32_t mainWeapon = -1;
        std::int32_t subWeapon = -1;
    };
    static constexpr std::int32_t kConfirm = 1;
    static constexpr std::int32_t kMusic = 2;

    explicit CCharaSelectUiCtrl(bool fixedCharacters = false, CGameCom* owner = nullptr);

    void Init() override;
    void Setup() override;
    void UpdateScreen(float step) override;
    // Starts the screen; the task has set open, phase 1 and result -1 and shows the title after.
    void Open();
    // Back from the music select; the task then sets phase 1 and result -1.
    void Resume();
    // The title panel over the screen.
    void ShowMenuTitle() { title.Show(); }

    CCharaSelectMenu& GetMenu() { return _menu; }
    const CCharaSelectMenu& GetMenu() const { return _menu; }
    // Focus 0-8.
    std::int32_t GetFocus() const { return _menu.focus; }
    std::int32_t GetRowCharacter(std::int32_t row) const { return _menu.RowCharacter(row); }
    Entry GetEntry(std::int32_t character) const;

    bool open = false;
    // -1 none yet, 0 cancelled, 1 confirmed, 2 music select requested.
    std::int32_t result = -1;
    // 0 closed, 1 running, 3 handed over to the music select, 4 closing.
    std::int32_t phase = 0;
    CCharaSelectTitle title;

private:
    CCharaSelectMenu _menu;
};
