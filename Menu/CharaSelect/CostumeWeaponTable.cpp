/*
 * Generates the costume and weapon rows from index arithmetic instead of a written-out list.
 * Costumes 0 to 17 come first, then the weapons, then costumes 18 to 53, so a reader that keeps
 * this order gets each character's early costumes ahead of her series ones.
 */
#include "Menu/CharaSelect/CostumeWeaponTable.h"

#include <cstdio>

namespace {

constexpr std::int32_t kCharacters = 3;

template <std::size_t N, typename... Args>
void formatInto(std::array<char, N>& out, const char* pattern, Args... args) {
    std::snprintf(out.data(), out.size(), pattern, args...);
}

} // namespace

// The texts are copied into the row, so the builder can reuse its two buffers for the next one.
CostumeWeaponRow::CostumeWeaponRow(std::int32_t kind, std::int32_t character, std::int32_t id,
                                   const char* resourceName, const char* flagName)
    : character(character), kind(kind), id(id) {
    formatInto(this->resourceName, "%s", resourceName);
    formatInto(this->flagName, "%s", flagName);
}

void BuildCostumeWeaponTable(std::vector<CostumeWeaponRow>& rows) {
    rows.clear();
    std::array<char, CostumeWeaponRow::kNameSize> name{};
    std::array<char, CostumeWeaponRow::kNameSize> flag{};
    // The first six costumes of each character; her flags run 00, 02, 04, 01, 03, 05.
    for (std::int32_t n = 0; n < 6 * kCharacters; ++n) {
        // n = 10 gives c 1 and j 4, hence COSTUME_1_0101 and OpenCostume01_03.
        const std::int32_t c = n / 6;
        const std::int32_t j = n % 6;
        formatInto(name, "COSTUME_%d_%02d%02d", c, j / 3, j % 3);
        formatInto(flag, "OpenCostume%02d_%02d", c, 2 * (j % 3) + j / 3);
        rows.emplace_back(0, c, n, name.data(), flag.data());
    }
    for (std::int32_t kind = 1; kind <= 2; ++kind) {
        const bool sub = kind == 2;
        for (std::int32_t c = 0; c < kCharacters; ++c) {
            for (std::int32_t m = 0; m < 2; ++m) {
                formatInto(name, sub ? "WEAPON_SUB_%d_%d" : "WEAPON_MAIN_%d_%d", c, m);
                formatInto(flag, "OpenWep%02d_%02d", c, 2 * m + (sub ? 1 : 0));
                // Ids run four to a character, main before sub: c 2, sub, m 1 gives id 11 and
                // OpenWep02_03.
                rows.emplace_back(kind, c, 4 * c + (sub ? 2 : 0) + m, name.data(), flag.data());
            }
        }
    }
    // The series 10 to 13: three variants per character, nine costumes to a series.
    for (std::int32_t n = 18; n < 54; ++n) {
        // n = 53 gives s 13 and k 8, hence COSTUME_2_1302 and OpenCostume13_08; the flag's first
        // number is the series here, not the character.
        const std::int32_t s = 10 + (n - 18) / 9;
        const std::int32_t k = (n - 18) % 9;
        formatInto(name, "COSTUME_%d_%02d%02d", k / 3, s, k % 3);
        formatInto(flag, "OpenCostume%02d_%02d", s, k);
        rows.emplace_back(0, k / 3, n, name.data(), flag.data());
    }
}
