/*
 * Keeps the definitions of event types and builds records of them as packed byte blocks. A
 * definition comes from a CSV row: its type texts become type codes, embedded events are checked
 * for cycles, and each variable gets a byte offset. A record allocates a block of its type's size
 * and fills it with the initial texts; later reads and writes resolve a path and an element index
 * to an offset, size and type code. Embedded types must be defined before the types that hold
 * them. Loading, registering and clearing definitions hold the recursive lock shared with the CSV
 * tables.
 */
#include "Runtime/Private/DataBase/EventDataBase.h"

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/DataBase/ActionNames.h"
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/ListDataBase.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace XelEngine {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr std::size_t kScratchSize = 256;
// The position is the type code, so the order must stay that of kTypeInt to kTypeVector3.
constexpr const char* kBaseTypeTexts[] = {"INT", "BOOL", "STRING", "FLOAT", "VECTOR3"};

std::string indexed(const char* base, std::size_t k) {
    return base + std::to_string(k);
}

// Sums are kept in 64 bits and cut here to the largest int32, so a huge array count does not wrap
// to a negative size.
std::int32_t clampSize(std::int64_t size) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

// Compares hashes and returns the first match. The position is written to at on success alone. The
// pointer holds until the type's variables change.
const sVariableInfo* findVariableByHash(const sEventInfo& type, std::string_view name,
                                        std::size_t* at = nullptr) {
    const std::uint32_t hash = Xellib::hashName(name);
    for (std::size_t i = 0; i < type.variables.size(); ++i) {
        if (type.variables[i].nameHash == hash) {
            if (at != nullptr) {
                *at = i;
            }
            return &type.variables[i];
        }
    }
    return nullptr;
}

// The name of list (code - 15) of a list data base, or null.
const std::string* listNameOf(const ListDataBase* lists, std::int32_t code) {
    // Event codes have the top bit set and so are negative, which the lower bound keeps out along
    // with the plain types. Code 17 gives list 2.
    if (lists == nullptr || code < kTypeFirstList) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(code - kTypeFirstList);
    return index < lists->lists().size() ? &lists->lists()[index].name : nullptr;
}

} // namespace

// ---- definitions ----

std::int32_t EventDataBase::findEventIndex(std::string_view name) const {
    const std::uint32_t hash = Xellib::hashName(name);
    for (std::size_t i = 0; i < _events.size(); ++i) {
        if (_events[i].nameHash == hash) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::string EventDataBase::getEventName(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _events.size()) {
        return {};
    }
    return _events[static_cast<std::size_t>(index)].name;
}

std::int32_t EventDataBase::getDataSize(std::int32_t index) const {
    std::vector<bool> visiting(_events.size(), false);
    return dataSize(index, visiting);
}

// Adds up element size times array count over the variables and descends into embedded events. An
// INT plus a VECTOR3 array of two gives 4 + 2 * 12 = 28 bytes.
std::int32_t EventDataBase::dataSize(std::int32_t index, std::vector<bool>& visiting) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _events.size() ||
        visiting[static_cast<std::size_t>(index)]) {
        return 0; // a cycle left by renumbering has no size rather than an endless one
    }
    // The mark covers the types on the current path and is taken back below, so a type embedded
    // twice side by side is counted twice.
    visiting[static_cast<std::size_t>(index)] = true;
    std::int64_t sum = 0;
    for (const sVariableInfo& v : _events[static_cast<std::size_t>(index)].variables) {
        const std::int64_t element =
            isEventTypeCode(v.type) ? dataSize(eventTypeIndexOf(v.type), visiting) : elementSize(v.type);
        sum += element * std::max(v.arrayCount, 1);
    }
    visiting[static_cast<std::size_t>(index)] = false;
    return clampSize(sum);
}

// Size of one element, without the array count. Text kinds and list items share the 64-byte slot,
// and -1 has size 0.
std::int32_t EventDataBase::elementSize(std::int32_t code) const {
    if (isEventTypeCode(code)) {
        return getDataSize(eventTypeIndexOf(code));
    }
    switch (code) {
    case kTypeInt:
    case kTypeFloat:
        return 4;
    case kTypeBool:
        return 1;
    case kTypeVector3:
        return 12;
    default:
        return code >= 0 ? static_cast<std::int32_t>(kTextSlotSize) : 0;
    }
}

sVariablePlace EventDataBase::_findVariable(std::int32_t typeIndex, std::string_view path,
                                            std::int32_t index) const {
    // Resolves the part before the first $ in this type and hands the rest to the embedded type.
    // The index picks an element of the outer variable, while the inner steps use element 0. A
    // result of type -1 means not found.
    if (typeIndex < 0 || static_cast<std::size_t>(typeIndex) >= _events.size()) {
        return {};
    }
    const sEventInfo& type = _events[static_cast<std::size_t>(typeIndex)];
    const std::size_t dollar = path.find('$');
    const std::string_view outer = path.substr(0, dollar);
    std::size_t at = 0;
    const sVariableInfo* v = findVariableByHash(type, outer, &at);
    // Indexes run up to the declared array count, not the number a record has in use. A variable
    // that has no offset yet counts as not found.
    if (v == nullptr || index < 0 || index >= v->arrayCount || at >= type.offsets.size()) {
        return {};
    }
    const std::int64_t e = elementSize(v->type);
    const std::int64_t base = static_cast<std::int64_t>(type.offsets[at]) + index * e;
    if (dollar == std::string_view::npos) {
        return {static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(e), v->type};
    }
    if (!isEventTypeCode(v->type)) {
        return {};
    }
    const sVariablePlace inner = _findVariable(eventTypeIndexOf(v->type), path.substr(dollar + 1), 0);
    if (inner.type == -1) {
        return {};
    }
    // The inner offset counts from the start of the embedded event. With an array b at offset 4,
    // made of an 8-byte type whose y lies at 4, the path b$y with index 1 gives 4 + 8 + 4 = 16.
    return {static_cast<std::uint32_t>(base + inner.offset), inner.size, inner.type};
}

// Variables follow one another without alignment gaps: BOOL, INT and VECTOR3 get offsets 0, 1 and
// 5. That is why values are copied with memcpy and not read through typed pointers. It must run
// again after a change of a type's variables, their types or array counts.
void EventDataBase::_layoutVariables(std::string_view typeName) {
    for (sEventInfo& type : _events) {
        if (type.name != typeName) {
            continue;
        }
        type.offsets.clear();
        std::int64_t sum = 0;
        for (const sVariableInfo& v : type.variables) {
            type.offsets.push_back(clampSize(sum));
            sum += static_cast<std::int64_t>(elementSize(v.type)) * std::max(v.arrayCount, 1);
        }
        return;
    }
}

// Tells whether a variable of this code can join type selfIndex without the type containing
// itself. It walks the types reachable from the embedded one: if B already holds A, then A may not
// take B. Codes that are not events pass.
bool EventDataBase::embedsSafely(std::int32_t code, std::int32_t selfIndex) const {
    if (!isEventTypeCode(code)) {
        return true;
    }
    const std::int32_t first = eventTypeIndexOf(code);
    // An index past the end names no type. For a type still being added, selfIndex equals
    // _events.size(), so embedding itself is refused here too.
    if (first == selfIndex || static_cast<std::size_t>(first) >= _events.size()) {
        return false;
    }
    std::vector<bool> seen(_events.size(), false);
    std::vector<std::int32_t> stack{first};
    while (!stack.empty()) {
        const std::int32_t t = stack.back();
        stack.pop_back();
        if (t == selfIndex) {
            return false;
        }
        // The seen marks end the walk even where stored types already form a ring, and keep a
        // shared type from being expanded twice.
        if (static_cast<std::size_t>(t) >= _events.size() || seen[static_cast<std::size_t>(t)]) {
            continue;
        }
        seen[static_cast<std::size_t>(t)] = true;
        for (const sVariableInfo& v : _events[static_cast<std::size_t>(t)].variables) {
            if (isEventTypeCode(v.type)) {
                stack.push_back(eventTypeIndexOf(v.type));
            }
        }
    }
    return true;
}

// Brings the type texts in line with their codes, checks the embedded events, then stores the
// definition and lays it out. Returns false with the list of types unchanged when a variable would
// close a cycle or refers to an unknown event type.
bool EventDataBase::_registEventInfo(std::string_view name, sEventInfo info, const ListDataBase* lists) {
    Lock lock(dataBaseMutex());
    for (sVariableInfo& v : info.variables) {
        if (v.type >= 0 && v.type <= kTypeVector3) {
            v.typeText = kBaseTypeTexts[v.type];
        } else if (isEventTypeCode(v.type)) {
            const std::int32_t index = eventTypeIndexOf(v.type);
            if (static_cast<std::size_t>(index) < _events.size()) {
                v.typeText = _events[static_cast<std::size_t>(index)].name;
            }
        } else if (v.type >= kTypeFirstList) {
            if (const std::string* listName = listNameOf(lists, v.type)) {
                v.typeText = *listName;
            }
        } else if (v.type >= 5) {
            // Codes 5 to 14 keep their text unless it is also the name of a base type, list or
            // event type. resolveTypeCode tries those names before the number, so code 7 with the
            // text INT would come back as 0 after an export and reload; with the text cleared, the
            // number decides.
            bool taken = v.typeText.empty();
            for (const char* base : kBaseTypeTexts) {
                taken = taken || v.typeText == base;
            }
            if (lists != nullptr) {
                for (const sListInfo& list : lists->lists()) {
                    taken = taken || list.name == v.typeText;
                }
            }
            for (const sEventInfo& type : _events) {
                taken = taken || type.name == v.typeText;
            }
            if (taken) {
                v.typeText.clear();
            }
        }
    }
    auto existing =
        std::find_if(_events.begin(), _events.end(), [&](const sEventInfo& e) { return e.name == name; });
    const auto selfIndex = static_cast<std::int32_t>(existing - _events.begin());
    for (const sVariableInfo& v : info.variables) {
        if (!embedsSafely(v.type, selfIndex)) {
            return false;
        }
    }
    // The hash always follows the name, also for a definition that replaces a type in place.
    info.nameHash = Xellib::hashName(info.name);
    // Replacing in place keeps the index, and with it the event codes of the types that embed this
    // one.
    if (existing != _events.end()) {
        *existing = std::move(info);
    } else {
        _events.push_back(std::move(info));
    }
    _layoutVariables(name);
    return true;
}

void EventDataBase::clear() {
    Lock lock(dataBaseMutex());
    _events.clear();
}

// ---- values ----

bool EventDataBase::_changeEventVariable(sEvent& record, std::string path, std::int32_t index,
                                         std::string value) const {
    Lock lock(dataBaseMutex());
    // The place comes from the current layout of the record's type, so nothing is written unless
    // path and index resolve. An embedded event cannot be set as a whole; its variables are
    // addressed as outer$inner.
    const sVariablePlace place = _findVariable(record.typeIndex, std::move(path), index);
    if (place.type == -1 || isEventTypeCode(place.type) || record.data == nullptr ||
        place.size > kScratchSize) {
        return false;
    }
    auto* scratch = static_cast<std::uint8_t*>(
        Xellib::CpuMemAlign(16, kScratchSize, "Runtime\\Private\\DataBase\\DataBaseStruct",
                            "XelEngine::EventDataBase::_changeEventVariable", 1354));
    if (scratch == nullptr) {
        return false;
    }
    // The whole slot is copied later, so the zeros end a short text and wipe what is left of a
    // longer earlier one.
    std::memset(scratch, 0, kScratchSize);
    auto putText = [&](const std::string& text) {
        // A text of 64 bytes or more fills the slot without a closing NUL; slotText allows for
        // that by stopping at the slot size.
        std::memcpy(scratch, text.data(), std::min<std::size_t>(place.size, text.size()));
    };
    switch (place.type) {
    case kTypeInt: {
        const std::int32_t v = stringToInt(value);
        std::memcpy(scratch, &v, 4);
        break;
    }
    case kTypeBool:
        scratch[0] = stringToBool(value) ? 1 : 0;
        break;
    case kTypeFloat: {
        const float v = stringToFloat(value);
        std::memcpy(scratch, &v, 4);
        break;
    }
    case kTypeVector3: {
        const SyntaxVector v = stringToVector(value);
        std::memcpy(scratch, v.data(), 12);
        break;
    }
    default:
        // A list variable stores the item's name, whichever of name or value was given. With an
        // item named Red of value 3, writing 3 stores Red. A text that matches no item is stored
        // as it is.
        if (place.type >= kTypeFirstList) {
            const std::string* listName = listNameOf(record.listDataBase, place.type);
            const sListInfo* list = listName != nullptr ? record.listDataBase->findList(*listName) : nullptr;
            const std::string* chosen = &value;
            if (list != nullptr) {
                for (const sListItem& item : list->items) {
                    if (item.name == value || item.value == value) {
                        chosen = &item.name;
                        break;
                    }
                }
            }
            putText(*chosen);
        } else {
            putText(value);
        }
        break;
    }
    std::memcpy(record.data + place.offset, scratch, place.size);
    Xellib::MemFree(scratch);
    return true;
}

// Sets how many elements of an array count as used and gives the newly used ones their initial
// text. The type is looked up by the record's name in the record's own data base, and the variable
// among that type's own, so a path into an embedded event returns false.
bool EventDataBase::_resizeVariableArray(sEvent& record, std::string name, std::int32_t count) const {
    Lock lock(dataBaseMutex());
    const EventDataBase* own = record.eventDataBase;
    if (own == nullptr) {
        return false;
    }
    const std::int32_t t = own->findEventIndex(record.name);
    if (t < 0) {
        return false;
    }
    std::size_t at = 0;
    const sVariableInfo* v = findVariableByHash(own->_events[static_cast<std::size_t>(t)], name, &at);
    if (v == nullptr || at >= record.usedCounts.size()) {
        return false;
    }
    // Keeps the count from 1 to the declared size: with a size of 4, a request for 9 gives 4 and
    // one for 0 gives 1.
    const std::int32_t target = std::max(std::min(count, v->arrayCount), 1);
    const sVariableInfo variable = *v;
    // Runs when the count grows. Elements already in use keep their values, and shrinking leaves
    // the bytes as they are.
    for (std::int32_t j = record.usedCounts[at]; j < target; ++j) {
        _changeEventVariable(record, variable.name, j, variable.initText);
    }
    // The count is stored in 16 bits, so it is capped at 32767.
    record.usedCounts[at] = static_cast<std::int16_t>(std::min<std::int32_t>(target, 0x7FFF));
    return true;
}

// ---- records ----

sEvent::sEvent(const EventDataBase* dataBase, std::string typeName, const ListDataBase* lists)
    : eventDataBase(dataBase), listDataBase(lists), name(std::move(typeName)), typeIndex(-1) {
    // Each early return leaves a record whose find() reports no variable, so the getters answer
    // with their defaults.
    if (dataBase == nullptr) {
        return;
    }
    Lock lock(dataBaseMutex());
    typeIndex = dataBase->findEventIndex(name);
    if (typeIndex < 0) {
        return;
    }
    const sEventInfo& type = dataBase->events()[static_cast<std::size_t>(typeIndex)];
    usedCounts.assign(type.variables.size(), 1);
    const std::int32_t size = dataBase->getDataSize(typeIndex);
    if (size > 0) {
        if (EngineMemory* memory = getEngineMemory()) {
            data = static_cast<std::uint8_t*>(memory->allocCpu(static_cast<std::uint32_t>(size), 16));
        }
    }
    if (data == nullptr) {
        return;
    }
    std::memset(data, 0, static_cast<std::size_t>(size));
    // By now typeIndex, data and listDataBase are set, which _changeEventVariable needs to resolve
    // a path and store a value.
    for (const sVariableInfo& v : type.variables) {
        if (isEventTypeCode(v.type)) {
            const std::int32_t inner = eventTypeIndexOf(v.type);
            if (static_cast<std::size_t>(inner) >= dataBase->events().size()) {
                continue;
            }
            // An embedded event is filled from the initial texts of its own variables and not from
            // v.initText, once for each element j of the outer array. For pos holding x, the path
            // is pos$x.
            for (const sVariableInfo& m : dataBase->events()[static_cast<std::size_t>(inner)].variables) {
                for (std::int32_t j = 0; j < v.arrayCount; ++j) {
                    dataBase->_changeEventVariable(*this, v.name + "$" + m.name, j, m.initText);
                }
            }
        } else {
            for (std::int32_t j = 0; j < v.arrayCount; ++j) {
                dataBase->_changeEventVariable(*this, v.name, j, v.initText);
            }
        }
    }
}

// Common entry of the getters. With no data it reports type -1, so a getter that has checked the
// type may go on to read data + place.offset.
sVariablePlace sEvent::find(std::string_view path, std::int32_t index) const {
    if (eventDataBase == nullptr || data == nullptr) {
        return {};
    }
    return eventDataBase->_findVariable(typeIndex, path, index);
}

std::string sEvent::slotText(const sVariablePlace& place) const {
    const auto* slot = reinterpret_cast<const char*>(data + place.offset);
    const void* nul = std::memchr(slot, 0, place.size);
    return std::string(slot, nul == nullptr ? place.size
                                            : static_cast<std::size_t>(static_cast<const char*>(nul) - slot));
}

// The value as the getters' text forms give it; list values are the item's value text.
std::string sEvent::valueText(const sVariablePlace& place) const {
    // Callers sort out type -1 and embedded events first, since the default branch would take them
    // for texts.
    const std::uint8_t* slot = data + place.offset;
    switch (place.type) {
    case kTypeInt: {
        std::int32_t v;
        std::memcpy(&v, slot, 4);
        return intToString(v);
    }
    case kTypeBool:
        return boolToString(slot[0] != 0);
    case kTypeFloat: {
        float v;
        std::memcpy(&v, slot, 4);
        return floatToString(v);
    }
    case kTypeVector3: {
        SyntaxVector v{0, 0, 0, 1};
        std::memcpy(v.data(), slot, 12);
        return vectorToString(v);
    }
    default:
        // The slot holds an item name, so the list data base is needed to get at the value;
        // without one the result is empty.
        if (place.type >= kTypeFirstList && listDataBase != nullptr) {
            return listDataBase->getItemValue(place.type - kTypeFirstList, slotText(place));
        }
        return place.type >= kTypeFirstList ? std::string{} : slotText(place);
    }
}

std::int32_t sEvent::getInt(std::string_view path, std::int32_t index) const {
    const sVariablePlace place = find(path, index);
    if (place.type == -1 || isEventTypeCode(place.type)) {
        return 0;
    }
    const std::uint8_t* slot = data + place.offset;
    if (place.type == kTypeInt) {
        std::int32_t v;
        std::memcpy(&v, slot, 4);
        return v;
    }
    if (place.type == kTypeBool) {
        return slot[0] != 0 ? 1 : 0;
    }
    if (place.type == kTypeFloat) {
        float v;
        std::memcpy(&v, slot, 4);
        // Converting a float outside the int32 range is undefined in C++, so such values go to the
        // nearest limit. NaN fails these comparisons and v > 0 as well, and gives the smallest
        // int32. Within the range, 3.9 becomes 3 and -3.9 becomes -3.
        if (!(v > -2147483648.0f && v < 2147483648.0f)) {
            return v > 0 ? std::numeric_limits<std::int32_t>::max()
                         : std::numeric_limits<std::int32_t>::min();
        }
        return static_cast<std::int32_t>(v);
    }
    // Texts, lists and vectors are converted from their text form, for a list the value of the
    // item and not its name.
    return stringToInt(valueText(place));
}

float sEvent::getFloat(std::string_view path, std::int32_t index) const {
    const sVariablePlace place = find(path, index);
    if (place.type == -1 || isEventTypeCode(place.type)) {
        return 0.0f;
    }
    const std::uint8_t* slot = data + place.offset;
    if (place.type == kTypeInt) {
        std::int32_t v;
        std::memcpy(&v, slot, 4);
        return static_cast<float>(v);
    }
    if (place.type == kTypeBool) {
        return slot[0] != 0 ? 1.0f : 0.0f;
    }
    if (place.type == kTypeFloat) {
        float v;
        std::memcpy(&v, slot, 4);
        return v;
    }
    return stringToFloat(valueText(place));
}

bool sEvent::getBool(std::string_view path, std::int32_t index) const {
    const sVariablePlace place = find(path, index);
    if (place.type == -1 || isEventTypeCode(place.type)) {
        return false;
    }
    if (place.type == kTypeInt) {
        return getInt(path, index) != 0;
    }
    if (place.type == kTypeBool) {
        return data[place.offset] != 0;
    }
    // A list item is true when its value reads as a number other than 0. The remaining types,
    // FLOAT among them, are judged by stringToBool from their text.
    if (place.type >= kTypeFirstList) {
        return stringToInt(valueText(place)) != 0;
    }
    return stringToBool(valueText(place));
}

std::string sEvent::getString(std::string_view path, std::int32_t index) const {
    const sVariablePlace place = find(path, index);
    if (place.type == -1 || isEventTypeCode(place.type)) {
        return {};
    }
    std::string text = valueText(place);
    // When no value text comes back for a list item, the stored name stands in for it.
    if (text.empty() && place.type >= kTypeFirstList) {
        return slotText(place);
    }
    return text;
}

SyntaxVector sEvent::getVector(std::string_view path, std::int32_t index) const {
    const sVariablePlace place = find(path, index);
    if (place.type == -1 || isEventTypeCode(place.type)) {
        return {0, 0, 0, 1};
    }
    if (place.type == kTypeVector3) {
        SyntaxVector v{0, 0, 0, 1};
        std::memcpy(v.data(), data + place.offset, 12);
        return v;
    }
    return stringToVector(valueText(place));
}

// Gives the stored name without asking the list data base, so it also works for a record that has
// none.
std::string sEvent::getListItemName(std::string_view path, std::int32_t index) const {
    const sVariablePlace place = find(path, index);
    if (place.type < kTypeFirstList || isEventTypeCode(place.type)) {
        return {};
    }
    return slotText(place);
}

// The result's data points into this record's block, so it sees the current bytes and the block
// must outlive it. A path that does not lead to an embedded event gives an empty record.
sEvent sEvent::getSubEvent(std::string_view path, std::int32_t index) const {
    const sVariablePlace place = find(path, index);
    if (!isEventTypeCode(place.type)) {
        return {};
    }
    sEvent view;
    view.eventDataBase = eventDataBase;
    view.listDataBase = listDataBase;
    view.typeIndex = eventTypeIndexOf(place.type);
    view.name = eventDataBase->getEventName(view.typeIndex);
    view.startFrame = -1.0f;
    view.endFrame = -1.0f;
    view.data = data + place.offset;
    return view;
}

// Gives one view per declared element, not per used one. An unknown variable still gives one empty
// record, because the count is at least 1.
std::vector<sEvent> sEvent::getSubEvents(std::string variable) const {
    const sVariableInfo info = getVariableInfo(variable);
    std::vector<sEvent> views;
    for (std::int32_t k = 0; k < std::max(info.arrayCount, 1); ++k) {
        views.push_back(getSubEvent(variable, k));
    }
    return views;
}

// Returns a copy, so the result stays valid when the definitions change. Type -1 is also what an
// unknown variable gives.
sVariableInfo sEvent::getVariableInfo(std::string variable) const {
    if (eventDataBase == nullptr) {
        return {};
    }
    const std::int32_t t = eventDataBase->findEventIndex(name);
    if (t < 0) {
        return {};
    }
    const sVariableInfo* v =
        findVariableByHash(eventDataBase->events()[static_cast<std::size_t>(t)], variable);
    return v == nullptr ? sVariableInfo{} : *v;
}

std::int32_t sEvent::getTiming() const {
    if (eventDataBase == nullptr) {
        return 0;
    }
    const std::int32_t t = eventDataBase->findEventIndex(name);
    return t < 0 ? 0 : eventDataBase->events()[static_cast<std::size_t>(t)].timing;
}

// ---- tables ----

std::int32_t EventDataBase::_typeCodeFromNames(std::string_view row, std::size_t index,
                                               std::string_view table) const {
    // Fallback of resolveTypeCode: tries the fixed type texts, then the list names of
    // ActAdjustListDataBase. The number in the v_type column decides when the text is empty or
    // matches nothing.
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    const std::string text = csv.getCell(table, row, indexed("v_typetext", index));
    if (!text.empty()) {
        for (std::size_t code = 0; code < Component::Action::kVariableTypeTexts.size(); ++code) {
            if (text == Component::Action::kVariableTypeTexts[code]) {
                return static_cast<std::int32_t>(code);
            }
        }
        const auto names = Component::Action::ActAdjustListDataBase::getInstance()->getListNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text) {
                return kTypeFirstList + static_cast<std::int32_t>(i);
            }
        }
    }
    return csv.getInt(table, row, indexed("v_type", index));
}

// Turns a type text into a code; the first match wins, in the order base types, lists, event
// types. VECTOR3 gives 4, the third list gives 17, and the event type at index 3 gives 0x80000003.
// An event type must therefore be registered before a row that names it is read.
std::int32_t EventDataBase::resolveTypeCode(const std::string& typeText, const ListDataBase* lists,
                                            std::string_view row, std::size_t index,
                                            std::string_view table) const {
    // An empty type text names nothing, not the empty-named list or type a trailing line break leaves.
    if (!typeText.empty()) {
        for (std::int32_t code = 0; code <= kTypeVector3; ++code) {
            if (typeText == kBaseTypeTexts[code]) {
                return code;
            }
        }
        if (lists != nullptr) {
            for (std::size_t i = 0; i < lists->lists().size(); ++i) {
                if (lists->lists()[i].name == typeText) {
                    return kTypeFirstList + static_cast<std::int32_t>(i);
                }
            }
        }
        const std::int32_t type = findEventIndex(typeText);
        if (type >= 0) {
            return eventTypeCodeOf(type);
        }
    }
    return _typeCodeFromNames(row, index, table);
}

// Reads the columns that end in this index, such as v_name2 and v_init2. An array count below 1
// becomes 1. View and memo stay empty unless editor data is asked for.
sVariableInfo EventDataBase::readVariable(std::string_view table, std::string_view row, std::size_t index,
                                          bool editorData, const ListDataBase* lists) const {
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    sVariableInfo v;
    v.name = csv.getCell(table, row, indexed("v_name", index));
    v.nameHash = Xellib::hashName(v.name);
    v.typeText = csv.getCell(table, row, indexed("v_typetext", index));
    v.type = resolveTypeCode(v.typeText, lists, row, index, table);
    v.initText = csv.getCell(table, row, indexed("v_init", index));
    v.arrayCount = std::max(csv.getInt(table, row, indexed("v_arraynum", index)), 1);
    v.group = csv.getCell(table, row, indexed("v_group", index));
    if (editorData) {
        v.view = csv.getCell(table, row, indexed("v_view", index));
        v.memo = csv.getCell(table, row, indexed("v_memo", index));
    }
    return v;
}

// The mode decides about a type that exists already: 0 replaces it, 1 leaves its variables alone
// and 2 merges the row into it. The table must be registered with the CsvAccesser beforehand and
// stays there afterwards.
void EventDataBase::_loadTable(std::string_view table, int mode, bool editorData, const ListDataBase* lists) {
    Lock lock(dataBaseMutex());
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    // Only the v_name indexes that have a column: the same result as counting up to the largest one,
    // without looping over (or overflowing at) huge numbers.
    std::set<std::size_t> indexes;
    for (const std::string& column : csv.getColumnNames(table)) {
        const std::size_t at = column.find("v_name");
        if (at != std::string::npos) {
            // 6 is the length of v_name, so v_name12 gives 12. The set sorts the numbers, so
            // variables follow in the order of their index, whatever the column order.
            const std::int32_t j = stringToInt(std::string_view(column).substr(at + 6));
            if (j >= 0) {
                indexes.insert(static_cast<std::size_t>(j));
            }
        }
    }
    const std::vector<std::string> rows = csv.getRowNames(table);
    // Rows with timing 3 go first, so their types exist when the other rows name them as variable
    // types.
    for (const bool firstPass : {true, false}) {
        for (const std::string& row : rows) {
            const std::int32_t kind = csv.getInt(table, row, "type");
            const std::int32_t timing = csv.getInt(table, row, "timing");
            if ((timing == 3) != firstPass) {
                continue;
            }
            std::int32_t i = findEventIndex(row);
            if (i >= 0 && mode == 0) {
                // The new definition is appended at the end, so later types move down one index.
                _events.erase(_events.begin() + i);
                i = -1;
            } else if (i >= 0 && mode == 1) {
                continue;
            }
            if (i < 0) {
                sEventInfo info;
                info.name = row;
                info.kind = kind;
                info.timing = timing;
                if (editorData) {
                    info.memo = csv.getCell(table, row, "memo");
                }
                for (std::size_t j : indexes) {
                    // An empty name marks an index this row does not use; later indexes are still
                    // read.
                    if (!csv.getCell(table, row, indexed("v_name", j)).empty()) {
                        info.variables.push_back(readVariable(table, row, j, editorData, lists));
                    }
                }
                _registEventInfo(row, std::move(info), lists);
            } else if (mode == 2) {
                sEventInfo& type = _events[static_cast<std::size_t>(i)];
                type.kind = kind;
                type.timing = timing;
                if (editorData) {
                    type.memo = csv.getCell(table, row, "memo");
                }
                for (std::size_t j : indexes) {
                    const std::string name = csv.getCell(table, row, indexed("v_name", j));
                    if (name.empty()) {
                        continue;
                    }
                    sVariableInfo fresh = readVariable(table, row, j, editorData, lists);
                    auto existing = std::find_if(type.variables.begin(), type.variables.end(),
                                                 [&](const sVariableInfo& v) { return v.name == name; });
                    if (existing == type.variables.end()) {
                        if (embedsSafely(fresh.type, i)) {
                            _events[static_cast<std::size_t>(i)].variables.push_back(std::move(fresh));
                        }
                        continue;
                    }
                    // Initial text and array count are taken from the row each time. Type, group,
                    // view and memo change only where the row's type text is through and the new
                    // type passes the cycle check.
                    existing->initText = fresh.initText;
                    existing->arrayCount = fresh.arrayCount;
                    if (fresh.typeText == "through" && embedsSafely(fresh.type, i)) {
                        existing->typeText = fresh.typeText;
                        existing->type = fresh.type;
                        existing->group = fresh.group;
                        if (editorData) {
                            existing->view = fresh.view;
                            existing->memo = fresh.memo;
                        }
                    }
                }
            }
            // Merging may have changed array counts, types or the number of variables, and each of
            // these moves the offsets.
            _layoutVariables(row);
        }
    }
}

void EventDataBase::loadTable(std::string_view table, const ListDataBase* lists, int mode, bool editorData) {
    _loadTable(table, mode, editorData, lists);
}

void EventDataBase::loadFromText(const void* text, std::size_t size, const ListDataBase* lists, int mode,
                                 bool editorData) {
    // Held from registering to removing, because the names event_main0 and up are the same on each
    // call: another thread loading in between would replace these tables with its own.
    Lock lock(dataBaseMutex());
    CsvAccesser* csv = CsvAccesser::getInstance();
    const int count = CsvAccesser::countTables(text, size);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(indexed("event_main", static_cast<std::size_t>(i)));
    }
    csv->registTable(text, size, names);
    for (const std::string& name : names) {
        _loadTable(name, mode, editorData, lists);
    }
    for (const std::string& name : names) {
        csv->removeTable(name);
    }
}

// Writes one row per type in the column layout that _loadTable reads. The table stays registered
// for the caller to use.
void EventDataBase::exportTable(std::string_view table) {
    Lock lock(dataBaseMutex());
    std::size_t variables = 0;
    std::size_t folders = 0;
    // All rows share the same columns, so the largest type sets their number. With at most 2
    // variables and no folders there are 3 + 2 * 8 = 19 columns; smaller types leave the rest
    // empty.
    for (const sEventInfo& type : _events) {
        variables = std::max(variables, type.variables.size());
        folders = std::max(folders, type.groupFolders.size());
    }
    // The order must match the values array below, which is paired with it by position.
    static constexpr const char* kVariableColumns[] = {"v_name", "v_type",  "v_typetext", "v_init",
                                                       "v_view", "v_group", "v_memo",     "v_arraynum"};
    std::vector<std::string> columns{"type", "timing", "memo"};
    for (std::size_t j = 0; j < variables; ++j) {
        for (const char* base : kVariableColumns) {
            columns.push_back(indexed(base, j));
        }
    }
    for (std::size_t k = 0; k < folders; ++k) {
        columns.push_back(indexed("group_folder", k));
    }
    CsvAccesser* csv = CsvAccesser::getInstance();
    csv->createTable(table, columns);
    for (const sEventInfo& type : _events) {
        csv->addRow(table, type.name);
        csv->setCell(table, type.name, "type", intToString(type.kind));
        csv->setCell(table, type.name, "timing", intToString(type.timing));
        csv->setCell(table, type.name, "memo", type.memo);
        for (std::size_t k = 0; k < type.variables.size(); ++k) {
            const sVariableInfo& v = type.variables[k];
            const std::string values[] = {
                v.name, intToString(v.type),      v.typeText, v.initText, v.view, v.group,
                v.memo, intToString(v.arrayCount)};
            for (std::size_t c = 0; c < std::size(kVariableColumns); ++c) {
                csv->setCell(table, type.name, indexed(kVariableColumns[c], k), values[c]);
            }
        }
        for (std::size_t k = 0; k < type.groupFolders.size(); ++k) {
            csv->setCell(table, type.name, indexed("group_folder", k), type.groupFolders[k]);
        }
    }
}

void createEventsFromTable(std::string_view table, std::vector<sEvent>& events, const EventDataBase& dataBase,
                           const ListDataBase* lists) {
    Lock lock(dataBaseMutex());
    std::int32_t next = 0;
    if (!events.empty()) {
        // Starting from the first id and not from 0 keeps this right for negative ids: -5 and -3
        // continue with -2.
        std::int32_t largest = events.front().id;
        for (const sEvent& e : events) {
            largest = std::max(largest, e.id);
        }
        next = largest + 1;
    }
    const CsvAccesser& csv = *CsvAccesser::getInstance();
    for (const std::string& row : csv.getRowNames(table)) {
        sEvent& record = events.emplace_back(&dataBase, csv.getCell(table, row, "evt_name"), lists);
        record.syntax = csv.getCell(table, row, "syntax");
        record.syntaxTiming = csv.getInt(table, row, "syntax_timing");
        record.startFrame = csv.getFloat(table, row, "frame_st");
        record.endFrame = csv.getFloat(table, row, "frame_ed");
        record.id = next++;
        std::map<std::string, std::int32_t> seen;
        for (std::size_t i = 0;; ++i) {
            const std::string path = csv.getCell(table, row, indexed("v_name", i));
            // Names are read up to the first gap, so values behind an empty v_name are not
            // applied.
            if (path.empty()) {
                break;
            }
            // A name that repeats addresses the next array element: a, a, b writes a at 0, a at 1
            // and b at 0.
            const std::int32_t k = seen[path]++;
            // Growing comes before writing, as it puts the initial text in the new element and
            // would overwrite a value written first. For a path into an embedded event it changes
            // nothing, and the write alone takes effect.
            dataBase._resizeVariableArray(record, path, k + 1);
            dataBase._changeEventVariable(record, path, k, csv.getCell(table, row, indexed("v_value", i)));
        }
    }
}

} // namespace XelEngine
