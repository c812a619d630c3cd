/*
 * Tests ModelAnim, which plays motions on a model's joints. Models and motions are built in memory
 * by writers, bound to the component, and then stepped with update; results are read from the
 * joint matrices and the play state. A model has to be set before a motion, since setting the
 * first model stops whatever motion was given earlier. An update writes the pose of the current
 * frame and then advances, so poses trail the frame counter by one step. Cross-fades, weighted
 * layers, root motion and eased joint rotations build on that same step.
 */
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"

#include "Runtime/Private/System/EngineMemory.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/PageBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::QmoWriter;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::ModelAnim;
using XelEngine::Component::MotionParam;
using Xellib::Matrix44;
using Xellib::Vector4;

constexpr float kUnset = 239.0f;

// Every field "not set".
MotionParam unsetParam() {
    // 0xEF is 239, the same number as kUnset, in the one field that is an integer. Tests start
    // from this record and fill in only the fields they want changed.
    return MotionParam{kUnset, kUnset, kUnset, kUnset, 0xEF, kUnset};
}

// A motion of "ido" (the root) and "arm", bound to its own image.
struct Motion {
    // The motion is bound to these bytes rather than given its own, so the image is declared first
    // and is destroyed after it.
    std::vector<std::uint8_t> image;
    Xellib::CQmo qmo;

    explicit Motion(const QmoWriter& writer) : image(writer.build()) {
        EXPECT_EQ(qmo.construct(image.data(), image.size(), nullptr), 0);
    }
};

struct Joint {
    // Borrowed, not copied: the string has to stay alive until the skeleton has been built from
    // it.
    const char* name;
    float height;
    std::int32_t parent;
};

// A skeleton of joints above each other, bound to its image, in a box.
struct Skeleton {
    std::vector<std::uint8_t> image;
    Xellib::CQmd2 qmd;

    explicit Skeleton(const std::vector<Joint>& joints, std::array<float, 3> minimum = {},
                      std::array<float, 3> maximum = {}) {
        TestSupport::Qmd2Writer w;
        for (const Joint& joint : joints) {
            w.joint(joint.name, {0.0f, joint.height, 0.0f}, joint.parent);
        }
        image = w.bounds(minimum, maximum).build();
        // Success is 1 here, while the motion's construct above reports it with 0.
        EXPECT_EQ(qmd.construct(image.data(), image.size(), nullptr, nullptr), 1);
    }
};

// The arm along x by from + perFrame x frame; the root still.
QmoWriter armRamp(std::int16_t frames, float from, float perFrame) {
    QmoWriter w;
    w.frames(frames)
        .node("ido")
        .key(QmoWriter::kTx, 0, 0.0f)
        .node("arm")
        .ramp(QmoWriter::kTx, from, perFrame);
    return w;
}

class ModelAnimTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The arena must be in place before the component exists, because the component takes its
        // blocks from the engine memory.
        memory.setCpuArena(arena.data(), arena.size32());
        XelEngine::setEngineMemory(&memory);
        anim = new ModelAnim();
        anim->initializeOnce();
    }
    void TearDown() override {
        delete anim;
        // Counted after the delete and before the memory is taken away; a block still held now is
        // a leak.
        EXPECT_EQ(memory.cpuBlockCount(), 0u) << "the component's blocks go with it";
        XelEngine::setEngineMemory(nullptr);
        EngineFixture::TearDown();
    }

    const Matrix44& pose(int joint) const { return anim->motionInstance().getMatrices()[joint]; }
    // Matrices keep the translation in the last column, so this is the x offset of joint 1, the
    // arm in the default skeleton.
    float armX() const { return pose(1).m[0][3]; }
    void frames(int count, float step = 1.0f) {
        for (int i = 0; i < count; ++i) {
            anim->update(step);
        }
    }

    TestSupport::PageBlock arena{std::size_t{4} << 20};
    XelEngine::EngineMemory memory;
    // Declared before the reference below it, which binds to its member.
    Skeleton skeleton{{{"ido", 0.0f, -1}, {"arm", 1.0f, 0}}};
    Xellib::CQmd2& model = skeleton.qmd;
    ModelAnim* anim = nullptr;
};

TEST_F(ModelAnimTest, AMotionBeforeAnyModelPlaysNothingAndTheModelStopsIt) {
    Motion walk(armRamp(30, 0.0f, 1.0f));
    // The motion is remembered, so getMotion returns it, but without joints there is nothing to
    // play and the frame stays at 0.
    anim->setMotion(&walk.qmo);
    EXPECT_EQ(anim->getMotion(), &walk.qmo);
    frames(3);
    EXPECT_FALSE(anim->motionInstance().hasMotion());
    EXPECT_FLOAT_EQ(anim->getFrame(), 0.0f);

    anim->setModel(&model, nullptr, 0);
    EXPECT_EQ(anim->getMotion(), nullptr);
    EXPECT_TRUE(anim->isMotionEnd());
    EXPECT_EQ(anim->motionState().rootIndex, 0);
}

TEST_F(ModelAnimTest, ARefusedModelLeavesTheMotionPlaying) {
    Motion walk(armRamp(30, 0.0f, 1.0f));
    anim->setModel(&model, nullptr, 0);
    anim->setMotion(&walk.qmo);
    frames(3);
    const float before = armX();

    std::vector<std::string> names;
    std::vector<Joint> joints;
    // All names are stored before any pointer to them is taken. Growing the vector moves its
    // strings, and short ones keep their characters inside the object, so earlier c_str() pointers
    // would dangle.
    for (int i = 0; i < 256; ++i) {
        names.push_back("j" + std::to_string(i));
    }
    for (int i = 0; i < 256; ++i) {
        // Each joint hangs below the one before; the first gets -1 and is the root.
        joints.push_back({names[static_cast<std::size_t>(i)].c_str(), 1.0f, i - 1});
    }
    Skeleton big(joints);
    ::testing::internal::CaptureStdout();
    // The model with 256 joints is refused both under the key in use and under a new one, and
    // neither attempt may disturb what is playing.
    anim->setModel(&big.qmd, nullptr, 0);
    anim->setModel(&big.qmd, nullptr, 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(anim->getModel(), &model);
    ASSERT_TRUE(anim->motionInstance().hasMotion()) << "the motion is kept";
    frames(1);
    EXPECT_GT(armX(), before) << "and plays on";
}

TEST_F(ModelAnimTest, SingleMotionPlaysWithItsParameters) {
    anim->setModel(&model, nullptr, 0);
    Motion walk(armRamp(40, 0.0f, 1.0f));
    anim->setMotion(&walk.qmo);
    MotionParam state = anim->getPlayState();
    EXPECT_FLOAT_EQ(state.currentFrame, 0.0f);
    EXPECT_FLOAT_EQ(state.playSpeed, 1.0f);
    EXPECT_FLOAT_EQ(state.endFrame, 40.0f) << "end -1 plays to the motion's end";
    EXPECT_EQ(state.loop, 0);
    EXPECT_FLOAT_EQ(anim->getEndFrame(), 40.0f);

    frames(3);
    EXPECT_FLOAT_EQ(anim->getFrame(), 3.0f);
    EXPECT_FLOAT_EQ(armX(), 2.0f) << "the pose written is the frame before the advance";

    // A record of nothing set changes nothing.
    anim->setMotionParam(unsetParam());
    EXPECT_FLOAT_EQ(anim->getFrame(), 3.0f);
    EXPECT_FLOAT_EQ(anim->getPlayState().playSpeed, 1.0f);
    EXPECT_EQ(anim->getPlayState().loop, 0);

    MotionParam param = unsetParam();
    param.playSpeed = 0.5f;
    param.startFrame = 10.0f;
    param.endFrame = 20.0f;
    param.currentFrame = 19.0f;
    param.loop = 1;
    // Range, frame, speed and loop change in one call, and the motion goes on from frame 19 within
    // its new range of 10 to 20.
    anim->setMotionParam(param);
    state = anim->getPlayState();
    EXPECT_FLOAT_EQ(state.startFrame, 10.0f);
    EXPECT_FLOAT_EQ(state.endFrame, 20.0f);
    EXPECT_EQ(state.loop, 1);
    frames(1);
    EXPECT_FLOAT_EQ(anim->getFrame(), 19.5f);
    // 19.5 + 0.5 reaches the end at 20, and a looping motion goes back to its start frame, 10,
    // instead of to 0.
    frames(1);
    EXPECT_FLOAT_EQ(anim->getFrame(), 10.0f) << "wrapped to the loop start";
    param = unsetParam();
    param.currentFrame = 20.0f;
    anim->setMotionParam(param);
    EXPECT_FALSE(anim->isMotionEnd()) << "a looping motion never ends, even at its end frame";

    param = unsetParam();
    param.loop = 0;
    anim->setMotionParam(param);
    // With the loop off the motion holds at the end frame that was set, 20, not at its full length
    // of 40.
    frames(30);
    EXPECT_FLOAT_EQ(anim->getFrame(), 20.0f);
    EXPECT_TRUE(anim->isMotionEnd());
}

TEST_F(ModelAnimTest, InterpolationModeTwoFollowsSpeedTimesStep) {
    anim->setModel(&model, nullptr, 0);
    EXPECT_NE(anim->motionInstance().getFlags() & Xellib::CQmoInstance::kInterpolate, 0u);
    anim->setInterpolateMode(1);
    EXPECT_EQ(anim->motionInstance().getFlags() & Xellib::CQmoInstance::kInterpolate, 0u);
    Motion walk(armRamp(40, 0.0f, 1.0f));
    anim->setMotion(&walk.qmo);
    // Mode 2 decides anew on each update. A step of 1 at speed 0.5 lands between keys and needs
    // interpolation; at speed 1 it does not. The speeds alternate so that the flag has to switch
    // both ways.
    anim->setInterpolateMode(2);
    MotionParam param = unsetParam();
    for (auto [speed, on] : {std::pair{0.5f, true}, std::pair{1.0f, false}, std::pair{0.25f, true}}) {
        param.playSpeed = speed;
        anim->setMotionParam(param);
        frames(1);
        EXPECT_EQ(anim->motionInstance().getFlags() & Xellib::CQmoInstance::kInterpolate ? true : false, on)
            << "speed " << speed;
    }
}

TEST_F(ModelAnimTest, ChangingTheMotionCrossFadesFromThePoseAtTheChange) {
    anim->setModel(&model, nullptr, 0);
    Motion still(armRamp(30, 0.0f, 0.0f));
    Motion away(armRamp(30, 8.0f, 0.0f));
    anim->setMotion(&still.qmo);
    frames(2);
    EXPECT_FLOAT_EQ(armX(), 0.0f);

    anim->setMotion(&away.qmo);
    MotionParam param = unsetParam();
    // The fade starts from the arm at 0 and heads for 8 in four updates, so each one covers a
    // quarter, or 2.
    param.fusionFrame = 4.0f;
    anim->setMotionParam(param);
    for (float want : {2.0f, 4.0f, 6.0f, 8.0f, 8.0f}) {
        frames(1);
        EXPECT_NEAR(armX(), want, 1e-5f);
    }
    EXPECT_FALSE(anim->motionState().isActive());

    // Twice in a row: the default five frames, from the pose at the second call.
    anim->setMotion(&still.qmo);
    frames(1);
    EXPECT_NEAR(armX(), 8.0f * 4.0f / 5.0f, 1e-5f);
    anim->setMotion(&away.qmo);
    // Changing in the middle of a fade starts from the mixed pose, not from either motion. The arm
    // stood at 6.4, and a fifth of the remaining 1.6 gives 6.72.
    frames(1);
    EXPECT_NEAR(armX(), 6.4f + (8.0f - 6.4f) / 5.0f, 1e-5f);

    // A record with cross-fade 0 takes the blend away: the new pose at once.
    anim->setMotion(&still.qmo);
    param.fusionFrame = 0.0f;
    anim->setMotionParam(param);
    frames(1);
    EXPECT_FLOAT_EQ(armX(), 0.0f);
    EXPECT_EQ(anim->motionInstance().getFusion(), nullptr);
}

TEST_F(ModelAnimTest, LayeredMotionsStayInPhase) {
    anim->setModel(&model, nullptr, 0);
    Motion shortOne(armRamp(30, 0.0f, 1.0f));
    Motion longOne(armRamp(60, 100.0f, 0.0f));
    // The layers have different lengths, so each gets its own speed and they all reach their end
    // together. Frames are reported in the length of the longest, 60.
    anim->setMotions({&shortOne.qmo, &longOne.qmo});
    anim->setMotionWeights({1.0f, 1.0f});
    const auto& layers = anim->motionState().layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_FLOAT_EQ(anim->motionState().referenceLength, 60.0f);
    EXPECT_FLOAT_EQ(anim->getEndFrame(), 60.0f);
    // Weighted length 30 x 0.5 + 60 x 0.5 = 45.
    EXPECT_FLOAT_EQ(layers[0].speedFactor, 30.0f / 45.0f);
    EXPECT_FLOAT_EQ(layers[1].speedFactor, 60.0f / 45.0f);
    // Layers are mixed in order, each over the result so far, with its weight divided by the sum
    // up to and including it. The first gets 1 / 1 and the second 1 / 2, an equal share for both.
    EXPECT_FLOAT_EQ(layers[0].blendFactor, 1.0f);
    EXPECT_FLOAT_EQ(layers[1].blendFactor, 0.5f);
    // 30 frames at 2/3 and 60 frames at 4/3 both take 45 updates.
    EXPECT_FLOAT_EQ(layers[0].instance->getSpeed(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(layers[1].instance->getSpeed(), 4.0f / 3.0f);
    EXPECT_EQ(anim->getMotion(), &shortOne.qmo);

    frames(3);
    EXPECT_NEAR(layers[0].instance->getFrame(), 2.0f, 1e-5f);
    EXPECT_NEAR(layers[1].instance->getFrame(), 4.0f, 1e-5f);
    EXPECT_NEAR(anim->getFrame(), 4.0f, 1e-5f) << "counted in the reference length";
    // The mix of the last poses written (frames 4/3 and 8/3): the arm halfway between 4/3 and 100.
    EXPECT_NEAR(armX(), (4.0f / 3.0f + 100.0f) / 2.0f, 1e-4f);

    // Both cover their motion in the 45 frames one cycle of the mix takes.
    frames(42);
    EXPECT_NEAR(anim->getFrame(), 60.0f, 1e-3f);
    frames(1);
    EXPECT_TRUE(anim->isMotionEnd());
    EXPECT_FLOAT_EQ(layers[1].instance->getFrame(), 60.0f);

    // A layer's weight: not one of the layers -> false, nothing changes.
    Motion other(armRamp(10, 0.0f, 0.0f));
    EXPECT_FALSE(anim->setMotionWeight(3.0f, &other.qmo));
    EXPECT_FLOAT_EQ(layers[1].blendFactor, 0.5f);
    // The weights are now 1 and 3, so the second share is 3/4 and the mixed length 30 x 0.25 + 60
    // x 0.75 = 52.5. The first layer's speed changes as well, although only the second was named.
    EXPECT_TRUE(anim->setMotionWeight(3.0f, &longOne.qmo));
    EXPECT_FLOAT_EQ(layers[1].weight, 0.75f);
    EXPECT_FLOAT_EQ(layers[1].blendFactor, 0.75f);
    EXPECT_FLOAT_EQ(layers[0].speedFactor, 30.0f / 52.5f);

    anim->setMotion(&shortOne.qmo);
    EXPECT_TRUE(anim->motionState().layers.empty());
    EXPECT_FALSE(anim->setMotionWeight(1.0f, &shortOne.qmo)) << "no layers";
}

TEST_F(ModelAnimTest, LayeredParametersScalePerLayer) {
    anim->setModel(&model, nullptr, 0);
    Motion shortOne(armRamp(30, 0.0f, 1.0f));
    Motion longOne(armRamp(60, 0.0f, 1.0f));
    anim->setMotions({&shortOne.qmo, &longOne.qmo});
    MotionParam param = unsetParam();
    param.currentFrame = 20.0f;
    param.startFrame = 10.0f;
    param.endFrame = 50.0f;
    param.playSpeed = 1.5f;
    param.loop = 1;
    // Frames are given in the reference length of 60 and scaled for each layer. The 30-frame layer
    // gets half of them: frame 20 becomes 10, and the range 10 to 50 becomes 5 to 25. No weights
    // were set, so both count equally and the mixed length is 45.
    anim->setMotionParam(param);
    const auto& layers = anim->motionState().layers;
    EXPECT_FLOAT_EQ(layers[0].instance->getFrame(), 10.0f);
    EXPECT_FLOAT_EQ(layers[1].instance->getFrame(), 20.0f);
    EXPECT_FLOAT_EQ(layers[0].instance->getLoopStart(), 5.0f);
    EXPECT_FLOAT_EQ(layers[0].instance->getEndFrame(), 25.0f);
    EXPECT_FLOAT_EQ(layers[1].instance->getSpeed(), 1.5f * 60.0f / 45.0f);
    // Reading back undoes the scaling, so callers see the values they passed in.
    const MotionParam state = anim->getPlayState();
    EXPECT_FLOAT_EQ(state.currentFrame, 20.0f);
    EXPECT_FLOAT_EQ(state.startFrame, 10.0f);
    EXPECT_FLOAT_EQ(state.endFrame, 50.0f);
    EXPECT_FLOAT_EQ(state.playSpeed, 1.5f);
    EXPECT_EQ(state.loop, 1);

    // New weights keep the layers at the same point of the cycle.
    anim->setMotionWeights({1.0f, 3.0f, 7.0f});
    EXPECT_FLOAT_EQ(anim->getFrame(), 20.0f);
    EXPECT_FLOAT_EQ(layers[1].instance->getSpeed(), 1.5f * 60.0f / 52.5f);
}

// The root walks forward 0.5 a frame.
QmoWriter rootWalk() {
    QmoWriter w;
    w.frames(30).node("ido").ramp(QmoWriter::kTz, 0.0f, 0.5f).node("arm").key(QmoWriter::kTx, 0, 0.0f);
    return w;
}

TEST_F(ModelAnimTest, RootMotionMovesTheGameObject) {
    auto* object = new ComponentBase();
    object->initializeOnce();
    object->attachChild(anim);
    // A quarter turn about y, so the root's walk along its own z has to come out as movement along
    // the world's x.
    object->setLocalRotation({0.0f, 1.5707964f, 0.0f, 0.0f}); // facing +x
    anim->setModel(&model, nullptr, 0);
    Motion walk(rootWalk());
    anim->setMotion(&walk.qmo);

    // The first update measures frame 0 against itself; the set-up frame counts as a jump.
    frames(1);
    EXPECT_FLOAT_EQ(object->getMove().x, 0.0f);
    // Four updates of 0.5 each make up the 2.0 expected in x.
    for (int i = 0; i < 4; ++i) {
        frames(1);
    }
    const Vector4 move = object->getMove();
    EXPECT_NEAR(move.x, 2.0f, 1e-4f);
    EXPECT_NEAR(move.z, 0.0f, 1e-4f);
    EXPECT_NEAR(anim->lastRootTranslation().z, 0.5f, 1e-5f);

    // After a jump the first update moves by the previous frame's delta, not by the jump.
    MotionParam param = unsetParam();
    param.currentFrame = 20.0f;
    anim->setMotionParam(param);
    frames(1);
    // The jump to frame 20 would otherwise throw the object forward by the whole distance between
    // the frames. Repeating the last step of 0.5 gives 2.0 + 0.5 = 2.5, and normal measuring
    // resumes with the next update.
    EXPECT_NEAR(object->getMove().x, 2.5f, 1e-4f);
    frames(1);
    EXPECT_NEAR(object->getMove().x, 3.0f, 1e-4f);

    // Detached first, because a parent deletes its children and TearDown deletes anim itself.
    object->detachChild(anim);
    delete object;
}

TEST_F(ModelAnimTest, RootMotionWithoutAParentIsSkipped) {
    anim->setModel(&model, nullptr, 0);
    Motion walk(rootWalk());
    anim->setMotion(&walk.qmo);
    // Playback still advances; only the root's displacement goes nowhere, and it is not applied to
    // the component itself either.
    frames(5);
    EXPECT_FLOAT_EQ(anim->getFrame(), 5.0f);
    EXPECT_FLOAT_EQ(anim->lastRootTranslation().z, 0.0f);
    EXPECT_FLOAT_EQ(anim->getMove().z, 0.0f);
}

TEST_F(ModelAnimTest, StoppingLeavesTheIdentityPose) {
    anim->setModel(&model, nullptr, 0);
    Motion walk(armRamp(30, 5.0f, 0.0f));
    anim->setMotion(&walk.qmo);
    frames(1);
    EXPECT_FLOAT_EQ(armX(), 5.0f);
    // The pose is reset at once, without waiting for an update, so the last one does not stay
    // frozen on the model.
    anim->stopMotion();
    EXPECT_EQ(anim->getMotion(), nullptr);
    EXPECT_FLOAT_EQ(armX(), 0.0f);
    EXPECT_FLOAT_EQ(pose(1).m[1][1], 1.0f);
    const MotionParam state = anim->getPlayState();
    EXPECT_FLOAT_EQ(state.playSpeed, 1.0f);
    // With no motion the play state falls back to its defaults, where -1 means the motion's own
    // end, while getEndFrame answers 0.
    EXPECT_FLOAT_EQ(state.endFrame, -1.0f);
    EXPECT_FLOAT_EQ(anim->getEndFrame(), 0.0f);
    frames(2);
    EXPECT_FLOAT_EQ(armX(), 0.0f);
}

TEST_F(ModelAnimTest, CentreJointIsTheOneNearestTheBoxCentre) {
    // The box runs from y = 0 to 2.5 with its centre at 1.25. The chest at 1 is 0.25 away from it,
    // the root 1.25.
    Skeleton tall({{"ido", 0.0f, -1}, {"chest", 1.0f, 0}, {"head", 2.0f, 1}}, {-1.0f, 0.0f, -1.0f},
                  {1.0f, 2.5f, 1.0f});
    anim->setModel(&tall.qmd, nullptr, 0);
    EXPECT_EQ(anim->motionState().centreJoint, 1);
}

TEST_F(ModelAnimTest, WithAMotionTheBoxFollowsTheAnimatedCentreJoint) {
    Skeleton body({{"ido", 0.0f, -1}, {"hips", 0.5f, 0}}, {-1.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    anim->setModel(&body.qmd, nullptr, 0);
    ASSERT_EQ(anim->motionState().centreJoint, 1);
    Xellib::Camera camera; // at z = 10, looking at the origin
    camera.update(1.0f);
    EXPECT_TRUE(anim->isVisible(&camera, 1));

    QmoWriter away;
    // The hips move 60 to the side while the root stays put, so a box that followed the root would
    // still be in view.
    away.frames(10).node("ido").key(QmoWriter::kTx, 0, 0.0f).node("hips").key(QmoWriter::kTx, 0, 60.0f);
    Motion motion(away);
    anim->setMotion(&motion.qmo);
    // The test needs one update before the animated joint matrix holds the new position.
    frames(1);
    EXPECT_FALSE(anim->isVisible(&camera, 1)) << "the hips went far to the side";
    EXPECT_TRUE(anim->isVisible(&camera, 0));
}

TEST_F(ModelAnimTest, AnEasedRotationSitsOnTopOfTheMotionPose) {
    Motion walk(armRamp(30, 3.0f, 0.0f));
    anim->setModel(&model, nullptr, 0);
    anim->setMotion(&walk.qmo);
    // With a duration of 1 and a linear curve, a single update completes the quarter turn about z.
    anim->setJointRotate("arm", {0.0f, 0.0f, 1.5707964f, 0.0f}, 1.0f, "LinerUpper");
    frames(1);
    // Rz(90) x T(3, 0, 0): the motion's offset turned onto y.
    EXPECT_NEAR(pose(1).m[0][3], 0.0f, 1e-5f);
    EXPECT_NEAR(pose(1).m[1][3], 3.0f, 1e-5f);
    EXPECT_NEAR(pose(1).m[1][0], 1.0f, 1e-5f);
    // "ido" has keys too, but a joint the motion does not drive takes the rotation alone.
    Motion armOnly(QmoWriter().frames(30).node("ido").key(QmoWriter::kTx, 0, 0.0f));
    anim->setMotion(&armOnly.qmo);
    frames(1);
    EXPECT_NEAR(pose(1).m[0][3], 0.0f, 1e-5f);
    EXPECT_NEAR(pose(1).m[1][0], 1.0f, 1e-5f);
}

TEST_F(ModelAnimTest, ChangingTheVariantCarriesTheMotionOver) {
    // The same joint names in the opposite order, so the motion has to be bound again by name;
    // carried over by index, it would move the wrong joint.
    Skeleton costume({{"arm", 1.0f, -1}, {"ido", 0.0f, -1}});
    anim->setModel(&model, nullptr, 0);
    anim->setModel(&costume.qmd, nullptr, 1);
    EXPECT_EQ(anim->getModel(), &model) << "a second key does not change the current variant";

    Motion walk(armRamp(30, 4.0f, 0.0f));
    anim->setMotion(&walk.qmo);
    frames(30);
    EXPECT_TRUE(anim->isMotionEnd());
    // Switching works out the root again, now joint 1, and picks up the motion that was playing.
    // At the end, frame 30, it steps back by one to 29.
    EXPECT_TRUE(anim->changeModel(1));
    EXPECT_EQ(anim->motionState().rootIndex, 1);
    EXPECT_FLOAT_EQ(anim->getFrame(), 29.0f) << "an ended motion restarts from its last frame";
    frames(1);
    EXPECT_FLOAT_EQ(pose(0).m[0][3], 4.0f) << "the arm is joint 0 of the costume";
    // The motion writes straight into the pose array of the model instance now in use, so the
    // pointer has to change with the variant.
    EXPECT_EQ(anim->motionInstance().getMatrices(), anim->getInstance().getLocalPoses());
}

TEST_F(ModelAnimTest, RootNodeAndSubAnimationSync) {
    anim->setModel(&model, nullptr, 0);
    Motion walk(rootWalk());
    anim->setMotion(&walk.qmo);
    anim->setRootNode("arm");
    EXPECT_EQ(anim->motionState().rootIndex, 1);
    EXPECT_EQ(anim->motionState().movable.getRootIndex(), 1);
    EXPECT_EQ(anim->getInstance().getPoseMap()[1], -1) << "the parent carries the root's movement";
    // An unknown name is accepted and leaves no root at all, marked by -1.
    anim->setRootNode("none");
    EXPECT_EQ(anim->motionState().rootIndex, -1);

    MotionParam param = unsetParam();
    param.currentFrame = 7.0f;
    anim->setMotionParam(param);
    // Syncing copies the motion's frame into the object and material animations and sets their own
    // speed to 0; otherwise they would advance a second time by themselves. Two updates then take
    // both from 7 to 9.
    anim->setSubAnimeSync(true);
    EXPECT_FLOAT_EQ(anim->getInstance().getObjAnimeFrame(), 7.0f);
    EXPECT_FLOAT_EQ(anim->getInstance().getMatAnimeSpeed(), 0.0f);
    frames(2);
    EXPECT_FLOAT_EQ(anim->getInstance().getMatAnimeFrame(), 9.0f);
    EXPECT_FLOAT_EQ(anim->getInstance().getObjAnimeFrame(), 9.0f);
    anim->setSubAnimeSync(false);
    EXPECT_FLOAT_EQ(anim->getInstance().getObjAnimeSpeed(), 1.0f);
    EXPECT_EQ(anim->getPairName("arm"), "") << "the pair tables start empty";
}

} // namespace
