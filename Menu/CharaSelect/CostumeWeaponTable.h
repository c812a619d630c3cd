#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One costume or weapon a character can wear: the id her progress record keeps, the name of its display
// text (game-text category 1) and the script flag that makes it selectable.
struct CostumeWeaponRow {
    static constexpr std::size_t kNameSize = 64;

    CostumeWeaponRow() = default;
    CostumeWeaponRow(std::int32_t kind, std::int32_t character, std::int32_t id, const char* resourceName,
                     const char* flagName);

    std::int32_t character = -1;
    // 0 costume, 1 main weapon, 2 sub weapon.
    std::int32_t kind = -1;
    // Costume 0..53, weapon 0..11.
    std::int32_t id = -1;
    std::array<char, kNameSize> resourceName{};
    // Left unset; nothing reads it.
    std::array<char, kNameSize> secondText{};
    std::array<char, kNameSize> flagName{};
};

// Empties the array and appends the 66 rows in the order of the characters' choice lists.
void BuildCostumeWeaponTable(std::vector<CostumeWeaponRow>& rows);
