/*
 * Holds the weapon commands read from XML together with one status per record, and answers which
 * are in force, new or still to open. The status list runs parallel to the records by position, so
 * CSkillCommand::Load has to come before ReadWeaponNewFlags and UpdateUnlocks, which write it. The
 * queries walk the whole list in its order, and that order decides which of several levels of a
 * command they find.
 */
#include "Ui/Pause/SkillCommand.h"

#include "Game/Context/GameCom.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// Not owned: SetGlobal only swaps the pointer. The release store pairs with the acquire load in
// GetGlobal, so a reader of the pointer also sees the list as it was before the store.
std::atomic<CSkillCommand*> g_skillCommand{nullptr};

// In weapon slot order, heroine x 2 plus 1 for the sub weapon: "NewFlagVennSub" stands at 1 x 2 +
// 1 = 3.
constexpr const char* kNewFlagVariables[CSkillCommand::kWeaponSlots] = {
    "NewFlagEkoMain", "NewFlagEkoSub", "NewFlagVennMain", "NewFlagVennSub", "NewFlagOruMain", "NewFlagOruSub",
};

// Callers pass the record's own default, so a missing attribute leaves the field unchanged.
std::int32_t intAttribute(const CXmlNode& node, std::uint32_t key, std::int32_t fallback) {
    const CXmlAttribute attribute = node.GetAttribute(key);
    return attribute.IsPresent() ? static_cast<std::int32_t>(attribute.GetValue()) : fallback;
}

std::string textAttribute(const CXmlNode& node, std::uint32_t key) {
    return node.GetAttribute(key).ToString("");
}

} // namespace

void CCommandSkillListDataReader::Load() {
    // Emptied first, so a second Load replaces the records instead of adding to them; if Parse
    // throws, the old ones are already gone.
    _records.clear();
    Parse(CStringHash("Skill"), CStringHash("CommandText"));
}

void CCommandSkillListDataReader::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (!element.IsElement()) {
                return false;
            }
            SkillCommandRecord record;
            record.heroine = intAttribute(element, 1, record.heroine);
            record.weaponSlot = intAttribute(element, 2, record.weaponSlot);
            record.commandIndex = intAttribute(element, 3, record.commandIndex);
            record.openLevel = intAttribute(element, 4, record.openLevel);
            record.nameKey = textAttribute(element, 5);
            record.descriptionKey = textAttribute(element, 6);
            record.thirdKey = textAttribute(element, 7);
            // Taken before push_back, so it equals the record's position; IsCommandNew uses it to
            // index the status list.
            record.index = static_cast<std::int32_t>(_records.size());
            _records.push_back(std::move(record));
            return true;
        },
        [](const CXmlNode&) {});
}

SkillCommandRecord CCommandSkillListDataReader::FindRecord(std::int32_t heroine, std::int32_t weaponSlot,
                                                           std::int32_t commandIndex,
                                                           std::int32_t level) const {
    // Walks backwards and takes the first match, so list order decides, not the highest level.
    // With levels 1, 10 and 20 in that order, level 15 yields the record of 10.
    for (auto record = _records.rbegin(); record != _records.rend(); ++record) {
        if (record->heroine == heroine && record->weaponSlot == weaponSlot &&
            record->commandIndex == commandIndex && record->openLevel <= level) {
            return *record;
        }
    }
    return SkillCommandRecord{};
}

CSkillCommand* CSkillCommand::GetGlobal() {
    return g_skillCommand.load(std::memory_order_acquire);
}

void CSkillCommand::SetGlobal(CSkillCommand* list) {
    g_skillCommand.store(list, std::memory_order_release);
}

void CSkillCommand::Load() {
    _reader.Load();
    _status.assign(_reader.Records().size() + 1, kLocked);
}

void CSkillCommand::ReadWeaponNewFlags() {
    for (std::size_t slot = 0; slot < kWeaponSlots; ++slot) {
        _newFlags[slot] = static_cast<std::uint32_t>(_game->GetVar(kNewFlagVariables[slot]));
    }
    const std::vector<SkillCommandRecord>& records = _reader.Records();
    for (std::size_t i = 0; i < records.size() && i < _status.size(); ++i) {
        const SkillCommandRecord& record = records[i];
        if (record.weaponSlot < 0 || record.weaponSlot >= static_cast<std::int32_t>(kWeaponSlots)) {
            break;
        }
        // The mask keeps the shift below 32, as a larger one is undefined. Index 3 tests bit value
        // 8; a missing index, -1, tests bit 31.
        const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(record.commandIndex) & 31u);
        if ((_newFlags[static_cast<std::size_t>(record.weaponSlot)] & bit) != 0) {
            _status[i] = kNewlyOpened;
        }
    }
}

void CSkillCommand::UpdateUnlocks(std::int32_t heroine, std::int32_t reachedLevel,
                                  std::int32_t previousLevel) {
    if (reachedLevel < 0) {
        return;
    }
    const std::vector<SkillCommandRecord>& records = _reader.Records();
    for (std::size_t i = 0; i < records.size() && i < _status.size(); ++i) {
        const SkillCommandRecord& record = records[i];
        if (record.heroine != heroine) {
            continue;
        }
        const std::int32_t level = record.openLevel;
        // With previous level 4 and reached level 6, a command opening at 7 is locked, one at 5 is
        // newly opened and one at 4 is known. New-flag bits are only added here, not cleared.
        if (reachedLevel < level && previousLevel < level) {
            _status[i] = kLocked;
        } else if (previousLevel < level) {
            _status[i] = kNewlyOpened;
            if (record.weaponSlot >= 0 && static_cast<std::size_t>(record.weaponSlot) < kWeaponSlots) {
                _newFlags[static_cast<std::size_t>(record.weaponSlot)] |= 1u << (record.commandIndex & 31);
            }
        } else {
            _status[i] = kKnown;
        }
    }
}

bool CSkillCommand::HasNewCommand(std::int32_t heroine) const {
    const std::vector<SkillCommandRecord>& records = _reader.Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].heroine == heroine && IsNewStatus(i)) {
            return true;
        }
    }
    return false;
}

SkillCommandRecord CSkillCommand::FindCommand(std::int32_t heroine, bool main, std::int32_t commandIndex,
                                              std::int32_t level) const {
    // Builds the weapon slot from heroine and weapon: heroine 1 with the sub weapon gives 3.
    return _reader.FindRecord(heroine, heroine * 2 + (main ? 0 : 1), commandIndex, level);
}

bool CSkillCommand::IsCommandNew(std::int32_t heroine, bool main, std::int32_t commandIndex) const {
    for (const SkillCommandRecord& record : _reader.Records()) {
        if (OfWeapon(record, heroine, main) && record.commandIndex == commandIndex &&
            IsNewStatus(static_cast<std::size_t>(record.index))) {
            return true;
        }
    }
    return false;
}

// Returns the first match, which is the nearest level only if a command's records stand in
// ascending order: 5, 10, 20 with level 5 gives 10.
std::int32_t CSkillCommand::GetNextOpenLevel(std::int32_t heroine, bool main, std::int32_t commandIndex,
                                             std::int32_t level) const {
    for (const SkillCommandRecord& record : _reader.Records()) {
        if (OfWeapon(record, heroine, main) && record.commandIndex == commandIndex &&
            record.openLevel > level) {
            return record.openLevel;
        }
    }
    return -1;
}

std::int32_t CSkillCommand::GetCommandCount(std::int32_t heroine, bool main) const {
    std::int64_t count = 0;
    for (const SkillCommandRecord& record : _reader.Records()) {
        if (OfWeapon(record, heroine, main)) {
            // Gaps count too: indexes 0, 1 and 5 give 6. The sum is made in 64 bits, where the
            // largest index + 1 cannot overflow.
            count = std::max<std::int64_t>(count, std::int64_t{record.commandIndex} + 1);
        }
    }
    // A damaged index of 2^31 - 1 counts no further than the int allows.
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
}
