// The whole game played by input alone, as a player with a pad plays it: each run is the program's own
// WinMain in a process of its own, in a game folder holding the sample data set, with an input script
// played into the XInput stand-in one frame at a time. Between two frames (while the frame driver's
// workers wait) the run waits for the file loads and save work it asked for, so everything lands on the
// same frame in every run, and it looks at the game without touching it: the scene in front, the pause,
// the enemies and their deaths, the result's figures, the progress each menu finds. The time source
// steps one frame per frame.
#include "Game/Boot/TFirstLoad.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Main/InputPlayback.h"
#include "Game/Main/WinMain.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Save/SaveDataManager.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Scene/GameScene.h"
#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Scene/TitleScene.h"
#include "Game/Stage/GamePause.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Platform/Store/Testing.h"
#include "Platform/Windows/Testing.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/FrameworkAsync.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace Win = Platform::Windows::Testing;

// The unfinished task of the type under the task, depth first; null when none.
template <typename T> T* findTask(Xellib::Task* task) {
    if (task == nullptr) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<T*>(task); found != nullptr && task->state() != Xellib::Task::Finished) {
        return found;
    }
    for (Xellib::Task* child = task->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (T* found = findTask<T>(child)) {
            return found;
        }
    }
    return nullptr;
}

std::string sceneName(Xellib::Task* scene) {
    if (dynamic_cast<TLicenseScene*>(scene) != nullptr) {
        return "notice";
    }
    if (dynamic_cast<TTitleScene*>(scene) != nullptr) {
        return "title";
    }
    if (dynamic_cast<TMenuScene*>(scene) != nullptr) {
        return "menu";
    }
    if (dynamic_cast<TGameScene*>(scene) != nullptr) {
        return "stage";
    }
    if (dynamic_cast<TResultScene*>(scene) != nullptr) {
        return "result";
    }
    return "other";
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one run saw, written by the run's process as "key value..." lines and read back by the test.
struct RunReport {
    int status = -1;
    std::vector<std::string> scenes;
    int frames = 0;
    int enemiesSeen = 0;
    int enemiesDead = 0;
    int maxLive = 0;
    std::map<std::string, int> figures;
    std::vector<std::string> notes;
    std::string log;
    std::vector<std::uint8_t> save;
    std::string raw;
};

// Plays a road's script as the program plays one, and watches the game between two frames.
class RunWatch {
public:
    explicit RunWatch(const std::filesystem::path& script) : _playback(InputScript::load(script)) {}

    void install() {
        _playback.Install([this] { look(); });
    }

    void write(const std::filesystem::path& path, int status) const {
        std::ofstream out(path);
        out << "status " << status << "\n";
        out << "frames " << _playback.Frames() << "\n";
        for (const std::string& scene : _scenes) {
            out << "scene " << scene << "\n";
        }
        int dead = 0;
        for (const auto& [pawn, died] : _enemies) {
            dead += died ? 1 : 0;
        }
        out << "enemies " << _enemies.size() << " " << dead << " " << _maxLive << "\n";
        for (const std::string& note : _notes) {
            out << "note " << note << "\n";
        }
        for (const auto& [name, value] : _figures) {
            out << "figure " << name << " " << value << "\n";
        }
    }

private:
    void look() {
        TFirstLoad* loader = findTask<TFirstLoad>(Xellib::rootTask());
        TControlScene* controller = loader != nullptr ? loader->GetControlScene() : nullptr;
        if (controller == nullptr) {
            return;
        }
        for (Xellib::Task* scene = controller->firstChild(); scene != nullptr; scene = scene->nextSibling()) {
            if (scene->state() == Xellib::Task::Finished) {
                continue;
            }
            const std::string name = sceneName(scene);
            if (_scenes.empty() || _scenes.back() != name) {
                _scenes.push_back(name);
                std::printf("[play] frame %d: %s\n", _playback.Frames(), name.c_str());
                std::fflush(stdout);
                enter(name, loader->GetGameCom());
            }
            // The figures as the result screen shows them.
            if (auto* result = dynamic_cast<TResultScene*>(scene)) {
                const CResultRecord& record = result->GetRecord();
                _figures["time"] = static_cast<int>(record.playTime);
                _figures["score"] = record.totalScore;
                _figures["rank"] = record.rank;
                _figures["money"] = record.moneyEarned;
                _figures["exp"] = record.players[0].expAfter;
            }
            if (name == "stage") {
                const bool paused = findTask<TGamePause>(scene) != nullptr;
                if (paused != _paused) {
                    _paused = paused;
                    _notes.push_back(paused ? "paused" : "resumed");
                    std::printf("[play] frame %d: %s\n", _playback.Frames(), paused ? "paused" : "resumed");
                    std::fflush(stdout);
                }
            }
            break;
        }
        if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
            const std::vector<TPawn*> live = enemies->LivePawns(-1);
            _maxLive = std::max(_maxLive, static_cast<int>(live.size()));
            for (TPawn* pawn : live) {
                if (_enemies.count(pawn) == 0) {
                    _enemies[pawn] = false;
                    pawn->Bind("Dead", [this, pawn](void*) {
                        _enemies[pawn] = true;
                        return false;
                    });
                }
            }
        }
    }

    // What the game holds as a scene comes up: the story's progress at each menu, the chapter each
    // stage plays.
    void enter(const std::string& scene, CGameCom& game) {
        if (scene == "menu") {
            bool cleared = false;
            for (std::int32_t difficulty = 1; difficulty <= 4; ++difficulty) {
                cleared = cleared || game.HasChapterRank(0, difficulty);
            }
            _notes.push_back("menu " + std::to_string(game.GetVar("StoryChapter")) + " " +
                             (cleared ? "cleared" : "open"));
            // The heroine's experience and the purse, as the save holds them.
            _notes.push_back("progress " + std::to_string(game.GetVar("PlayerMoney")) + " " +
                             std::to_string(game.GetPlayerRecord(game.GetSaveSlot(), 0)[1]));
        } else if (scene == "stage") {
            _notes.push_back(std::string("stage ") + game.GetFlowScriptName().GetString());
        }
    }

    InputPlayback _playback;
    std::vector<std::string> _notes;
    std::vector<std::string> _scenes;
    std::map<TPawn*, bool> _enemies;
    int _maxLive = 0;
    bool _paused = false;
    std::map<std::string, int> _figures;
};

// Starts the game in its own process in the folder, with the script (a road file under the folder).
pid_t startRun(const std::filesystem::path& folder, const char* script, int maxFrames) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        int status = 99;
        try {
            std::filesystem::current_path(folder);
            const int out = open("log.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
                _exit(98);
            }
            RunWatch watch(script);
            watch.install();
            Win::setMaxFrames(maxFrames);
            // The refusals the game's code logs are the run's to show.
            Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
            status = WinMain(nullptr, nullptr, nullptr, 0);
            watch.write("report.txt", status);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "play-through run: %s\n", error.what());
            status = 97;
        }
        std::fflush(nullptr);
        std::exit(status);
    }
    return child;
}

// Waits for a run: its report, the program's output and the save file.
RunReport finishRun(pid_t child, const std::filesystem::path& folder) {
    RunReport report;
    int waited = 0;
    if (child < 0 || waitpid(child, &waited, 0) != child) {
        return report;
    }
    report.status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
    report.log = readFile(folder / "log.txt");
    report.raw = readFile(folder / "report.txt");
    const std::string save = readFile(folder / "savedata" / "SAVEDATA");
    report.save.assign(save.begin(), save.end());
    std::istringstream lines(report.raw);
    std::string key;
    while (lines >> key) {
        if (key == "scene") {
            std::string name;
            lines >> name;
            report.scenes.push_back(name);
        } else if (key == "frames") {
            lines >> report.frames;
        } else if (key == "enemies") {
            lines >> report.enemiesSeen >> report.enemiesDead >> report.maxLive;
        } else if (key == "note") {
            std::string rest;
            std::getline(lines, rest);
            report.notes.push_back(rest.substr(rest.find_first_not_of(' ')));
        } else if (key == "figure") {
            std::string name;
            int value = 0;
            lines >> name >> value;
            report.figures[name] = value;
        } else {
            std::string rest;
            std::getline(lines, rest);
        }
    }
    return report;
}

RunReport playInProcess(const std::filesystem::path& folder, const char* script, int maxFrames) {
    return finishRun(startRun(folder, script, maxFrames), folder);
}

// A run's fresh game folder with the sample data set.
struct GameFolder {
    GameFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sabrelune-play-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        TestSupport::WriteSampleGame(root);
    }
    ~GameFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

using TestSupport::kFirstChapterRoad;
using TestSupport::kNextChapterRoad;
using TestSupport::kRoadFightFrom;
using TestSupport::kRoadResultTo;
using TestSupport::kRoadSkipCutsceneAt;
// The first road quits well before its limit; the second plays until its own.
constexpr int kRoadLimit = 3000;
constexpr int kReloadLimit = 1400;

// The program's output lines without the error log's clock ("hhh:mm:ss : ").
std::vector<std::string> logLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t clock = line.find(" : ");
        if (clock == 9 && line[3] == ':' && line[6] == ':') {
            line.erase(0, clock + 3);
        }
        lines.push_back(line);
    }
    return lines;
}

bool endedInOrder(const RunReport& run) {
    return run.status == 0 && run.log.find("[MemoryInfo]") != std::string::npos &&
           run.log.find("Cnt:0]  [Cpu Size:0x00000000Cnt:0]  [Gpu Size:0x00000000Cnt:0]") !=
               std::string::npos &&
           run.log.find("ERROR: AddressSanitizer") == std::string::npos &&
           run.log.find("runtime error:") == std::string::npos;
}

// The log's lines that say the sample set lacks something the game asked for: a cue, a cue sheet, a
// shader catalogue, a post-effect look, the heroines' AI data or the pause screen.
std::vector<std::string> missingContent(const std::string& log) {
    static const char* const kSigns[] = {
        "Cannot find the cue", "cue sheet not loaded", "Shader::initialize: cannot open",
        "post effect \"",      "PostEffect \"",        "\" not requested",
        "pause screen refused"};
    std::vector<std::string> found;
    for (const std::string& line : logLines(log)) {
        for (const char* sign : kSigns) {
            if (line.find(sign) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

// The names a run's game read or wrote that the sample game does not declare.
std::vector<std::string> undeclaredNames(const std::string& log) {
    std::vector<std::string> names;
    for (const std::string& line : logLines(log)) {
        if (line.rfind("script variable ", 0) == 0 && line.find(" is not declared") != std::string::npos) {
            names.push_back(line);
        }
    }
    return names;
}

// What a run's game refused (a screen, a resource, a script: its "... refused: why" lines), each once and
// in order, without the reasons.
std::vector<std::string> refusals(const std::string& log) {
    std::vector<std::string> refused;
    for (const std::string& line : logLines(log)) {
        const std::size_t at = line.find(" refused");
        if (at != std::string::npos) {
            const std::string what = line.substr(0, at);
            if (std::find(refused.begin(), refused.end(), what) == refused.end()) {
                refused.push_back(what);
            }
        }
    }
    return refused;
}

// What the sample game does not carry yet, refused on every run of its first chapter: the effect packs'
// placeholder pictures and models, the shop's price list, the camera speeds, the menu's character preview
// and the town's post effects, the quest and option screens and the heroine's AI data. Each leaves this
// list when its data comes; anything else refused fails the roads.
const std::vector<std::string> kNotCarriedYet = {"effect textures of \"game_common\"",
                                                 "effect models of \"game_common\"",
                                                 "effect textures of \"ui_common\"",
                                                 "effect models of \"ui_common\"",
                                                 "shop price list",
                                                 "camera speeds",
                                                 "post effect \"CharacterSelect\"",
                                                 "Quest",
                                                 "options screen",
                                                 "post effect \"bg00_town\"",
                                                 "AI data \"ai_eko\""};

std::string tail(const std::string& log) {
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

// From a fresh folder, input alone: the notices and the title answer the decide button, the main
// menu's story entry (opened by the first run's unlock) and the new game lead into the first chapter,
// where the flow places the thirty zombies and the heroine's combos bring them all down; the chapter is
// cleared, the result shows its figures, the way back to the menu saves, and the menu's quit entry ends
// the program. A second program in the same folder reads that save: its menu shows the cleared chapter
// and the story's continue starts the next one.
TEST(PlayThrough, InputAloneClearsTheFirstChapterSavesQuitsAndTheNextRunGoesOnToTheSecond) {
    GameFolder folder;
    GameFolder again;
    // The same script played twice at once, each in a folder of its own.
    const pid_t first = startRun(folder.root, kFirstChapterRoad, kRoadLimit);
    const pid_t other = startRun(again.root, kFirstChapterRoad, kRoadLimit);
    const RunReport run = finishRun(first, folder.root);
    const RunReport second = finishRun(other, again.root);
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet);
    EXPECT_LT(run.frames, kRoadLimit) << "the menu's quit ends the program";
    // The same script plays the same game: what the runs saw, their log lines (without the log's clock)
    // and their save files are the same.
    EXPECT_EQ(run.raw, second.raw);
    EXPECT_EQ(logLines(run.log), logLines(second.log));
    EXPECT_TRUE(run.save == second.save);
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});

    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu"}));
    EXPECT_EQ(run.enemiesSeen, TestSupport::kSampleEnemyCount);
    EXPECT_EQ(run.maxLive, TestSupport::kSampleEnemyCount);
    EXPECT_EQ(run.enemiesDead, TestSupport::kSampleEnemyCount) << "the combos bring every zombie down";
    // The result's figures, and the purse and experience the menu finds after the save.
    ASSERT_EQ(run.figures.size(), 5u) << run.raw;
    // The clock runs while she has control: from the skip to the last zombie's fall, in seconds.
    EXPECT_GT(run.figures.at("time"), 0);
    EXPECT_LT(run.figures.at("time"), (kRoadResultTo - kRoadSkipCutsceneAt) / 60);
    EXPECT_GT(run.figures.at("score"), 0) << "the sample set weighs the clear time and the ten-hit combos";
    EXPECT_GE(run.figures.at("rank"), 0);
    EXPECT_LE(run.figures.at("rank"), 4);
    EXPECT_GE(run.figures.at("money"), run.figures.at("score")) << "the score is paid out, with the bonus";
    EXPECT_GE(run.figures.at("exp"), 0);
    const std::string progress =
        "progress " + std::to_string(run.figures.at("money")) + " " + std::to_string(run.figures.at("exp"));
    EXPECT_EQ(run.notes, (std::vector<std::string>{"menu 0 open", "progress 0 0", "stage cp01_lv00spt",
                                                   "menu 1 cleared", progress}));
    std::vector<std::uint8_t> save = run.save;
    ASSERT_EQ(save.size(), 0x80000u);
    EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));

    const RunReport reload = playInProcess(folder.root, kNextChapterRoad, kReloadLimit);
    EXPECT_TRUE(endedInOrder(reload)) << tail(reload.log);
    EXPECT_EQ(undeclaredNames(reload.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(reload.log), kNotCarriedYet);
    EXPECT_EQ(reload.frames, kReloadLimit);
    EXPECT_EQ(reload.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage"}));
    EXPECT_EQ(reload.notes,
              (std::vector<std::string>{"menu 1 cleared", progress, "stage cp02_lv00spt", "paused"}))
        << "the save holds the cleared chapter, the purse and the experience; Start opens the pause screen";
    EXPECT_EQ(missingContent(reload.log), std::vector<std::string>{});
    EXPECT_EQ(reload.enemiesSeen, TestSupport::kSampleEnemyCount);
    save = reload.save;
    EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));
}

// Damaged or missing sample files, each in a run of its own played by the same script: the code that
// owns the file refuses it with its own line, and the run goes on or stops in order, never crashing.
TEST(PlayThrough, DamagedSampleFilesAreRefusedAndTheRunEndsInOrder) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
        const char* refusal;
    };
    const auto cut = [](const std::filesystem::path& file) {
        std::filesystem::resize_file(file, std::filesystem::file_size(file) * 2 / 3);
    };
    const Case cases[] = {
        {"the zombie's data pack cut short: its action data lost",
         [&](const std::filesystem::path& root) { cut(root / "GameData/Chara/zk00_zmbman_data.cat"); },
         "holds no action package"},
        {"the stage's placement pack missing",
         [](const std::filesystem::path& root) {
             std::filesystem::remove(root / "GameData/Stage/stage01.cat");
         },
         "the flow script cannot be set up"},
        {"a variable the chapter's flow counts in, left out of the declarations",
         [](const std::filesystem::path& root) {
             const std::filesystem::path file = root / "GameData/Boot/script_variable.cat";
             std::string pack = readFile(file);
             const std::size_t at = pack.find(std::string("StageFrames") + '\0');
             ASSERT_NE(at, std::string::npos);
             pack[at + 10] = 'z';
             std::ofstream(file, std::ios::binary) << pack;
         },
         "script variable \"StageFrames\" is not declared"},
        {"a save whose checksum is wrong",
         [](const std::filesystem::path& root) {
             std::filesystem::create_directories(root / "savedata");
             const std::vector<std::uint8_t> image =
                 TestSupport::SaveImageWriter().recordWord(0, 1, 500).forceChecksum(1).build();
             std::ofstream(root / "savedata/SAVEDATA", std::ios::binary)
                 .write(reinterpret_cast<const char*>(image.data()),
                        static_cast<std::streamsize>(image.size()));
         },
         "the save was refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder folder;
        c.damage(folder.root);
        // Into the stage and a little of it: the damage shows by then.
        const RunReport run = playInProcess(folder.root, kFirstChapterRoad, kRoadFightFrom + 200);
        EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
        EXPECT_NE(run.log.find(c.refusal), std::string::npos);
        EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage"}))
            << "the game goes on";
        // A save file left behind is whole: the broken one was answered and replaced by a new game's.
        std::vector<std::uint8_t> save = run.save;
        EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));
    }
}

// The sample set whose data lacks the variable the pause grid's decide writes: the player pauses in the
// stage and decides on the grid's first entry; the pause is taken out with one line as a resume, and the
// fight goes on.
TEST(PlayThrough, APauseTakenOutByDamagedDataResumesAndTheFightGoesOn) {
    GameFolder folder;
    TestSupport::StageDataTree damaged = TestSupport::SampleStageTree();
    damaged.boot.undeclared = {"ActivePauseMenuIdx"};
    damaged.write(folder.root);
    // Once the play clock has run a second (an earlier pause shows nothing), before the fight.
    constexpr int kPauseAt = 1320;
    const std::string script = "0 -\n" + TestSupport::RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
                               TestSupport::SampleCutsceneSkipScript(kRoadSkipCutsceneAt) +
                               TestSupport::RoadPush("Pad_Start", kPauseAt) +
                               TestSupport::RoadPush("Pad_R_Down", kPauseAt + 30) +
                               TestSupport::SampleFightScript(TestSupport::kRoadFightRounds, kPauseAt + 80);
    std::ofstream(folder.root / "roads/damaged-pause.txt") << script;
    const RunReport run = playInProcess(folder.root, "roads/damaged-pause.txt", TestSupport::kRoadResultFrom);
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_NE(run.log.find("task TGamePause (screen \"Pause\") taken out: invalid unordered_map<K, T> key"),
              std::string::npos)
        << tail(run.log);
    EXPECT_EQ(run.notes, (std::vector<std::string>{"menu 0 open", "progress 0 0", "stage cp01_lv00spt",
                                                   "paused", "resumed"}))
        << run.raw;
    EXPECT_GT(run.enemiesDead, 0) << "the fight goes on";
}

} // namespace
