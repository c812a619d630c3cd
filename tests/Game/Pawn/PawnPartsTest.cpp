/*
 * Checks how the parts attached to a pawn answer the events sent on it. The fixture installs a
 * component manager, hangs a pawn under a stage task and attaches parts whose constructors bind
 * handlers on the pawn. A test then sends an event, directly or through the pawn's own setters,
 * and reads the result from the part's component or from a list of recorded strings. Time comes
 * from one global step, so a test can hold back or allow a timed release by changing it between
 * two tree updates. The shape records and the model name counter are checked without a stage
 * update.
 */
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptShape.h"

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using XelEngine::Component::CollisionBase;
using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

// Kept global because the timer source is a plain function that cannot capture the fixture. SetUp
// puts it back to 1, so a test that leaves it at another value does not affect the next one.
float g_step = 1.0f;
float frameStep() {
    return g_step;
}

void expectVector(const Vector4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// A part over a bare component, bound the way the main body part (queries) or a volume (setters
// only) binds.
class BodyPart : public TPawnComponent {
public:
    // The component is created first because BindChildTarget takes it as its argument. With
    // queries set the part answers unnamed transform events; without it a transform must carry the
    // part's own name.
    BodyPart(CEvent* hub, const CStringHash& name, bool queries) : TPawnComponent(hub, name) {
        ComponentBase* component = nullptr;
        XelEngine::createComponentBase(XelEngine::getComponentManager(), component, false);
        SetComponent(component);
        if (queries) {
            BindTransformQueries();
        } else {
            BindTransformSetters();
        }
        BindShadowOutlineEvents();
        BindChildTarget(component);
    }
    // Idles like the real parts, so the walk visits its children.
    std::int32_t first() override { return Idle; }
};

class PawnParts : public ::testing::Test {
protected:
    // The manager has to be installed before a part is attached, since BodyPart's constructor asks
    // getComponentManager() for it.
    void SetUp() override {
        g_step = 1.0f;
        setTimerDeltaTimeSourceForTesting(&frameStep);
        XelEngine::setComponentManager(manager.get());
        pawn = CreatePawnTask(&stage, nullptr);
    }
    // The order matters: the stage's children go first, while the manager is still installed, then
    // the queued components are deleted, and the global pointer is cleared before the fixture
    // frees the manager.
    void TearDown() override {
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
        manager->deleteQueued();
        XelEngine::setComponentManager(nullptr);
    }
    BodyPart* part(const char* name, bool queries) {
        return AttachPart<BodyPart>(pawn, CStringHash(name), queries);
    }
    // Suits events whose block value points to a Vector4; UpdateRender, whose value is a single
    // byte, must not be recorded here. The handler keeps a reference to the list, which stays
    // valid when further events are added because std::map does not move its nodes.
    std::vector<std::string>& record(const char* event) {
        auto& list = sent[event];
        pawn->Bind(CHashWrap(event), [&list](void* data) {
            const auto* block = static_cast<const PawnTransformBlock*>(data);
            const auto& v = *static_cast<const Vector4*>(block->value);
            // std::to_string prints six decimals, so a scale of 1 sent to "vol" is stored as
            // "vol=1.000000,1.000000,1.000000,1.000000". The expected strings in the tests rely on
            // this form.
            list.push_back(std::string(block->name->GetString()) + "=" + std::to_string(v.x) + "," +
                           std::to_string(v.y) + "," + std::to_string(v.z) + "," + std::to_string(v.w));
            return false;
        });
        return list;
    }

    // Declared before the stage, so it is destroyed after it.
    std::unique_ptr<XelEngine::ComponentManager> manager = std::make_unique<XelEngine::ComponentManager>();
    TestSupport::RecordingTask stage;
    TPawn* pawn = nullptr;
    std::map<std::string, std::vector<std::string>> sent;
};

TEST_F(PawnParts, UnnamedTransformsReachOnlyTheQueryPart) {
    BodyPart* body = part("body", true);
    BodyPart* volume = part("hitbox", false);
    pawn->SetTrans(Vector4{1.0f, 2.0f, 3.0f, 1.0f});
    expectVector(body->GetComponent()->getLocalPosition(), 1.0f, 2.0f, 3.0f, 1.0f);
    // Read back from the volume to show that the unnamed position passed it by.
    Vector4 untouched;
    volume->GetComponent()->getWorldPosition(untouched);
    EXPECT_EQ(untouched.x, 0.0f);
    expectVector(pawn->GetTrans(), 1.0f, 2.0f, 3.0f, 1.0f); // a world position has w 1
    pawn->SetRotateY(0.5f);
    EXPECT_NEAR(pawn->GetRotateY(), 0.5f, 1e-5f);

    // Addressed by name, the volume answers and the body ignores it.
    Vector4 scale{2.0f, 2.0f, 2.0f, 0.0f};
    // The block stores the addresses of the value and the name, so both must outlive the Send.
    const CStringHash hitbox("hitbox");
    PawnTransformBlock block{&scale, &hitbox};
    pawn->Send(CHashWrap("SetScale"), &block);
    expectVector(volume->GetComponent()->getLocalScale(), 2.0f, 2.0f, 2.0f, 0.0f);
    EXPECT_EQ(body->GetComponent()->getLocalScale().x, 1.0f);
}

// For these switches a null payload addresses all the parts, while a pointer to a name hash
// addresses one.
TEST_F(PawnParts, ShadowAndOutlineSwitchesReachEveryPartOrTheNamedOne) {
    BodyPart* body = part("body", true);
    BodyPart* sword = part("sword", false);
    auto hasLayer = [](BodyPart* p, int layer) {
        const auto layers = p->GetComponent()->getDrawLayers();
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    };
    // The outline switch shows up as draw layer 5 in the component's layer list, and the shadow
    // switch below as layer 0.
    pawn->Send(CHashWrap("EnableOutline"), nullptr);
    EXPECT_TRUE(hasLayer(body, 5));
    EXPECT_TRUE(hasLayer(sword, 5));
    CHashWrap swordName("sword");
    pawn->Send(CHashWrap("DisableOutline"), &swordName);
    EXPECT_TRUE(hasLayer(body, 5));
    EXPECT_FALSE(hasLayer(sword, 5));
    pawn->Send(CHashWrap("EnableCastShadow"), &swordName);
    EXPECT_TRUE(hasLayer(sword, 0));
    EXPECT_FALSE(hasLayer(body, 0));

    // UpdateRender travels in the same block as a transform, with the value pointing to a byte.
    // Unlike an unnamed transform, the unnamed form also reaches a part bound without queries, so
    // the sword is hidden too.
    std::uint8_t hidden = 0;
    const CStringHash unnamed;
    PawnTransformBlock render{&hidden, &unnamed};
    pawn->Send(CHashWrap("UpdateRender"), &render);
    EXPECT_FALSE(body->GetComponent()->isRendered());
    EXPECT_FALSE(sword->GetComponent()->isRendered());
}

TEST_F(PawnParts, BindingFollowsTheRequestedChannelsAndReleasesInPlace) {
    BodyPart* body = part("body", true);
    BodyPart* sword = part("sword", false);
    CBindChildSetting setting;
    setting.parentName = CStringHash("body");
    setting.jointName = "hand_R";
    // The position, rotation and scale channels are mask bits 1, 2 and 4 and are on by default.
    // Clearing rotation leaves 7 - 2 = 5.
    setting.followRotation = 0;
    pawn->RequestBindChild(CStringHash("sword"), setting);
    ComponentBase* child = sword->GetComponent();
    EXPECT_EQ(child->getParent(), body->GetComponent());
    EXPECT_STREQ(child->getParentJointName().c_str(), "hand_R");
    EXPECT_EQ(child->impl().inheritanceMask, 1u | 4u); // position and scale, not rotation

    // Released at the first tick after the request: it keeps its world place but follows no more.
    BodyPart* shield = part("shield", false);
    // With the body at 5 and the shield at 1 in its own space, the bound shield stands at 5 + 1 =
    // 6 in the world.
    body->GetComponent()->setLocalPosition(Vector4{5.0f, 0.0f, 0.0f, 1.0f});
    shield->GetComponent()->setLocalPosition(Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    CBindChildSetting timed;
    timed.parentName = CStringHash("body");
    timed.releaseDelay = 0.0f;
    pawn->RequestBindChild(CStringHash("shield"), timed);
    ComponentBase* held = shield->GetComponent();
    Vector4 before;
    held->getWorldPosition(before);
    EXPECT_FLOAT_EQ(before.x, 6.0f);
    EXPECT_EQ(held->impl().inheritanceMask, 7u);
    // A zero step means no time passes, and even a delay of 0 does not run out in such an update.
    g_step = 0.0f;
    stage.updateTree(); // no focus: the release waits
    EXPECT_EQ(held->impl().inheritanceMask, 7u);
    g_step = 1.0f;
    stage.updateTree();
    EXPECT_EQ(held->impl().inheritanceMask, 0u);
    // On release the local position is rewritten from 1 to the world value 6; with no channel
    // inherited the two are the same.
    expectVector(held->getLocalPosition(), 6.0f, 0.0f, 0.0f, 1.0f);
    // A shield that still followed would now be found away from 6.
    body->GetComponent()->setLocalPosition(Vector4{50.0f, 0.0f, 0.0f, 1.0f});
    Vector4 after;
    held->getWorldPosition(after);
    EXPECT_FLOAT_EQ(after.x, 6.0f);
}

TEST_F(PawnParts, AttachmentsAreNamedAndPlacedThroughThePawn) {
    auto& trans = record("SetTrans");
    auto& rotate = record("SetRotate");
    auto& scale = record("SetScale");
    int addModel = 0;
    int bindChild = 0;
    // The comma operator counts the call and then returns false, like the other handlers here.
    pawn->Bind(CHashWrap("AddModel"), [&](void*) { return ++addModel, false; });
    pawn->Bind(CHashWrap("BindChild"), [&](void*) { return ++bindChild, false; });

    // A cache with no models and no parent still sends its three transforms, with zero position
    // and rotation and a scale of one, but neither AddModel nor BindChild.
    CPawnCache bare;
    AssignUniqueModelName(bare);
    const std::string name = bare.name.GetString();
    EXPECT_EQ(bare.bind.childName.GetHash(), bare.name.GetHash());
    bare.ApplyToPawn(pawn);
    EXPECT_EQ(trans, std::vector<std::string>{name + "=0.000000,0.000000,0.000000,0.000000"});
    EXPECT_EQ(rotate, std::vector<std::string>{name + "=0.000000,0.000000,0.000000,0.000000"});
    EXPECT_EQ(scale, std::vector<std::string>{name + "=1.000000,1.000000,1.000000,1.000000"});
    EXPECT_EQ(addModel, 0);
    EXPECT_EQ(bindChild, 0);

    CPawnCache self = bare;
    self.bind.parentName = self.name; // hangs on itself: no request
    self.ApplyToPawn(pawn);
    EXPECT_EQ(bindChild, 0);
    CPawnCache models = bare;
    models.bind.parentName = CStringHash("body");
    models.modelCount = 9; // never more than the five it holds
    models.ApplyToPawn(pawn);
    EXPECT_EQ(bindChild, 1);
    EXPECT_EQ(addModel, 5);

    CPawnCache next;
    AssignUniqueModelName(next);
    // Compared with the previous name because other tests in the process may already have drawn
    // from the counter. substr(5) drops "child", so "child7" must be followed by "child8".
    EXPECT_EQ(std::string(next.name.GetString()), "child" + std::to_string(std::stoul(name.substr(5)) + 1));
}

TEST_F(PawnParts, JointPointIsTheJointMatrixAppliedToThePosition) {
    // Starts at 1 so that the 0 expected below can only have been written by the handler.
    CHashWrap asked(1u);
    pawn->Bind(CHashWrap("GetJointMatrix"), [&](void* data) {
        auto* request = static_cast<JointMatrixRequest*>(data);
        asked = request->joint;
        request->matrix = Xellib::Matrix44::identity();
        // Row 0, column 3 holds the x translation. A position with w 1 picks it up, 1 + 10 = 11,
        // while the default position with w 0 stays at zero.
        request->matrix.m[0][3] = 10.0f;
        return false;
    });
    CPawnCache cache;
    expectVector(cache.GetJointMatrix(pawn), 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(asked.GetHash(), 0u);
    cache.bind.jointName = "head";
    cache.position = Vector4{1.0f, 2.0f, 3.0f, 1.0f};
    expectVector(cache.GetJointMatrix(pawn), 11.0f, 2.0f, 3.0f, 1.0f);
    EXPECT_EQ(asked, CHashWrap("head"));
}

// Box sizes are half extents, so 1, 2, 3 become 2, 4, 6, and a record without a kind is a box too.
// A capsule keeps its radius and doubles y from 1 to 2. A sphere takes x alone and drops the two
// nines.
TEST_F(PawnParts, ShapesSetTheCollisionByKind) {
    const struct {
        const char* kind; // null: no kind given
        Vector4 size;
        std::int32_t shape;
        float expected[3];
    } cases[] = {
        {"Capsule", {0.5f, 1.0f, 0.0f, 0.0f}, XelEngine::Component::CollCapsule, {0.5f, 2.0f, 0.0f}},
        {nullptr, {1.0f, 2.0f, 3.0f, 0.0f}, XelEngine::Component::CollBox, {2.0f, 4.0f, 6.0f}},
        {"Cube", {1.0f, 2.0f, 3.0f, 0.0f}, XelEngine::Component::CollBox, {2.0f, 4.0f, 6.0f}},
        {"Sphere", {0.7f, 9.0f, 9.0f, 0.0f}, XelEngine::Component::CollSphere, {0.7f, 0.0f, 0.0f}},
    };
    EXPECT_EQ(CHashWrap("Capsule").GetHash(), 0x551E79EFu);
    EXPECT_EQ(CHashWrap("Sphere").GetHash(), 0x35CE210Fu);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind != nullptr ? c.kind : "(none)");
        CDamageVolumeSetting shape;
        // The setters are called through the base type, as the shape record overrides what the
        // root parameter ignores.
        CPawnScriptParameter& target = shape;
        if (c.kind != nullptr) {
            target.SetShapeKind(CHashWrap(c.kind));
        }
        target.SetSize(c.size);
        // A new collision for each case, so a shape left by the previous one cannot satisfy the
        // checks.
        auto collision = std::make_unique<CollisionBase>();
        shape.ApplyToCollision(collision.get());
        EXPECT_EQ(collision->shape().kind, c.shape);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(collision->shape().size[i], c.expected[i]);
        }
        EXPECT_EQ(collision->shape().kind == XelEngine::Component::CollNone, false);
    }
}

// Add and remove work on single bits. Removing 0x2 from 0x5 changes nothing, then 0x5 + 0x8 - 0x1
// gives 0xC. For the group, 0x3 + 0x10 - 0x1 gives 0x12.
TEST_F(PawnParts, ShapeRecordsTakeOnlyTheValuesTheyHold) {
    CPawnScriptShape shape;
    CPawnScriptParameter& target = shape;
    target.SetMask(0x5);
    target.RemoveMask(0x2);
    EXPECT_EQ(shape.mask, 0x5u);
    target.AddMask(0x8);
    target.RemoveMask(0x1);
    EXPECT_EQ(shape.mask, 0xCu);
    target.SetGroup(0x3);
    target.AddGroup(0x10);
    target.RemoveGroup(0x1);
    EXPECT_EQ(shape.group, 0x12u);
    // Mask and group changes do not count as a given transform; the first SetRotate does.
    EXPECT_EQ(shape.transformGiven, 0);
    target.SetRotate(Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_EQ(shape.transformGiven, 1);

    // The root parameter drops everything; a copy's attachment is its own.
    CPawnScriptParameter root;
    root.SetTrans(Vector4{1.0f, 1.0f, 1.0f, 1.0f});
    CDamageVolumeSetting source;
    source.reactsToTension = 1;
    source.bind.jointName = "spine";
    CDamageVolumeSetting copy = source;
    copy.bind.jointName = "head";
    EXPECT_EQ(copy.reactsToTension, 1);
    EXPECT_EQ(source.bind.jointName, "spine");
}

// The shape has no transform given, yet all three events go out with the defaults. BindChild is
// added once a parent is named.
TEST_F(PawnParts, PlaceVolumeAlwaysSendsTheThreeTransforms) {
    auto& trans = record("SetTrans");
    auto& rotate = record("SetRotate");
    auto& scale = record("SetScale");
    int bindChild = 0;
    pawn->Bind(CHashWrap("BindChild"), [&](void*) { return ++bindChild, false; });
    CPawnScriptShape shape;
    PlaceVolume(shape, pawn, CStringHash("vol"));
    EXPECT_EQ(trans, std::vector<std::string>{"vol=0.000000,0.000000,0.000000,0.000000"});
    EXPECT_EQ(rotate.size(), 1u);
    EXPECT_EQ(scale, std::vector<std::string>{"vol=1.000000,1.000000,1.000000,1.000000"});
    EXPECT_EQ(bindChild, 0);
    shape.bind.parentName = CStringHash("body");
    PlaceVolume(shape, pawn, CStringHash("vol"));
    EXPECT_EQ(bindChild, 1);
}

// A process that has named nothing yet starts the counter at 0.
TEST(UniqueModelNameProcess, CountsFromZeroInAFreshProcess) {
    // Holds only if nothing in the process has drawn a name before. After
    // AttachmentsAreNamedAndPlacedThroughThePawn, which draws two, the counter would no longer be
    // 0.
    EXPECT_EQ(UniqueModelNameCounter(), 0u);
    CPawnCache first;
    AssignUniqueModelName(first);
    EXPECT_STREQ(first.name.GetString(), "child0");
    EXPECT_EQ(first.name.GetHash(), 0xD1D0B6A7u);
    // Draws from the same counter as AssignUniqueModelName, hence 1 after child0.
    EXPECT_EQ(MakeUniqueModelName(), "child1");
}

} // namespace
