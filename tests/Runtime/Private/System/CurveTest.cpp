/*
 * Checks a shared set of named curves that map x to y, together with curves built point by point
 * at run time. The built-in ones are tested by sample values, by their ends, by direction and by
 * mean. Added curves are tested through their segments, which can be straight or splined, and
 * through evaluation by x. The instance is shared by all the tests, so they compare curve counts
 * with a value read first.
 */
#include "Runtime/Private/System/Curve.h"

#include <gtest/gtest.h>

namespace {

using XelEngine::Curve;

struct CurveCase {
    const char* name;
    float x;
    float y;
};

TEST(Curve, BuiltInValues) {
    Curve* curve = Curve::getInstance();
    // The LinerUpper rows show that x is clamped: 1.5 gives 1 and -0.5 gives 0. LastUpper stays at
    // 0 until 0.999 and rises in the last thousandth, so 0.9995 gives 0.0005 / 0.001 = 0.5.
    // FirstDown falls within the first thousandth in the same way. An unknown name gives 0.
    const CurveCase cases[] = {
        {"EasyMiddleUpper", 0.5f, 0.8f}, {"EasyMiddleDown", 0.5f, 0.2f}, {"LinerDown", 0.25f, 0.75f},
        {"LinerUpper", 0.25f, 0.25f},    {"LinerUpper", 1.5f, 1.0f},     {"LinerUpper", -0.5f, 0.0f},
        {"KeepUpper", 0.3f, 1.0f},       {"KeepDown", 0.3f, 0.0f},       {"None", 0.7f, 0.0f},
        {"LastUpper", 0.999f, 0.0f},     {"LastUpper", 0.5f, 0.0f},      {"LastUpper", 0.9995f, 0.5f},
        {"FirstDown", 0.0005f, 0.5f},    {"FirstDown", 0.5f, 0.0f},      {"EasyInUpper", 0.15f, 0.85f},
        {"EasyOutUpper", 0.7f, 0.3f},    {"Unknown", 0.5f, 0.0f},
    };
    for (const CurveCase& c : cases) {
        // The tolerance has to absorb rounding that the thousandth-wide ramps magnify about a
        // thousand times.
        EXPECT_NEAR(curve->evaluate(c.name, c.x), c.y, 1e-3f) << c.name << " at " << c.x;
    }
}

TEST(Curve, AllThirteenAtTheEnds) {
    Curve* curve = Curve::getInstance();
    // Upper curves rise from 0 to 1, Down curves fall from 1 to 0; None and the Keep curves are flat.
    const float ends[Curve::kBuiltInCount][2] = {
        {0, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0},
        {0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0},
    };
    // Row i of the table belongs to built-in index i, so reordering the curves means reordering
    // the rows. Row 8, for example, is {1, 0} and belongs to EasyInDown.
    for (int i = 0; i < Curve::kBuiltInCount; ++i) {
        const std::string name = XelEngine::getCurveName(i);
        EXPECT_FLOAT_EQ(curve->evaluate(name, 0.0f), ends[i][0]) << name;
        EXPECT_FLOAT_EQ(curve->evaluate(name, 1.0f), ends[i][1]) << name;
        // Eased curves stay inside [0, 1] and move the right way on the whole range.
        float previous = curve->evaluate(name, 0.0f);
        for (int s = 1; s <= 50; ++s) {
            const float y = curve->evaluate(name, static_cast<float>(s) / 50.0f);
            EXPECT_GE(y, 0.0f);
            EXPECT_LE(y, 1.0f);
            // The direction follows from the two end values. Flat curves match neither branch and
            // get only the bounds check.
            if (ends[i][1] > ends[i][0]) {
                EXPECT_GE(y, previous - 1e-6f) << name << " step " << s;
            } else if (ends[i][1] < ends[i][0]) {
                EXPECT_LE(y, previous + 1e-6f) << name << " step " << s;
            }
            previous = y;
        }
    }
    EXPECT_EQ(XelEngine::getCurveName(8), "EasyInDown");
    EXPECT_EQ(XelEngine::getCurveName(0), "None");
    EXPECT_EQ(XelEngine::getCurveName(12), "EasyOutDown");
}

TEST(Curve, MeanValues) {
    Curve* curve = Curve::getInstance();
    // A straight ramp between 0 and 1 averages 0.5, and a constant curve averages its own value.
    EXPECT_NEAR(curve->findCurve("LinerUpper")->mean, 0.5f, 1e-5f);
    EXPECT_NEAR(curve->findCurve("LinerDown")->mean, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(curve->findCurve("KeepUpper")->mean, 1.0f);
    EXPECT_FLOAT_EQ(curve->findCurve("KeepDown")->mean, 0.0f);
}

TEST(Curve, AddedCurvesAndSegments) {
    Curve* curve = Curve::getInstance();
    const std::size_t builtIn = curve->getCurveCount();
    // Adding a name that already exists creates no second curve, and adding a point to a missing
    // curve returns -1.
    curve->addCurve("LinerUpper");
    EXPECT_EQ(curve->getCurveCount(), builtIn);
    EXPECT_EQ(curve->addPoint("Missing", Xellib::Vector4{}, 0), -1);

    curve->addCurve("Path");
    // addPoint returns the index of the new point. The last argument shapes the segment that
    // starts there: 0 gives a straight line and 2 a Catmull-Rom spline, so only segment 1 is
    // curved.
    EXPECT_EQ(curve->addPoint("Path", Xellib::Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 0), 0);
    EXPECT_EQ(curve->addPoint("Path", Xellib::Vector4{1.0f, 2.0f, 3.0f, 1.0f}, 2), 1);
    EXPECT_EQ(curve->addPoint("Path", Xellib::Vector4{4.0f, 2.0f, 0.0f, 1.0f}, 0), 2);
    const XelEngine::CurveRecord* path = curve->findCurve("Path");
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->shares.size(), 2u);
    // Shares are fractions of the x range: the segments span 1 and 3 of a total of 4.
    EXPECT_FLOAT_EQ(path->shares[0], 0.25f);
    EXPECT_FLOAT_EQ(path->shares[1], 0.75f);

    const Xellib::Vector4 line = curve->evaluateSegment("Path", 0, 0.5f);
    EXPECT_FLOAT_EQ(line.x, 0.5f);
    EXPECT_FLOAT_EQ(line.z, 1.5f);
    // Catmull-Rom through points 0, 1, 2 and 2 again (the last point repeats past the end).
    const Xellib::Vector4 spline = curve->evaluateSegment("Path", 1, 0.5f);
    // At t = 0.5 the weights, before halving, are -0.125, 1.125, 1.125 and -0.125. With x values
    // 0, 1, 4 and 4 that gives 0.5 * 5.125 = 2.5625.
    EXPECT_FLOAT_EQ(spline.x, 0.5f * (1.125f * 1.0f + 1.125f * 4.0f - 0.125f * 4.0f));
    EXPECT_FLOAT_EQ(spline.z, 0.5f * 1.125f * 3.0f);
    EXPECT_EQ(spline.w, 1.0f);
    EXPECT_FLOAT_EQ(curve->evaluateSegment("Path", 0, 1.0f).y, 2.0f);
    // A segment index below the range gives the first point, and one beyond it gives the last.
    EXPECT_FLOAT_EQ(curve->evaluateSegment("Path", -1, 0.5f).x, 0.0f);
    EXPECT_FLOAT_EQ(curve->evaluateSegment("Path", 5, 0.5f).x, 4.0f);
    EXPECT_FLOAT_EQ(curve->evaluateSegment("Path", 0, 7.0f).x, 1.0f); // t clamped
    const Xellib::Vector4 missing = curve->evaluateSegment("Missing", 0, 0.5f);
    EXPECT_EQ(missing.x, 0.0f);
    EXPECT_EQ(missing.w, 1.0f);

    curve->removeCurve("Path");
    EXPECT_EQ(curve->findCurve("Path"), nullptr);
    EXPECT_EQ(curve->getCurveCount(), builtIn);
    curve->removeCurve("Path");
    EXPECT_EQ(curve->getCurveCount(), builtIn);
}

TEST(Curve, ZeroWidthSegmentGivesItsStart) {
    Curve* curve = Curve::getInstance();
    curve->addCurve("Step");
    curve->addPoint("Step", Xellib::Vector4{0.0f, 0.2f, 0.0f, 1.0f}, 0);
    curve->addPoint("Step", Xellib::Vector4{0.0f, 0.6f, 0.0f, 1.0f}, 0);
    curve->addPoint("Step", Xellib::Vector4{1.0f, 0.6f, 0.0f, 1.0f}, 0);
    // Points 0 and 1 share x = 0, so interpolating between them would divide by a zero width; the
    // segment's start value 0.2 is returned instead. At 0.5 the next segment applies, which is
    // flat at 0.6.
    EXPECT_FLOAT_EQ(curve->evaluate("Step", 0.0f), 0.2f);
    EXPECT_FLOAT_EQ(curve->evaluate("Step", 0.5f), 0.6f);
}

} // namespace
