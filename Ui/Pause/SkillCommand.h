#pragma once

#include "Xellib/Source/Resource/XmlReader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CGameCom;

// One weapon command of a heroine: from which level it opens and its text keys.
struct SkillCommandRecord {
    std::int32_t index = -1;
    // 0 Eko, 1 Venn, 2 Oru.
    std::int32_t heroine = 0;
    // heroine x 2, + 1 for the sub weapon.
    std::int32_t weaponSlot = 0;
    // 0..31, also the command's bit in its weapon's new-flag word.
    std::int32_t commandIndex = -1;
    std::int32_t openLevel = 0;
    std::string nameKey;
    std::string descriptionKey;
    std::string thirdKey;
};

// Reads ("Skill", "CommandText"): every element, depth first, is one command record.
class CCommandSkillListDataReader : public CXmlReader {
public:
    // Empties the list and reads the document; throws as CXmlReader::Parse does.
    void Load();
    void OnNode(CXmlNode node) override;
    std::vector<SkillCommandRecord> GetRecords() const { return _records; }
    // The last record of the heroine, weapon slot and command whose opening level is at most level; the
    // empty record (index -1) when none is.
    SkillCommandRecord FindRecord(std::int32_t heroine, std::int32_t weaponSlot, std::int32_t commandIndex,
                                  std::int32_t level) const;
    const std::vector<SkillCommandRecord>& Records() const { return _records; }

private:
    std::vector<SkillCommandRecord> _records;
};

// The weapon commands of the three heroines and which of them are new to the player.
// "main" picks the heroine's main weapon (even weapon slot) or her sub weapon (odd slot). Update thread.
class CSkillCommand {
public:
    static constexpr std::size_t kWeaponSlots = 6;
    // Status of a record.
    static constexpr std::int32_t kLocked = 0;
    static constexpr std::int32_t kNewlyOpened = 1;
    static constexpr std::int32_t kNew = 2;
    static constexpr std::int32_t kKnown = 3;

    explicit CSkillCommand(CGameCom* game) : _game(game) {}

    // Reads the list; the status list becomes record count + 1 entries, all locked.
    void Load();
    // The six "NewFlag..." variables into the six words; records whose bit is set become newly opened.
    // Stops at the first record whose weapon slot is outside 0 to 5.
    void ReadWeaponNewFlags();
    // After a level-up: each command of the heroine opening above the previous level and at most at the
    // reached one becomes newly opened (its bit set in its weapon's word); those below both levels are
    // locked, the others already known. Nothing for a negative reached level.
    void UpdateUnlocks(std::int32_t heroine, std::int32_t reachedLevel, std::int32_t previousLevel);
    // A command of the heroine is newly opened or new.
    bool HasNewCommand(std::int32_t heroine) const;

    // The command's record in force at that level (see CCommandSkillListDataReader::FindRecord).
    SkillCommandRecord FindCommand(std::int32_t heroine, bool main, std::int32_t commandIndex,
                                   std::int32_t level) const;
    // A record of the weapon's command is newly opened or new.
    bool IsCommandNew(std::int32_t heroine, bool main, std::int32_t commandIndex) const;
    // The first opening level above level of the weapon's command in list order; -1 when none is.
    std::int32_t GetNextOpenLevel(std::int32_t heroine, bool main, std::int32_t commandIndex,
                                  std::int32_t level) const;
    // The weapon's largest command index + 1; 0 without commands.
    std::int32_t GetCommandCount(std::int32_t heroine, bool main) const;

    const CCommandSkillListDataReader& GetReader() const { return _reader; }
    const std::vector<std::int32_t>& GetStatus() const { return _status; }
    std::uint32_t GetNewFlags(std::size_t weaponSlot) const { return _newFlags.at(weaponSlot); }

    // The process-wide list; null while none exists.
    static CSkillCommand* GetGlobal();
    static void SetGlobal(CSkillCommand* list);

private:
    static bool OfWeapon(const SkillCommandRecord& record, std::int32_t heroine, bool main) {
        return record.heroine == heroine && (record.weaponSlot & 1) == (main ? 0 : 1);
    }
    bool IsNewStatus(std::size_t record) const {
        return record < _status.size() && (_status[record] == kNewlyOpened || _status[record] == kNew);
    }

    CGameCom* _game;
    CCommandSkillListDataReader _reader;
    std::vector<std::int32_t> _status;
    std::array<std::uint32_t, kWeaponSlots> _newFlags{};
};
