/*
 * Checks the layer through which common code reaches the game: fixed default answers while no
 * services are installed, and calls to the installed functions afterwards. Variable reads and
 * writes are passed on only for names the game declares.
 */
#include "Common/GameServices.h"

#include "Game/Context/GameCom.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>

namespace {

// This has to run before the next test in the same process, since that one installs services and
// does not take them out again.
TEST(GameServices, AnswerNoneUntilTheGameInstallsThem) {
    EXPECT_EQ(GameService::TextLanguageIndex(), 1);
    EXPECT_EQ(GameService::HudGame(), nullptr);
    EXPECT_EQ(GameService::ScreenGame(), nullptr);
    const auto game = std::make_unique<CGameCom>(); // its variables never bound
    CGameCom* fake = game.get();
    EXPECT_FALSE(GameService::HasVariable(fake, "Any"));
    EXPECT_EQ(GameService::GetVar(*fake, "Any"), 0);
    GameService::SetVar(*fake, "Any", 3); // nothing to write to
    EXPECT_EQ(GameService::KeyBtnConfig(*fake, 0), -1);
}

std::string g_written;

TEST(GameServices, ReachTheInstalledGameOnlyForDeclaredNames) {
    SetGameServices({
        .textLanguageIndex = [] { return 4; },
        .hasVariable = [](const CGameCom&, const char* name) { return std::string(name) == "Known"; },
        .getVar = [](const CGameCom&, const char*) { return 42; },
        .setVar = [](CGameCom&, const char* name, std::int32_t) { g_written = name; },
    });
    const auto game = std::make_unique<CGameCom>(); // its variables never bound
    CGameCom* fake = game.get();
    EXPECT_EQ(GameService::TextLanguageIndex(), 4);
    EXPECT_EQ(GameService::GetVar(*fake, "Known"), 42);
    // The installed getVar answers 42 for every name, so the 0 shows that hasVariable is asked
    // first.
    EXPECT_EQ(GameService::GetVar(*fake, "Unknown"), 0);
    GameService::SetVar(*fake, "Unknown", 1);
    EXPECT_EQ(g_written, "");
    GameService::SetVar(*fake, "Known", 1);
    EXPECT_EQ(g_written, "Known");
    // The installed function takes a reference, so a null game must be answered before it is
    // called.
    EXPECT_FALSE(GameService::HasVariable(nullptr, "Known"));
}

} // namespace
