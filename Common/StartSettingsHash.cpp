/*
 * Resolves a start-settings key to the name hash stored under it, writing it to out and returning
 * out; with no published reader it throws the same error as for a missing key.
 */
#include "Common/StartSettingsHash.h"

#include <stdexcept>

CHashWrap& GetStartSettingsHash(CHashWrap& out, const CHashWrap& key) {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return GetStartSettingsHash(out, &settings->GetRoot(), key);
}

CHashWrap& GetStartSettingsHash(CHashWrap& out, const CStartSettingsReader::Group* group,
                                const CHashWrap& key) {
    out = CHashWrap(hashTableAt(group->names, key).GetHash());
    return out;
}
