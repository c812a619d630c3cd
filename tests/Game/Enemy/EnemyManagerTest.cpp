/*
 * Drives a CEnemyManager over placement blocks built in memory and checks what it spawns, counts
 * and removes. An Appear call only queues or schedules an enemy; a later Update spawns it through
 * a callback that hands over a LoggingPawn. That pawn logs what the manager sends it and answers
 * position queries, while "Dead", "Disappear" and "UpdateHealth" sent to it change the manager's
 * counts and boss gauges. Stage bundles the objects that most tests share; the level test builds
 * its own, because it needs a loaded flow script.
 */
#include "Game/Enemy/EnemyManager.h"

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Presentation/FloatAmount.h"
#include "Game/Script/FlowController.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "tests/Game/Placement/PlacementStage.h"
#include "tests/Game/Script/FlowStage.h"
#include "tests/Game/Script/FlowTestVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::PlacementEntryWriter;

constexpr std::int32_t kKind = 3;

// A single character entry of list 0: kind in both the list's kind word and the entry's own.
PlacementEntryWriter single(std::int16_t group, std::int16_t appearKind = 2) {
    PlacementEntryWriter entry;
    entry.list(0).kind(kKind).i16(0x30, kKind).i16(0x34, appearKind).i16(0x36, -1).i16(0x3A, group);
    // 0x3C is the entry's level. The default-level test relies on this 4 and overwrites it with 0
    // to get an entry that has none.
    entry.i16(0x3C, 4);
    return entry;
}

// A random group entry with member slots {kind, count}; the other slots unused.
PlacementEntryWriter groupEntry(std::int16_t group, const std::vector<std::pair<int, int>>& members) {
    PlacementEntryWriter entry;
    // The group number sits at 0x34 here, where a single entry keeps its appear kind; a single
    // entry has its group at 0x3A.
    entry.list(0).kind(255).i16(0x34, group).i16(0x36, 4).i16(0x3A, -1).i16(0x3C, 2);
    for (int slot = 0; slot < 8; ++slot) {
        const bool used = slot < static_cast<int>(members.size());
        // A slot packs the kind into the low byte and the count into the high byte: {3, 2} becomes
        // 3 | (2 << 8) = 0x0203. An unused slot is -1, so both bytes are 0xFF.
        const int value = used ? (members[static_cast<std::size_t>(slot)].first |
                                  (members[static_cast<std::size_t>(slot)].second << 8))
                               : -1;
        entry.i16(0x44 + 2 * static_cast<std::uint32_t>(slot), static_cast<std::int16_t>(value));
    }
    return entry;
}

// A pawn that logs the events a test watches and answers its position.
struct LoggingPawn {
    // The handlers capture this, so a LoggingPawn must stay at one address. That is why the tests
    // keep them in unique_ptrs and not directly in a vector.
    LoggingPawn() : pawn(nullptr) {
        for (const char* name : {"StartAppear", "WakeUpAI", "SetMaxHealth", "Disappear", "SetLevel"}) {
            const std::string text(name);
            // The payload type depends on the event: an int32 for StartAppear and SetLevel, a
            // float for SetMaxHealth. For WakeUpAI and Disappear only the name is logged and the
            // data is left alone.
            pawn.Bind(CHashWrap(name), [this, text](void* data) {
                log.push_back(text);
                if (text == "StartAppear") {
                    appearKind = *static_cast<std::int32_t*>(data);
                } else if (text == "SetMaxHealth") {
                    maxHealth = *static_cast<float*>(data);
                } else if (text == "SetLevel") {
                    level = *static_cast<std::int32_t*>(data);
                }
                return false;
            });
        }
        // Answers position queries through the pointer inside the transform block, so a test moves
        // an enemy just by assigning position.
        pawn.Bind(CHashWrap("GetTrans"), [this](void* data) {
            *static_cast<Xellib::Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = position;
            return false;
        });
    }
    bool got(const char* name) const { return std::find(log.begin(), log.end(), name) != log.end(); }

    TPawn pawn;
    std::vector<std::string> log;
    // The -1 here and in level means "never sent", which keeps an event that carried 0
    // distinguishable from no event at all.
    std::int32_t appearKind = -1;
    float maxHealth = 0.0f;
    std::int32_t level = -1;
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
};

// Publishes its own settings as the global ones for its lifetime. The destructor clears the global
// pointer, so a later test can't reach a destroyed reader.
struct HealthSettings {
    HealthSettings() {
        settings.GetRoot().texts[CHashWrap("HPName")] = "HP";
        CStartSettingsReader::SetGlobal(&settings);
    }
    ~HealthSettings() { CStartSettingsReader::SetGlobal(nullptr); }
    CStartSettingsReader settings;
};

// Member order matters: health comes first, so the global settings exist before the manager is
// built and outlive it, and game and placement must precede enemies, whose constructor takes
// pointers to both.
struct Stage {
    explicit Stage(const std::vector<PlacementEntryWriter>& entries)
        : placement({TestSupport::placementBlock(entries)}), enemies(&placement.lists, game.get()) {
        // Only kKind gets a script, so an entry of another kind, such as 7, yields no pawn.
        enemies.RegisterPawnScript(kKind, &script);
        enemies.RegisterAIDataName(kKind, "ai_em03");
        // Each of the three boss slots has four variables, ending in the slot's number. They are
        // declared up front so that the tests can read back what the manager stores.
        variables.declare(game->GetVariables(), {"DispBossID0", "BossHpRate0", "BossCurHp0", "BossMaxHp0",
                                                 "DispBossID1", "BossHpRate1", "BossCurHp1", "BossMaxHp1",
                                                 "DispBossID2", "BossHpRate2", "BossCurHp2", "BossMaxHp2"});
    }
    void update(float step = 1.0f) {
        enemies.Update(step, [this] {
            pawns.push_back(std::make_unique<LoggingPawn>());
            // The first pawns made get the tag, as many as bosses says, and they have it before
            // the manager receives them.
            if (bosses > 0) {
                --bosses;
                pawns.back()->pawn.AddTag(CHashWrap("Boss"));
            }
            return &pawns.back()->pawn;
        });
    }

    HealthSettings health;
    std::unique_ptr<CGameCom> game = std::make_unique<CGameCom>();
    FlowTest::Variables variables;
    PlacementTest::PlacementStage placement;
    CPawnScript script{nullptr};
    CEnemyManager enemies;
    std::vector<std::unique_ptr<LoggingPawn>> pawns;
    int bosses = 0;
};

} // namespace

TEST(EnemyManager, AppearGroupPlacesAtOnceOrOverTime) {
    Stage at(std::vector<PlacementEntryWriter>{single(5), single(5), single(6)});
    // Mode 0 queues the group's entries for the next Update. Until then they are missing from the
    // group count, yet they already keep IsAllDisappeared false.
    at.enemies.AppearGroup(5, 0, 0);
    EXPECT_EQ(at.enemies.GetRemainGroup(5), 0) << "queued for the next frame, not yet counted";
    EXPECT_FALSE(at.enemies.IsAllDisappeared());
    at.update();
    EXPECT_EQ(at.pawns.size(), 2u);
    EXPECT_EQ(at.enemies.GetRemainGroup(5), 2);
    // -1 counts across groups; it gives 2 because group 6 has not been placed yet.
    EXPECT_EQ(at.enemies.GetRemainGroup(-1), 2);

    // Mode 1 needs two updates: the first moves the due entry from pending to queued, the second
    // spawns it. The group count therefore goes from 1 while pending to 0 while queued.
    at.enemies.AppearGroup(6, 1, 30);
    EXPECT_EQ(at.enemies.GetRemainGroup(6), 1) << "pending with delay 0";
    at.update();
    EXPECT_EQ(at.pawns.size(), 2u) << "fired: its entry waits for the next frame";
    EXPECT_EQ(at.enemies.GetRemainGroup(6), 0);
    EXPECT_FALSE(at.enemies.IsAllDisappeared());
    at.update();
    EXPECT_EQ(at.pawns.size(), 3u);
    // GetRemainChara goes by entry index, so 2 is the third entry, the one in group 6.
    EXPECT_EQ(at.enemies.GetRemainChara(2), 1);

    at.enemies.AppearGroup(6, 7, 30);
    at.enemies.AppearGroup(9, 0, 0);
    // Two updates, since a scheduled group would show its pawn only after the second.
    at.update();
    at.update();
    EXPECT_EQ(at.pawns.size(), 3u) << "unknown mode or group places nothing";
}

TEST(EnemyManager, RandomGroupEntriesPlaceTheirUsedMembers) {
    Stage at(std::vector<PlacementEntryWriter>{groupEntry(4, {{kKind, 2}, {kKind, 1}, {7, 3}}),
                                               groupEntry(8, {{0x80 | kKind, 2}, {kKind, 0}})});
    // Pending members count in full, 2 + 1 + 3 = 6, even those whose kind can't be built. Once
    // placed, only the 2 + 1 = 3 pawns that really spawned remain.
    at.enemies.AppearGroup(4, 1, 30);
    EXPECT_EQ(at.enemies.GetRemainGroup(4), 6) << "the used members' counts, not one more";
    at.update();
    at.update();
    EXPECT_EQ(at.pawns.size(), 3u) << "kind 7 has no script";
    EXPECT_EQ(at.enemies.GetRemainGroup(4), 3);
    for (const auto& made : at.pawns) {
        const Xellib::Vector4 position = made->pawn.GetTrans();
        EXPECT_LE(position.x * position.x + position.z * position.z, 4.0f + 1e-4f) << "inside the circle";
    }

    // The call succeeds because entry 1 exists, although neither of its slots places anything: one
    // has 0x80 set in its kind byte, the other has a count of 0.
    EXPECT_TRUE(at.enemies.AppearChara(1));
    at.update();
    EXPECT_EQ(at.pawns.size(), 3u) << "every slot unused or empty";
    EXPECT_FALSE(at.enemies.AppearChara(2));
    EXPECT_FALSE(at.enemies.AppearChara(-1));
    // The stage holds a single placement block, for area 0, so area 1 has no entries to look up.
    at.game->currentArea = 1;
    EXPECT_FALSE(at.enemies.AppearChara(0)) << "no such area";
}

TEST(EnemyManager, BuiltEnemiesGetTheirAppearKindWakeAndHealth) {
    Stage at(std::vector<PlacementEntryWriter>{single(1, 6)});
    at.enemies.oneHit = 1;
    // Both AppearChara calls use the same entry, so the Boss tag on the first pawn is what sets
    // the two results apart.
    at.bosses = 1;
    ASSERT_TRUE(at.enemies.AppearChara(0));
    ASSERT_TRUE(at.enemies.AppearChara(0));
    // Queued by hand with an index that the one-entry block doesn't have. Its pawn is told to wake
    // its AI, unlike those placed from entry 0.
    AppearEntry woken;
    woken.kind = kKind;
    woken.index = 999;
    at.enemies.QueueAppear(woken, 0.0f);
    at.update();
    ASSERT_EQ(at.pawns.size(), 3u);
    const LoggingPawn& boss = *at.pawns[0];
    const LoggingPawn& plain = *at.pawns[1];
    EXPECT_EQ(boss.appearKind, 6) << "a boss keeps its appear kind";
    EXPECT_EQ(plain.appearKind, 15) << "off camera";
    EXPECT_FALSE(boss.got("SetMaxHealth"));
    // oneHit cuts an ordinary enemy's maximum health to 1; the boss is sent no SetMaxHealth at
    // all.
    EXPECT_EQ(plain.maxHealth, 1.0f);
    EXPECT_TRUE(at.pawns[2]->got("WakeUpAI"));
    EXPECT_FALSE(plain.got("WakeUpAI"));
    EXPECT_EQ(at.enemies.BossSlots()[0].slot, 0);
}

TEST(EnemyManager, DisappearingAndCorpses) {
    Stage at(std::vector<PlacementEntryWriter>{single(1), single(2)});
    at.enemies.AppearChara(0);
    at.enemies.AppearChara(1);
    at.update();
    ASSERT_EQ(at.pawns.size(), 2u);
    // Reading the count from inside the Disappear handler pins the order: the enemy is still
    // recorded while it is being told to go.
    std::int32_t countedAtDisappear = -1;
    at.pawns[0]->pawn.Bind(CHashWrap("Disappear"), [&](void*) {
        countedAtDisappear = at.enemies.GetRemainChara(0);
        return false;
    });
    at.enemies.DisappearEnemies(0, -1);
    EXPECT_EQ(countedAtDisappear, 1) << "sent before the record goes";
    EXPECT_EQ(at.enemies.GetRemainChara(0), 0);
    EXPECT_EQ(at.enemies.GetRemainChara(1), 1);

    // Death takes the enemy out of the remaining count at once, but IsAllDisappeared waits for its
    // Disappear as well.
    at.pawns[1]->pawn.Send("Dead", nullptr);
    EXPECT_EQ(at.enemies.GetRemainGroup(-1), 0);
    EXPECT_FALSE(at.enemies.IsAllDisappeared()) << "still spawned until it disappears";
    at.pawns[1]->pawn.Send("Disappear", nullptr);

    TPawnManager manager(at.game.get());
    at.enemies.SetPawnManager(&manager);
    // This pawn was never spawned by the enemy manager, which can find it only through the pawn
    // manager set above.
    LoggingPawn corpse;
    corpse.pawn.AddTag(CHashWrap("Corpse"));
    BindRunSelecterHandler(corpse.pawn.ManagerEvent(), &manager, &corpse.pawn);
    EXPECT_FALSE(at.enemies.IsAllDisappeared()) << "a corpse lingers";
    at.enemies.DisappearAll();
    EXPECT_TRUE(corpse.got("Disappear"));
    // LoggingPawn only logs Disappear, so the test takes the tag off itself to end the corpse's
    // hold on IsAllDisappeared.
    corpse.pawn.RemoveTag(CHashWrap("Corpse"));
    EXPECT_TRUE(at.enemies.IsAllDisappeared());
    // The pawn manager is a local destroyed before the stage, so the enemy manager must not keep
    // its pointer.
    at.enemies.SetPawnManager(nullptr);
}

TEST(EnemyManager, BandsWeighTheEmptierBandsAndCountRanges) {
    Stage at(std::vector<PlacementEntryWriter>{single(1), single(1), single(1)});
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const Xellib::Vector4 source{3.0f, 0.0f, 4.0f, 1.0f};
    at.enemies.UpdateDistances(origin);
    EXPECT_EQ(at.enemies.RandomSummonPoint(source).x, source.x) << "no enemy";
    for (int n = 0; n < 3; ++n) {
        at.enemies.AppearChara(n);
    }
    at.update();
    ASSERT_EQ(at.pawns.size(), 3u);
    for (auto& made : at.pawns) {
        // Far enough out that the enemies give no basis for a summon point, so the source comes
        // back just as it does with no enemies.
        made->position = {0.0f, 0.0f, 1000.0f, 1.0f};
    }
    at.enemies.UpdateDistances(origin);
    const Xellib::Vector4 far = at.enemies.RandomSummonPoint(source);
    EXPECT_EQ(far.x, source.x) << "every enemy 999 or more away";
    EXPECT_EQ(far.z, source.z);

    at.pawns[0]->position = {0.0f, 0.0f, 5.0f, 1.0f};
    at.pawns[1]->position = {5.0f, 0.0f, 0.0f, 1.0f};
    at.pawns[2]->position = {0.0f, 0.0f, 15.0f, 1.0f};
    // Distances are stored here, not followed live. Two enemies at 5 and one at 15 leave the outer
    // two bands empty, and the weights match 30 less 10 per enemy in the band: 10, 20, 30, 30.
    at.enemies.UpdateDistances(origin);
    EXPECT_EQ(at.enemies.BandWeights(), (std::array<std::int32_t, 4>{10, 20, 30, 30}));
    for (int draw = 0; draw < 20; ++draw) {
        const Xellib::Vector4 point = at.enemies.RandomSummonPoint(source);
        EXPECT_LE(point.w, 60.0f);
        // A drawn point carries its horizontal distance from the origin in w, not the usual 1.
        EXPECT_NEAR(std::sqrt(point.x * point.x + point.z * point.z), point.w, 1e-3f);
    }

    // Moved without another UpdateDistances. With no pawn given, the stored 5, 5 and 15 still
    // apply, so two lie within 6, where live positions would give three.
    at.pawns[2]->position = {0.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(at.enemies.CountEnemiesInRange(6.0f, nullptr), 2) << "the stored distances";
    // Measured from pawn 0 at (0, 0, 5), pawn 2 is 4 away and pawn 1 about 7.07. A range of 2
    // finds nobody, so the pawn doesn't count itself, and a range of 5 finds one.
    EXPECT_EQ(at.enemies.CountEnemiesInRange(2.0f, &at.pawns[0]->pawn), 0);
    EXPECT_EQ(at.enemies.CountEnemiesInRange(5.0f, &at.pawns[0]->pawn), 1) << "current positions";
}

TEST(EnemyManager, BossGaugesTakeThreeSlotsFreedOnDisappear) {
    Stage at(std::vector<PlacementEntryWriter>{single(1)});
    at.bosses = 4;
    for (int n = 0; n < 4; ++n) {
        at.enemies.AppearChara(0);
    }
    at.update();
    ASSERT_EQ(at.pawns.size(), 4u);
    // A taken slot holds its own index and a free one holds -1.
    for (const BossGaugeSlot& slot : at.enemies.BossSlots()) {
        EXPECT_NE(slot.slot, -1);
    }
    EXPECT_EQ(at.enemies.GetRemainChara(0), 4) << "the fourth boss is still counted";
    ScriptVariable& store = at.game->GetVariables();
    EXPECT_EQ(FlowTest::read<std::int32_t>(store, "DispBossID2"), kKind);
    EXPECT_EQ(FlowTest::read<float>(store, "BossHpRate2"), 1.0f);
    float health = 50.0f;
    CFloatAmount amount;
    amount.max = 200.0f;
    // The gauge rate is value over maximum: 50 / 200 = 0.25.
    amount.value = health;
    at.pawns[2]->pawn.Send("UpdateHealth", &amount);
    EXPECT_EQ(FlowTest::read<float>(store, "BossHpRate2"), 0.25f);
    EXPECT_EQ(FlowTest::read<float>(store, "BossMaxHp2"), 200.0f);
    at.pawns[1]->pawn.Send("Dead", nullptr);
    EXPECT_EQ(at.enemies.BossSlots()[1].slot, 1) << "not freed at death";
    at.pawns[1]->pawn.Send("Disappear", nullptr);
    EXPECT_EQ(at.enemies.BossSlots()[1].slot, -1);
    EXPECT_EQ(FlowTest::read<std::int32_t>(store, "DispBossID1"), -1);
    at.enemies.AppearChara(0);
    // Setting this after AppearChara is early enough, because the pawn is made and tagged during
    // the update.
    at.bosses = 1;
    at.update();
    EXPECT_EQ(at.enemies.BossSlots()[1].slot, 1) << "the freed slot is taken again";
}

// The stage's flow index gives each area its field and default level; an entry of level 0 takes it.
TEST(EnemyManager, AnEntryOfLevelZeroTakesTheAreasDefaultLevel) {
    FlowTest::FlowStage stage;
    TestSupport::FlowIndexWriter index;
    // The numbers are pairs of field and default level, one pair per area: area 0 gets level 7 and
    // area 1 gets level 9.
    index.script("cp01_lv00spt", "stage01", {1, 7, 2, 9}).script("global_behavior", "global_file");
    TestSupport::FlowDataWriter data;
    for (const char* block : {"global_behavior", "cp01_lv00spt"}) {
        data.block(block, TestSupport::FlowCodeWriter(1).entry(0).end().build());
    }
    PlacementEntryWriter unset = single(1);
    unset.i16(0x3C, 0);
    // One placement block per area: area 0 has an entry without a level and one with level 4, area
    // 1 only one without.
    stage.write(index, data,
                {TestSupport::placementBlock({unset, single(1)}), TestSupport::placementBlock({unset})});
    ASSERT_TRUE(stage.loadIndex());
    CFlowController flow(&stage.game, &stage.catalog, &stage.lists);
    // The order counts: the script name selects what LoadCurrentScript requests, and Setup runs
    // only once the catalog has finished loading it.
    stage.game.SetFlowScriptName("cp01_lv00spt");
    flow.LoadCurrentScript();
    ASSERT_TRUE(TestSupport::pollUntilLoaded(stage.catalog));
    ASSERT_TRUE(flow.Setup());

    CPawnScript script(nullptr);
    CEnemyManager enemies(&stage.lists, &stage.game);
    enemies.RegisterPawnScript(kKind, &script);
    std::vector<std::unique_ptr<LoggingPawn>> pawns;
    const auto spawn = [&pawns] {
        pawns.push_back(std::make_unique<LoggingPawn>());
        return &pawns.back()->pawn;
    };
    enemies.AppearChara(0);
    enemies.Update(1.0f, spawn);
    ASSERT_EQ(pawns.size(), 1u);
    EXPECT_EQ(pawns[0]->level, 0) << "without the flow's index data the level stays";

    enemies.SetFlow(&flow);
    enemies.AppearChara(0);
    enemies.AppearChara(1);
    // The area changes before the update that spawns all three. The first two still get area 0's
    // results, so the area at the time of the AppearChara call decides, not the one at spawning.
    stage.game.currentArea = 1;
    enemies.AppearChara(0);
    enemies.Update(1.0f, spawn);
    ASSERT_EQ(pawns.size(), 4u);
    EXPECT_EQ(pawns[1]->level, 7);
    EXPECT_EQ(pawns[2]->level, 4) << "a level of its own is kept";
    EXPECT_EQ(pawns[3]->level, 9) << "area 1's default";
}
