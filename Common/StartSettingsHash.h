#pragma once

#include "Common/StartSettingsReader.h"
#include "Xellib/Source/System/HashWrap.h"

// The name hash stored under key in a start-settings group's names (the root group's by default).
// A missing key throws "invalid unordered_map<K, T> key".
CHashWrap& GetStartSettingsHash(CHashWrap& out, const CHashWrap& key);
CHashWrap& GetStartSettingsHash(CHashWrap& out, const CStartSettingsReader::Group* group,
                                const CHashWrap& key);
