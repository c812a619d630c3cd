#pragma once

#include "Xellib/Source/Resource/XmlReader.h"

#include <cstdint>
#include <vector>

class CGameCom;

// One condition of an unlock entry: its kind and three arguments.
struct CUnlockCondition {
    std::int32_t kind = -1;
    std::int32_t args[3] = {0, 0, 0};
};

// One entry of the unlock table: the key that triggers it, what it unlocks (kind and three arguments) and
// the conditions that must all hold.
struct CUnlockEntry {
    std::int32_t key = -1;
    std::int32_t kind = -1;
    std::int32_t args[3] = {0, 0, 0};
    std::vector<CUnlockCondition> conditions;
};

// The unlock table of the document ("Unlock", "Table"), entries in document order. Update thread.
class CUnlockTableReader : public CXmlReader {
public:
    // Throws as CXmlReader::Parse does.
    void Load();
    // Element tag 0 is an entry, tag 3 a condition of the entry read last (one before any entry is
    // dropped with a log line); children are read after their element.
    void OnNode(CXmlNode node) override;
    std::vector<CUnlockEntry> GetEntries() const { return _entries; }

private:
    std::vector<CUnlockEntry> _entries;
};

// Applies the unlock table's entries of a key over the game context. The boot loader owns the one
// manager and publishes it. Update thread.
class CUnlockManager {
public:
    explicit CUnlockManager(CGameCom& game);
    ~CUnlockManager();
    CUnlockManager(const CUnlockManager&) = delete;
    CUnlockManager& operator=(const CUnlockManager&) = delete;

    static CUnlockManager* GetGlobal();

    CUnlockTableReader& GetTable() { return _table; }
    // Applies every entry of the key, in table order, that is not applied yet and whose conditions all
    // hold; returns those it applied. An entry naming an undeclared variable is skipped with a log line.
    std::vector<CUnlockEntry> CollectUnlocks(std::int32_t key);

private:
    bool isApplied(const CUnlockEntry& entry) const;
    bool holds(const CUnlockCondition& condition) const;
    void apply(const CUnlockEntry& entry);

    CGameCom& _game;
    CUnlockTableReader _table;
};

// Flags named by a pattern ("OpenChapter%02d"; a second placeholder receives 0) and an index.
bool IsOpenFlagSet(const CGameCom& game, const char* pattern, std::int32_t index);
// Sets the flag; true when it was not already 1 (then nothing is written).
bool SetOpenFlag(CGameCom& game, const char* pattern, std::int32_t index);
void OpenWeapon(CGameCom& game, std::int32_t character, std::int32_t weapon);
// "OpenCostume%02d_%02d" with the character first.
bool IsCostumeOpen(const CGameCom& game, std::int32_t costume, std::int32_t character);
// "QuestRank%02d" raised to the rank when lower.
void RaiseQuestRank(CGameCom& game, std::int32_t quest, std::int32_t rank);
bool IsQuestRankReached(const CGameCom& game, std::int32_t quest, std::int32_t rank);
// The action unlock k the first time its "OpenAction%02d" flag is set.
void OpenActionIfNew(CGameCom& game, std::int32_t action);
// A stage's open request: 0..6 actions, 7..11 shop items 1..5, 12 action 7; others nothing.
void ApplyOpenAction(CGameCom& game, std::int32_t kind);
// Bit (bit mod 32) of the word "GalleryLooked%d".
bool IsGalleryLooked(const CGameCom& game, std::int32_t word, std::int32_t bit);
void MarkGalleryLooked(CGameCom& game, std::int32_t word, std::int32_t bit);
