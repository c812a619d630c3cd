// One damaged file at a time, played by the sample game's first road through the program's own WinMain:
// whatever the damage, the run never crashes or hangs, says what it refused, leaves no save worse than
// before and brings the player back to a screen that plays on by input.
#include "Game/Save/SaveDataManager.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Road;
using TestSupport::kFirstChapterRoad;

// The result meets damaged data (a variable the declarations lack, a score list cut short): the result
// scene is taken out, the player is back in the main menu with a line saying so, and the road's own quit
// from the menu ends the run in order. Nothing the result would have saved is written over the save the
// new game made.
TEST(DamageRoad, AResultSceneTakenOutGoesBackToTheMenuAndTheRoadQuitsFromIt) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
        const char* said;
        bool counted; // the result was counted before the damage showed
    };
    const Case cases[] = {
        {"a variable the result reads left out of the declarations",
         [](const std::filesystem::path& root) {
             TestSupport::StageDataTree damaged = TestSupport::SampleStageTree();
             damaged.boot.undeclared = {"ExcLv3OpenLevel"};
             damaged.write(root);
         },
         "task TResultScene taken out: ", true},
        {"the result score list cut short",
         [](const std::filesystem::path& root) {
             const std::filesystem::path file = root / "GameData/Boot/resultscore_list.cat";
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         },
         "the result score list was refused or cut short; the result is not counted", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder folder;
        c.damage(folder.root);
        const RunReport run = playInProcess(folder.root, kFirstChapterRoad, TestSupport::kRoadQuitAt + 300);
        EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
        EXPECT_NE(run.log.find(c.said), std::string::npos) << tail(run.log);
        EXPECT_NE(run.log.find("scene controller: the scene was taken out; back to the menu"),
                  std::string::npos)
            << tail(run.log);
        EXPECT_EQ(run.log.find("Result: time") != std::string::npos, c.counted);
        EXPECT_EQ(run.scenes,
                  (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu"}));
        EXPECT_LT(run.frames, TestSupport::kRoadQuitAt + 300)
            << "the menu's quit ended the run, not the limit";
        std::vector<std::uint8_t> save = run.save;
        EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));
    }
}

// One damage of each kind on a file the first road meets before its fight, one run each to a little into
// the stage: the run ends in order at its frame limit (or, for damage the boot cannot do without, with
// the boot's failure status and its line), the damage is said on the error channel, the player is on a
// screen that takes input, and a save left behind is whole.
TEST(DamageRoad, EachKindOfDamageIsRefusedAndThePlayGoesOn) {
    using Damage = std::function<void(const std::filesystem::path&)>;
    const auto eachOf = [](const char* folder, const char* prefix,
                           std::function<void(const std::filesystem::path&)> hurt) {
        return [=](const std::filesystem::path& root) {
            for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
                if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                    hurt(entry.path());
                }
            }
        };
    };
    // The heroines' own packs (not their faces', which hold no combo or action data).
    const auto eachHeroinePack = [eachOf](std::function<void(const std::filesystem::path&)> hurt) {
        return eachOf("GameData/Chara", "pl0", [hurt](const std::filesystem::path& file) {
            if (file.filename().string().find("_face") == std::string::npos) {
                hurt(file);
            }
        });
    };
    const auto patchU32 = [](std::uint32_t at, std::uint32_t value) {
        return [=](const std::filesystem::path& file) {
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(at);
            out.write(reinterpret_cast<const char*>(&value), 4);
        };
    };
    // Writes the value at `at` from each place the marker stands in the file (a block's type, a name's
    // hash), so the damage lands in a record nested inside a pack.
    const auto patchFromEach = [](std::string marker, std::ptrdiff_t at, std::int32_t value) {
        return [=](const std::filesystem::path& file) {
            std::string bytes = readFile(file);
            std::size_t hits = 0;
            for (std::size_t found = bytes.find(marker); found != std::string::npos;
                 found = bytes.find(marker, found + 1), ++hits) {
                std::memcpy(bytes.data() + static_cast<std::ptrdiff_t>(found) + at, &value, sizeof value);
            }
            ASSERT_GT(hits, 0u) << "no " << marker.c_str() << " in " << file;
            std::ofstream(file, std::ios::binary) << bytes;
        };
    };
    const auto hashBytes = [](const char* name) {
        const std::uint32_t hash = Xellib::hashName(name);
        return std::string(reinterpret_cast<const char*>(&hash), sizeof hash);
    };
    const auto stageTree = [](std::function<void(TestSupport::StageDataTree&)> damage) {
        return [=](const std::filesystem::path& root) {
            TestSupport::StageDataTree damaged = TestSupport::SampleStageTree();
            damage(damaged);
            damaged.write(root);
        };
    };
    struct Case {
        const char* what;
        Damage damage;
        const char* said;
    };
    const Case cases[] = {
        {"truncated: the main menu's screen pack cut to a third",
         eachOf("GameData/Boot", "Steam_MainMenu",
                [](const std::filesystem::path& file) {
                    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
                }),
         "file Boot/Steam_MainMenu.cat refused: corrupt data pack"},
        // The flip lands in the packs' picture bytes: nothing is due to be refused, and the play goes on.
        {"bytes flipped: the middle of the title's screen packs",
         eachOf("GameData/Boot", "Title_",
                [](const std::filesystem::path& file) {
                    std::string bytes = readFile(file);
                    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64 && i < bytes.size();
                         ++i) {
                        bytes[i] = static_cast<char>(~bytes[i]);
                    }
                    std::ofstream(file, std::ios::binary) << bytes;
                }),
         ""},
        {"count out of range: the stage pack's block count",
         eachOf("GameData/Stage", "stage01", patchU32(4, 0x7FFFFFFF)), "stage01"},
        {"offset out of range: the zombie's data pack's first block",
         eachOf("GameData/Chara", "zk00_zmbman_data", patchU32(12, 0xFFFFFFF0)), "zk00_zmbman"},
        {"count -1: the heroines' combo packages",
         eachHeroinePack(patchFromEach(std::string("CmbPkg3\0", 8), 32, -1)), "refused: a count of -1"},
        {"cut: the heroines' action packages (the first entry runs past the file)",
         eachHeroinePack(patchFromEach(std::string("actmng_pkg\0", 11), 36 + 68, 0x7FFFFFF0)),
         "lies past the end of the file"},
        {"count out of range: the floor collision's vertex count",
         eachOf("GameData/Field", "field_floor", patchFromEach(hashBytes("ground"), -4, 0x7FFFFFFF)),
         "field collision \"touch0\" refused: its polygon data does not hold together"},
        {"count -1: the stage's enemy placement",
         stageTree([](TestSupport::StageDataTree& tree) { tree.enemiesClaimedCount = -1; }),
         "claims -1 entries; skipped"},
        {"self-link: the zombie's pawn script names itself as a local pawn",
         stageTree([](TestSupport::StageDataTree& tree) {
             TestSupport::PawnScriptWriter script;
             script.text(script.element(script.root(), 34), 80, "zk00_zmbman");
             tree.zombieScript = script.build();
         }),
         "a local pawn naming a script that is being read is refused"},
        {"missing: the system sounds' cue lists",
         [](const std::filesystem::path& root) {
             for (const char* folder : {"Sound", "Sound_us", "Sound_asia", "Sound_ko"}) {
                 std::filesystem::remove(root / "GameData" / folder / "acb/system.acb.cues");
             }
         },
         "system.acb refused: its cue list is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder folder;
        c.damage(folder.root);
        const RunReport run =
            playInProcess(folder.root, kFirstChapterRoad, TestSupport::kRoadFightFrom + 200);
        EXPECT_EQ(run.log.find("ERROR: AddressSanitizer"), std::string::npos) << tail(run.log);
        EXPECT_EQ(run.log.find("runtime error:"), std::string::npos) << tail(run.log);
        EXPECT_NE(run.log.find(c.said), std::string::npos) << tail(run.log);
        if (run.status == 2) {
            EXPECT_NE(run.log.find("boot step"), std::string::npos) << tail(run.log);
            continue;
        }
        EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
        ASSERT_FALSE(run.scenes.empty());
        const std::string& front = run.scenes.back();
        EXPECT_TRUE(front == "title" || front == "menu" || front == "stage" || front == "result") << front;
        if (!run.save.empty()) {
            std::vector<std::uint8_t> save = run.save;
            EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));
        }
    }
}

} // namespace
