/*
 * Exercises LerpTransrate, which works through a queue of movement requests and applies them to
 * its parent's local transform. Each update spends its time step on the front request, passes what
 * is left to the next and drops finished ones. Path requests share one curve in the Curve
 * singleton, named after the component, which exists only while they run. Time steps and durations
 * use the same unit, so a step of 15 is half of a duration of 30.
 */
#include "Runtime/Private/Obj/Component/Logic/LerpTransrate.h"

#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/System/Curve.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::Component::ComponentBase;
using XelEngine::Component::LerpRequest;
using XelEngine::Component::LerpTransrate;

class LerpTransrateTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        XelEngine::createComponentBase(manager.get(), parent, false);
        lerp = XelEngine::createComponent<LerpTransrate>(true);
        parent->attachChild(lerp);
    }
    void TearDown() override {
        // Deletes the lerp component as well, since it is attached as a child.
        delete parent;
        EngineFixture::TearDown();
    }
    // Fills in the position part only; rotation and scale keep the request's defaults. An empty
    // curve name switches the position off too.
    static LerpRequest move(float x, float y, float z, float duration, const char* curve = "LinerUpper",
                            bool path = false) {
        LerpRequest r;
        r.targetPosition = {x, y, z, 1.0f};
        r.positionCurve = curve;
        r.duration = duration;
        r.path = path ? 1 : 0;
        return r;
    }
    void expectAt(float x, float y, float z) {
        const Xellib::Vector4& p = parent->getLocalPosition();
        EXPECT_NEAR(p.x, x, 1e-4f);
        EXPECT_NEAR(p.y, y, 1e-4f);
        EXPECT_NEAR(p.z, z, 1e-4f);
    }

    ComponentBase* parent = nullptr;
    LerpTransrate* lerp = nullptr;
};

TEST_F(LerpTransrateTest, ARequestReachesItsTargetOverItsFrames) {
    EXPECT_EQ(lerp->getTarget(), parent);
    EXPECT_FALSE(lerp->isRendered());
    lerp->addRequest(move(10.0f, 0.0f, 0.0f, 30.0f));
    lerp->update(15.0f);
    expectAt(5.0f, 0.0f, 0.0f);
    lerp->update(15.0f);
    expectAt(10.0f, 0.0f, 0.0f);
    EXPECT_TRUE(lerp->state().queue.empty());
    // With the queue empty, further time must not push the parent past its target.
    lerp->update(5.0f);
    expectAt(10.0f, 0.0f, 0.0f);
}

TEST_F(LerpTransrateTest, OtherMotionOfTheParentIsKept) {
    LerpRequest r = move(10.0f, 0.0f, 0.0f, 20.0f);
    r.rotationCurve = "LinerUpper";
    r.targetRotation = {0.0f, 1.0f, 0.0f, 1.0f};
    lerp->addRequest(r);
    lerp->update(10.0f);
    // Requests add the change since their last step instead of writing an absolute position. The
    // parent stands at x = 5 after half the time; the second half adds 5 more and leaves the
    // foreign y = 3 in place.
    parent->setLocalPosition({5.0f, 3.0f, 0.0f, 1.0f}); // moved by something else
    lerp->update(10.0f);
    expectAt(10.0f, 3.0f, 0.0f);
    EXPECT_NEAR(parent->getLocalRotation().y, 1.0f, 1e-5f);
    EXPECT_NEAR(parent->getLocalScale().x, 1.0f, 1e-5f) << "no scale curve: unchanged";
}

TEST_F(LerpTransrateTest, EmptyCurvesChangeNothingAndEndAfterTheDuration) {
    LerpRequest r = move(10.0f, 10.0f, 10.0f, 3.0f, "");
    r.targetScale = {4.0f, 4.0f, 4.0f, 1.0f};
    const std::uint32_t id = lerp->addRequest(r);
    int completed = 0;
    // The completion is set on the queued entry, found by its id, so the request must still be
    // waiting in the queue at this point.
    lerp->findRequest(id)->completion = [&](LerpTransrate* component, std::uint32_t doneId, LerpRequest&) {
        EXPECT_EQ(component, lerp);
        EXPECT_EQ(doneId, id);
        ++completed;
    };
    lerp->update(2.0f);
    EXPECT_EQ(completed, 0);
    // The duration counts even with no curve to follow: 2 + 1 reaches 3, so the request completes
    // and leaves the queue.
    lerp->update(1.0f);
    EXPECT_EQ(completed, 1);
    expectAt(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(parent->getLocalScale().x, 1.0f);
    EXPECT_EQ(lerp->findRequest(id), nullptr);
}

TEST_F(LerpTransrateTest, OvershootGoesToTheNextRequest) {
    const std::uint32_t first = lerp->addRequest(move(10.0f, 0.0f, 0.0f, 10.0f));
    const std::uint32_t second = lerp->addRequest(move(10.0f, 10.0f, 0.0f, 10.0f));
    EXPECT_NE(first, second);
    // The first request uses 10 of the 15 frames. The remaining 5 are half of the second one's
    // duration, which puts y halfway to 10.
    lerp->update(15.0f);
    expectAt(10.0f, 5.0f, 0.0f);
    EXPECT_EQ(lerp->state().queue.size(), 1u);
    lerp->update(0.0f); // a zero step does nothing
    expectAt(10.0f, 5.0f, 0.0f);
}

TEST_F(LerpTransrateTest, PathRequestsFollowTheCatmullRomSegments) {
    XelEngine::Curve* curves = XelEngine::Curve::getInstance();
    lerp->addRequest(move(10.0f, 0.0f, 0.0f, 10.0f, "LinerUpper", true));
    lerp->addRequest(move(10.0f, 0.0f, 10.0f, 10.0f, "LinerUpper", true));
    lerp->addRequest(move(0.0f, 0.0f, 10.0f, 10.0f, "LinerUpper", true));
    const std::string path = lerp->pathCurveName();
    EXPECT_EQ(path, "LerpTransrate::" + std::to_string(lerp->getSerial()));
    EXPECT_EQ(curves->findCurve(path), nullptr) << "made when the first path request starts";

    lerp->update(10.0f);
    expectAt(10.0f, 0.0f, 0.0f); // A runs as a plain interpolation
    ASSERT_NE(curves->findCurve(path), nullptr);
    // The points are the three targets. The first request leads up to point 0, so the second
    // follows segment 0 and the third segment 1.
    EXPECT_EQ(curves->findCurve(path)->points.size(), 3u);

    lerp->update(5.0f);
    // 5 of 10 frames under a linear curve is the middle of the segment. The curve itself supplies
    // the expected point, as a spline does not pass through the straight midpoint.
    const Xellib::Vector4 half = curves->evaluateSegment(path, 0, 0.5f);
    expectAt(half.x, half.y, half.z);
    lerp->update(5.0f);
    expectAt(10.0f, 0.0f, 10.0f);
    lerp->update(5.0f);
    const Xellib::Vector4 halfC = curves->evaluateSegment(path, 1, 0.5f);
    expectAt(halfC.x, halfC.y, halfC.z);
    lerp->update(5.0f);
    expectAt(0.0f, 0.0f, 10.0f);
    EXPECT_EQ(curves->findCurve(path), nullptr) << "removed after the last";
}

TEST_F(LerpTransrateTest, RequestsWithoutAParentDoNothing) {
    auto* loose = XelEngine::createComponent<LerpTransrate>(true);
    loose->addRequest(move(1.0f, 0.0f, 0.0f, 1.0f));
    loose->update(1.0f);
    EXPECT_EQ(loose->getTarget(), nullptr);
    // The request is kept, not consumed, even though its whole duration has gone by.
    EXPECT_EQ(loose->state().queue.size(), 1u);
    EXPECT_EQ(loose->impl().classNames, (std::vector<std::string>{"LerpTransrate", "ComponentBase"}));
    delete loose;
}

} // namespace
