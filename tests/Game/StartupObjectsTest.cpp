/*
 * Pins the starting values and small rules of objects that the game reaches through free functions
 * or namespace constants: a camera, AI mode counts, a post-effect handle, character tables and
 * module names. There is no fixture; each case goes straight to the shared object through its
 * accessor. The AI mode counts outlive a single call, so that case resets them before it reads
 * anything and again at its end.
 */
#include "Game/Boot/ModuleNameConstants.h"
#include "Game/Camera/NothingCamera.h"
#include "Game/Enemy/AiModeSlots.h"
#include "Game/Scene/CharacterSelectTables.h"
#include "PostEffect/PostEffectHandle.h"

#include <gtest/gtest.h>

namespace {

TEST(NothingCamera, BothMatricesAreTheIdentity) {
    CNothingCamera& camera = NothingCamera();
    // A position away from the origin would show up in the view matrix if a later step built one
    // from it.
    camera.setPosition({1, 2, 3, 1});
    camera.update(1.0f); // its reset and update keep the matrices
    camera.reset();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(camera.getViewMatrix().m[r][c], r == c ? 1.0f : 0.0f);
            EXPECT_EQ(camera.getProjectionMatrix().m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
}

TEST(AiModeSlots, LimitsRefuseAndLeavingNeverGoesBelowZero) {
    ResetAiModeSlots();
    for (const auto& slot : GetAiModeSlots().modes) {
        EXPECT_EQ(slot.count, 0);
        EXPECT_EQ(slot.limit, -1);
    }
    SetExtraAILimit(2);
    EXPECT_EQ(GetAiModeSlots().modes[0].limit, -1) << "the extra AI is mode 1";
    EXPECT_EQ(GetAiModeSlots().modes[1].limit, 2);
    // Passing -1 puts the mode back to its state after a reset, where -1 stands for no limit.
    SetExtraAILimit(-1);
    SetButtleAILimit(2);
    EXPECT_EQ(GetAiModeSlots().modes[1].limit, -1);
    // All three start in mode 1 without having been counted there, so leaving it would take its
    // count to -1 if the count were not held at zero.
    std::int32_t a = 1;
    std::int32_t b = 1;
    std::int32_t c = 1;
    EXPECT_TRUE(SwitchAIMode(a, 0));
    EXPECT_TRUE(SwitchAIMode(b, 0));
    // Mode 0 is full at 2 of 2; a refused switch must leave the caller's mode as it was.
    EXPECT_FALSE(SwitchAIMode(c, 0));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 2);
    EXPECT_EQ(GetAiModeSlots().modes[1].count, 0); // mode 1 never had anyone: stays 0

    // Moving a out drops mode 0 from 2 to 1, which frees the place that c was refused above.
    EXPECT_TRUE(SwitchAIMode(a, 1));
    EXPECT_EQ(GetAiModeSlots().modes[1].count, 1);
    EXPECT_TRUE(SwitchAIMode(c, 0));
    EXPECT_EQ(c, 0);
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 2);

    ResetAiModeSlots();
    EXPECT_EQ(GetAiModeSlots().modes[0].count, 0);
    EXPECT_EQ(GetAiModeSlots().modes[0].limit, -1);
}

TEST(DemoPostEffectHandle, StartsNamelessWithFullWeight) {
    const CPostEffectHandle& handle = DemoPostEffectHandle();
    EXPECT_EQ(handle.name.GetHash(), 0u);
    EXPECT_STREQ(handle.name.GetString(), "");
    EXPECT_EQ(handle.weight, 1.0f);
    for (float v : handle.settings.kitParameters) {
        EXPECT_EQ(v, 0.0f);
    }
}

TEST(CharacterSelectTables, RecordAndPreviewNames) {
    const OpenCharacterRecord& record = OpenCharacters();
    EXPECT_EQ(record.owner, nullptr);
    EXPECT_EQ(record.open0, 1);
    EXPECT_EQ(record.open1, 0);
    EXPECT_EQ(record.open2, 0);
    EXPECT_EQ(PreviewCharacterName(0), "menu_pl00_eko");
    EXPECT_EQ(PreviewCharacterName(1), "menu_pl01_venn");
    EXPECT_EQ(PreviewCharacterName(2), "menu_pl02_oru");
    try {
        PreviewCharacterName(3);
        // Reached only when index 3, one past the last name, does not throw.
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid array<T, N> subscript");
    }
}

TEST(ModuleNames, TextsAndHashes) {
    EXPECT_EQ(ModuleNames::Melee, "melee");
    EXPECT_STREQ(ModuleNames::Jump.GetString(), "Jump");
    EXPECT_EQ(ModuleNames::Jump.GetHash(), Xellib::hashName("Jump"));
    EXPECT_EQ(ModuleNames::InstantBuff.GetHash(), Xellib::hashName("InstantBuff"));
    EXPECT_EQ(ModuleNames::Cool, Xellib::hashName("Cool"));
    EXPECT_EQ(ModuleNames::Move, Xellib::hashName("Move"));
    // The hashed text differs from the constant's identifier, so hashing "DemoInfo" would not find
    // it.
    EXPECT_EQ(ModuleNames::DemoInfo.GetHash(), Xellib::hashName("demo_info"));
    const CStringHash name = MakeOverBerserkName("eko");
    EXPECT_STREQ(name.GetString(), "overberserk_eko");
    // The hash has to cover the joined text, not just the suffix passed in.
    EXPECT_EQ(name.GetHash(), Xellib::hashName("overberserk_eko"));
}

} // namespace
