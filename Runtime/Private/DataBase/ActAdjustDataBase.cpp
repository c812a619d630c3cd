#include "Runtime/Private/DataBase/ActAdjustDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/PackageBlock.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstring>

namespace XelEngine::Component::Action {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr const char* kTmpTable = "__tmp_adjust_csv__";

std::string indexed(const char* base, std::size_t k) {
    return base + std::to_string(k);
}

// The (key, value) pairs of a row, up to the first empty key.
std::vector<std::pair<std::string, std::string>> rowKeys(const CsvAccesser& csv, std::string_view table,
                                                         const std::string& row) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (std::size_t i = 0;; ++i) {
        std::string key = csv.getCell(table, row, indexed("v_name", i));
        if (key.empty()) {
            return keys;
        }
        keys.emplace_back(std::move(key), csv.getCell(table, row, indexed("v_value", i)));
    }
}

// The first record of exactly that name.
template <class Record> const Record* findByName(const std::vector<Record>& records, std::string_view name) {
    for (const Record& record : records) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

ActAdjustDataBase* ActAdjustDataBase::getInstance() {
    return &Xellib::Singleton<ActAdjustDataBase>::instance();
}
ActAdjustListDataBase* ActAdjustListDataBase::getInstance() {
    return &Xellib::Singleton<ActAdjustListDataBase>::instance();
}
ActAdjustEventDataBase* ActAdjustEventDataBase::getInstance() {
    return &Xellib::Singleton<ActAdjustEventDataBase>::instance();
}
ActAdjustDamageDataBase* ActAdjustDamageDataBase::getInstance() {
    return &Xellib::Singleton<ActAdjustDamageDataBase>::instance();
}
ActMotionBlendDataBase* ActMotionBlendDataBase::getInstance() {
    return &Xellib::Singleton<ActMotionBlendDataBase>::instance();
}
ActFileConstructDataBase* ActFileConstructDataBase::getInstance() {
    return &Xellib::Singleton<ActFileConstructDataBase>::instance();
}

std::string stripPrisetPrefix(std::string_view text) {
    constexpr std::string_view kPrefix = "priset_";
    if (text.substr(0, kPrefix.size()) == kPrefix) {
        text.remove_prefix(kPrefix.size());
    }
    return std::string(text);
}

void ActAdjustDataBase::registAdjDataBase(const void* image, std::uint64_t size) {
    const auto block = PackageBlock::fromImage(image, size);
    if (!block || !block->isType("AdjDataBase") || refuseDamagedPackage(*block, "adjust data base")) {
        return;
    }
    Lock lock(dataBaseMutex());
    const std::vector<PackageEntry> entries = readPackageEntries(*block);
    ActAdjustListDataBase* lists = ActAdjustListDataBase::getInstance();
    ActAdjustEventDataBase* events = ActAdjustEventDataBase::getInstance();
    ActAdjustDamageDataBase* damage = ActAdjustDamageDataBase::getInstance();
    lists->clear();
    events->clear();
    damage->clear();
    if (entries.size() > 0) {
        lists->loadFromText(entries[0].data, entries[0].size, 2, true);
    }
    if (entries.size() > 1) {
        events->loadFromText(entries[1].data, entries[1].size, lists, 2, true);
    }
    if (entries.size() > 2) {
        damage->loadTable(entries[2].data, entries[2].size);
    }
}

// ---- events and presets ----

void ActAdjustEventDataBase::loadFromText(const void* text, std::size_t size, const ListDataBase* lists,
                                          int mode, bool editorData) {
    Lock lock(dataBaseMutex());
    CsvAccesser* csv = CsvAccesser::getInstance();
    const int count = CsvAccesser::countTables(text, size);
    std::vector<std::string> names{"event_main"};
    for (int i = 1; i < count; ++i) {
        names.push_back(indexed("event_priset", static_cast<std::size_t>(i)));
    }
    csv->registTable(text, size, names);
    _loadTable(names[0], mode, editorData, lists);
    for (std::size_t i = 1; i < names.size(); ++i) {
        loadPriset(names[i]);
    }
    for (const std::string& name : names) {
        csv->removeTable(name);
    }
}

void ActAdjustEventDataBase::loadPriset(std::string_view table) {
    Lock lock(dataBaseMutex());
    const ActFileConstructDataBase* reader = ActFileConstructDataBase::getInstance();
    for (const std::string& name : reader->readAdjustActNames(table)) {
        if (findPriset(stripPrisetPrefix(name)) != nullptr) {
            continue;
        }
        std::vector<ActRecord> records;
        reader->readAdjustTable(table, records);
        for (const ActRecord& record : records) {
            registPriset(stripPrisetPrefix(record.actName), record.events);
        }
        return;
    }
}

void ActAdjustEventDataBase::registPriset(std::string_view name, const std::vector<sEvent>& events) {
    Lock lock(dataBaseMutex());
    for (EventPriset& preset : _prisets) {
        if (preset.name == name) {
            preset.events = events;
            return;
        }
    }
    _prisets.push_back({std::string(name), events});
}

const EventPriset* ActAdjustEventDataBase::findPriset(std::string_view name) const {
    return findByName(_prisets, name);
}

// ---- adjust tables ----

std::vector<std::string> ActFileConstructDataBase::readAdjustActNames(std::string_view table) const {
    Lock lock(dataBaseMutex());
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    std::vector<std::string> names;
    for (const std::string& row : csv.getRowNames(table)) {
        if (csv.getCell(table, row, "evt_name") != "_base_info_") {
            continue;
        }
        for (const auto& [key, value] : rowKeys(csv, table, row)) {
            if (key == "act_name") {
                names.push_back(value);
                break;
            }
        }
    }
    return names;
}

void ActFileConstructDataBase::readAdjustTable(std::string_view table,
                                               std::vector<ActRecord>& records) const {
    Lock lock(dataBaseMutex());
    records.clear();
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    const ActAdjustEventDataBase* events = ActAdjustEventDataBase::getInstance();
    ActRecord* current = nullptr;
    for (const std::string& row : csv.getRowNames(table)) {
        const std::string evtName = csv.getCell(table, row, "evt_name");
        if (evtName == "_base_info_") {
            ActRecord record;
            for (const auto& [key, value] : rowKeys(csv, table, row)) {
                if (key == "folder_name") {
                    record.folderName = value;
                } else if (key == "act_name") {
                    record.actName = value;
                } else if (key == "ref_actmng_name") {
                    record.refActName = value;
                } else if (key == "total_frame") {
                    record.totalFrame = stringToFloat(value);
                } else if (key == "loop") {
                    record.loop = stringToInt(value);
                } else if (key == "evt_priset_name") {
                    record.presetName = value;
                } else if (key == "moverot_ctrl") {
                    record.moveRotCtrl = stringToInt(value);
                } else if (key == "move_speed") {
                    record.moveSpeed = stringToFloat(value);
                } else if (key == "rot_speed") {
                    record.rotSpeed = stringToFloat(value);
                }
            }
            record.nameHash = Xellib::hashName(record.actName);
            records.push_back(std::move(record));
            current = &records.back();
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        const std::int32_t typeIndex = events->findEventIndex(evtName);
        if (typeIndex < 0) {
            continue;
        }
        sEvent event;
        event.eventDataBase = events;
        event.listDataBase = ActAdjustListDataBase::getInstance();
        event.name = evtName;
        event.syntax = csv.getCell(table, row, "syntax");
        event.syntaxTiming = csv.getInt(table, row, "syntax_timing");
        event.id = static_cast<std::int32_t>(current->events.size());
        event.typeIndex = typeIndex;
        const std::int32_t size = events->getDataSize(typeIndex);
        if (size > 0) {
            if (EngineMemory* memory = getEngineMemory()) {
                event.data =
                    static_cast<std::uint8_t*>(memory->allocCpu(static_cast<std::uint32_t>(size), 16));
            }
        }
        if (event.data != nullptr) {
            // Zero-filled: only element 0 of each variable gets a value below.
            std::memset(event.data, 0, static_cast<std::size_t>(size));
        }
        for (const sVariableInfo& v : events->events()[static_cast<std::size_t>(typeIndex)].variables) {
            events->_changeEventVariable(event, v.name, 0, v.initText);
        }
        for (const auto& [key, value] : rowKeys(csv, table, row)) {
            if (key == "_evt_frame_st") {
                event.startFrame = stringToFloat(value);
            } else if (key == "_evt_frame_ed") {
                event.endFrame = stringToFloat(value);
            } else {
                events->_changeEventVariable(event, key, 0, value);
            }
        }
        current->events.push_back(std::move(event));
    }
}

// ---- damage reactions and motion blends ----

void ActAdjustDamageDataBase::clear() {
    Lock lock(dataBaseMutex());
    _records.clear();
}

void ActAdjustDamageDataBase::loadTable(const void* text, std::size_t size) {
    Lock lock(dataBaseMutex());
    CsvAccesser* csv = CsvAccesser::getInstance();
    csv->registTable(text, size, kTmpTable);
    _records.clear();
    for (const std::string& row : csv->getRowNames(kTmpTable)) {
        ActDamageRecord& record = _records.emplace_back();
        record.name = row;
        for (const auto& [prefix, actions, blow, turn, bound] :
             {std::tuple{"grd_", &record.groundActions, &record.groundBlowRate, &record.groundTurn,
                         &record.groundBound},
              std::tuple{"air_", &record.airActions, &record.airBlowRate, &record.airTurn,
                         &record.airBound}}) {
            const std::string p = prefix;
            for (std::size_t i = 0; i < 10; ++i) {
                std::string action = csv->getCell(kTmpTable, row, p + indexed("action", i));
                if (!action.empty()) {
                    actions->push_back(std::move(action));
                }
            }
            *blow = csv->getVector(kTmpTable, row, p + "blowrate");
            *turn = csv->getBool(kTmpTable, row, p + "rotblow");
            *bound = csv->getBool(kTmpTable, row, p + "bound");
        }
        record.beforeMoveRate = csv->getFloat(kTmpTable, row, "bef_moverate");
    }
    csv->removeTable(kTmpTable);
}

const ActDamageRecord* ActAdjustDamageDataBase::find(std::string_view name) const {
    return findByName(_records, name);
}

void ActMotionBlendDataBase::loadTable(const void* text, std::size_t size) {
    Lock lock(dataBaseMutex());
    CsvAccesser* csv = CsvAccesser::getInstance();
    csv->registTable(text, size, kTmpTable);
    const std::vector<std::string> columns = csv->getColumnNames(kTmpTable);
    for (const std::string& row : csv->getRowNames(kTmpTable)) {
        const std::string name = csv->getCell(kTmpTable, row, "motion_name");
        ActMotionBlendRecord* record = const_cast<ActMotionBlendRecord*>(find(name));
        if (record != nullptr) {
            record->entries.clear();
        } else {
            record = &_records.emplace_back();
            record->name = name;
        }
        for (const std::string& column : columns) {
            if (column.rfind("qmo_file", 0) != 0) {
                continue;
            }
            std::string file = csv->getCell(kTmpTable, row, column);
            if (file.empty()) {
                continue;
            }
            const std::string suffix = column.substr(8);
            record->entries.push_back({std::move(file), csv->getFloat(kTmpTable, row, "blend_rateX" + suffix),
                                       csv->getFloat(kTmpTable, row, "blend_rateY" + suffix)});
        }
    }
    csv->removeTable(kTmpTable);
}

const ActMotionBlendRecord* ActMotionBlendDataBase::find(std::string_view name) const {
    return findByName(_records, name);
}

} // namespace XelEngine::Component::Action
