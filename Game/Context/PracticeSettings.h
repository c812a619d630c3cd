#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>

// What the practice menu chose for the practice stage.
struct CPracticeSettings {
    CStringHash enemyName{"zk00_zmbman"};
    std::int32_t enemyLevel = 0;
    CStringHash stageName{"bg10_test_stage"};
    // 1 keeps the enemy without AI control.
    std::int32_t enemyIdle = 0;
    // Bit 0: the player cannot be hurt; bit 1: the enemy's health is locked.
    std::int32_t mode = 0;
    float playerHealthRate = 1.0f;
    float playerBerserkRate = 0.0f;
    std::int32_t value = 10;
    std::uint8_t keepEcstasyFull = 0;
};
