/*
 * Checks how a component turns its local position, rotation, scale and rotate order into a world
 * matrix, and how the world-space setters turn world values back into local ones. Expected results
 * come mainly from tables computed apart from the engine, from full matrix products compared bit
 * for bit, and from freshly built components with the same local values. The refresh is lazy: a
 * changed local value marks the transform stale and reading the world matrix recomputes it, so
 * several checks read it first to bring the stored state up to date. The last tests cover moves
 * handed up the tree and a child bound to a joint.
 */
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

using XelEngine::createComponent;
using XelEngine::Component::ComponentBase;
using Xellib::Matrix44;
using Xellib::Vector4;

using ComponentTransform = EngineTest::EngineFixture;

// Absolute tolerance. The tables hold six decimals and the tree values pass through several
// single-precision products, so exact equality cannot be asked of them.
constexpr float kTolerance = 2e-5f;

// The flat index runs row by row: element 7 is m[1][3], the y translation, since translations sit
// in the last column.
void expectMatrix(const Matrix44& actual, const float (&expected)[16], const std::string& what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i / 4][i % 4], expected[i], kTolerance) << what << " element " << i;
    }
}

// Compares w as well. A caller that does not care about it has to rebuild the vector with a known
// w, as the world rotation check does.
void expectVector(const Vector4& actual, const Vector4& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// The w of v decides what is transformed: 1 makes it a point that picks up the translation, 0 a
// direction that does not.
Vector4 apply(const Matrix44& m, const Vector4& v) {
    Vector4 out;
    Xellib::transformVector4(out, m, v);
    return out;
}

// Reading the matrix also refreshes a stale transform. Some tests call this only for that effect
// and drop the result.
Matrix44 worldOf(ComponentBase* component) {
    Matrix44 m;
    component->getWorldMatrix(m);
    return m;
}

// A parent that keeps the moves of its children.
class MoveKeeper : public ComponentBase {
public:
    // With this bit set, a move added to a child stays on the child instead of travelling up to
    // the parent.
    MoveKeeper() { _featureBits = 1; }
};

// A parent whose joint "hand" follows an animation the test drives.
class Animated : public ComponentBase {
public:
    // The joint matrix is handed out as it stands, without the model's own world matrix, so hand
    // is a world-space matrix. A null or unknown name falls back to the model's world matrix.
    void getJointMatrix(Matrix44& out, const char* name) override {
        if (name != nullptr && std::string(name) == "hand") {
            out = hand;
            return;
        }
        readWorldMatrix(out);
    }
    // Written directly by the test, so no setter of the component learns that the joint moved.
    Matrix44 hand = Matrix44::identity();
};

// Rotation matrices for the angles (0.3, -0.5, 0.8), computed apart from the engine, per order.
constexpr float kRotation[6][16] = {
    {0.611418f, -0.784026f, -0.107107f, 0, 0.629539f, 0.563954f, -0.534449f, 0, 0.479426f, 0.259343f,
     0.838387f, 0, 0, 0, 0, 1},
    {0.611418f, -0.743102f, -0.271971f, 0, 0.717356f, 0.665589f, -0.205891f, 0, 0.334019f, -0.069215f,
     0.940022f, 0, 0, 0, 0, 1},
    {0.713053f, -0.685316f, -0.147977f, 0, 0.530830f, 0.665589f, -0.524605f, 0, 0.458013f, 0.295520f,
     0.838387f, 0, 0, 0, 0, 1},
    {0.611418f, -0.717356f, -0.334019f, 0, 0.459742f, 0.665589f, -0.587902f, 0, 0.644054f, 0.205891f,
     0.736752f, 0, 0, 0, 0, 1},
    {0.509783f, -0.728249f, -0.458013f, 0, 0.685316f, 0.665589f, -0.295520f, 0, 0.520061f, -0.163233f,
     0.838387f, 0, 0, 0, 0, 1},
    {0.611418f, -0.629539f, -0.479426f, 0, 0.586607f, 0.767224f, -0.259343f, 0, 0.531094f, -0.122667f,
     0.838387f, 0, 0, 0, 0, 1},
};

// World matrices of a three-level tree: root (order 1) at (1, 2, 3), angles (0.2, 0.4, -0.1), scale
// 2; middle (order o) at (0, 1, 0) with the angles above and scale (1, 0.5, 1); leaf (order o + 3
// mod 6) at (0.5, 0, -1), angles (-0.7, 0.2, 0.4).
constexpr float kTree[6][16] = {
    {1.336599f, -1.166300f, 0.105267f, 1.940991f, 1.459648f, 0.852148f, -0.380304f, 5.760869f, 0.048162f,
     -0.651743f, 1.553614f, 2.125841f, 0, 0, 0, 1},
    {1.141005f, -1.278411f, -0.052687f, 2.021119f, 1.504279f, 0.309640f, 0.109840f, 5.241712f, -0.411243f,
     -0.883725f, 1.655328f, 1.598154f, 0, 0, 0, 1},
    {1.503702f, -1.089112f, 0.224458f, 2.081436f, 1.279065f, 0.933296f, -0.435730f, 5.631337f, -0.075605f,
     -0.485653f, 1.601203f, 2.018140f, 0, 0, 0, 1},
    {1.447759f, -0.860117f, -0.705898f, 2.480058f, 1.001286f, 1.094716f, -0.641800f, 5.581506f, 0.681495f,
     -0.881016f, 1.346251f, 2.275829f, 0, 0, 0, 1},
    {1.212536f, -0.892510f, -0.773035f, 2.435102f, 1.372086f, 0.566168f, -0.301885f, 5.281318f, 0.438405f,
     -1.180704f, 1.501679f, 1.869132f, 0, 0, 0, 1},
    {1.546425f, -0.625059f, -0.699037f, 2.542853f, 1.106496f, 0.824276f, -0.056558f, 5.097899f, 0.418937f,
     -1.200438f, 1.485158f, 1.798418f, 0, 0, 0, 1},
};

// For each order, one lone component is checked against the rotation table and a three-level tree
// against the tree table. The root keeps the default rotate order, which the table's note gives as
// order 1. Middle and leaf use different orders, for example 4 and (4 + 3) % 6 = 1, so a mix-up
// between a component's order and its parent's shows.
TEST_F(ComponentTransform, EachRotationOrderMatchesItsMatrixAndComposesThroughATree) {
    for (std::uint32_t order = 0; order < 6; ++order) {
        auto* single = createComponent<ComponentBase>(false);
        single->setRotateOrder(order);
        single->setLocalRotation({0.3f, -0.5f, 0.8f, 0.0f});
        expectMatrix(worldOf(single), kRotation[order], "order " + std::to_string(order));

        auto* root = createComponent<ComponentBase>(false);
        auto* middle = createComponent<ComponentBase>(false);
        auto* leaf = createComponent<ComponentBase>(false);
        root->setLocalPosition({1, 2, 3, 1});
        root->setLocalRotation({0.2f, 0.4f, -0.1f, 0});
        root->setLocalScale({2, 2, 2, 1});
        middle->setRotateOrder(order);
        middle->setLocalPosition({0, 1, 0, 1});
        middle->setLocalRotation({0.3f, -0.5f, 0.8f, 0});
        middle->setLocalScale({1, 0.5f, 1, 1});
        leaf->setRotateOrder((order + 3) % 6);
        leaf->setLocalPosition({0.5f, 0, -1, 1});
        leaf->setLocalRotation({-0.7f, 0.2f, 0.4f, 0});
        root->attachChild(middle);
        middle->attachChild(leaf);
        expectMatrix(worldOf(leaf), kTree[order], "tree order " + std::to_string(order));
        Vector4 position;
        leaf->getWorldPosition(position);
        // Entries 3, 7 and 11 of a table row are the last column of the first three matrix rows,
        // that is the translation.
        expectVector(position, {kTree[order][3], kTree[order][7], kTree[order][11], 1.0f});
        // A change high up reaches the leaf.
        root->setLocalPosition({2, 2, 3, 1});
        // The root's x went from 1 to 2 and its rotation and scale stayed, so the leaf's world x
        // must grow by exactly that 1. Only the root was touched, so the getter has to notice a
        // stale ancestor.
        leaf->getWorldPosition(position);
        EXPECT_NEAR(position.x, kTree[order][3] + 1.0f, kTolerance);
        EngineTest::destroy(leaf, middle, root, single);
    }
}

// The rotation as the three full 4x4 rotation matrices multiplied through the framework, in the
// order's product order.
Matrix44 fullProductRotation(std::uint32_t order, const Vector4& e) {
    // Builds the rotation about one axis; p and q are the two coordinates that it mixes. For X
    // they are 1 and 2, for Z 0 and 1. For Y they are 0 and 2, and the sine changes sign so that
    // m[0][2] gets +sin and m[2][0] gets -sin, as a right-handed rotation about Y needs.
    auto axis = [](int which, float a) {
        Matrix44 m = Matrix44::identity();
        const int p = which == 0 ? 1 : 0;
        const int q = which == 2 ? 1 : 2;
        const float s = which == 1 ? -std::sin(a) : std::sin(a);
        m.m[p][p] = std::cos(a);
        m.m[p][q] = -s;
        m.m[q][p] = s;
        m.m[q][q] = std::cos(a);
        return m;
    };
    const Matrix44 r[3] = {axis(0, e.x), axis(1, e.y), axis(2, e.z)};
    // Left to right, per order (XYZ, XZY, YXZ, YZX, ZXY, ZYX); 0 = X, 1 = Y, 2 = Z.
    constexpr int kFactors[6][3] = {{2, 1, 0}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}};
    Matrix44 out;
    // The grouping (A * B) * C is part of the expectation: float products are not associative, so
    // A * (B * C) could differ in the last bits. For order 0 this is Z * Y * X, which turns a
    // column vector about X first. The second call uses out as both result and left operand.
    Xellib::multiplyMatrix(out, r[kFactors[order][0]], r[kFactors[order][1]]);
    Xellib::multiplyMatrix(out, out, r[kFactors[order][2]]);
    return out;
}

// Stricter than == for zeros, since -0 and +0 differ here, and looser for NaN, since equal NaN
// bits count as equal. It suits only types without padding, whose bytes would be compared too.
bool sameBits(const void* a, const void* b, std::size_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Runs every order over ordinary, signed-zero, tiny, very large, NaN and infinite angles. The
// child's rotation matrix, its refreshed world matrix and its stored axes must all have the very
// bits of the plain products, so a shortcut in the engine may not change rounding or the sign of a
// zero.
TEST_F(ComponentTransform, RotationsAndRefreshesAreTheFullProductsBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector4 angles[] = {
        {0.3f, -0.5f, 0.8f, 0},       {-0.0f, 0.0f, 1.0f, 0},
        {1e-30f, -2e-25f, 3e-20f, 0}, {1.5707964f, -3.1415927f, 0.0f, 0},
        {12345.6f, -0.001f, 7.0f, 0}, {0.0f, 1e-38f, 0.0f, 0},
        {nan, 0.2f, 0.1f, 0},         {0.1f, inf, 0.2f, 0},
    };
    auto* root = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    root->setLocalPosition({1, -2, 3, 1});
    root->setLocalRotation({0.2f, 0.4f, -0.1f, 0});
    // The negative and uneven scales here and on the child make a wrong sign or a swapped scale
    // axis visible in the product.
    root->setLocalScale({2, -0.5f, 1, 1});
    root->attachChild(child);
    child->setLocalPosition({0.5f, 0, -1, 1});
    child->setLocalScale({1, 3, -1, 1});
    for (std::uint32_t order = 0; order < 6; ++order) {
        child->setRotateOrder(order);
        for (const Vector4& e : angles) {
            const std::string what = "order " + std::to_string(order) + " angles " + std::to_string(e.x) +
                                     " " + std::to_string(e.y) + " " + std::to_string(e.z);
            // Identity is expected only when all three angles compare equal to zero, and -0 does.
            // A tiny angle such as 1e-38 is not zero and still goes through the product, and NaN
            // fails the comparison and does so too.
            const Matrix44 expected = e.x == 0.0f && e.y == 0.0f && e.z == 0.0f
                                          ? Matrix44::identity()
                                          : fullProductRotation(order, e);
            const Matrix44 actual = child->eulerToMatrix(e);
            EXPECT_TRUE(sameBits(&actual, &expected, sizeof(Matrix44))) << what;

            // The refreshed world matrix and axes as the framework's products give them.
            child->setLocalRotation(e);
            // Local matrix as rotation times scale: each column is multiplied by the scale of its
            // axis, so column 1 is tripled and column 2 negated. The translation is then written
            // into the last column unscaled.
            Matrix44 local = expected;
            const float scale[3] = {1, 3, -1};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    local.m[i][j] *= scale[j];
                }
            }
            local.m[0][3] = 0.5f;
            local.m[1][3] = 0.0f;
            local.m[2][3] = -1.0f;
            local.m[3][3] = 1.0f;
            Matrix44 world;
            // The parent stands on the left, so a point goes through the child's local matrix
            // first and the parent's world matrix second.
            Xellib::multiplyMatrix(world, worldOf(root), local);
            // This read must come before worldAxes is looked at below, because it is what
            // refreshes the stored axes after setLocalRotation.
            const Matrix44 refreshed = worldOf(child);
            EXPECT_TRUE(sameBits(&world, &refreshed, sizeof(Matrix44))) << what;
            // The stored axes are the world images of local +Z, +Y and -X, in that order.
            // axesToEuler takes its arguments in the same order.
            const Vector4 axes[3] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
            for (int i = 0; i < 3; ++i) {
                const Vector4 d = apply(world, axes[i]);
                const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                // Only x, y and z are divided by the length; w stays as the transform gave it, and
                // the bit comparison covers it as well.
                const Vector4 axis{d.x / length, d.y / length, d.z / length, d.w};
                EXPECT_TRUE(sameBits(&axis, &child->impl().worldAxes[i], sizeof(Vector4)))
                    << what << " axis " << i;
            }
        }
    }
    EngineTest::destroy(child, root);
}

// The world matrix, axes and values of a component refreshed over and over are the bits of a fresh one.
void expectSameWorld(ComponentBase* kept, ComponentBase* fresh, const std::string& what) {
    // Both matrices are read first, so the stored axes compared below belong to the current
    // transform on both sides.
    const Matrix44 keptWorld = worldOf(kept);
    const Matrix44 freshWorld = worldOf(fresh);
    EXPECT_TRUE(sameBits(&keptWorld, &freshWorld, sizeof(Matrix44))) << what << ": matrix";
    EXPECT_TRUE(sameBits(kept->impl().worldAxes, fresh->impl().worldAxes, sizeof fresh->impl().worldAxes))
        << what << ": axes";
    // The getters are compared too, because the position, rotation and scale they return could go
    // wrong while the matrix is right. All four parts of each vector count, w included.
    Vector4 keptValues[3];
    Vector4 freshValues[3];
    kept->getWorldPosition(keptValues[0]);
    kept->getWorldRotation(keptValues[1]);
    kept->getWorldScale(keptValues[2]);
    fresh->getWorldPosition(freshValues[0]);
    fresh->getWorldRotation(freshValues[1]);
    fresh->getWorldScale(freshValues[2]);
    EXPECT_TRUE(sameBits(keptValues, freshValues, sizeof freshValues)) << what << ": values";
}

// A refresh reuses what it can of the local matrix it composed last time, and of the world matrix
// when only translations moved: after every kind of local change, of the component or only of its
// parent, the world matrices, axes and values are the bits a pair of fresh components with the same
// local transforms gives.
TEST_F(ComponentTransform, KeptLocalMatricesGiveTheBitsOfFreshOnes) {
    auto* root = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    root->attachChild(child);
    root->setLocalPosition({1, -2, 3, 1});
    root->setLocalRotation({0.2f, 0.4f, -0.1f, 0});
    child->setLocalPosition({0.5f, 0, -1, 1});
    child->setLocalRotation({-0.7f, 0.2f, 0.4f, 0});
    child->setLocalScale({1, 3, -1, 1});
    // Builds a new parent and child, copies only the rotate order and the local position, rotation
    // and scale, and compares both levels. The comparison also refreshes root and child, so each
    // step starts from kept matrices that are up to date, which is the state in which a refresh
    // can reuse something.
    const auto matchesFresh = [&](const std::string& what) {
        auto* freshRoot = createComponent<ComponentBase>(false);
        auto* freshChild = createComponent<ComponentBase>(false);
        freshRoot->attachChild(freshChild);
        for (auto [from, to] : {std::pair{root, freshRoot}, std::pair{child, freshChild}}) {
            to->setRotateOrder(from->getRotateOrder());
            to->setLocalPosition(from->getLocalPosition());
            to->setLocalRotation(from->getLocalRotation());
            to->setLocalScale(from->getLocalScale());
        }
        expectSameWorld(root, freshRoot, what + std::string(": root"));
        expectSameWorld(child, freshChild, what + std::string(": child"));
        EngineTest::destroy(freshChild, freshRoot);
    };
    // Reads the child's world matrix, puts 5 into the last row, moves x by 1 and hands it back.
    // The fresh pair is built from local values and never sees that 5, so the bits match only if
    // the next refresh does not carry it over.
    const auto givenWorldMatrix = [](ComponentBase*, ComponentBase* c) {
        Matrix44 m = worldOf(c);
        m.m[3][0] = 5.0f;
        m.m[0][3] += 1.0f;
        c->setWorldMatrix(m);
    };
    // The steps run in this order on the same pair and build on each other, so inserting or moving
    // one changes what the later ones start from. None of the lambdas captures anything, which
    // lets them convert to plain function pointers.
    const std::pair<const char*, void (*)(ComponentBase*, ComponentBase*)> steps[] = {
        {"first refresh", [](ComponentBase*, ComponentBase*) {}},
        {"root moved",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalPosition({4, 5, -6, 1});
         }},
        {"root moved again",
         [](ComponentBase* r, ComponentBase*) {
             // A second move in a row, now of y alone, so a refresh that only shifts the
             // translation follows another of its kind.
             r->setLocalPosition({4, 5.5f, -6, 1});
         }},
        {"child moved",
         [](ComponentBase*, ComponentBase* c) {
             // The x of -0 compares equal to 0 but has other bits, so the sign must survive reuse
             // just as it does in a fresh component.
             c->setLocalPosition({-0.0f, 2, 0, 1});
         }},
        {"child turned",
         [](ComponentBase*, ComponentBase* c) {
             c->setLocalRotation({0.1f, 0, -0.3f, 0});
         }},
        {"child scaled",
         [](ComponentBase*, ComponentBase* c) {
             c->setLocalScale({2, 2, 0.5f, 1});
         }},
        {"child order",
         [](ComponentBase*, ComponentBase* c) { c->setRotateOrder(ComponentBase::rotateZYX); }},
        {"root turned",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalRotation({0, 1.2f, 0, 0});
         }},
        {"root scaled",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalScale({0.5f, -1, 2, 1});
         }},
        {"root order", [](ComponentBase* r, ComponentBase*) { r->setRotateOrder(ComponentBase::rotateYXZ); }},
        {"child turned back to none",
         [](ComponentBase*, ComponentBase* c) {
             // Minus zero compares equal to zero, so this counts as no rotation although the bits
             // are not those of a plain zero.
             c->setLocalRotation({-0.0f, 0, 0, 0});
         }},
        {"child moved and scaled",
         [](ComponentBase*, ComponentBase* c) {
             c->setLocalPosition({1, 1, 1, 1});
             c->setLocalScale({1, 1, 1, 1});
         }},
        {"child placed in the world",
         [](ComponentBase*, ComponentBase* c) {
             c->setWorldPosition({7, 8, 9, 1});
         }},
        {"child turned in the world",
         [](ComponentBase*, ComponentBase* c) {
             c->setWorldRotation({0.3f, -0.2f, 0.1f, 0});
         }},
        // Turned so that some axes sum to -0 before the translation's product with their zero w,
        // which then gives the sign of that zero.
        {"root turned half over",
         [](ComponentBase* r, ComponentBase* c) {
             // The child gets the identity transform, so its world matrix is the product of the
             // root's matrix with identity and the signs of zeros come from the root alone.
             r->setLocalRotation({2.5f, 0, 0, 0});
             r->setLocalScale({1, 1, 1, 1});
             c->setLocalRotation({0, 0, 0, 0});
             c->setLocalPosition({0, 0, 0, 1});
         }},
        {"root moved",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalPosition({1, 2, 3, 1});
         }},
        {"root moved below zero",
         [](ComponentBase* r, ComponentBase*) {
             // A negative translation times 0 is -0, and -0 + -0 stays -0; with a positive one the
             // term is +0 and the sum becomes +0. Going from y = 2 to y = -2 can therefore flip
             // the sign of a zero outside the translation column.
             r->setLocalPosition({1, -2, 3, 1});
         }},
        {"root moved back",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalPosition({1, 2, 3, 1});
         }},
        {"root moved to infinity",
         [](ComponentBase* r, ComponentBase*) {
             // Infinity times 0 is NaN, so in a full product the infinite translation also reaches
             // the rotation columns of its row. Updating only the translation column would miss
             // that.
             r->setLocalPosition({std::numeric_limits<float>::infinity(), 2, 3, 1});
         }},
        {"root moved back from infinity",
         [](ComponentBase* r, ComponentBase*) {
             // The NaN left by the step before must not stay in the kept matrix once the position
             // is finite again.
             r->setLocalPosition({1, 2, 3, 1});
         }},
        {"root straightened",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalRotation({0, 0, 0, 0});
         }},
        // Its last row is not what the product gives, and (the second time) nothing it decomposes
        // into changes but the position.
        {"child given a world matrix with another last row", givenWorldMatrix},
        {"root moved after it",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalPosition({1, 2.5f, 3, 1});
         }},
        {"child given such a world matrix again", givenWorldMatrix},
        {"root moved after that",
         [](ComponentBase* r, ComponentBase*) {
             r->setLocalPosition({1, 3, 3, 1});
         }},
    };
    for (const auto& [what, step] : steps) {
        // The step only changes values; the refresh it provokes happens inside matchesFresh.
        step(root, child);
        matchesFresh(what);
    }
    EngineTest::destroy(child, root);
}

// A moved component keeps nothing of a refresh made as a root or under another parent.
TEST_F(ComponentTransform, TranslationOnlyRefreshesStartAgainUnderANewParent) {
    auto* first = createComponent<ComponentBase>(false);
    auto* second = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    // One parent turns and the other scales with a mirrored y, so anything left over from the
    // wrong parent changes the child's result.
    first->setLocalRotation({0.4f, 0, 0.2f, 0});
    second->setLocalScale({2, -1, 2, 1});
    first->attachChild(child);
    child->setLocalRotation({0, 0.3f, 0, 0});
    child->setLocalPosition({1, 1, 1, 1});
    // Called for its effect: the child now holds a refresh made under first, which the later steps
    // must not reuse.
    worldOf(child);
    ASSERT_TRUE(first->detachChild(child));
    // Since that refresh only the parent and the position changed. Looked at alone, the child
    // seems to have merely moved, yet its rotation columns must lose the turn given by first.
    child->setLocalPosition({2, 2, 2, 1});
    // Copies just rotation and position, which is enough because this child keeps its default
    // scale and rotate order. A test that sets either of them has to copy it here as well.
    const auto freshLike = [child] {
        auto* fresh = createComponent<ComponentBase>(false);
        fresh->setLocalRotation(child->getLocalRotation());
        fresh->setLocalPosition(child->getLocalPosition());
        return fresh;
    };
    auto* freshRoot = freshLike();
    expectSameWorld(child, freshRoot, "detached and moved");
    second->attachChild(child);
    child->setLocalPosition({3, 3, 3, 1});
    auto* freshParent = createComponent<ComponentBase>(false);
    // The scale is the only thing set on second, so copying it makes the two parents equal.
    freshParent->setLocalScale(second->getLocalScale());
    auto* freshChild = freshLike();
    freshParent->attachChild(freshChild);
    expectSameWorld(child, freshChild, "attached elsewhere and moved");
    EngineTest::destroy(child, freshChild, freshRoot, first, second, freshParent);
}

// Turns angles into a matrix, takes the three axes from it, and asks for angles again in each
// order. The matrices are compared rather than the angles because different triples can describe
// one rotation: adding pi to the first and last and replacing the middle one b by pi - b gives the
// same matrix.
TEST_F(ComponentTransform, AxesToEulerGivesBackTheRotationInEveryOrder) {
    auto* component = createComponent<ComponentBase>(false);
    const Vector4 angles[] = {{0.3f, -0.5f, 0.8f, 0}, {-1.2f, 0.7f, 2.5f, 0}, {0.0f, 1.1f, 0.0f, 0}};
    for (std::uint32_t order = 0; order < 6; ++order) {
        component->setRotateOrder(order);
        for (const Vector4& e : angles) {
            const Matrix44 m = component->eulerToMatrix(e);
            const Vector4 back = component->axesToEuler(apply(m, {0, 0, 1, 0}), apply(m, {0, 1, 0, 0}),
                                                        apply(m, {-1, 0, 0, 0}));
            EXPECT_EQ(back.w, 1.0f);
            const Matrix44 again = component->eulerToMatrix(back);
            for (int i = 0; i < 16; ++i) {
                EXPECT_NEAR(again.m[i / 4][i % 4], m.m[i / 4][i % 4], 1e-5f) << "order " << order;
            }
        }
    }
    delete component;
}

// A child without its own rotation reports its parent's: its angles must give back that rotation in
// the child's order after every refresh, whether the parent moved, turned or the order changed.
TEST_F(ComponentTransform, WorldRotationFollowsTheParentAndTheOrderAcrossRefreshes) {
    auto* root = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    root->attachChild(child);
    // Compares rotations through eulerToMatrix in the child's current order, since the reported
    // angles change with the order while the rotation does not. Only the upper 3x3 part matters
    // here.
    const auto expectRotationOf = [&](const Matrix44& rotation, const std::string& what) {
        Vector4 angles;
        child->getWorldRotation(angles);
        const Matrix44 back = child->eulerToMatrix(angles);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(back.m[i][j], rotation.m[i][j], 1e-5f) << what << " element " << i * 4 + j;
            }
        }
    };
    root->setLocalRotation({0.3f, -0.5f, 0.8f, 0});
    // Built in the root's own order, so it stays the reference while the child's order changes.
    const Matrix44 first = root->eulerToMatrix({0.3f, -0.5f, 0.8f, 0});
    expectRotationOf(first, "turned");
    // A move alone must leave the reported rotation as it was.
    root->setLocalPosition({4, 0, 0, 1});
    expectRotationOf(first, "moved");
    for (std::uint32_t order = 0; order < 6; ++order) {
        child->setRotateOrder(order);
        expectRotationOf(first, "order " + std::to_string(order));
    }
    // The child is left in order 5 by the loop while the root keeps its default, so the angles
    // must still be converted between two orders.
    root->setLocalRotation({-1.2f, 0.7f, 2.5f, 0});
    expectRotationOf(root->eulerToMatrix({-1.2f, 0.7f, 2.5f, 0}), "turned again");
    EngineTest::destroy(child, root);
}

TEST_F(ComponentTransform, NewComponentsAndLocalSetters) {
    auto* component = createComponent<ComponentBase>(false);
    Vector4 v;
    // Position and scale come back with w = 1, the rotation with w = 0.
    component->getWorldPosition(v);
    expectVector(v, {0, 0, 0, 1});
    component->getWorldRotation(v);
    expectVector(v, {0, 0, 0, 0});
    component->getWorldScale(v);
    expectVector(v, {1, 1, 1, 1});
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrix(worldOf(component), identity, "new");

    // w is forced to 1 and an unchanged value marks nothing stale.
    component->setLocalPosition({1, 2, 3, 0});
    EXPECT_EQ(component->getLocalPosition().w, 1.0f);
    (void)worldOf(component);
    EXPECT_FALSE(component->isTransformStale());
    // The earlier call passed w = 0 but 1 was stored, so this value equals the stored one and the
    // transform stays fresh. The world matrix had to be read before, because the first setter left
    // it stale.
    component->setLocalPosition({1, 2, 3, 1});
    EXPECT_FALSE(component->isTransformStale());
    // The length counts x, y and z only: (3, 0, 4) has length 5, so reaching 10 doubles x to 6,
    // while w keeps its 7.
    EXPECT_EQ(XelEngine::setVectorLength({3, 0, 4, 7}, 10).x, 6.0f);
    EXPECT_EQ(XelEngine::setVectorLength({3, 0, 4, 7}, 10).w, 7.0f);
    delete component;
}

// The parent sits at x = 10, turned a quarter about Z and scaled by (2, 3, 4); the child's local
// position is (1, 1, 1). Mask 0 gives that position back, mask 1 adds the parent's position to
// reach (11, 1, 1), and mask 5 also scales it, giving (10 + 2, 3, 4). The quarter turn shows in
// none of these results.
TEST_F(ComponentTransform, InheritanceMasksChooseWhatTheParentGives) {
    auto* parent = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    parent->setLocalPosition({10, 0, 0, 1});
    parent->setLocalRotation({0, 0, 1.5707964f, 0});
    parent->setLocalScale({2, 3, 4, 1});
    child->setLocalPosition({1, 1, 1, 1});
    parent->attachChild(child);

    struct Case {
        std::uint32_t mask;
        Vector4 worldOrigin; // the child's world matrix applied to its local origin
    } cases[] = {
        {0, {1, 1, 1, 1}},
        {1, {11, 1, 1, 1}},
        {5, {12, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        // The mask is written straight into the implementation, so the component has to be marked
        // dirty by hand; otherwise the world matrix of the previous case could be returned.
        child->impl().inheritanceMask = c.mask;
        ComponentBase::markDirty(child);
        expectVector(apply(worldOf(child), {0, 0, 0, 1}), c.worldOrigin);
    }
    // With the position bit clear the world position is the local one.
    child->impl().inheritanceMask = 4;
    ComponentBase::markDirty(child);
    Vector4 position;
    child->getWorldPosition(position);
    // The parent's scale is still inherited with mask 4, yet the position is expected as (1, 1,
    // 1), not scaled to (2, 3, 4).
    expectVector(position, {1, 1, 1, 1});
    EngineTest::destroy(child, parent);
}

TEST_F(ComponentTransform, WorldSettersConvertIntoTheParentsSpace) {
    auto* parent = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    parent->setLocalPosition({10, 0, 0, 1});
    parent->attachChild(child);
    child->setWorldPosition({3, 4, 5, 1});
    // The parent only shifts by 10 in x, so the local x is 3 - 10 = -7 and y and z pass through.
    expectVector(child->getLocalPosition(), {-7, 4, 5, 1});

    parent->setLocalRotation({0.4f, -0.9f, 0.3f, 0});
    parent->setLocalScale({2, 2, 2, 1});
    // With the parent turned and scaled the local value is no longer easy to state, so the test
    // reads the world position back and allows a wider tolerance for the way there and back.
    child->setWorldPosition({1, 2, 3, 1});
    Vector4 position;
    child->getWorldPosition(position);
    expectVector(position, {1, 2, 3, 1}, 1e-4f);

    child->setWorldRotation({0.2f, 1.0f, -0.6f, 0});
    Vector4 rotation;
    child->getWorldRotation(rotation);
    // Rebuilt with w = 0 on both sides, because only the three angles are of interest.
    expectVector({rotation.x, rotation.y, rotation.z, 0}, {0.2f, 1.0f, -0.6f, 0}, 1e-4f);

    // Without a parent rotation the scale converts axis by axis: (6, 4, 2) divided by the parent's
    // 2 gives (3, 2, 1).
    parent->setLocalRotation({0, 0, 0, 0});
    child->setWorldScale({6, 4, 2, 1});
    expectVector(child->getLocalScale(), {3, 2, 1, 1});
    Vector4 scale;
    child->getWorldScale(scale);
    expectVector(scale, {6, 4, 2, 1}, 1e-5f);

    // setWorldMatrix takes scale, position and orientation from a matrix.
    auto* free = createComponent<ComponentBase>(false);
    // A pure rotation plus a translation, so the scale to be recovered is 1 on each axis. The
    // matrix is split into parts and composed again, hence a tolerance instead of equal bits.
    Matrix44 target = free->eulerToMatrix({0.5f, -0.3f, 0.2f, 0});
    target.m[0][3] = 4;
    target.m[1][3] = 5;
    target.m[2][3] = 6;
    free->setWorldMatrix(target);
    const Matrix44 world = worldOf(free);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(world.m[i / 4][i % 4], target.m[i / 4][i % 4], 1e-5f);
    }
    EngineTest::destroy(child, parent, free);
}

TEST_F(ComponentTransform, RotDirAndLookAtPointTheLocalZAxis) {
    auto* root = createComponent<ComponentBase>(false);
    // Looking along +Z with +Y up is the unturned pose, so all angles are 0; the stored w is 1.
    root->setWorldRotDir({0, 0, 1, 0}, {0, 1, 0, 0});
    expectVector(root->getLocalRotation(), {0, 0, 0, 1});

    auto* parent = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    // A turned parent means that the world direction has to be converted before it is stored as
    // the child's local rotation. The root in the loop below covers the case without a parent.
    parent->setLocalRotation({0.7f, -0.4f, 1.1f, 0});
    parent->setLocalPosition({5, 5, 5, 1});
    parent->attachChild(child);
    const Vector4 up{0, 1, 0, 0};
    // All three have length 1, and nothing here is scaled, so the transformed +Z axis can be
    // compared with them directly.
    const Vector4 directions[] = {{0.6f, 0.0f, 0.8f, 0}, {-0.48f, 0.6f, -0.64f, 0}, {0, -0.6f, 0.8f, 0}};
    for (ComponentBase* component : {root, child}) {
        for (const Vector4& d : directions) {
            component->setWorldRotDir(d, up);
            const Matrix44 world = worldOf(component);
            expectVector(apply(world, {0, 0, 1, 0}), d, 1e-4f);
            // +Y lies on the up vector's side of the direction.
            EXPECT_GT(apply(world, {0, 1, 0, 0}).y, 0.0f);
        }
    }
    // lookAt of a point, and of the component's own position.
    root->setLocalPosition({1, 1, 1, 1});
    // The direction is the point minus the position: (1, 4, 5) - (1, 1, 1) = (0, 3, 4), which has
    // length 5 and gives (0, 0.6, 0.8).
    root->lookAt({1, 4, 5, 1}, up);
    expectVector(apply(worldOf(root), {0, 0, 1, 0}), {0, 0.6f, 0.8f, 0}, 1e-4f);
    // The difference is zero here and has no direction. The expected result is zero angles, not
    // the orientation left by the call before.
    root->lookAt({1, 1, 1, 1}, up);
    expectVector(root->getLocalRotation(), {0, 0, 0, 1});
    EngineTest::destroy(child, parent, root);
}

// Static so that the observer lambda can reach it without a capture; the test clears it before
// use.
std::vector<std::string>& alerts() {
    static std::vector<std::string> list;
    return list;
}

TEST_F(ComponentTransform, RotDirInAnotherOrderAlertsAndStoresTheXZYAngles) {
    alerts().clear();
    // The observer is set engine-wide and would still record in later tests, so it is taken out
    // again at the end.
    XelEngine::setEngineAlertObserverForTesting([](const std::string& code, const std::string& message) {
        alerts().push_back(code + ":" + message);
    });
    auto* xzy = createComponent<ComponentBase>(false);
    auto* zyx = createComponent<ComponentBase>(false);
    zyx->setRotateOrder(ComponentBase::rotateZYX);
    xzy->setWorldRotDir({0.6f, 0, 0.8f, 0}, {0, 1, 0, 0});
    // This component keeps its default order, which setWorldRotDir supports, so no alert is
    // expected yet.
    EXPECT_TRUE(alerts().empty());
    zyx->setWorldRotDir({0.6f, 0, 0.8f, 0}, {0, 1, 0, 0});
    EXPECT_EQ(alerts(), std::vector<std::string>{"unimplemented:setWorldRotDir() supports only rotateXZY "});
    // The alert does not stop the call: the ZYX component also stores the angle worked out for
    // XZY.
    EXPECT_EQ(zyx->getLocalRotation().y, xzy->getLocalRotation().y);
    XelEngine::setEngineAlertObserverForTesting(nullptr);
    EngineTest::destroy(xzy, zyx);
}

TEST_F(ComponentTransform, MovesTravelToTheKeeperAndApplyOnce) {
    auto* root = createComponent<ComponentBase>(false);
    auto* child = createComponent<ComponentBase>(false);
    root->attachChild(child);
    child->addMove({1, 0, 0, 0}, false);
    child->addMove({0, 2, 0, 0}, false);
    // Both moves went up to the root and were added there, and asking the child gives the root's
    // sum.
    expectVector(root->getMove(), {1, 2, 0, 1});
    expectVector(child->getMove(), {1, 2, 0, 1});
    root->applyMove();
    expectVector(root->getLocalPosition(), {1, 2, 0, 1});
    // Applying adds the move to the local position and clears it, so a second call would not move
    // the root again.
    expectVector(root->getMove(), {0, 0, 0, 1});

    // The difference from a point counts once.
    root->moveFromPoint({-2, 2, 0, 1}, false);
    expectVector(root->getMove(), {3, 0, 0, 1});
    root->applyMove();
    expectVector(root->getLocalPosition(), {4, 2, 0, 1});

    // A keeper parent leaves the move on the child, which applies it in world space.
    auto* keeper = createComponent<MoveKeeper>(false);
    auto* kept = createComponent<ComponentBase>(false);
    keeper->setLocalPosition({10, 0, 0, 1});
    keeper->attachChild(kept);
    kept->addMove({0, 0, 5, 0}, false);
    expectVector(keeper->getMove(), {0, 0, 0, 1});
    expectVector(kept->getMove(), {0, 0, 5, 1});
    kept->applyMove();
    Vector4 position;
    kept->getWorldPosition(position);
    // The child sits at the keeper's origin, so its world position is the keeper's (10, 0, 0) plus
    // the move of 5 along z.
    expectVector(position, {10, 0, 5, 1});
    EngineTest::destroy(child, root, kept, keeper);
}

TEST_F(ComponentTransform, AJointBoundChildFollowsItsJointEveryFrame) {
    auto* model = createComponent<Animated>(false);
    auto* sword = createComponent<ComponentBase>(false);
    model->attachChild(sword);
    model->setActive(true);
    sword->setParentJoint("hand");
    sword->setLocalPosition({0, 1, 0, 1});
    Vector4 position;
    sword->getWorldPosition(position);
    // The joint matrix is still the identity, so the world position equals the local one. This
    // read also clears the stale flag checked next.
    expectVector(position, {0, 1, 0, 1});
    EXPECT_FALSE(sword->isTransformStale());

    // Nothing local changes; the joint moves.
    model->hand.m[0][3] = 3.0f;
    // No engine call lies between the change of hand and this check, so a bound child must notice
    // the new joint matrix without having been marked stale.
    EXPECT_TRUE(sword->isTransformStale());
    model->walkUpdate(1.0f); // the base update marks the bound child stale
    sword->getWorldPosition(position);
    // The joint's x shift of 3 comes on top of the local (0, 1, 0).
    expectVector(position, {3, 1, 0, 1});
    EXPECT_EQ(sword->getParentJointName().size(), 4u);
    sword->setParentJoint("");
    EXPECT_FALSE(sword->isJointBound());
    EngineTest::destroy(sword, model);
}

} // namespace
