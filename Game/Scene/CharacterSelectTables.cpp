#include "Game/Scene/CharacterSelectTables.h"

#include "Xellib/Source/System/CheckedIndex.h"
#include "Xellib/Source/System/Singleton.h"

namespace {
OpenCharacterRecord g_openCharacters;
const std::array<std::string, 3> g_previewCharacterNames = {"menu_pl00_eko", "menu_pl01_venn",
                                                            "menu_pl02_oru"};
} // namespace

OpenCharacterRecord& OpenCharacters() {
    return g_openCharacters;
}

const std::string& PreviewCharacterName(std::size_t character) {
    return Xellib::checkedAt(g_previewCharacterNames, character);
}

namespace {
void resetCharacterSelectTablesForTesting() {
    g_openCharacters = OpenCharacterRecord{};
}
const Xellib::SingletonResetRegistration g_resetCharacterSelectTables(&resetCharacterSelectTablesForTesting);
} // namespace
