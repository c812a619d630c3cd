#pragma once

#include "Runtime/Private/DataBase/DataBaseStruct.h"
#include "Runtime/Private/DataBase/TextConvert.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace XelEngine {

class ListDataBase;
class EventDataBase;

// One event of a timeline. Copies share the data block (taken from the engine CPU arena); whoever
// created the record frees the block through the arena. Getters leave the record unchanged.
// Threads: the thread that owns the timeline; data bases must not be reloaded while records are read.
struct sEvent {
    const EventDataBase* eventDataBase = nullptr;
    const ListDataBase* listDataBase = nullptr;
    std::string name;
    float startFrame = 0.0f;
    float endFrame = -1.0f;
    std::string syntax;
    std::int32_t syntaxTiming = 0;
    std::uint8_t* data = nullptr;
    std::int32_t id = 0;
    std::int32_t typeIndex = 0;
    std::int32_t presetMark = 0;
    std::vector<std::int16_t> usedCounts;

    // The empty record: no data bases, no data.
    sEvent() = default;
    // A record of the named type with its default values written.
    sEvent(const EventDataBase* dataBase, std::string typeName, const ListDataBase* lists);

    std::int32_t getInt(std::string_view path, std::int32_t index = 0) const;
    float getFloat(std::string_view path, std::int32_t index = 0) const;
    bool getBool(std::string_view path, std::int32_t index = 0) const;
    std::string getString(std::string_view path, std::int32_t index = 0) const;
    SyntaxVector getVector(std::string_view path, std::int32_t index = 0) const;
    std::string getListItemName(std::string_view path, std::int32_t index = 0) const;
    sEvent getSubEvent(std::string_view path, std::int32_t index = 0) const;
    std::vector<sEvent> getSubEvents(std::string name) const;
    sVariableInfo getVariableInfo(std::string name) const;
    std::int32_t getTiming() const;

private:
    sVariablePlace find(std::string_view path, std::int32_t index) const;
    std::string valueText(const sVariablePlace& place) const;
    std::string slotText(const sVariablePlace& place) const;
};

// Definitions of event types: typed variables with defaults and the data block layout.
// Loading and clearing hold dataBaseMutex(). Threads: loaders on the data-pack loader and update
// threads; reads on the update thread.
class EventDataBase {
public:
    EventDataBase() = default;
    virtual ~EventDataBase() = default;
    EventDataBase(const EventDataBase&) = delete;
    EventDataBase& operator=(const EventDataBase&) = delete;

    // Mode 0 replaces existing types, 1 keeps them, 2 merges into them; new types are always added.
    virtual void loadTable(std::string_view table, const ListDataBase* lists, int mode, bool editorData);
    virtual void loadFromText(const void* text, std::size_t size, const ListDataBase* lists, int mode,
                              bool editorData);
    virtual void clear();
    virtual void exportTable(std::string_view table);

    std::int32_t findEventIndex(std::string_view name) const;
    std::string getEventName(std::int32_t index) const;
    std::int32_t getDataSize(std::int32_t index) const;
    const std::vector<sEventInfo>& events() const { return _events; }

    sVariablePlace _findVariable(std::int32_t typeIndex, std::string_view path, std::int32_t index) const;
    void _layoutVariables(std::string_view typeName);
    // False, and nothing registered, when a variable embeds a type that is not registered or that
    // contains the type itself.
    bool _registEventInfo(std::string_view name, sEventInfo info, const ListDataBase* lists);
    bool _changeEventVariable(sEvent& record, std::string path, std::int32_t index, std::string value) const;
    bool _resizeVariableArray(sEvent& record, std::string name, std::int32_t count) const;
    void _loadTable(std::string_view table, int mode, bool editorData, const ListDataBase* lists);
    std::int32_t _typeCodeFromNames(std::string_view row, std::size_t index, std::string_view table) const;

    // Bytes one element of a code takes (an embedded event: its type's data size).
    std::int32_t elementSize(std::int32_t code) const;

protected:
    std::vector<sEventInfo> _events;

private:
    std::int32_t dataSize(std::int32_t index, std::vector<bool>& visiting) const;
    bool embedsSafely(std::int32_t code, std::int32_t selfIndex) const;
    std::int32_t resolveTypeCode(const std::string& typeText, const ListDataBase* lists, std::string_view row,
                                 std::size_t index, std::string_view table) const;
    sVariableInfo readVariable(std::string_view table, std::string_view row, std::size_t index,
                               bool editorData, const ListDataBase* lists) const;
};

// Appends one record per row of a timeline table (ids continue after the largest id in the list).
// Threads: as the data base loaders.
void createEventsFromTable(std::string_view table, std::vector<sEvent>& events, const EventDataBase& dataBase,
                           const ListDataBase* lists);

} // namespace XelEngine
