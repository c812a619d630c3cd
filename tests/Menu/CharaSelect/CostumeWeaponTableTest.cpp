/*
 * Builds the costume and weapon table and checks it from two sides. The first test compares chosen
 * rows with their ids, resource names and open flags; the second sorts all rows by character and
 * kind and checks the id order that the selection lists depend on.
 */
#include "Menu/CharaSelect/CostumeWeaponTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CostumeWeaponTable, TellingRowsAndTheirFlags) {
    std::vector<CostumeWeaponRow> rows;
    BuildCostumeWeaponTable(rows);
    // A second build into the same array replaces the rows.
    BuildCostumeWeaponTable(rows);
    ASSERT_EQ(rows.size(), 66u);
    // Costume flags are numbered in two ways. Up to set 01 the number is twice the last digit plus
    // the set, so 0102 gives 2*2 + 1 = 5. From set 10 on it is three times the character plus the
    // last digit, so character 2 with 1102 gives 3*2 + 2 = 8.
    const struct {
        std::size_t row; // counted from 1
        std::int32_t character;
        std::int32_t kind;
        std::int32_t id;
        const char* name;
        const char* flag;
    } cases[] = {
        {1, 0, 0, 0, "COSTUME_0_0000", "OpenCostume00_00"},
        {2, 0, 0, 1, "COSTUME_0_0001", "OpenCostume00_02"},
        {4, 0, 0, 3, "COSTUME_0_0100", "OpenCostume00_01"},
        {11, 1, 0, 10, "COSTUME_1_0101", "OpenCostume01_03"},
        {18, 2, 0, 17, "COSTUME_2_0102", "OpenCostume02_05"},
        {19, 0, 1, 0, "WEAPON_MAIN_0_0", "OpenWep00_00"},
        {21, 1, 1, 4, "WEAPON_MAIN_1_0", "OpenWep01_00"},
        {25, 0, 2, 2, "WEAPON_SUB_0_0", "OpenWep00_01"},
        {28, 1, 2, 7, "WEAPON_SUB_1_1", "OpenWep01_03"},
        {30, 2, 2, 11, "WEAPON_SUB_2_1", "OpenWep02_03"},
        {31, 0, 0, 18, "COSTUME_0_1000", "OpenCostume10_00"},
        {34, 1, 0, 21, "COSTUME_1_1000", "OpenCostume10_03"},
        {48, 2, 0, 35, "COSTUME_2_1102", "OpenCostume11_08"},
        {53, 1, 0, 40, "COSTUME_1_1201", "OpenCostume12_04"},
        {66, 2, 0, 53, "COSTUME_2_1302", "OpenCostume13_08"},
    };
    for (const auto& c : cases) {
        const CostumeWeaponRow& row = rows[c.row - 1];
        EXPECT_EQ(row.character, c.character) << c.row;
        EXPECT_EQ(row.kind, c.kind) << c.row;
        EXPECT_EQ(row.id, c.id) << c.row;
        EXPECT_STREQ(row.resourceName.data(), c.name) << c.row;
        EXPECT_STREQ(row.flagName.data(), c.flag) << c.row;
        EXPECT_STREQ(row.secondText.data(), "") << c.row;
    }
}

TEST(CostumeWeaponTable, EachCharactersListsRunInIdOrder) {
    std::vector<CostumeWeaponRow> rows;
    BuildCostumeWeaponTable(rows);
    std::vector<std::int32_t> lists[3][3];
    for (const CostumeWeaponRow& row : rows) {
        // The character indexes the array below, so a bad value has to stop the test first.
        ASSERT_GE(row.character, 0);
        ASSERT_LE(row.character, 2);
        lists[row.character][row.kind].push_back(row.id);
    }
    EXPECT_EQ(lists[1][0], (std::vector<std::int32_t>{6, 7, 8, 9, 10, 11, 21, 22, 23, 30, 31, 32, 39, 40, 41,
                                                      48, 49, 50}));
    for (std::int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(lists[c][0].size(), 18u) << c;
        // Weapon ids come in blocks of four per character, two main and then two sub: character 1
        // has 4 and 5, then 6 and 7.
        EXPECT_EQ(lists[c][1], (std::vector<std::int32_t>{4 * c, 4 * c + 1})) << c;
        EXPECT_EQ(lists[c][2], (std::vector<std::int32_t>{4 * c + 2, 4 * c + 3})) << c;
    }
}

} // namespace
