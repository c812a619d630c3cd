#pragma once

#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstdint>
#include <string>

// One of the two active players of the game context: character, equipment and the names of the HUD
// variables its pawn's status feeds.
class CPlayerSlot {
public:
    static constexpr int kVariableCount = 24;

    // The 24 names with the player number 1 or 2.
    void SetPlayer1VariableNames() { setVariableNames('1'); }
    void SetPlayer2VariableNames() { setVariableNames('2'); }

    CStringHash characterName;
    std::int32_t reserved[2] = {0, 0};
    std::int32_t costume = -1;
    std::int32_t mainWeapon = -1;
    std::int32_t subWeapon = -1;
    // 0..2, -1 for none.
    std::int32_t characterIndex = -1;
    std::array<std::string, kVariableCount> variableNames;

private:
    void setVariableNames(char digit) {
        static constexpr const char* kNames[kVariableCount] = {"Player#Bouga",
                                                               "Player#Bousou",
                                                               "Player#ID",
                                                               "Player#Weapon1ID",
                                                               "Player#Weapon2ID",
                                                               "UseMainWeaponPlayer#",
                                                               "Player#CurHp",
                                                               "Player#MaxHp",
                                                               "Player#HpRate",
                                                               "Player#AutoHeelMaxHpRate",
                                                               "EnablePlayer#EXC1",
                                                               "EnablePlayer#EXC2",
                                                               "EnablePlayer#EXC3",
                                                               "Player#CurEXCpRate1",
                                                               "Player#CurEXCpRate2",
                                                               "Player#CurEXCpRate3",
                                                               "Player#CurKegareRate1",
                                                               "Player#CurKegareRate2",
                                                               "Player#CurBousouRate",
                                                               "Player#ItemRate1",
                                                               "Player#ItemRate2",
                                                               "Player#ItemRate3",
                                                               "Player#BougaRate",
                                                               "Player#ComboTimeScale"};
        for (int i = 0; i < kVariableCount; ++i) {
            std::string name = kNames[i];
            name[name.find('#')] = digit;
            variableNames[static_cast<std::size_t>(i)] = std::move(name);
        }
    }
};
