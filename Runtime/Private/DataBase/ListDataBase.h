#pragma once

#include "Runtime/Private/DataBase/DataBaseStruct.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace XelEngine {

// Named enumeration lists read from CSV tables; type code 15 + index refers to list index.
// Loading and clearing hold dataBaseMutex(). Threads: loaders on the data-pack loader and update
// threads; reads on the update thread.
class ListDataBase {
public:
    ListDataBase() = default;
    virtual ~ListDataBase() = default;
    ListDataBase(const ListDataBase&) = delete;
    ListDataBase& operator=(const ListDataBase&) = delete;

    // Mode 0 replaces the items of existing lists, 2 merges into them, others leave them; new lists
    // are added in every mode.
    virtual void loadTable(std::string_view table, int mode, bool editorData);
    virtual void loadFromText(const void* text, std::size_t size, int mode, bool editorData);
    virtual void clear();
    virtual void exportTable(std::string_view table);

    std::vector<std::string> getListNames() const;
    const sListInfo* findList(std::string_view name) const;
    const sListItem* findItem(std::string_view list, std::string_view item) const;
    std::string getItemValue(int listIndex, std::string_view item) const;
    const std::vector<sListInfo>& lists() const { return _lists; }

private:
    sListInfo* findListMutable(std::string_view name);

    std::vector<sListInfo> _lists;
};

// The built-in variables "BLEND_X" and "BLEND_Y" that every event player offers.
sVariableInfo findBuiltinVariableInfo(std::string_view name);

// An action manager installs this at start-up: it gives a player's current blend ratios X and Y, or
// false when the player is not an action manager.
using BlendRatioReader = bool (*)(const void* player, float& x, float& y);
void setBlendRatioReader(BlendRatioReader reader);
// The current value of a built-in variable as text; empty for other names or players.
// Threads: update thread.
std::string getBuiltinVariableText(std::string_view name, const void* player);

} // namespace XelEngine
