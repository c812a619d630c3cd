#include "Common/StartSettingsReader.h"

namespace {

CStartSettingsReader* g_startSettings = nullptr;

} // namespace

CStartSettingsReader::CStartSettingsReader() : _groups(8) {
    _groups[CHashWrap("Root")];
}

CStartSettingsReader::Group& CStartSettingsReader::GetGroup(const CHashWrap& name) {
    return hashTableAt(_groups, name);
}

CStartSettingsReader::Group& CStartSettingsReader::GetRoot() {
    return GetGroup(CHashWrap("Root"));
}

CStartSettingsReader::Group& CStartSettingsReader::ObtainGroup(const CHashWrap& name) {
    return _groups[name];
}

CStartSettingsReader* CStartSettingsReader::GetGlobal() {
    return g_startSettings;
}

void CStartSettingsReader::SetGlobal(CStartSettingsReader* reader) {
    g_startSettings = reader;
}
