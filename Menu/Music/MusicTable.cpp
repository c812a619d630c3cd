#include "Menu/Music/MusicTable.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Menu/Music/MusicUiCtrl.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::int32_t kFirstPanelArea = 219;
constexpr std::int32_t kLastPanelArea = 221;
constexpr std::int32_t kWheelArea = 63;
// The common window's list rows: a click there decides as the window itself does.
constexpr std::int32_t kFirstRowArea = 222;
constexpr std::int32_t kLastRowArea = 227;

constexpr std::int32_t kMusicTextCategory = 4;
constexpr std::int32_t kMenuTitle = 8;
constexpr std::int32_t kMenuTitlePriority = 300;

void copyText(char* destination, std::size_t size, const char* source) {
    UiWidget::CopyText(destination, size, source);
}

CCommonWindow* commonWindow() {
    return GetMenuCommonWindow();
}

} // namespace

CMusicTableReader::~CMusicTableReader() = default;

void CMusicTableReader::Load() {
    _records.clear();
    Parse(CStringHash("Music"), CStringHash("BGM"));
}

void CMusicTableReader::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (!element.IsElement()) {
                return false;
            }
            const std::uint32_t tag = element.GetTag();
            if (tag <= 2) {
                Record record;
                record.situation = static_cast<std::int32_t>(tag);
                std::uint32_t value = 0;
                record.id = element.FindAttribute(0, value) ? static_cast<std::int32_t>(value) : 0;
                value = 0;
                record.list = element.FindAttribute(1, value) ? static_cast<std::int32_t>(value) : 0;
                std::string cue;
                element.GetAttributeString(2, cue);
                copyText(record.cue, kCueSize, cue.c_str());
                _records.push_back(record);
            }
            return true;
        },
        [](const CXmlNode&) {});
}

CMusicTable::CMusicTable() {
    cursor.upperBound = kSituations - 1;
    cursor.boundMode = CValueCursor::kWrap;
}

CMusicTable::~CMusicTable() {
    cursor.ReleaseCallback();
}

bool CMusicTable::IsBgmOpen(std::int32_t id) const {
    return _game != nullptr && IsOpenFlagSet(*_game, "OpenBGM%02d", id);
}

void CMusicTable::Setup(CGameCom* game, CFileCatalog* catalog, CMusicUiCtrl* owner) {
    _reader.Load();
    _owner = owner;
    _game = game;
    _catalog = catalog;

    _window = owner->GetElement("wnd_music", 0);
    for (std::int32_t i = 0; i < kSituations; ++i) {
        _panels[std::size_t(i)] = owner->GetElement("music_panel_00", i);
        SetSlotStyle(*_panels[std::size_t(i)], 1, "MusicName");
    }

    cursor.lowerBound = 0;
    cursor.upperBound = kSituations - 1;
    cursor.value = cursor.Adjust(cursor.value, CValueCursor::kClamp);
    cursor.boundMode = CValueCursor::kWrap;
    cursor.owner = this;
    cursor.onChange = [](std::int32_t, void* table) {
        if (static_cast<CMusicTable*>(table)->state != kClosed) {
            PlayMenuSe("sys_cursor_1");
        }
    };

    for (std::int32_t i = 0; i < kSituations; ++i) {
        CScriptUi* panel = _panels[std::size_t(i)];
        panel->SetHook(0, ElementHook([this](CScriptUi& element) { UpdatePanel(element); }));
        panel->SetSlotString(MenuText("MUSIC_ITEM", i), 0);
    }

    _counts = {};
    for (const CMusicTableReader::Record& record : _reader.GetRecords()) {
        if (record.situation < 0 || record.situation >= kSituations || record.list < 0 ||
            record.list >= kLists) {
            continue;
        }
        std::int32_t& count = _counts[std::size_t(record.situation)][std::size_t(record.list)];
        if (count >= kEntries) {
            continue;
        }
        Entry& entry = _table[record.situation][record.list][count];
        entry = Entry{};
        entry.index = record.id;
        entry.situation = record.situation;
        entry.list = record.list;
        copyText(entry.spare, sizeof entry.spare, record.cue);
        copyText(entry.name, sizeof entry.name, MenuText("MUSIC_TITLE", record.id, kMusicTextCategory));
        entry.enabled = IsBgmOpen(record.id) ? 1 : 0;
        ++count;
    }
}

void CMusicTable::Open() {
    UiWidget::Show(_window, true);
    state = kSituationSelect;
    previewing = false;
    SetMenuTitle(kMenuTitle, kMenuTitlePriority);
    CloseMenuHelp();
    RefreshNames();
}

void CMusicTable::RefreshNames() {
    const CSystemSound* sound = CSystemSound::GetGlobal();
    for (std::int32_t situation = 0; situation < kSituations; ++situation) {
        // The built player answers -1 for a saved value outside its list.
        const std::int32_t chosen = sound != nullptr ? sound->GetChosenBgm(situation) : -1;
        const char* name =
            chosen == -1 ? MenuText("MUSIC_DEFAULT", 0) : MenuText("MUSIC_TITLE", chosen, kMusicTextCategory);
        copyText(_names[std::size_t(situation)].data(), kNameSize, name);
    }
}

void CMusicTable::Update() {
    switch (state) {
    case kSituationSelect:
        OpenMenuHelp("", MenuText("MUSIC_TOP_KEY_HELP", 0));
        HandleInput();
        RefreshNames();
        break;
    case kBgmList:
        HandleListInput();
        if (state == kBgmList) {
            ShowListHelp();
        }
        break;
    case kResetQuestion: {
        const CCommonWindow* window = commonWindow();
        // Without a common screen nothing was asked.
        const std::int32_t answer = window != nullptr ? window->result : 2;
        if (answer != 0) {
            if (answer == 1) {
                if (CSystemSound* sound = CSystemSound::GetGlobal()) {
                    sound->ResetChosenBgm();
                }
            }
            state = kSituationSelect;
            CloseMenuHelp();
        }
        break;
    }
    case kClosing:
        if (IsMenuTitleHidden()) {
            Close();
        }
        break;
    default:
        break;
    }
}

void CMusicTable::Close() {
    state = kClosed;
    UiWidget::Hide(_window, true);
    CloseMenuHelp();
}

void CMusicTable::HandleInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea areas(kFirstPanelArea, kLastPanelArea, kWheelArea);
    if ((pad.pressed & MenuPad::kDecide) != 0 || areas.IsClicked()) {
        state = kBgmList;
        OpenBgmList(cursor.value);
    } else if ((pad.pressed & MenuInput::kTriangle) != 0) {
        state = kResetQuestion;
        if (CCommonWindow* window = commonWindow()) {
            window->OpenYesNo(MenuText("MUSIC_DEFAULT_RESET", 0), true);
        }
    } else if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        CloseMenuTitle();
        state = kClosing;
        PlayMenuSe("sys_cancel_1");
    } else if ((pad.repeated & MenuPad::kUp) != 0 || areas.IsWheelUp()) {
        cursor.StepDown();
    } else if ((pad.repeated & MenuPad::kDown) != 0 || areas.IsWheelDown()) {
        cursor.StepBy(1);
    } else if (const std::int32_t moved = areas.GetMovedArea(); moved != 0) {
        // Through the cursor's step, so that hovering sounds as the pad does.
        cursor.StepBy(moved - kFirstPanelArea - cursor.value);
    }
}

void CMusicTable::OpenBgmList(std::int32_t situation) {
    CCommonWindow* window = commonWindow();
    if (window == nullptr) {
        return;
    }
    const std::size_t s = std::size_t(std::clamp(situation, 0, kSituations - 1));
    // A BGM unlocked since the screen was set up is chosen by this table: the window must take it too, or
    // it would refuse the choice and stay open.
    for (std::size_t list = 0; list < std::size_t(kLists); ++list) {
        for (std::int32_t row = 0; row < _counts[s][list]; ++row) {
            Entry& entry = _table[s][list][row];
            entry.enabled = IsBgmOpen(entry.index) ? 1 : 0;
        }
    }
    window->OpenBgmList(_table[s], _counts[s][0], _counts[s][1]);
}

void CMusicTable::ResumeSituation() {
    if (!previewing) {
        return;
    }
    if (CSystemSound* sound = CSystemSound::GetGlobal()) {
        sound->ResumeSituationBgm();
    }
    previewing = false;
}

void CMusicTable::HandleListInput() {
    const CCommonWindow* window = commonWindow();
    const std::int32_t situation = cursor.value;
    const std::int32_t list = window != nullptr ? std::clamp(window->tab, 0, kLists - 1) : 0;
    const std::int32_t row =
        window != nullptr ? std::clamp(window->top + window->cursor, 0, kEntries - 1) : 0;
    const Entry& entry = GetEntry(situation, list, row);
    // A row past the list's end (an empty list) holds no BGM.
    const bool unlocked = row < GetCount(situation, list) && IsBgmOpen(entry.index);

    const Xellib::Pad pad(0);
    const bool clicked = CUiHitArea(kFirstPanelArea, kLastPanelArea, 0).IsClicked() ||
                         CUiHitArea(kFirstRowArea, kLastRowArea, 0).IsClicked();
    CSystemSound* sound = CSystemSound::GetGlobal();
    if ((pad.pressed & MenuPad::kDecide) != 0 || clicked) {
        if (!unlocked) {
            PlayMenuSe("sys_ng_1");
            return;
        }
        if (sound != nullptr) {
            sound->SetChosenBgm(situation, entry.index);
        }
        state = kSituationSelect;
        ResumeSituation();
    } else if ((pad.pressed & MenuInput::kSquare) != 0) {
        if (!unlocked) {
            PlayMenuSe("sys_ng_1");
            return;
        }
        // Every preview is the temporary music, so that leaving the list finds it playing and brings the
        // situation's music back.
        if (sound != nullptr) {
            sound->PlayTemporaryBgm(entry.spare);
        }
        previewing = true;
    } else if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        state = kSituationSelect;
        ResumeSituation();
    }
}

void CMusicTable::ShowListHelp() {
    const CCommonWindow* window = commonWindow();
    if (window == nullptr) {
        return;
    }
    std::int32_t row = window->top + window->cursor;
    if (window->tab == 1) {
        row += _counts[std::size_t(std::clamp(cursor.value, 0, kSituations - 1))][0];
    }
    const bool known =
        _game != nullptr && _game->HasVariable(FormatVariableName("OpenBGM%02d", row).text) && IsBgmOpen(row);
    OpenMenuHelp(known ? MenuText("MUSIC_HELP", row, kMusicTextCategory) : MenuText("GALLARY_LOCK_ITEM", 0),
                 MenuText("MUSIC_KEY_HELP", 0));
}

void CMusicTable::UpdatePanel(CScriptUi& panel) {
    if (state == kClosed) {
        return;
    }
    const std::int32_t index = panel.GetIndex();
    PlayAnimUnlessCurrent(&panel, index == cursor.value ? "onLoop" : "offLoop");
    if (index >= 0 && index < kSituations) {
        panel.SetSlotString(_names[std::size_t(index)].data(), 1);
    }
    SetSlotScale(panel, 0, CGameCom::GetTextLanguageIndex() == 1 ? 0.72f : 0.9f);
}
