#include "Runtime/Private/DataBase/ListDataBase.h"

#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/TextConvert.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <atomic>

namespace XelEngine {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

std::string listIndexed(const char* base, std::size_t k) {
    return base + std::to_string(k);
}

void readItems(const CsvAccesser& csv, std::string_view table, const std::string& row, sListInfo& list,
               bool insertAtIndex) {
    for (std::size_t k = 0;; ++k) {
        std::string name = csv.getCell(table, row, listIndexed("i_name", k));
        if (name.empty()) {
            return;
        }
        std::string value = csv.getCell(table, row, listIndexed("i_var", k));
        std::string memo = csv.getCell(table, row, listIndexed("i_memo", k));
        if (insertAtIndex) {
            const auto found = std::find_if(list.items.begin(), list.items.end(),
                                            [&](const sListItem& item) { return item.name == name; });
            if (found != list.items.end()) {
                found->value = std::move(value);
                found->memo = std::move(memo);
                continue;
            }
            const std::size_t at = std::min(k, list.items.size());
            list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at),
                              {std::move(name), std::move(value), std::move(memo)});
        } else {
            list.items.push_back({std::move(name), std::move(value), std::move(memo)});
        }
    }
}

std::atomic<BlendRatioReader> g_blendReader{nullptr};

void resetListDataBaseForTesting() {
    g_blendReader.store(nullptr);
}

const Xellib::SingletonResetRegistration g_resetListDataBase(&resetListDataBaseForTesting);

struct BuiltinVariables {
    std::vector<sVariableInfo> table;
    BuiltinVariables() {
        for (const auto& [name, memo] :
             {std::pair{"BLEND_X",
                        "\x83\x75\x83\x8c\x83\x93\x83\x68\x83\x82\x81\x5b\x83\x56\x83\x87\x83\x93\x82\xcc"
                        "X\x8a\x84\x8d\x87\x92\x6c\x82\xf0\x8e\x51\x8f\xc6\x82\xb7\x82\xe9"},
              std::pair{"BLEND_Y",
                        "\x83\x75\x83\x8c\x83\x93\x83\x68\x83\x82\x81\x5b\x83\x56\x83\x87\x83\x93\x82\xcc"
                        "Y\x8a\x84\x8d\x87\x92\x6c\x82\xf0\x8e\x51\x8f\xc6\x82\xb7\x82\xe9"}}) {
            sVariableInfo info;
            info.name = name;
            info.nameHash = Xellib::hashName(name);
            info.type = kTypeFloat;
            info.typeText = "FLOAT";
            info.memo = memo;
            table.push_back(std::move(info));
        }
    }
};

int findBuiltinIndex(std::string_view name) {
    const auto& table = Xellib::Singleton<BuiltinVariables>::instance().table;
    const std::uint32_t hash = Xellib::hashName(name);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].nameHash == hash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

sListInfo* ListDataBase::findListMutable(std::string_view name) {
    for (sListInfo& list : _lists) {
        if (list.name == name) {
            return &list;
        }
    }
    return nullptr;
}

const sListInfo* ListDataBase::findList(std::string_view name) const {
    return const_cast<ListDataBase*>(this)->findListMutable(name);
}

const sListItem* ListDataBase::findItem(std::string_view list, std::string_view item) const {
    const sListInfo* found = findList(list);
    if (found == nullptr) {
        return nullptr;
    }
    for (const sListItem& entry : found->items) {
        if (entry.name == item) {
            return &entry;
        }
    }
    return nullptr;
}

std::string ListDataBase::getItemValue(int listIndex, std::string_view item) const {
    Lock lock(dataBaseMutex());
    if (listIndex < 0 || static_cast<std::size_t>(listIndex) >= _lists.size()) {
        return {};
    }
    for (const sListItem& entry : _lists[static_cast<std::size_t>(listIndex)].items) {
        if (entry.name == item) {
            return entry.value;
        }
    }
    return {};
}

std::vector<std::string> ListDataBase::getListNames() const {
    Lock lock(dataBaseMutex());
    std::vector<std::string> names;
    names.reserve(_lists.size());
    for (const sListInfo& list : _lists) {
        names.push_back(list.name);
    }
    return names;
}

void ListDataBase::loadTable(std::string_view table, int mode, bool /*editorData*/) {
    Lock lock(dataBaseMutex());
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    for (const std::string& row : csv.getRowNames(table)) {
        sListInfo* list = findListMutable(row);
        if (list != nullptr) {
            if (mode == 0) {
                list->items.clear();
            } else if (mode != 2) {
                continue;
            }
            list->kind = csv.getInt(table, row, "type");
            list->memo = csv.getCell(table, row, "memo");
            readItems(csv, table, row, *list, true);
            continue;
        }
        sListInfo fresh;
        fresh.name = row;
        fresh.kind = csv.getInt(table, row, "type");
        fresh.memo = csv.getCell(table, row, "memo");
        readItems(csv, table, row, fresh, false);
        _lists.push_back(std::move(fresh));
    }
}

void ListDataBase::loadFromText(const void* text, std::size_t size, int mode, bool editorData) {
    Lock lock(dataBaseMutex());
    CsvAccesser* csv = CsvAccesser::getInstance();
    csv->registTable(text, size, "__TMP_CSV_NAME__");
    loadTable("__TMP_CSV_NAME__", mode, editorData);
    csv->removeTable("__TMP_CSV_NAME__");
}

void ListDataBase::clear() {
    Lock lock(dataBaseMutex());
    _lists.clear();
}

void ListDataBase::exportTable(std::string_view table) {
    Lock lock(dataBaseMutex());
    std::size_t n = 0;
    for (const sListInfo& list : _lists) {
        n = std::max(n, list.items.size());
    }
    std::vector<std::string> columns{"memo", "type"};
    for (const char* base : {"i_name", "i_var", "i_memo"}) {
        for (std::size_t k = 0; k < n; ++k) {
            columns.push_back(listIndexed(base, k));
        }
    }
    CsvAccesser* csv = CsvAccesser::getInstance();
    csv->createTable(table, columns);
    for (const sListInfo& list : _lists) {
        csv->addRow(table, list.name);
        csv->setCell(table, list.name, "memo", list.memo);
        csv->setCell(table, list.name, "type", intToString(list.kind));
        for (std::size_t k = 0; k < list.items.size(); ++k) {
            csv->setCell(table, list.name, listIndexed("i_name", k), list.items[k].name);
            csv->setCell(table, list.name, listIndexed("i_var", k), list.items[k].value);
            csv->setCell(table, list.name, listIndexed("i_memo", k), list.items[k].memo);
        }
    }
}

sVariableInfo findBuiltinVariableInfo(std::string_view name) {
    const int index = findBuiltinIndex(name);
    if (index < 0) {
        return {};
    }
    return Xellib::Singleton<BuiltinVariables>::instance().table[static_cast<std::size_t>(index)];
}

void setBlendRatioReader(BlendRatioReader reader) {
    g_blendReader.store(reader);
}

std::string getBuiltinVariableText(std::string_view name, const void* player) {
    const int index = findBuiltinIndex(name);
    const BlendRatioReader reader = g_blendReader.load();
    float x = 0.0f;
    float y = 0.0f;
    if (index < 0 || reader == nullptr || !reader(player, x, y)) {
        return {};
    }
    return floatToString(index == 0 ? x : y);
}

} // namespace XelEngine
