#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace XelEngine {

// Variable type codes of event variables: 0 INT, 1 BOOL, 2 STRING, 3 FLOAT, 4 VECTOR3, 5..14 text kinds
// stored like STRING, 15 and up an item of list (code - 15), top bit set an embedded event of type
// (code & 0x7FFFFFFF), -1 no such variable.
constexpr std::int32_t kTypeInt = 0;
constexpr std::int32_t kTypeBool = 1;
constexpr std::int32_t kTypeString = 2;
constexpr std::int32_t kTypeFloat = 3;
constexpr std::int32_t kTypeVector3 = 4;
constexpr std::int32_t kTypeFirstList = 15;
constexpr std::uint32_t kTypeEventBit = 0x80000000u;
constexpr std::uint32_t kTextSlotSize = 64;

constexpr bool isEventTypeCode(std::int32_t code) {
    return code != -1 && (static_cast<std::uint32_t>(code) & kTypeEventBit) != 0;
}
constexpr std::int32_t eventTypeIndexOf(std::int32_t code) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(code) & ~kTypeEventBit);
}
constexpr std::int32_t eventTypeCodeOf(std::int32_t index) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) | kTypeEventBit);
}

struct sVariableInfo {
    std::string name;
    std::uint32_t nameHash = 0;
    std::int32_t type = -1;
    std::string typeText;
    std::string initText;
    std::string group;
    std::string view;
    std::string memo;
    std::int32_t arrayCount = 1;
};

struct sEventInfo {
    std::string name;
    std::uint32_t nameHash = 0;
    std::int32_t kind = 0;
    std::int32_t timing = 0;
    std::string memo;
    std::vector<sVariableInfo> variables;
    std::vector<std::int32_t> offsets;
    std::vector<std::string> groupFolders;
};

struct sVariablePlace {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::int32_t type = -1;
};

struct sListItem {
    std::string name;
    std::string value;
    std::string memo;
};

struct sListInfo {
    std::string name;
    std::int32_t kind = 0;
    std::string memo;
    std::vector<sListItem> items;
};

} // namespace XelEngine
