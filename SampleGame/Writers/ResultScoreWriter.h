#pragma once

#include "SampleGame/Writers/ByteWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace TestSupport {

// The "info" entry of "resultscore_list": records of 84 bytes (a 32-byte name, then stage, an unused
// word, story flag, difficulty mask, clear kind, extra score index, money bonus, par time, four rank
// thresholds and an unused word), padded with empty records up to the count asked for.
class ResultScoreWriter {
public:
    static constexpr std::size_t kRecordBytes = 84;

    // rankScores: the total-score thresholds of ranks 4, 3, 2 and 1; clearKind: which clear logo the
    // stage's clear shows (0 neither of the two, 1 the first, 2 the second).
    ResultScoreWriter& add(std::string_view name, std::int32_t stageNo, std::int32_t isStory,
                           std::int32_t difficultyMask, std::int32_t parTime = 0, std::int32_t moneyBonus = 0,
                           std::array<std::int32_t, 4> rankScores = {}, std::int32_t clearKind = 0) {
        const std::size_t at = _bytes.size();
        _bytes.raw(name.substr(0, 31));
        _bytes.zeros(32 - (_bytes.size() - at));
        for (std::int32_t word : {stageNo, 0, isStory, difficultyMask, clearKind, 0, moneyBonus, parTime,
                                  rankScores[0], rankScores[1], rankScores[2], rankScores[3], 0}) {
            _bytes.i32(word);
        }
        return *this;
    }

    std::vector<std::uint8_t> build(std::size_t records) const {
        std::vector<std::uint8_t> bytes = _bytes.bytes();
        bytes.resize(std::max(bytes.size(), records * kRecordBytes), 0);
        return bytes;
    }

private:
    ByteWriter _bytes;
};

} // namespace TestSupport
