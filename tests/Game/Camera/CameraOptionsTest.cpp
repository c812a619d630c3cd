/*
 * Checks how camera options become signed yaw and pitch speeds. A small binary document is built
 * in memory, walked by a settings reader and published through the reader's global pointer, where
 * ApplyCameraOptions finds the speeds. That pointer must be set before a call that is meant to
 * succeed. ApplyCameraOptions throws when a speed is missing, while ApplyCameraOptionSettings
 * carries on with bare signs.
 */
#include "Game/Camera/CameraOptions.h"

#include "Common/StartSettingsReader.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>
#include <string>

namespace {

using TestSupport::BinaryXmlWriter;

// Start settings whose "Camera" group holds "CameraSpeed0".."CameraSpeed4" = 0.5, 1.0, ... 2.5; fewer
// speeds when asked.
std::vector<std::uint8_t> settingsDocument(int speeds) {
    BinaryXmlWriter doc;
    const auto group = doc.element(doc.root(), 1);
    doc.hashOf(group, 4, "Camera");
    for (int i = 0; i < speeds; ++i) {
        const auto entry = doc.element(group, 0);
        doc.hashOf(entry, 4, ("CameraSpeed" + std::to_string(i)).c_str());
        // The float is stored as its raw 32 bits. Index 4 gives 0.5 x 5 = 2.5.
        doc.value(entry, 1, std::bit_cast<std::uint32_t>(0.5f * static_cast<float>(i + 1)));
    }
    return doc.build();
}

class CameraOptionsTest : public ::testing::Test {
protected:
    void load(int speeds) {
        const std::vector<std::uint8_t> document = settingsDocument(speeds);
        settings.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
        CStartSettingsReader::SetGlobal(&settings);
    }
    // The global pointer refers to a member of this fixture, so it is cleared before the fixture
    // goes away.
    void TearDown() override { CStartSettingsReader::SetGlobal(nullptr); }

    CStartSettingsReader settings;
};

TEST_F(CameraOptionsTest, LevelPicksTheSpeedAndTheFlagsTheSigns) {
    load(5);
    struct Case {
        std::int32_t level;
        std::uint8_t reverseLeftRight, reverseUpDown;
        float yaw, pitch;
    };
    // Yaw is negative and pitch positive unless the matching flag flips them. Level 2 picks 0.5 x
    // 3 = 1.5, and reversing up and down turns pitch to -1.5 as well.
    const Case cases[] = {{4, 0, 0, -2.5f, 2.5f}, {0, 1, 0, 0.5f, 0.5f}, {2, 0, 1, -1.5f, -1.5f}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.level);
        CameraOptions options;
        options.speedLevel = test.level;
        options.reverseLeftRight = test.reverseLeftRight;
        options.reverseUpDown = test.reverseUpDown;
        ApplyCameraOptions(options);
        EXPECT_EQ(options.yawSpeed, test.yaw);
        EXPECT_EQ(options.pitchSpeed, test.pitch);
        EXPECT_EQ(options.distance, 4.6585364f);
    }
}

TEST_F(CameraOptionsTest, MissingSettingsOrABadLevelThrowAfterTheSigns) {
    CameraOptions options;
    options.yawSpeed = 7.0f;
    try {
        ApplyCameraOptions(options);
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    // The 7.0 is gone although the call threw: the sign is written before the speed is looked up.
    EXPECT_EQ(options.yawSpeed, -1.0f);

    load(4);
    EXPECT_THROW(ApplyCameraOptions(options), std::out_of_range) << "no CameraSpeed4";

    // With all five speeds present, the only thing left to refuse is level 5, one past the last
    // index, and the message differs from that of a missing key.
    CStartSettingsReader full;
    const std::vector<std::uint8_t> document = settingsDocument(5);
    full.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
    CStartSettingsReader::SetGlobal(&full);
    options.speedLevel = 5;
    try {
        ApplyCameraOptions(options);
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid array<T, N> subscript");
    }
    EXPECT_EQ(options.pitchSpeed, 1.0f);
}

TEST_F(CameraOptionsTest, TheOptionPushFillsTheGlobalRecordAndSurvivesMissingSpeeds) {
    ApplyCameraOptionSettings(1, 1, 4, 0);
    // This refers to the shared record itself, so the second push below shows through it without
    // fetching it again.
    CameraOptions& options = CameraOptions::Global();
    EXPECT_EQ(options.speedLevel, 4);
    EXPECT_EQ(options.slowZoom, 0);
    EXPECT_EQ(options.yawSpeed, 1.0f) << "refused: the bare sign";
    EXPECT_EQ(options.pitchSpeed, -1.0f);

    load(5);
    // Level 1 picks a speed of exactly 1.0, so the results equal the signs, now unreversed.
    ApplyCameraOptionSettings(0, 0, 1, 1);
    EXPECT_EQ(options.yawSpeed, -1.0f);
    EXPECT_EQ(options.pitchSpeed, 1.0f);
    EXPECT_EQ(options.slowZoom, 1);
}

} // namespace
