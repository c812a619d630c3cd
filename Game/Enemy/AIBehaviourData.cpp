#include "Game/Enemy/AIBehaviourData.h"

#include "Game/Enemy/StageDataPackMap.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

using Xellib::Resource::CorruptImage;

constexpr std::size_t kSummonSize = 16;
constexpr std::size_t kWanderSize = 32;

const DataPack::Span& entryOf(const DataPack::Head& pack, const char* name) {
    return hashTableAt(pack.GetBinaries(), CHashWrap(name));
}

void requireSize(const DataPack::Span& span, std::uint64_t size, const char* name) {
    if (span.address == nullptr || span.size < size) {
        throw CorruptImage(std::string(name) + " is too short");
    }
}

// Names are NUL-terminated inside their 32-byte fields, so readers never run past a field.
void requireNames(const std::uint8_t* names, std::size_t count, const char* name) {
    for (std::size_t k = 0; k < count; ++k) {
        if (std::memchr(names + k * AIBehaviourData::kNameSize, 0, AIBehaviourData::kNameSize) == nullptr) {
            throw CorruptImage(std::string(name) + " holds a name without its end");
        }
    }
}

void requireConditionId(std::int32_t id, std::int32_t record) {
    if (id < AIBehaviourData::kFirstConditionId || id > AIBehaviourData::kLastConditionId) {
        throw CorruptImage("ai_info record " + std::to_string(record) + " names condition " +
                           std::to_string(id));
    }
}

void checkRecord(const AIBehaviourRecord& record, std::int32_t index) {
    if (record.actionId() < 0 || record.actionId() > AIBehaviourData::kLastActionId) {
        throw CorruptImage("ai_info record " + std::to_string(index) + " names action " +
                           std::to_string(record.actionId()));
    }
    for (int k = 0; k < AIBehaviourRecord::kStartConditions; ++k) {
        requireConditionId(record.startCondition(k).id, index);
    }
    for (int t = 0; t < AIBehaviourRecord::kTransitions; ++t) {
        for (int k = 0; k < AIBehaviourRecord::kTransitionConditions; ++k) {
            requireConditionId(record.transitionCondition(t, k).id, index);
        }
    }
}

// The records of a fixed table whose first word (the id) is not negative.
std::vector<const std::uint8_t*> usedRecords(const std::uint8_t* table, int count, std::size_t size) {
    std::vector<const std::uint8_t*> used;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* record = table + std::size_t(i) * size;
        if (Xellib::loadI32(record) >= 0) {
            used.push_back(record);
        }
    }
    return used;
}

} // namespace

std::int32_t AIBehaviourRecord::word(int index) const {
    return Xellib::loadI32(_address + std::size_t(index) * 4);
}

AIConditionRef AIBehaviourRecord::conditionAt(int first) const {
    return {word(first), word(first + 1), word(first + 2)};
}

bool AIBehaviourData::Load(const char* name) {
    Clear();
    const char* text = name != nullptr ? name : "";
    try {
        const StageDataPackMap* map = GetStageDataPackMap();
        if (map == nullptr) {
            throw std::out_of_range("no stage data packs");
        }
        const Xellib::Resource::Handle& handle = hashTableAt(*map, CHashWrap(text));
        Read(*handle.getDataPack());
        _pack = handle;
        return true;
    } catch (const std::exception& e) {
        ErrorPrintf("AI data \"%s\" refused: %s\n", text, e.what());
        return false;
    }
}

void AIBehaviourData::Read(const DataPack::Head& pack) {
    const DataPack::Span& list = entryOf(pack, "ai_list");
    const DataPack::Span& info = entryOf(pack, "ai_info");
    const DataPack::Span& summon = entryOf(pack, "ai_summon");
    const DataPack::Span& wander = entryOf(pack, "ai_wander");
    const DataPack::Span& personal = entryOf(pack, "ai_personal");

    requireSize(list, std::uint64_t{kListedActions} * kNameSize, "ai_list");
    requireNames(list.address, kListedActions, "ai_list");
    requireSize(info, 4, "ai_info");
    const std::int32_t count = Xellib::loadI32(info.address);
    if (count < 0 || !Xellib::fitsInImage(4, std::uint64_t(count) * AIBehaviourRecord::kSize, info.size)) {
        throw CorruptImage("ai_info holds fewer records than its count");
    }
    std::vector<const std::uint8_t*> behaviours;
    behaviours.reserve(std::size_t(count));
    for (std::int32_t n = 0; n < count; ++n) {
        const AIBehaviourRecord record(info.address + 4 + std::size_t(n) * AIBehaviourRecord::kSize);
        checkRecord(record, n);
        behaviours.push_back(record.address());
    }
    requireSize(summon, kSummonRecords * kSummonSize, "ai_summon");
    requireSize(wander, kWanderRecords * kWanderSize, "ai_wander");
    requireSize(personal, 4, "ai_personal");
    requireNames(personal.address + 4, (personal.size - 4) / kNameSize, "ai_personal");

    _list = list.address;
    _personal = personal.address;
    _personalSize = personal.size;
    _behaviours = std::move(behaviours);
    _summons = usedRecords(summon.address, kSummonRecords, kSummonSize);
    _wanders = usedRecords(wander.address, kWanderRecords, kWanderSize);
}

void AIBehaviourData::Clear() {
    _pack.release();
    _list = nullptr;
    _personal = nullptr;
    _personalSize = 0;
    _behaviours.clear();
    _summons.clear();
    _wanders.clear();
}

bool AIBehaviourData::FindSummon(std::int32_t id, AISummonRecord& out) const {
    for (const std::uint8_t* record : _summons) {
        if (Xellib::loadI32(record) == id) {
            out = {id, Xellib::loadI32(record + 4), Xellib::loadI32(record + 8),
                   Xellib::loadI32(record + 12)};
            return true;
        }
    }
    return false;
}

bool AIBehaviourData::FindWander(std::int32_t id, AIWanderRecord& out) const {
    for (const std::uint8_t* record : _wanders) {
        if (Xellib::loadI32(record) == id) {
            out = {id,
                   Xellib::loadI32(record + 4),
                   Xellib::loadI32(record + 8),
                   Xellib::loadF32(record + 20),
                   Xellib::loadF32(record + 24),
                   Xellib::loadI32(record + 28)};
            return true;
        }
    }
    return false;
}

const char* AIBehaviourData::ListedActionName(int index) const {
    if (_list == nullptr || index < 0 || index >= kListedActions) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(_list + std::size_t(index) * kNameSize);
}

std::int32_t AIBehaviourData::PersonalAreaBits() const {
    return _personal != nullptr ? Xellib::loadI32(_personal) : 0;
}

const char* AIBehaviourData::AppearName(std::int32_t index) const {
    if (_personal == nullptr || index < 1 || std::uint64_t(index) > (_personalSize - 4) / kNameSize) {
        return nullptr;
    }
    const char* name = reinterpret_cast<const char*>(_personal + 4 + std::size_t(index - 1) * kNameSize);
    return name[0] != '\0' ? name : nullptr;
}
