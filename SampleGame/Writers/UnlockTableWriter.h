#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TestSupport {

// The unlock table's keys (when an entry is collected: at a stored result, on the menu), the kinds of
// what an entry opens and the condition that a chapter has a rank.
inline constexpr std::int32_t kResultUnlocks = 0;
inline constexpr std::int32_t kMenuUnlocks = 1;
inline constexpr std::int32_t kOpenChapter = 0;
inline constexpr std::int32_t kOpenMission = 1;
inline constexpr std::int32_t kOpenMenu = 3;
inline constexpr std::int32_t kOpenChapterDifficulty = 4;
inline constexpr std::int32_t kOpenBgm = 5;
inline constexpr std::int32_t kOpenWeapon = 6;
inline constexpr std::int32_t kOpenProfile = 7;
inline constexpr std::int32_t kOpenIllust = 8;
inline constexpr std::int32_t kOpenCostume = 12;
inline constexpr std::int32_t kOpenPracticeEnemy = 13;
inline constexpr std::int32_t kOpenShopItem = 14;
inline constexpr std::int32_t kOpenShopRing = 15;
inline constexpr std::int32_t kChapterRanked = 0;

// The unlock table ("Unlock", "Table"): entries as tag-0 elements (attribute 0 the key, 1 the kind, 3 to 5
// the arguments), each followed by its conditions as tag-3 elements (attribute 2 the kind, 3 to 5 the
// arguments).
class UnlockTableWriter {
public:
    UnlockTableWriter() : _top(_doc.element(_doc.root(), 9)) {}

    UnlockTableWriter& entry(std::int32_t key, std::int32_t kind, std::array<std::int32_t, 3> args) {
        const auto node = _doc.element(_top, 0);
        _doc.integer(node, 0, key).integer(node, 1, kind);
        for (std::uint32_t i = 0; i < 3; ++i) {
            _doc.integer(node, 3 + i, args[i]);
        }
        return *this;
    }
    UnlockTableWriter& condition(std::int32_t kind, std::array<std::int32_t, 3> args) {
        const auto node = _doc.element(_top, 3);
        _doc.integer(node, 2, kind);
        for (std::uint32_t i = 0; i < 3; ++i) {
            _doc.integer(node, 3 + i, args[i]);
        }
        return *this;
    }
    std::vector<std::uint8_t> build() { return _doc.build(); }

private:
    BinaryXmlWriter _doc;
    BinaryXmlWriter::NodeId _top;
};

} // namespace TestSupport
