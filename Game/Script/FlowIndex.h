#pragma once

#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <optional>
#include <string>

class CFileCatalog;

// The flow scripts by name, from the data pack "flow_index": each script's 40-byte record of
// "accessible" and its own index data. Built by the boot loader; update thread.
class CFlowIndex {
public:
    static constexpr std::uint32_t kRecordSize = 40;

    struct Script {
        const std::uint8_t* record = nullptr;
        // The script's index data; empty when the pack holds none.
        DataPack::Span indexData;
    };

    // The script of that name hash; std::out_of_range("invalid unordered_map<K, T> key") when absent.
    const Script& At(CHashWrap name) const { return hashTableAt(_scripts, name); }
    const Script* Find(CHashWrap name) const;
    // The number of the script's record among those taken; -1 when absent.
    std::int32_t FindRecordNumber(CHashWrap name) const;
    // The name of a record taken into the index; none outside it.
    std::optional<std::string> GetScriptName(std::int32_t record) const;
    std::int32_t GetRecordCount() const { return _taken; }

    // Adds the records of "accessible" from the first not yet taken through "global_behavior", reading
    // no further than the entry. False (logged) when the pack or its "accessible" entry is missing.
    bool Extend(const DataPack::Head& pack);

    // The boot loader's index, or null before one was loaded.
    static CFlowIndex* GetGlobal();
    static void SetGlobal(CFlowIndex* index);

private:
    DataPack::Span _records;
    HashTable<Script> _scripts;
    std::int32_t _taken = 0;
};

// Builds or extends index from the loaded "flow_index" of the catalogue and publishes it. False with a
// log line when the pack is not there; the index then keeps what it had.
bool LoadFlowIndex(CFlowIndex* index, const CFileCatalog& catalog);

// "%s%02d_lv%02dspt" with the prefix of kind 0 "cp", 1 "sm", 2 "sv"; empty for any other kind.
std::string MakeFlowScriptName(std::int32_t number, std::int32_t level, std::int32_t kind);
// The name hash of MakeFlowScriptName(number, 0, kind); 0 for an empty name.
std::uint32_t GetFlowScriptHash(std::int32_t number, std::int32_t kind);

// A 32-bit word of a script's index data; none beyond it.
std::optional<std::int32_t> ReadFlowIndexWord(const DataPack::Span& indexData, std::uint32_t offset);
