/*
 * Checks how the controller manages two heroines: exchanging control, pulling a distant partner
 * back, handing over after a fall, reviving, and choosing the cut-in and post effect. The heroines
 * only record, so the tests play their part: a teleport ordered by the controller stays open until
 * partnerArrives() reports its end, and control moves only then. Waits are counted in frames of a
 * fixed step. A derived fixture also runs the pawns' own tasks, which the score counting needs.
 */
#include "Game/Player/PlayerController.h"

#include "Game/Inventory/GameInventory.h"
#include "SampleGame/Declarations.h"
#include "tests/Game/Player/PlayerFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace PlayerTest;

// Held for one frame after a frame without buttons, this mask makes the controller start an
// exchange.
constexpr std::uint32_t kLDown = 0x4;

class PlayerRoster : public PlayerFixture {
protected:
    // The order of adding sets the index: first is 0 and has control after awake(), second is 1
    // and starts as the partner.
    void SetUp() override {
        PlayerFixture::SetUp();
        first = &addHeroine("pl00_eko");
        second = &addHeroine("pl01_venn");
        awake();
        frame(0);
    }
    // The partner's pre-teleport action reports its end.
    void partnerArrives() { second->pawn->Send("OffBeforeTeleportAction", nullptr); }

    Heroine* first = nullptr;
    Heroine* second = nullptr;
};

TEST_F(PlayerRoster, AnExchangeSwitchesControlOnceThePartnerIsTeleported) {
    PlayerEntry* entry = &controller->Player(0);
    frame(kLDown);
    EXPECT_TRUE(first->got("ExcangeChara"));
    EXPECT_TRUE(second->got("StartTeleportAction"));
    // Zero from the order until the partner's arrival, which is the event that moves control and
    // sets it back to 1.
    EXPECT_EQ(controller->exchangeReady, 0);
    partnerArrives();
    EXPECT_EQ(controller->currentPawn, second->pawn);
    EXPECT_EQ(controller->currentIndex, 1);
    EXPECT_TRUE(second->got("StartTeleport"));
    EXPECT_TRUE(first->got("StartAIControl"));
    EXPECT_TRUE(second->got("StartPlayerControl"));
    EXPECT_EQ(controller->exchangeReady, 1);
    frame(0);
    EXPECT_TRUE(second->got("StartFriendTeleportAction"));
    EXPECT_EQ(&controller->Player(0), entry) << "entries never move";
}

TEST_F(PlayerRoster, OneExchangePerJumpUntilLanding) {
    // In the air one exchange is still allowed; the next is refused until she has landed.
    first->pawn->grounded = 0;
    EXPECT_TRUE(controller->TryExchange(true, false));
    partnerArrives();
    // Control moved to the second heroine; she is in the air now.
    second->pawn->grounded = 0;
    // Written by hand so that the refusal below depends on the count alone.
    controller->airExchanges = 1;
    EXPECT_FALSE(controller->TryExchange(true, false));
    second->pawn->grounded = 1;
    // The count is cleared while a frame runs with the controlled heroine on the ground, so
    // setting grounded is not enough without this call.
    frame(0);
    EXPECT_EQ(controller->airExchanges, 0);
    EXPECT_TRUE(controller->TryExchange(true, false));
}

TEST_F(PlayerRoster, ABusyOrDeadPartnerRefusesTheExchange) {
    // Each pair is the event that makes the partner busy and the one that frees her. The loop
    // frees her before the next pair, so that each refusal has a single cause.
    const std::pair<const char*, const char*> states[] = {{"OnBerserkAction", "OffBerserkAction"},
                                                          {"StartCoolFinishAttack", "EndCoolFinishAttack"},
                                                          {"OnOverBerserkAction", "OffOverBerserkAction"}};
    for (const auto& [on, off] : states) {
        SCOPED_TRACE(on);
        second->pawn->Send(on, nullptr);
        EXPECT_FALSE(controller->TryExchange(true, false));
        second->pawn->Send(off, nullptr);
        EXPECT_EQ(controller->exchangeReady, 1);
    }
    // Comes last because nothing here undoes it, and it would make later refusals prove nothing.
    second->pawn->Send("Dead", nullptr);
    EXPECT_FALSE(controller->TryExchange(true, false));
    EXPECT_FALSE(second->got("StartTeleportAction"));
}

TEST_F(PlayerRoster, AFarPartnerIsPulledBackWithoutAChangeOfControl) {
    // The first heroine stands at the origin, so this is a distance of 25, where the pull begins;
    // the next test shows that 24.99 is still near enough.
    second->position = {25.0f, 0.0f, 0.0f, 1.0f};
    frames(61);
    EXPECT_TRUE(second->got("StartTeleportAction"));
    partnerArrives();
    EXPECT_TRUE(second->got("StartTeleport"));
    EXPECT_EQ(controller->currentPawn, first->pawn);
}

TEST_F(PlayerRoster, APartnerJustWithinRangeStays) {
    second->position = {24.99f, 0.0f, 0.0f, 1.0f};
    // More than twice the 61 frames that sufficed at 25, so the pull is not merely late.
    frames(130);
    EXPECT_FALSE(second->got("StartTeleportAction"));
}

TEST_F(PlayerRoster, AFallHandsOverToTheSpareThenASecondFallEndsTheGame) {
    first->pawn->Send("Dead", nullptr);
    EXPECT_EQ(sceneEvents, (std::vector<std::string>{"DownPlayer"}));
    EXPECT_EQ(controller->controlActive, 0);
    // Nothing follows in 299 frames, and within the next two the spare is called. As a step is 1,
    // the wait is about 300 units long.
    frames(299);
    EXPECT_EQ(sceneEvents.size(), 1u);
    frames(2);
    EXPECT_EQ(sceneEvents.back(), "StartSparePlayer");
    EXPECT_TRUE(first->got("AlphaFadeOut"));
    EXPECT_EQ(controller->spareUses, 1);
    EXPECT_EQ(controller->controlActive, 1);
    partnerArrives();
    EXPECT_EQ(controller->currentPawn, second->pawn);

    // The one spare is used up, so the same wait now ends in GameOver and not in another handover.
    second->pawn->Send("Dead", nullptr);
    frames(301);
    EXPECT_EQ(sceneEvents.back(), "GameOver");
}

TEST_F(PlayerRoster, ARecoveryItemRevivesTheFallenPartnerAndAllowsAnotherSpare) {
    CGameInventory inventory(game);
    game.SetVar("ItemNumMax04", 9);
    // Brings about the state the item is for: the first heroine down, the second in control and
    // the spare used.
    first->pawn->Send("Dead", nullptr);
    frames(301);
    partnerArrives();
    ASSERT_EQ(controller->spareUses, 1);

    second->pawn->Send("TryRecovery", nullptr);
    EXPECT_EQ(controller->spareUses, 1) << "no item: nothing changes";
    // Starts at 7 so that the 0 afterwards proves the handler wrote its refusal.
    std::uint8_t answer = 7;
    second->pawn->Send("UseRecoveryGem", &answer);
    EXPECT_EQ(answer, 0);

    // With one item the same event takes it, revives the first heroine and gives the spare use
    // back.
    game.SetItemNum(4, 1);
    second->pawn->Send("TryRecovery", nullptr);
    EXPECT_EQ(controller->spareUses, 0);
    EXPECT_TRUE(first->got("Revive"));
    EXPECT_TRUE(first->got("StartRecovery"));
    EXPECT_EQ(game.GetItemNum(4), 0);
    EXPECT_EQ(controller->Player(0).available, 1);
}

TEST_F(PlayerRoster, EcstasyCutInByCharacterAndWeapon) {
    std::vector<std::string> played;
    controller->playCutIn = [&played](const char* name, TPawn*) { played.emplace_back(name); };
    struct Case {
        std::int32_t index;
        bool usePlayer1;
        bool main1;
        bool main2;
        const char* expected;
    };
    // In the rows that play, the two weapon flags differ, so reading the wrong one would swap main
    // and sub. With UsePlayer1 set the first flag decides, otherwise the second: index 2 with only
    // the first flag set gives sub. Indices -1 and 3 lie outside the characters and play nothing,
    // whatever the flags.
    const Case cases[] = {{0, true, true, false, "EXC_pl00_main"}, {1, true, false, true, "EXC_pl01_sub"},
                          {2, false, true, false, "EXC_pl02_sub"}, {2, false, false, true, "EXC_pl02_main"},
                          {-1, true, true, true, nullptr},         {3, true, true, true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        played.clear();
        game.SetFlag("UsePlayer1", c.usePlayer1);
        game.SetFlag("UseMainWeaponPlayer1", c.main1);
        game.SetFlag("UseMainWeaponPlayer2", c.main2);
        controller->PlayEcstasyCutIn(c.index);
        if (c.expected == nullptr) {
            EXPECT_TRUE(played.empty());
        } else {
            EXPECT_EQ(played, (std::vector<std::string>{c.expected}));
        }
    }
}

TEST_F(PlayerRoster, OverBerserkShowsItsPostEffectForTheControlledHeroine) {
    controller->overBerserkPostEffectName = [] { return CStringHash("overberserk_pl00_eko"); };
    second->pawn->Send("StartOverBerserk", nullptr);
    EXPECT_TRUE(sceneEvents.empty()) << "only the controlled heroine's counts";
    first->pawn->Send("StartOverBerserk", nullptr);
    EXPECT_EQ(sceneEvents, (std::vector<std::string>{"RegisterPostEffect"}));
    // The recorder keeps event names but no payload, so the effect's name is read from the
    // controller.
    EXPECT_STREQ(controller->overBerserkEffect.name.GetString(), "overberserk_pl00_eko");
    first->pawn->Send("StartBerserk", nullptr);
    EXPECT_EQ(sceneEvents.back(), "UnregisterPostEffect");
}

// The roster's heroines over a game context that also keeps the statistics and records their score
// parts count into.
class PlayerScore : public PlayerRoster {
protected:
    // Runs inside the base SetUp before the pack is bound, so the result variables reach the same
    // game context as the player's.
    void declare(TestSupport::ScriptVariablePackWriter& writer) override {
        PlayerRoster::declare(writer);
        TestSupport::DeclareResultVariables(writer);
    }
    // A frame of the controller and of the heroines' own parts.
    void step() {
        // frame() covers only the controller's tree; the pawns' tasks under pawnRoot need this
        // second update. The controller goes first, so they run after it has acted.
        frame(0);
        pawnRoot.updateTree();
        pawnRoot.reapTree();
    }
    void parry(Heroine* h) { h->pawn->Send("SuccessParry", nullptr); }
};

TEST_F(PlayerScore, OnlyTheControlledHeroineCounts) {
    // Tasks do the counting, so they are given steps to run before the first parry and again after
    // the exchange.
    step();
    step();
    parry(first);
    parry(second);
    EXPECT_EQ(game.GetVar("ParryCount"), 1);
    EXPECT_EQ(game.GetVar("RecordParry"), 1);

    // After the exchange the new controlled heroine counts and the partner no longer does.
    ASSERT_TRUE(controller->TryExchange(true, false));
    partnerArrives();
    step();
    step();
    // The former heroine parries first: the count staying at 1 shows that she has stopped counting
    // before the new one raises it to 2.
    parry(first);
    EXPECT_EQ(game.GetVar("ParryCount"), 1);
    parry(second);
    EXPECT_EQ(game.GetVar("ParryCount"), 2);
    EXPECT_EQ(game.GetVar("RecordParry"), 2);
}

} // namespace
