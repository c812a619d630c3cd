#include "Game/Context/ScriptVariable.h"

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/MissingName.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

std::uint64_t alignUp(std::uint64_t value, std::uint32_t width) {
    return (value + width - 1) / width * width;
}

void logStop(std::uint32_t entry, const char* why) {
    char line[128];
    std::snprintf(line, sizeof line, "script_variable: entry %u %s; the rest of the region is not bound",
                  entry, why);
    Xellib::DebugLog::getInstance().printError(tsd::string(line));
}

} // namespace

ScriptVariable::ScriptVariable() : _slots(8) {
    _slots.max_load_factor(1.0f);
}

std::uint32_t ScriptVariable::TypeWidth(std::uint8_t type) {
    switch (type) {
    case 0:
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
    case 4:
        return 4;
    default:
        return 0;
    }
}

std::uint32_t ScriptVariable::RegisterRegion(const std::uint8_t* blob, std::uint32_t blobSize,
                                             std::uint8_t* base, std::uint32_t regionSize) {
    if (blob == nullptr || blobSize < 4 || base == nullptr) {
        logStop(0, "has no blob to come from");
        return 0;
    }
    const std::uint32_t count = Xellib::loadU32(blob);
    if (count > (blobSize - 4) / 4) {
        logStop(0, "lies past an offset table longer than its blob");
        return 0;
    }
    std::uint64_t cursor = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = Xellib::loadU32(blob + 4 + 4 * i);
        if (offset >= blobSize) {
            logStop(i, "starts outside its blob");
            return i;
        }
        const std::uint32_t width = TypeWidth(blob[offset]);
        if (width == 0) {
            logStop(i, "has an unknown type code");
            return i;
        }
        const auto* name = reinterpret_cast<const char*>(blob + offset + 1);
        const void* end = std::memchr(name, 0, blobSize - offset - 1);
        if (end == nullptr) {
            logStop(i, "has a name without its end in the blob");
            return i;
        }
        // Values are aligned relative to the blob's first byte, which the packs keep 4-byte aligned.
        const std::uint64_t value =
            alignUp(static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(end) - blob) + 1, width);
        if (value + width > blobSize) {
            logStop(i, "has its default outside its blob");
            return i;
        }
        cursor = alignUp(cursor, width);
        if (cursor + width > regionSize) {
            logStop(i, "does not fit its region");
            return i;
        }
        std::uint8_t* slot = base + cursor;
        std::memset(slot, 0, width);
        std::memcpy(slot, blob + value, width);
        _slots.emplace(Xellib::hashName(name),
                       Slot{slot, static_cast<std::uint32_t>(regionSize - cursor), blob[offset]});
        cursor += width;
    }
    return count;
}

const ScriptVariable::Slot& ScriptVariable::find(const CHashWrap& name, const char* text) const {
    const auto found = _slots.find(name.GetHash());
    if (found == _slots.end()) {
        bool first = false;
        {
            std::lock_guard lock(_undeclaredMutex);
            first = _undeclared.insert(name.GetHash()).second;
        }
        if (first) {
            char line[160];
            if (text != nullptr) {
                std::snprintf(line, sizeof line, "script variable \"%s\" is not declared", text);
            } else {
                std::snprintf(line, sizeof line, "script variable #%08x is not declared", name.GetHash());
            }
            Xellib::DebugLog::getInstance().printError(tsd::string(line));
        }
        Xellib::noteMissingName(text != nullptr
                                    ? "script variable \"" + std::string(text) + "\" (not declared)"
                                    : "a script variable not declared");
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

void* ScriptVariable::At(const CHashWrap& name) const {
    return find(name).at;
}

void* ScriptVariable::At(const char* name) const {
    return find(CHashWrap(name), name).at;
}

void* ScriptVariable::At(const CHashWrap& name, std::uint32_t width) const {
    return fit(find(name), width);
}

void* ScriptVariable::At(const char* name, std::uint32_t width) const {
    return fit(find(CHashWrap(name), name), width);
}
