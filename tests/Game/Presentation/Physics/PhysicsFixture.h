/*
 * Builds a character from an in-memory model image, hangs a ModelAffector under it and runs single
 * frames, so that physics tests need no asset files. A test calls character(), then affector()
 * with the images it wants, then frame() as often as needed, and reads particles or joints back.
 * The fixture keeps the image bytes and the built models, because the affector and the model are
 * given pointers to them.
 */
#pragma once

#include "Game/Presentation/Physics/ModelAffector.h"
#include "SampleGame/Writers/BustImageWriter.h"
#include "SampleGame/Writers/ChainImageWriter.h"
#include "SampleGame/Writers/ColliderImageWriter.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/Obj/Component/Model/ModelFixture.h"

#include <array>
#include <string>
#include <vector>

namespace PhysicsTest {

using Physics::Image;
using Physics::ModelAffector;
using XelEngine::Component::Model;
using Xellib::Matrix44;
using Xellib::Vector4;

// The chain's fixed step in seconds, whatever step a frame is given.
constexpr float kDt = 1.0f / 60.0f;
// Downward acceleration for a gravity scale of 1.
constexpr float kGravity = -3.9226599f;
// "hair1" of the animated pose.
constexpr float kHair1Y = 1.5f;

// One joint of the test skeleton. The parent is an index into the same list, with -1 for the root,
// so "hair1" with parent 5 hangs from "hair0".
struct JointSpec {
    std::string name;
    std::array<float, 3> t;
    std::int32_t parent;
};

// A character skeleton: joints are offsets from their parent.
inline std::vector<JointSpec> skeleton() {
    // Parents are given by position, so a joint inserted in the middle shifts the indices after
    // it. The heights down to "hair1" must keep adding up to kHair1Y.
    return {
        {"base", {0.0f, 0.0f, 0.0f}, -1},     {"thorax", {0.0f, 1.4f, 0.0f}, 0},
        {"bust_R00", {-0.1f, 0.0f, 0.1f}, 1}, {"bust_L00", {0.1f, 0.0f, 0.1f}, 1},
        {"head", {0.0f, 0.3f, 0.0f}, 1},      {"hair0", {0.0f, 0.0f, -0.1f}, 4},
        {"hair1", {0.0f, -0.2f, 0.0f}, 5},    {"hair2", {0.0f, -0.2f, 0.0f}, 6},
        {"tail0", {0.3f, 1.0f, 0.0f}, 0},     {"tail1", {0.2f, 0.0f, 0.0f}, 8},
        {"arm", {0.5f, 1.2f, 0.0f}, 0},       {"hand", {0.3f, 0.0f, 0.0f}, 10},
    };
}

// Joints are written in list order, which keeps their parent indices valid. The mesh is a single
// triangle of default vertices, as the physics tests look only at the joints.
inline std::vector<std::uint8_t> modelImage(const std::vector<JointSpec>& joints) {
    TestSupport::Qmd2Writer w;
    w.flags(ModelTest::kSkinFlags);
    for (int i = 0; i < 3; ++i) {
        w.vertex(TestSupport::Qmd2Writer::Vertex{});
    }
    for (const JointSpec& j : joints) {
        w.joint(j.name, j.t, j.parent);
    }
    w.material(TestSupport::Qmd2Writer::code("SKN0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {TestSupport::Qmd2Writer::attach(2, 0), TestSupport::Qmd2Writer::attach(3, 0)});
    w.bounds({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    return w.build();
}

// The translation sits in the last column of the matrix, not in the last row.
inline Vector4 translationOf(const Matrix44& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3], 1.0f};
}

class PhysicsFixture : public ModelTest::ModelFixture {
protected:
    Model* character(const Vector4& at = {0.0f, 0.0f, 0.0f, 1.0f},
                     const std::vector<JointSpec>& joints = skeleton()) {
        Model* m = model(at);
        const std::vector<std::uint8_t> image = modelImage(joints);
        auto built = std::make_unique<Xellib::CQmd2>();
        EXPECT_EQ(built->construct(image.data(), image.size(), nullptr, nullptr), 1);
        // The model receives a raw pointer, so the fixture's list takes ownership first and keeps
        // the object alive after this method returns.
        models.push_back(std::move(built));
        m->setModel(models.back().get(), nullptr, 0);
        // Evaluates the pose once, so joint matrices can be read before the first frame().
        m->getInstance().update();
        return m;
    }
    // The images stay alive in the fixture for the affector's life.
    ModelAffector* affector(Model* parent, const std::vector<std::uint8_t>& chains,
                            const std::vector<std::uint8_t>& colliders,
                            const std::vector<std::uint8_t>& bust = {}, std::int32_t row = 0) {
        // The view points into the stored copy, not into the argument. When the outer list grows,
        // the inner vectors are moved and keep their buffers, so earlier views stay valid.
        images.push_back(chains);
        const Image chainImage = view(images.back());
        images.push_back(colliders);
        const Image colliderImage = view(images.back());
        images.push_back(bust);
        const Image bustImage = view(images.back());
        auto* a = XelEngine::createComponent<ModelAffector>(false, chainImage, colliderImage, bustImage, row);
        created.push_back(a);
        // A null parent leaves the affector unattached, for tests that attach it to something
        // else.
        if (parent != nullptr) {
            parent->attachChild(a);
        }
        return a;
    }
    // One frame: the animation re-evaluates the pose, then the affector runs.
    void frame(Model* m, ModelAffector* a, float step = 1.0f) {
        // The step reaches the affector alone; the pose is evaluated without one.
        m->getInstance().update();
        a->update(step);
    }
    Vector4 jointWorld(Model* m, const char* joint) {
        return translationOf(m->getJointWorldMatrix(Xellib::hashName(joint)));
    }
    Vector4 jointLocal(Model* m, const char* joint) {
        return translationOf(m->getJointLocalMatrix(Xellib::hashName(joint)));
    }

    // A free-falling hair: pinned "hair0", free "hair1" (kind 1, no goal, full velocity, gravity 1).
    static TestSupport::ChainImageWriter fallingHair() {
        TestSupport::ChainImageWriter w;
        for (auto& c : w.sets[0].categories) {
            c.gravityScale = 1.0f;
            c.velocityKeep = 1.0f;
        }
        w.chains = {{{"hair0", 1}, {"hair1"}}};
        // Returned as a writer rather than as bytes, so a test can still change a set or a switch
        // before build().
        return w;
    }
    static std::vector<std::uint8_t> noColliders() { return TestSupport::ColliderImageWriter{}.build(); }

    std::vector<std::vector<std::uint8_t>> images;

private:
    // Borrows the bytes without copying. An empty vector becomes a default Image, which is how a
    // test leaves one of the three images out.
    static Image view(const std::vector<std::uint8_t>& bytes) {
        return bytes.empty() ? Image{} : Image{bytes.data(), bytes.size()};
    }
};

} // namespace PhysicsTest
