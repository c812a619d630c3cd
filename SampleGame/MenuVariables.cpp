#include "SampleGame/MenuVariables.h"

#include "Menu/CharaSelect/CostumeWeaponTable.h"

#include <algorithm>

#include <cstdio>
#include <string>

namespace TestSupport {
namespace {

std::string numbered(const char* pattern, int a, int b = 0) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, a, b);
    return name;
}

} // namespace

void DeclareMenuVariables(ScriptVariablePackWriter& pack) {
    auto& flags = pack.region("play_flag");
    flags.flag("ContinueGame", 1).flag("UseInitialCharacter", 0).flag("InfoOpenOru", 0);
    pack.region("sys_flag").flag("OpenCharacter00", 1).flag("OpenCharacter01", 0).flag("OpenCharacter02", 0);
    pack.region("sys_var").i32("TotalPlayTime", 0).i32("PlayerMoney", 0);
    for (int i = 0; i < 25; ++i) {
        flags.flag(numbered("OpenChapter%02d", i), 0);
    }
    for (int i = 0; i < 20; ++i) {
        flags.flag(numbered("OpenMission%02d", i), 0);
    }
    for (int i = 0; i < 5; ++i) {
        flags.flag(numbered("OpenChapterDifficulty%02d", i), 0);
        flags.flag(numbered("OpenMissionDifficulty%02d", i), 0);
    }
    for (int i = 0; i < 40; ++i) {
        flags.flag(numbered("OpenPracticeEnemy%02d", i), 0);
    }
    for (int i = 0; i < 16; ++i) {
        flags.flag(numbered("OpenTutorial%02d", i), 0);
        flags.flag(numbered("OpenMenu%02d", i), 0);
    }
    for (int i = 0; i < 52; ++i) {
        flags.flag(numbered("OpenBGM%02d", i), 0);
    }
    for (int i = 0; i < 50; ++i) {
        flags.flag(numbered("OpenIllust%02d", i), 0);
    }
    for (int i = 0; i < 20; ++i) {
        flags.flag(numbered("OpenProfile%02d", i), 0);
    }
    for (int page = 0; page < 5; ++page) {
        pack.region("sys_var").i32(numbered("GalleryLooked%d", page), 0);
    }
    auto& vars = pack.region("play_var");
    vars.i32("StoryDifficulty", 1);
    vars.i32("SelectingChapterId", 0).i32("SelectingMissionId", 0).i32("StoryChapter", -1);
    vars.i32("StoryFlowIndex", 1).i32("StoryArea", 0).i32("StoryRestartEvent", 0);
    vars.i32("SurvivalMissionRecord", 0).i32("SelectSurvivalID", 0);
    for (const char* kind : {"Chapter", "Mission"}) {
        for (int number = 0; number < 26; ++number) {
            for (int difficulty = 0; difficulty <= 4; ++difficulty) {
                for (const char* what : {"Score", "Time"}) {
                    const std::string pattern = std::string("Result") + kind + what + "%02d_%d";
                    vars.i32(numbered(pattern.c_str(), number, difficulty), 0);
                }
            }
        }
    }
    for (int chapter = 0; chapter < 26; ++chapter) {
        vars.i32(numbered("DLCUnlockClearTime%02d", chapter), 0);
        for (int difficulty = 0; difficulty <= 4; ++difficulty) {
            vars.i32(numbered("ResultChapterRank%02d_%d", chapter, difficulty), 0);
        }
    }
}

void DeclareCharaSelectFlags(ScriptVariablePackWriter& pack, const std::vector<std::int32_t>& openCostumes,
                             const std::vector<std::int32_t>& openWeapons) {
    pack.region("sys_flag").flag("OpenCharacter00", 1);
    std::vector<CostumeWeaponRow> rows;
    BuildCostumeWeaponTable(rows);
    for (const CostumeWeaponRow& row : rows) {
        const std::vector<std::int32_t>& open = row.kind == 0 ? openCostumes : openWeapons;
        const bool isOpen = std::find(open.begin(), open.end(), row.id) != open.end();
        pack.region("sys_flag").flag(row.flagName.data(), isOpen ? 1 : 0);
    }
}

} // namespace TestSupport
