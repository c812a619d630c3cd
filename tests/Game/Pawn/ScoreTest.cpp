/*
 * Checks how a pawn's score part turns fight events into counters in the game context. Under
 * player control the part holds a TScoreImpl child, and events sent to the pawn then raise the
 * plain counts and the "Record" counts. Most tests therefore begin with "StartPlayerControl", send
 * events and read the variables back by name. Some events only set a state, such as a running
 * final cool, which decides what a later hit or kill counts for.
 */
#include "Game/Pawn/Score.h"

#include "Common/NameHashConstants.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Context/GameCom.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "tests/Game/Pawn/PawnPartFixture.h"
#include "tests/support/StoreAchievements.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A heroine's pawn with its score part, over a game context that declares every counter.
class ScoreTest : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        auto& play = pack.region("play_var");
        for (const char* name : {"CutArmCount",
                                 "CutHeadCount",
                                 "CutHoriSmallCount",
                                 "CutHoriLargeCount",
                                 "CutVertSmallCount",
                                 "CutVertLargeCount",
                                 "CutAllSmallCount",
                                 "CutAllLargeCount",
                                 "ExcHitCount",
                                 "ParryCount",
                                 "JustAvoidCount",
                                 "CoolFinishCount",
                                 "RedAuraEnemyKillCount",
                                 "NoDamageClearCount",
                                 "RecordKill",
                                 "RecordCombo",
                                 "RecordBerserk",
                                 "RecordOverBerserk",
                                 "RecordExstasy",
                                 "RecordCoolCombo",
                                 "RecordCollFinish",
                                 "RecordParry",
                                 "RecordJustAvoid",
                                 "RecordCFEko",
                                 "RecordCFVenn",
                                 "RecordChangeChara",
                                 "RecordBougaKill",
                                 "CoolAttackHitCount",
                                 "CoolAttackConectCount",
                                 "CoolQuickReloadCount",
                                 "CoolAvoidCount",
                                 "CoolFinishHitCount",
                                 "RenzetuNum",
                                 "ComboNum"}) {
            play.i32(name, 0);
        }
        auto& tmp = pack.region("tmp_var");
        tmp.f32("Player1HpRate", 1.0f).f32("Player2HpRate", 1.0f);
        auto& flags = pack.region("play_flag");
        flags.flag("UsePlayer1", 1);
        for (int i = 0; i < 15; ++i) {
            // Pads the number to two digits by hand: 3 gives "KillRedBlack03" and 12 gives
            // "KillRedBlack12". The names must match the flag names sent with the kill event.
            flags.flag((i < 10 ? "KillRedBlack0" : "KillRedBlack") + std::to_string(i), 0);
        }
        // The declarations come before the bind and the part is attached after it, so the part
        // starts with a context in which its counters exist.
        ASSERT_TRUE(pack.bind(game, catalog));
        // In this mode records count as well as statistics; the practice test switches to 4 before
        // taking control.
        game.gameMode = 1;
        score = AttachPart<TScore>(pawn, &game);
    }
    // The extra frames let the score part create or drop its child before the test sends events
    // that depend on it.
    void control(const char* event) {
        pawn->Send(CHashWrap(event), nullptr);
        frames(3);
    }
    void send(const char* event, void* data = nullptr) { pawn->Send(CHashWrap(event), data); }
    std::int32_t var(const char* name) { return game.GetVar(name); }
    int implCount() {
        int count = 0;
        for (Xellib::Task* t = score->firstChild(); t != nullptr; t = t->nextSibling()) {
            // A finished child can still be linked while it waits for the reap, so it is left out
            // of the count.
            count += dynamic_cast<TScoreImpl*>(t) != nullptr && t->state() != Xellib::Task::Finished ? 1 : 0;
        }
        return count;
    }

    TestSupport::StoreAchievements store;
    TestSupport::TempDir dir{true};
    TestSupport::ScriptVariablePackWriter pack;
    CFileCatalog catalog;
    CGameCom game;
    TScore* score = nullptr;
};

TEST_F(ScoreTest, CutsOfOneKindInOneWindowCountOnceAsSmallOrLarge) {
    control("StartPlayerControl");
    EXPECT_STREQ(score->GetPartName().GetString(), "PawnScore");
    // Three width cuts in one window count as one large cut, and the two height cuts below as one
    // small cut. The kinds are grouped separately although they share the window.
    for (int i = 0; i < 3; ++i) {
        send("CompleteBreakWidth");
    }
    send("CompleteBreakHeight");
    send("CompleteBreakHeight");
    // Lets the window run out, because the cuts are counted when it closes and not when they
    // arrive.
    frames(6);
    EXPECT_EQ(var("CutHoriLargeCount"), 1);
    EXPECT_EQ(var("CutHoriSmallCount"), 0);
    EXPECT_EQ(var("CutVertSmallCount"), 1);
    // Two cuts 0.2 seconds apart fall into two windows.
    send("CompleteBreakChest");
    frames(12);
    send("CompleteBreakChest");
    frames(12);
    // Each chest cut closed its own window as a single small cut. Had they shared one, this count
    // would be 1.
    EXPECT_EQ(var("CutAllSmallCount"), 2);
    EXPECT_EQ(var("CutAllLargeCount"), 0);
}

TEST_F(ScoreTest, OnlyAPlayerControlledHeroineCounts) {
    send("SuccessParry");
    control("StartAIControl");
    send("SuccessParry");
    EXPECT_EQ(implCount(), 0);
    control("StartPlayerControl");
    // Repeating the event must not add a second child, or one parry would be counted twice below.
    control("StartPlayerControl");
    EXPECT_EQ(implCount(), 1);
    send("SuccessParry");
    EXPECT_EQ(var("ParryCount"), 1);
    EXPECT_EQ(var("RecordParry"), 1);
    control("EndControl");
    EXPECT_EQ(implCount(), 0);
    send("SuccessParry");
    EXPECT_EQ(var("ParryCount"), 1);
}

TEST_F(ScoreTest, ThePracticeModeCountsStatisticsButNoRecords) {
    game.gameMode = 4;
    control("StartPlayerControl");
    send("SuccessParry");
    send("StartBerserk");
    // The statistic shows that the part is active in this mode, so the zeros below come from the
    // mode and not from a missing child.
    EXPECT_EQ(var("ParryCount"), 1);
    EXPECT_EQ(var("RecordParry"), 0);
    EXPECT_EQ(var("RecordBerserk"), 0);
}

TEST_F(ScoreTest, EveryThreeHundredthComboHitCountsOneComboRecord) {
    control("StartPlayerControl");
    AttackInfo hit;
    // The hit being sent is not yet in "ComboNum", so the total is one higher. 299 makes hit 300
    // and the first record, 300 makes 301 and adds nothing, and 599 makes 600 and the second
    // record.
    for (const auto& [combo, records] : {std::pair{299, 1}, std::pair{300, 1}, std::pair{599, 2}}) {
        game.SetVar("ComboNum", combo);
        send("HitAttack", &hit);
        EXPECT_EQ(var("RecordCombo"), records) << combo;
    }
}

TEST_F(ScoreTest, CoolHitsCountTheirChainReloadStepAndFinalCool) {
    control("StartPlayerControl");
    send("StartCool");
    // "StartCool" and four further actions make the chain of five from which cool hits also raise
    // "CoolAttackConectCount".
    for (int i = 0; i < 4; ++i) {
        send("UpdateAction");
    }
    send("OffReload");
    send("OffStep");
    send("StartFinalCool");
    AttackInfo hit;
    hit.cool = 1;
    hit.ecstasy = 1;
    send("HitAttack", &hit);
    // The second hit raises only the hit, chain and ecstasy counts. The reload, step and final
    // cool were used up by the first hit, so those counts stay at 1.
    send("HitAttack", &hit);
    EXPECT_EQ(var("CoolAttackHitCount"), 2);
    EXPECT_EQ(var("CoolAttackConectCount"), 2);
    EXPECT_EQ(var("CoolQuickReloadCount"), 1);
    EXPECT_EQ(var("CoolAvoidCount"), 1);
    EXPECT_EQ(var("CoolFinishHitCount"), 1);
    EXPECT_EQ(var("ExcHitCount"), 2);
    // A restarted cool chain begins below five actions.
    send("EndCool");
    send("HitAttack", &hit);
    EXPECT_EQ(var("CoolAttackConectCount"), 2);
}

TEST_F(ScoreTest, KillsFinishesAndDamageCountByTheirState) {
    control("StartPlayerControl");
    game.SetVar("RenzetuNum", 3);
    send("StartOverBerserk");
    send("DefeatEnemy");
    EXPECT_EQ(var("RecordKill"), 1);
    EXPECT_EQ(var("RecordBougaKill"), 1);
    // The streak in "RenzetuNum" isn't enough by itself; the kill counts as a cool combo only
    // after "StartFinalCool", as the next kill shows.
    EXPECT_EQ(var("RecordCoolCombo"), 0);
    send("EndOverBerserk");
    send("StartFinalCool");
    send("DefeatEnemy");
    EXPECT_EQ(var("RecordBougaKill"), 1);
    EXPECT_EQ(var("RecordCoolCombo"), 1);

    // The character index selects the counter for the finish: index 1 raises "RecordCFVenn" beside
    // the two common finish counts.
    game.player1.characterIndex = 1;
    send("StartCoolFinishAttack");
    EXPECT_EQ(var("RecordCFVenn"), 1);
    EXPECT_EQ(var("RecordCollFinish"), 1);
    EXPECT_EQ(var("CoolFinishCount"), 1);

    game.SetVar("NoDamageClearCount", 4);
    send("HitDamage");
    // Damage at a full health rate of 1.0 keeps the streak of 4; the same event at 0.5 resets it
    // to 0.
    EXPECT_EQ(var("NoDamageClearCount"), 4);
    game.SetVarFloat("Player1HpRate", 0.5f);
    send("HitDamage");
    EXPECT_EQ(var("NoDamageClearCount"), 0);

    CStringHash flag("KillRedBlack03");
    // The event carries the flag's name, so one handler can raise the kill count and set the flag
    // of that particular enemy.
    send("DefeatRedBlackEnemy", &flag);
    EXPECT_EQ(var("RedAuraEnemyKillCount"), 1);
    EXPECT_EQ(game.GetFlag("KillRedBlack03"), 1);
}

} // namespace
