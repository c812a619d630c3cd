/*
 * Covers keyframe animation in models, from single channels up to node matrices, visibility and
 * material parameters. The channel tests feed hand-packed bytes to the evaluation functions, while
 * the node and material tests build a complete model and query it. Both levels rest on the same
 * rules: sparse keys repeat with the last key's frame as period, dense keys repeat with their
 * count, and a channel without keys returns its stored constant. Material values end up in the
 * shared constant engine, which is where that test reads them back.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2Anime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/System/HashName.h"

namespace {

using TestSupport::Qmd2Writer;
using Xellib::Qmd2Channel::value;
using Xellib::Qmd2Channel::valueAt;

// One channel and its keys as bytes.
struct ChannelImage {
    // Eight bytes: the key count in the first four, and in the last four the value used when the
    // count is zero.
    std::vector<std::uint8_t> channel = std::vector<std::uint8_t>(8);
    std::vector<std::uint8_t> keys;

    ChannelImage(const std::vector<std::pair<std::uint16_t, float>>& k) {
        const std::uint32_t n = static_cast<std::uint32_t>(k.size());
        std::memcpy(channel.data(), &n, 4);
        for (const auto& [frame, v] : k) {
            // A key takes eight bytes, with the 16-bit frame at offset 0, two zero bytes after it
            // and the float value at offset 4.
            std::uint8_t key[8] = {};
            std::memcpy(key, &frame, 2);
            std::memcpy(key + 4, &v, 4);
            keys.insert(keys.end(), key, key + 8);
        }
    }
    static ChannelImage constant(float v) {
        ChannelImage c({});
        std::memcpy(c.channel.data() + 4, &v, 4);
        return c;
    }
};

TEST(Qmd2Channel, SparseKeysInterpolateOverTheLastKeysPeriod) {
    // The period is 20. Frame 15 lies halfway between 1 and 3 and gives 2, and frame 25 wraps to 5
    // and gives 0.5. Frame 20 wraps to 0, so the last key's own value is approached but not
    // returned at a whole frame.
    const ChannelImage c({{0, 0.0f}, {10, 1.0f}, {20, 3.0f}});
    EXPECT_FLOAT_EQ(value(c.channel.data(), c.keys.data(), true, 15), 2.0f);
    EXPECT_FLOAT_EQ(value(c.channel.data(), c.keys.data(), true, 25), 0.5f);
    EXPECT_FLOAT_EQ(value(c.channel.data(), c.keys.data(), true, 0), 0.0f);
    EXPECT_FLOAT_EQ(value(c.channel.data(), c.keys.data(), true, 20), 0.0f) << "20 mod 20";
    // Fractional frame 14.5: between 14 (1.8) and 15 (2.0).
    EXPECT_FLOAT_EQ(valueAt(c.channel.data(), c.keys.data(), true, 14.5f, false), 1.9f);
}

TEST(Qmd2Channel, DenseKeysLoopAndConstantsHold) {
    std::vector<std::pair<std::uint16_t, float>> keys;
    for (int i = 0; i < 30; ++i) {
        // Dense keys are found by index, so their frame numbers can all stay 0.
        keys.emplace_back(0, static_cast<float>(i) * 10.0f);
    }
    const ChannelImage dense(keys);
    EXPECT_EQ(value(dense.channel.data(), dense.keys.data(), false, 31), 10.0f) << "31 mod 30 = key 1";
    // From the last frame the step wraps to frame 0.
    EXPECT_FLOAT_EQ(valueAt(dense.channel.data(), dense.keys.data(), false, 29.5f, false), 145.0f);

    const ChannelImage one({{7, 4.5f}});
    EXPECT_EQ(value(one.channel.data(), one.keys.data(), true, 300), 4.5f);
    const ChannelImage constant = ChannelImage::constant(-2.0f);
    // A constant is read from the channel record itself, so the key pointer may be null.
    EXPECT_EQ(value(constant.channel.data(), nullptr, true, 9), -2.0f);
}

TEST(Qmd2Channel, SparseChannelEndingAtFrameZeroHoldsItsFirstKey) {
    // The last key's frame would make the period zero, and a remainder by zero is undefined, so
    // the first key's value is returned instead.
    const ChannelImage c({{0, 6.0f}, {0, 9.0f}});
    EXPECT_EQ(value(c.channel.data(), c.keys.data(), true, 17), 6.0f);
}

TEST(Qmd2Channel, AnglesBlendTheShortWayRound) {
    // The third key makes the period 2. Without it frame 1 would wrap to 0 and there would be
    // nothing to blend. From 3 to -3 the short way is about 0.283 across pi, so the midpoint is
    // pi, with either sign.
    const ChannelImage c({{0, 3.0f}, {1, -3.0f}, {2, -3.0f}});
    const float v = valueAt(c.channel.data(), c.keys.data(), true, 0.5f, true);
    EXPECT_NEAR(std::fabs(v), 3.14159f, 1e-3f);
    // Read as a linear channel the same keys pass through 0.
    EXPECT_NEAR(valueAt(c.channel.data(), c.keys.data(), true, 0.5f, false), 0.0f, 1e-6f);
    const ChannelImage back({{0, -3.0f}, {1, 3.0f}, {2, 3.0f}});
    EXPECT_NEAR(std::fabs(valueAt(back.channel.data(), back.keys.data(), true, 0.5f, true)), 3.14159f, 1e-3f);
}

// A model with one static node, one animated node and one without transform data.
class ObjAnimeTest : public ::testing::Test {
protected:
    void build(std::uint16_t version) {
        Qmd2Writer w;
        w.version(version);
        w.transform({1, 2, 3}, {0, 0, 1.5707964f}, {2, 2, 2});
        const auto c = &Qmd2Writer::constant;
        // Ten channels in order: translation, rotation and scale with three axes each, then
        // visibility. X moves one unit a frame, and visibility falls from 1 to 0 at frame 5 and is
        // back at 1 by frame 8.
        w.animation({w.keyed({{0, 0.0f}, {10, 10.0f}}), c(0), c(0), c(0), c(0), c(0), c(1), c(1), c(1),
                     w.keyed({{0, 1.0f}, {5, 0.0f}, {8, 1.0f}})});
        // The first argument selects the kind of transform: 1 for static, 2 for animated and 0 for
        // none.
        w.node(1, 0, {});
        w.node(2, 0, {});
        w.node(0, 0, {});
        image = w.build();
        // The model is built on the bytes of image, which is therefore a member declared ahead of
        // the model and outlives it.
        ASSERT_EQ(model.construct(image.data(), image.size(), nullptr, nullptr), 1);
    }

    std::vector<std::uint8_t> image;
    Xellib::CQmd2 model;
};

TEST_F(ObjAnimeTest, NodeMatricesComposeTranslationRotationAndScale) {
    build(514);
    const Xellib::CQmd2ObjAnime& anime = model.getObjAnime();
    EXPECT_EQ(anime.getEndFrame(), 65535);
    Xellib::Matrix44 m;
    ASSERT_TRUE(anime.computeNodeMatrix(m, 0, 0));
    // Rz(90 degrees) * S(2): x goes to y, doubled; the translation in the fourth column.
    EXPECT_NEAR(m.m[1][0], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[0][1], -2.0f, 1e-5f);
    EXPECT_EQ(m.m[0][3], 1.0f);
    EXPECT_EQ(m.m[2][3], 3.0f);
    Xellib::Matrix44 later;
    anime.computeNodeMatrix(later, 0, 40);
    EXPECT_EQ(std::memcmp(&m, &later, sizeof m), 0) << "a static node ignores the frame";

    ASSERT_TRUE(anime.computeNodeMatrix(m, 1, 5));
    EXPECT_FLOAT_EQ(m.m[0][3], 5.0f);
    ASSERT_TRUE(anime.computeNodeMatrixInterpolated(m, 1, 2.5f));
    EXPECT_FLOAT_EQ(m.m[0][3], 2.5f);

    // A node without transform data returns false but still overwrites the matrix: the 2.5 left by
    // the previous call is gone.
    EXPECT_FALSE(anime.computeNodeMatrix(m, 2, 0));
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST_F(ObjAnimeTest, VisibilityComesFromTheTenthChannel) {
    build(514);
    const Xellib::CQmd2ObjAnime& anime = model.getObjAnime();
    EXPECT_TRUE(anime.isVisible(1, 0));
    EXPECT_TRUE(anime.isVisible(1, 4)) << "1 - 4/5 is not 0";
    // A node is hidden when the channel is exactly 0, as at frame 5, so the 0.2 at frame 4 still
    // counts as visible.
    EXPECT_FALSE(anime.isVisible(1, 5));
    EXPECT_TRUE(anime.isVisible(0, 5)) << "only animated nodes hide";
    EXPECT_TRUE(anime.isVisible(2, 5));
}

TEST(Qmd2MatAnime, ApplySetsParamOnlyForMaterialsWithParameters) {
    Qmd2Writer w;
    const int first = w.materialChannel(w.keyed({{0, 0.0f}, {4, 8.0f}}));
    w.materialChannel(Qmd2Writer::constant(0.75f));
    // Material 0 takes two parameters starting at the first channel, and the next material has
    // none.
    w.material(Qmd2Writer::code("QMD0"), 0, 0, static_cast<std::uint16_t>(first), 2);
    w.material(Qmd2Writer::code("QMD0"));
    const auto image = w.build();
    Xellib::CQmd2 model;
    ASSERT_EQ(model.construct(image.data(), image.size(), nullptr, nullptr), 1);

    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const std::int32_t param =
        constants->indexOf(Xellib::hashName("Param"), Xellib::ConstantEngine::kFloatArray);
    const auto params = [&] { return static_cast<const float*>(constants->valueOf(param)); };
    const float sentinel[32] = {42.0f};
    // The constant engine is a single shared instance, so Param is given a known value first, and
    // an untouched 42 then proves that nothing was written.
    constants->set(Xellib::ConstantEngine::kFloatArray, Xellib::hashName("Param"), sentinel, 32);

    Xellib::CQmd2MatAnimePlayer player;
    player.anime = &model.getMatAnime();
    player.frame = 3.0f;
    player.apply(1);
    EXPECT_EQ(params()[0], 42.0f) << "no parameters, no Param";

    player.apply(0);
    // At frame 3 of 4 the ramp to 8 has reached 6.
    EXPECT_FLOAT_EQ(params()[0], 6.0f);
    EXPECT_FLOAT_EQ(params()[1], 0.75f);
    EXPECT_EQ(params()[2], 0.0f);

    player.frame = 2.5f;
    player.flags = Xellib::CQmd2MatAnimePlayer::kInterpolate;
    player.apply(0);
    // With the interpolation flag, frame 2.5 lies between 4 at frame 2 and 6 at frame 3.
    EXPECT_FLOAT_EQ(params()[0], 5.0f);

    float out = 0.0f;
    EXPECT_TRUE(model.getMatAnime().getParam(out, 0, 0, 2));
    EXPECT_FLOAT_EQ(out, 4.0f);
    // Parameter indices are relative to the material, so with two parameters the index 2 is
    // already out of range.
    EXPECT_FALSE(model.getMatAnime().getParam(out, 0, 2, 2)) << "past the material's parameters";
    EXPECT_FALSE(model.getMatAnime().getParam(out, 5, 0, 2));

    // The callback an instance installs: own records only with flag 0x1.
    player.flags = 0;
    EXPECT_EQ(Xellib::materialAnimeCallback(0, &player, nullptr, nullptr), nullptr);
    player.flags = Xellib::CQmd2MatAnimePlayer::kOwnMaterials;
    EXPECT_EQ(Xellib::materialAnimeCallback(1, &player, nullptr, nullptr), model.getMaterial(1));
}

TEST(Qmd2AnimeFrame, WrapsToZeroPastTheEndFrame) {
    float frame = 65534.0f;
    // 65534 + 2 = 65536 passes the end and restarts at 0, while 65533 + 2 lands on the end frame
    // itself and stays there.
    Xellib::advanceAnimeFrame(frame, 2.0f, 65535);
    EXPECT_EQ(frame, 0.0f);
    frame = 65533.0f;
    Xellib::advanceAnimeFrame(frame, 2.0f, 65535);
    EXPECT_EQ(frame, 65535.0f);
    EXPECT_EQ(Xellib::Qmd2Channel::integerFrame(-3.0f), 0);
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ(Xellib::Qmd2Channel::integerFrame(std::numeric_limits<float>::quiet_NaN()), 0);
}

} // namespace
