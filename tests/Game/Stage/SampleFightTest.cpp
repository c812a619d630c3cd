#include "SampleGame/SampleStageTree.h"

#include "Game/Character/CharacterComponent.h"
#include "Game/Demo/ActorOffice.h"
#include "Game/Demo/DemoCore.h"
#include "Game/Demo/DemoScreen.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Main/InputScript.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Stage/DemoRequest.h"
#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/Demo/DemoPlayer.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/DemoPackageWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Game/Stage/FightingStageFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

std::map<std::string, std::vector<char>> filesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::vector<char>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), root).generic_string()] =
                std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

TEST(SampleStageTree, IsTheSameByteForByteOnEveryRun) {
    TestSupport::TempDir first(true);
    TestSupport::TempDir second(true);
    TestSupport::SampleStageTree().write(first.path());
    TestSupport::SampleStageTree().write(second.path());
    const auto a = filesUnder(first.path());
    const auto b = filesUnder(second.path());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs";
    }
}

// The first chapter of the sample set, played by input only: the flow places the thirty zombies, their
// AI walks them up to the heroine, the script turns her and swings her combos, every hit plays the hit
// effect and takes health, the zombies die and go, and the flow reports the mission's success.
class SampleFight : public StageTest::FightingStage {
protected:
    void SetUp() override {
        FightingStage::SetUp();
        tree = TestSupport::SampleStageTree();
        // The fixture's engine arena is a fraction of the game's: the screens' element models, which the
        // roads show, would take it from the fighters.
        tree.hudModels = false;
        tree.boot.screenModels = false;
    }
};

TEST_F(SampleFight, TheHeroineDefeatsEveryZombieByInputAndTheFlowReportsSuccess) {
    ASSERT_NE(fight(), nullptr);
    EXPECT_NE(XelEngine::EffectManager::getInstance()->findEffect(Xellib::hashName(TestSupport::kHitEffect)),
              nullptr)
        << "the hit effect is registered from \"game_common\"";
    CEnemyManager* enemies = CEnemyManager::GetCurrent();
    ASSERT_NE(enemies, nullptr);
    TPawn* heroine = game().playerPawn;
    ASSERT_NE(heroine, nullptr);

    struct Seen {
        Xellib::Vector4 start;
        float farthest = 0.0f;
        int hits = 0;
        bool dead = false;
    };
    std::map<TPawn*, Seen> zombies;
    int effects = 0;
    int chained = 0;
    heroine->Bind("ChainCombo", [&chained](void*) {
        ++chained;
        return false;
    });
    ScriptedPad pad(InputScript::parse(TestSupport::SampleFightScript(60)));
    for (int frame = 0; frame < 20000 && game().GetVar("MissionSuccess") == 0 && !pad.finished(); ++frame) {
        for (TPawn* pawn : enemies->LivePawns(-1)) {
            if (zombies.count(pawn) != 0) {
                continue;
            }
            Seen& seen = zombies[pawn];
            seen.start = pawn->GetTrans();
            pawn->Bind("HitDamage", [&seen](void*) {
                ++seen.hits;
                return false;
            });
            pawn->Bind("Dead", [&seen](void*) {
                seen.dead = true;
                return false;
            });
        }
        for (auto& [pawn, seen] : zombies) {
            if (!seen.dead) {
                seen.farthest = std::max(seen.farthest, StageTest::planar(pawn->GetTrans(), seen.start));
            }
        }
        scriptFrame(pad);
        effects = std::max(effects, XelEngine::EffectManager::getInstance()->slotsInUse());
    }
    EXPECT_EQ(zombies.size(), static_cast<std::size_t>(TestSupport::kSampleEnemyCount));
    int walked = 0;
    int dead = 0;
    for (const auto& [pawn, seen] : zombies) {
        walked += seen.farthest > 1.0f ? 1 : 0;
        dead += seen.dead ? 1 : 0;
        EXPECT_GE(seen.hits, 2) << "50 health takes two hits of 25";
    }
    EXPECT_EQ(walked, TestSupport::kSampleEnemyCount) << "each zombie walks by its AI";
    EXPECT_EQ(dead, TestSupport::kSampleEnemyCount);
    EXPECT_GT(effects, 0) << "hits play the hit effect";
    EXPECT_GT(chained, 0) << "the second press chains Slash2";
    EXPECT_EQ(game().GetVar("MissionSuccess"), 1) << "after " << pad.frame() << " frames";
}

// What the chapter's opening cutscene did, watched frame by frame from the stage's start (frame 0).
struct OpeningSeen {
    int started = -1; // the first frame "PlayingDemo" says it plays
    int ended = -1;   // the first frame after that it says it does not
    int placed = -1;  // the first frame a zombie stands
    bool camera = false;
    bool motion = false;
    float black = 0.0f; // the darkest the cutscene's fade went
    bool zombiesDuring = false;
    std::vector<std::string> registered;
};

// The chapter's opening cutscene ("demo_cp01_open") at the stage's start, its skip by the L1 + R1 chord and
// the fight after it, by input only.
class SampleCutscene : public SampleFight {
protected:
    TDemoTheater* theater() { return action()->GetTheater(); }
    bool playing() { return game().GetFlag("PlayingDemo") != 0; }

    // The heroine's cutscene motion on her actor's body.
    bool actorPlaysTheMotion() {
        const auto& actors = theater()->actorOffice->actorRoot->actorPawns;
        const auto found = actors.find("Eko");
        if (found == actors.end()) {
            return false;
        }
        CCharacterComponent* character = nullptr;
        found->second->Send("GetCharacterComponent", &character);
        if (character == nullptr) {
            return false;
        }
        const Xellib::CQmo* motion = XelEngine::Private::findMotion("ev_eko_ready");
        for (XelEngine::Component::ComponentBase* child : character->getChildren()) {
            auto* anim = dynamic_cast<XelEngine::Component::ModelAnim*>(child);
            if (anim != nullptr && motion != nullptr && anim->getMotion() == motion) {
                return true;
            }
        }
        return false;
    }

    // Plays the script from the stage's start until the zombies stand (or the limit).
    OpeningSeen watchOpening(const std::string& script, int limit = 600) {
        OpeningSeen seen;
        CEnemyManager* enemies = CEnemyManager::GetCurrent();
        if (enemies == nullptr) {
            ADD_FAILURE() << "no enemy manager";
            return seen;
        }
        ScriptedPad pad(InputScript::parse(script));
        for (int frame = 0; frame < limit && seen.placed < 0; ++frame) {
            const bool now = playing();
            if (now && seen.started < 0) {
                seen.started = frame;
            } else if (!now && seen.started >= 0 && seen.ended < 0) {
                seen.ended = frame;
            }
            if (now) {
                seen.zombiesDuring = seen.zombiesDuring || !enemies->LivePawns(-1).empty();
                if (const TDemoCore* core = theater()->currentCore) {
                    const XelEngine::Component::DemoPlayer* player = core->demoObject->getPlayer();
                    seen.camera = seen.camera || (player != nullptr && player->state().cameraOn != 0);
                }
                seen.motion = seen.motion || actorPlaysTheMotion();
                seen.black = std::max(seen.black, theater()->fadeTask->value);
            }
            if (const XelEngine::DemoDataBase* demos = XelEngine::DemoDataBase::peek()) {
                for (const XelEngine::DemoData& demo : demos->demos()) {
                    if (std::find(seen.registered.begin(), seen.registered.end(), demo.name) ==
                        seen.registered.end()) {
                        seen.registered.push_back(demo.name);
                    }
                }
            }
            if (!enemies->LivePawns(-1).empty()) {
                seen.placed = frame;
            }
            scriptFrame(pad);
        }
        return seen;
    }

    // Plays the stage's opening with the script and checks what every opening shows: the cutscene opens
    // the stage with its camera and the heroine's motion, the zombies wait for its end, and then the
    // flow saves the checkpoint and places them all, the heroine where she stood.
    OpeningSeen playOpening(const std::string& script) {
        if (fight() == nullptr) {
            ADD_FAILURE() << "no stage";
            return {};
        }
        TPawn* heroine = game().playerPawn;
        if (heroine == nullptr) {
            ADD_FAILURE() << "no heroine";
            return {};
        }
        const Xellib::Vector4 start = heroine->GetTrans();
        const OpeningSeen seen = watchOpening(script);
        EXPECT_GE(seen.started, 0) << "the cutscene never started";
        EXPECT_LT(seen.started, 20) << "it opens the stage";
        EXPECT_EQ(seen.registered, (std::vector<std::string>{TestSupport::kSampleCutscene}));
        EXPECT_TRUE(seen.camera) << "its camera key took the view";
        EXPECT_TRUE(seen.motion) << "the heroine's actor played the cutscene's motion";
        EXPECT_FALSE(seen.zombiesDuring) << "the flow waits for the cutscene";
        EXPECT_GE(seen.ended, 0) << "the cutscene never ended";
        EXPECT_GE(seen.placed, seen.ended);
        EXPECT_LT(seen.placed, seen.ended + 10);
        frames(3);
        EXPECT_EQ(CEnemyManager::GetCurrent()->LivePawns(-1).size(),
                  static_cast<std::size_t>(TestSupport::kSampleEnemyCount));
        EXPECT_EQ(game().GetVar("FlowStep"), 2);
        EXPECT_GT(appEvents("PlayActionGame"), 0) << "the checkpoint set play going";
        EXPECT_LT(StageTest::planar(heroine->GetTrans(), start), 0.01f) << "she stands where she stood";
        return seen;
    }
};

TEST_F(SampleCutscene, TheChordSkipsTheOpeningCutsceneAndTheFightStarts) {
    // The cutscene starts within a few frames of play; the chord comes well inside it.
    constexpr int kSkipAt = 40;
    const OpeningSeen seen = playOpening(TestSupport::SampleCutsceneSkipScript(kSkipAt));
    const int length = seen.ended - seen.started;
    EXPECT_LT(length, kSkipAt - seen.started + 30) << "stopped soon after the chord";
    EXPECT_LT(length, TestSupport::kSampleCutsceneFrames / 2) << "well before its end";
    EXPECT_EQ(seen.black, 1.0f) << "the skip fades to black first";
}

TEST_F(SampleCutscene, WithoutInputTheOpeningCutscenePlaysToItsEndAndTheFightStarts) {
    const OpeningSeen seen = playOpening("0 -\n");
    const int length = seen.ended - seen.started;
    EXPECT_GE(length, TestSupport::kSampleCutsceneFrames);
    EXPECT_LT(length, TestSupport::kSampleCutsceneFrames + 10);
    EXPECT_EQ(seen.black, 1.0f) << "its own fades: in from black, and out to black before play";
}

// A new game's first chapter opens on black and fades in under its opening cutscene. Without the
// cutscene's record nothing can play: the request ends at once, and the stage still fades in, its talks
// are not held back, the heroine answers the pad and the fight starts.
TEST_F(SampleCutscene, ANewGameWhoseOpeningCutsceneHasNoRecordStillFadesInAndPlays) {
    tree.boot.demoInfos.clear();
    boot();
    ASSERT_FALSE(HasFatalFailure());
    choose(1);
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    TGameScene* scene = startStage();
    const bool started = scene != nullptr && runUntil([&] { return bootEvents("StartActionGame") > 0; });
    const bool fadedIn =
        started && runUntil([&] { return scene->GetFade() == nullptr && scene->GetFadeCount() == 0; }, 300);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    ASSERT_NE(action(), nullptr);
    EXPECT_NE(out.find("cutscene \"demo_cp01_open\": no information record"), std::string::npos) << out;
    EXPECT_TRUE(fadedIn) << "the opening stays black";
    CEnemyManager* enemies = CEnemyManager::GetCurrent();
    ASSERT_NE(enemies, nullptr);
    EXPECT_TRUE(runUntil([&] { return !enemies->LivePawns(-1).empty(); }, 60)) << "the fight never started";
    EXPECT_EQ(game().cutscenePending, 0) << "talks would wait for a cutscene that never comes";
    // The heroine answers the stick: the request's block on the action game has ended.
    TPawn* heroine = game().playerPawn;
    ASSERT_NE(heroine, nullptr);
    const Xellib::Vector4 before = heroine->GetTrans();
    ScriptedPad pad(InputScript::parse("0 - 0 -1\n30 -\n"));
    while (!pad.finished()) {
        scriptFrame(pad);
    }
    EXPECT_GT(StageTest::planar(heroine->GetTrans(), before), 1.0f) << "she does not move";
}

// A cutscene package that is missing or damaged: the loader refuses it with its line, nothing is
// registered, the cutscene's turn ends at once and the fight starts.
struct DamagedCutscene {
    const char* what;
    void (*damage)(const std::filesystem::path& file);
    const char* refusal;
};

class SampleCutsceneDamaged : public SampleCutscene, public testing::WithParamInterface<DamagedCutscene> {};

TEST_P(SampleCutsceneDamaged, IsRefusedWithTheLoadersLineAndTheFightStarts) {
    beforeStage = [this] { GetParam().damage(dir.path() / "GameData" / "Demo" / "pkg_demo_cp01_open.cat"); };
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    testing::internal::CaptureStdout();
    const bool played = fight() != nullptr;
    const OpeningSeen seen = played ? watchOpening("0 -\n") : OpeningSeen{};
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(played);
    EXPECT_NE(out.find(std::string("cutscene package \"pkg_demo_cp01_open\": ") + GetParam().refusal),
              std::string::npos)
        << out;
    EXPECT_TRUE(seen.registered.empty());
    ASSERT_GE(seen.placed, 0) << "the fight never started";
    EXPECT_LT(seen.placed, 60);
    frames(3);
    EXPECT_EQ(CEnemyManager::GetCurrent()->LivePawns(-1).size(),
              static_cast<std::size_t>(TestSupport::kSampleEnemyCount));
    EXPECT_EQ(game().GetFlag("PlayingDemo"), 0);
}

void writeCutsceneFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    SampleFight, SampleCutsceneDamaged,
    testing::Values(DamagedCutscene{"Missing",
                                    [](const std::filesystem::path& file) { std::filesystem::remove(file); },
                                    "did not load"},
                    DamagedCutscene{"CutShort",
                                    [](const std::filesystem::path& file) {
                                        std::filesystem::resize_file(file, std::filesystem::file_size(file) *
                                                                               2 / 3);
                                    },
                                    "holds no cutscene package"},
                    // A whole file whose cutscene package is cut.
                    DamagedCutscene{"PackageCutShort",
                                    [](const std::filesystem::path& file) {
                                        std::vector<std::uint8_t> package =
                                            TestSupport::DemoPackageWriter().length(90.0f).build();
                                        package.resize(package.size() * 2 / 3);
                                        TestSupport::DataPackWriter pack;
                                        pack.add(TestSupport::kSampleCutscene, "qdemopkg", package);
                                        writeCutsceneFile(file, pack.build());
                                    },
                                    "holds a damaged cutscene package"}),
    [](const testing::TestParamInfo<DamagedCutscene>& info) { return std::string(info.param.what); });

} // namespace
