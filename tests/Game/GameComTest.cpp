/*
 * Checks that CGameCom starts with a default flow script name, keeps a new one as matching hash
 * and text, and takes null as hash 0 with empty text.
 */
#include "Game/GameCom.h"

#include <gtest/gtest.h>

namespace {

TEST(GameCom, KeepsTheFlowScriptNameAsHashAndText) {
    CGameCom game;
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "test_00spt");
    game.SetFlowScriptName("cp01_lv00spt");
    EXPECT_EQ(game.GetFlowScriptName().GetHash(), Xellib::hashName("cp01_lv00spt"));
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "cp01_lv00spt");
    game.SetFlowScriptName(nullptr);
    EXPECT_EQ(game.GetFlowScriptName().GetHash(), 0u);
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "");
}

} // namespace
