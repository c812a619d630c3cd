#pragma once

#include "Menu/ValueCursor.h"
#include "Ui/CommonWindow.h"
#include "Xellib/Source/Resource/XmlReader.h"

#include <array>
#include <cstdint>
#include <vector>

class CFileCatalog;
class CGameCom;
class CMusicUiCtrl;
class CScriptUi;

// The BGM document ("Music", "BGM"): every element of tag 0, 1 or 2 (its situation) is one BGM, with its
// id (attribute 0), its list of the BGM list (attribute 1) and its cue (attribute 2, at most 63
// characters); an absent attribute reads 0 or "". Other elements (the root among them) hold no BGM.
// Update thread.
class CMusicTableReader : public CXmlReader {
public:
    static constexpr std::size_t kCueSize = 64;
    struct Record {
        std::int32_t situation = 0;
        std::int32_t id = 0;
        std::int32_t list = 0;
        char cue[kCueSize] = {};
    };

    ~CMusicTableReader() override;
    // Empties the records and reads the document; throws as CXmlReader::Parse does.
    void Load();
    // Walks the tree depth first (children before the next sibling), in document order.
    void OnNode(CXmlNode node) override;
    const std::vector<Record>& GetRecords() const { return _records; }

private:
    std::vector<Record> _records;
};

// The music screen's content: the situation panels (0 field, 1 enemy battle, 2 boss battle), the two-tab
// BGM list of a situation in the common window, its preview, and the reset question. The choices are
// stored by the system sound player. Update thread (the panel hooks run in the engine's update of the
// elements).
class CMusicTable {
public:
    static constexpr std::int32_t kSituations = 3;
    static constexpr std::int32_t kLists = 2;
    static constexpr std::int32_t kEntries = CCommonWindow::kListCapacity;
    static constexpr std::size_t kNameSize = 64;
    // A BGM entry as the common window's BGM list takes it: id (index), situation, list, cue (spare),
    // title (name) and its unlock flag (enabled).
    using Entry = CCommonWindow::LIST_ITEM;

    enum State : std::int32_t {
        kClosed = -1,
        kSituationSelect = 0,
        kBgmList = 1,
        kResetQuestion = 2,
        kClosing = 3
    };

    CMusicTable();
    ~CMusicTable();
    CMusicTable(const CMusicTable&) = delete;
    CMusicTable& operator=(const CMusicTable&) = delete;

    // Reads the BGM document and files its records; a missing element ("wnd_music", a panel) raises
    // "invalid unordered_map<K, T> key", a missing document throws as the reader does.
    void Setup(CGameCom* game, CFileCatalog* catalog, CMusicUiCtrl* owner);
    // Shows the window over the situation panels.
    void Open();
    void Update();
    // The names of the three situations' chosen BGMs ("MUSIC_DEFAULT" without a choice).
    void RefreshNames();

    // Indices within 3 situations, 2 lists and 64 rows.
    const Entry& GetEntry(std::int32_t situation, std::int32_t list, std::int32_t row) const {
        return _table[situation][list][row];
    }
    std::int32_t GetCount(std::int32_t situation, std::int32_t list) const {
        return _counts.at(std::size_t(situation)).at(std::size_t(list));
    }
    const char* GetName(std::int32_t situation) const { return _names.at(std::size_t(situation)).data(); }
    const CMusicTableReader& GetReader() const { return _reader; }
    CScriptUi* GetWindow() const { return _window; }
    CScriptUi* GetPanel(std::int32_t situation) const { return _panels.at(std::size_t(situation)); }

    std::int32_t state = kClosed;
    CValueCursor cursor;
    bool previewing = false;

private:
    void HandleInput();
    void HandleListInput();
    void OpenBgmList(std::int32_t situation);
    void Close();
    void UpdatePanel(CScriptUi& panel);
    void ShowListHelp();
    void ResumeSituation();
    bool IsBgmOpen(std::int32_t id) const;

    CMusicUiCtrl* _owner = nullptr;
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    CScriptUi* _window = nullptr;
    std::array<CScriptUi*, kSituations> _panels{};
    CMusicTableReader _reader;
    std::array<std::array<char, kNameSize>, kSituations> _names{};
    // As the common window's BGM list takes a situation's two lists.
    Entry _table[kSituations][kLists][kEntries]{};
    std::array<std::array<std::int32_t, kLists>, kSituations> _counts{};
};
