/*
 * Tests the deferred light renderer and the decal renderer on a D3D11 device that records its
 * draws. An owner acquires a slot and holds the light in it through a shared pointer or handle.
 * The update recycles slots that nobody holds and lets the remaining lights write instance
 * records, and the draw works from those records. Lights go out as one instanced draw for each
 * mesh that has records, decals as one draw apiece with their own constants and texture. Because
 * records are written in the update, what an owner does between update and draw matters, and the
 * last test covers that.
 */
#include "Xellib/Source/Graphic/DeferredLight.h"
#include "Xellib/Source/Graphic/DeferredDecal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/Assert.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using Xellib::Matrix44;
// Global because the assert handler is a plain function and has no object to store its messages
// in.
std::vector<std::string> g_asserts;
using Xellib::Vector4;

constexpr std::uint8_t kBytecode[8] = {'D', 'X', 'B', 'C', 1, 2, 3, 4};
constexpr std::uint32_t kVariant = 0xFF00001;

// A texture that counts where it was bound.
struct CountingTexture : Xellib::Texture {
    // The base declares this const, which is why the list it appends to is mutable.
    void bind(std::int32_t index, std::int32_t slot) const override { binds.push_back({index, slot}); }
    mutable std::vector<std::pair<std::int32_t, std::int32_t>> binds;
};

// A light of the test's own: writes its position as a 16-byte record into mesh 0 while it takes part.
class TestLight : public Xellib::LightObjectBase {
public:
    explicit TestLight(Xellib::PrimitiveSet* set) : LightObjectBase(set, nullptr) {}
    // Lets a test take a light out of the frame while it is still held, which is different from
    // releasing it.
    bool isInUse() const override { return takesPart; }
    // Ignores the matrix and writes just the position, so a test can tell from x which light a
    // record came from. It writes to mesh 0 only, so a second mesh stays without instances.
    void writeInstance(const Matrix44&) override {
        const Vector4 p = getPosition();
        _set->append(0, &p, sizeof p);
    }
    // Differs from the -1 that a recycled slot reports, so the tests can tell a live light from a
    // dead one.
    float getKindValue() const override { return 1.0f; }
    bool bindDecalTexture() override { return false; }
    bool takesPart = true;
};

class DeferredRenderer : public ::testing::Test {
protected:
    DeferredRenderer() {
        Xellib::RenderState::getInstance()->initialize();
        for (const char* code : {"DLOC", "DDCS"}) {
            // shaderCode takes an array of five characters, four letters and the terminator. The
            // loop variable has decayed to a pointer, so it is cast back to that array type.
            const std::uint32_t value = Xellib::shaderCode(*reinterpret_cast<const char(*)[5]>(code));
            Xellib::Shader::getInstance()->createVertexShader(value, kVariant, kBytecode, sizeof kBytecode,
                                                              nullptr);
        }
    }

    // A slot count of zero or less becomes a capacity of 0 for the mesh set, since converting -3
    // to unsigned would ask for over four billion instances. The renderer itself still receives
    // the original number and has to deal with it.
    std::unique_ptr<Xellib::DeferredLight> lights(std::int32_t slots, std::int32_t meshes = 1) {
        std::vector<std::shared_ptr<Xellib::PrimitiveBase>> primitives;
        for (int i = 0; i < meshes; ++i) {
            primitives.push_back(std::make_shared<Xellib::BoxPrimitive>());
        }
        return std::make_unique<Xellib::DeferredLight>(
            slots,
            std::make_unique<Xellib::PrimitiveSet>(std::move(primitives),
                                                   static_cast<std::uint32_t>(slots > 0 ? slots : 0)),
            std::make_unique<Xellib::LightList>());
    }
    const D3D11DrawRecords& draws() const { return gpu.context()->draws(); }
    // Reads the value held by the constant engine, not a GPU buffer, so no commit is needed first.
    // The name must belong to a matrix constant, because the index is used unchecked.
    static Matrix44 constant(const char* name) {
        Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
        Matrix44 m;
        std::memcpy(&m, constants->valueOf(constants->indexOf(Xellib::hashName(name), 0)), sizeof m);
        return m;
    }
    static Vector4 apply(const Matrix44& m, const Vector4& v) {
        Vector4 out;
        Xellib::transformVector4(out, m, v);
        return out;
    }

    TestSupport::GraphicsDevice gpu;
};

// Leaves w out of the comparison.
void expectNear(const Vector4& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(DeferredRenderer, TheBoxHangsBelowItsOrigin) {
    const Xellib::BoxPrimitive box;
    ID3D11Buffer* vertices = box.vertex().record()->buffer;
    ASSERT_NE(vertices, nullptr);
    // Eight corners of three floats each, 96 bytes.
    ASSERT_EQ(vertices->bytes().size(), 96u);
    float v[24];
    std::memcpy(v, vertices->bytes().data(), sizeof v);
    // Corners 0 to 3 form the face at y = 0 and corners 4 to 7 the one at y = -1. The origin
    // therefore sits in the middle of the top face and not at the centre of the box.
    const float expected[24] = {-1, 0,  1, -1, 0,  -1, 1, 0,  1, 1, 0,  -1,
                                -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1};
    for (int i = 0; i < 24; ++i) {
        EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
    }
    EXPECT_EQ(box.vertex().record()->count, 8u);
    // Twelve triangles give 36 indices of two bytes, 72 bytes in all.
    ASSERT_EQ(box.index().record()->buffer->bytes().size(), 72u);
    EXPECT_EQ(box.index().record()->value, 36u);
    std::uint16_t indices[36];
    std::memcpy(indices, box.index().record()->buffer->bytes().data(), sizeof indices);
    // Two triangles sharing the edge from 1 to 2 cover the face at y = 0.
    const std::uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(std::memcmp(indices, triangles, sizeof triangles), 0);
    EXPECT_EQ(indices[35], 7);
}

TEST_F(DeferredRenderer, SlotsAreTakenSharedAndRecycled) {
    auto renderer = lights(3);
    ASSERT_EQ(renderer->slotCount(), 3u);
    std::vector<std::shared_ptr<TestLight>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(renderer->acquireSlot<TestLight>(&renderer->meshes()));
        ASSERT_NE(held.back(), nullptr);
    }
    EXPECT_EQ(renderer->acquireSlot<TestLight>(&renderer->meshes()), nullptr) << "all taken";

    // A second holder shares the slot; the light lives while either holds it.
    std::shared_ptr<TestLight> shared = held[1];
    // Kept only as an address to compare with later; it doesn't hold the light.
    TestLight* second = held[1].get();
    held[1].reset();
    // One holder is gone but the other remains, so this update must leave the slot alone.
    renderer->update(Matrix44::identity());
    EXPECT_TRUE(renderer->slot(1)->isInUse());
    shared.reset();
    EXPECT_TRUE(renderer->slot(1)->isInUse()) << "recycled only inside update";
    renderer->update(Matrix44::identity());
    EXPECT_FALSE(renderer->slot(1)->isInUse());
    // A recycled slot still has an object in it, which reports -1 as its kind.
    EXPECT_FLOAT_EQ(renderer->slot(1)->getKindValue(), -1.0f);

    auto again = renderer->acquireSlot<TestLight>(&renderer->meshes());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again.get(), second) << "the freed slot's record";
}

TEST_F(DeferredRenderer, LiveLightsCollectAndEveryMeshDrawsOnceInstanced) {
    auto renderer = lights(8, 2);
    std::vector<std::shared_ptr<TestLight>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(renderer->acquireSlot<TestLight>(&renderer->meshes()));
        // The x coordinate carries the light's number, which identifies its record in the buffer
        // below.
        held.back()->setPosition(static_cast<float>(i), 0.0f, 0.0f, 1.0f);
    }
    held[2]->takesPart = false; // keeps its slot, adds nothing
    held[3].reset();            // nobody holds it any more

    Xellib::RenderUtil::DrawDesc desc;
    renderer->prepareDraw(desc);
    EXPECT_EQ(desc.code, Xellib::shaderCode("DLOC"));
    EXPECT_EQ(desc.variant, kVariant);
    // 4 is the value of D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, which the recorded draw is checked
    // for further down.
    EXPECT_EQ(desc.topology, 4u);
    renderer->update(Matrix44::identity());
    // Of the four lights, number 2 sits out and number 3 has been released, which leaves the
    // records of 0 and 1.
    EXPECT_EQ(renderer->meshes().meshes[0]->count, 2u);
    EXPECT_EQ(renderer->meshes().meshes[1]->count, 0u);
    EXPECT_EQ(renderer->slot(2).get(), held[2].get()) << "still its light, not a dead one";
    EXPECT_FLOAT_EQ(renderer->slot(3)->getKindValue(), -1.0f) << "dead";
    const std::vector<std::uint8_t>& bytes = renderer->meshes().meshes[0]->instance.record()->buffer->bytes();
    float x[2];
    std::memcpy(&x[0], bytes.data(), 4);
    // Records lie 128 bytes apart even though this light fills only the first 16 bytes of each.
    std::memcpy(&x[1], bytes.data() + 128, 4);
    EXPECT_FLOAT_EQ(x[0], 0.0f);
    EXPECT_FLOAT_EQ(x[1], 1.0f);

    const std::size_t before = draws().size();
    renderer->draw(desc);
    ASSERT_EQ(draws().size(), before + 1) << "the mesh without instances is not drawn";
    const D3D11DrawRecord& r = draws().back();
    EXPECT_EQ(r.kind, D3D11DrawRecord::Kind::DrawIndexedInstanced);
    EXPECT_EQ(r.instanceCount, 2u);
    EXPECT_EQ(r.count, 36u);
    EXPECT_EQ(r.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Vertex stream 1 carries the instance records.
    EXPECT_EQ(r.state.vertexBuffers[1].buffer, renderer->meshes().meshes[0]->instance.record()->buffer);
    EXPECT_EQ(desc.vertexCount, 8u);
}

TEST_F(DeferredRenderer, BlendModesChooseShaderAndBlending) {
    struct Case {
        std::int32_t mode;
        std::uint32_t code;
        std::int32_t blendEnable;
        std::int32_t blendMode;
    };
    const Case cases[] = {
        {0, Xellib::shaderCode("DLOC"), 1, 1},
        {1, Xellib::shaderCode("DLOC"), 1, 1},
        {2, Xellib::shaderCode("DLOC"), 0, 5},
        {3, Xellib::shaderCode("DLOC"), 0, 5},
        {4, 0u, 1, 7}, // left as it was
    };
    auto renderer = lights(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
        // Both fields are reset before each case. No other case expects blend mode 7, so finding 1
        // and 7 again after mode 4 shows that its blending was left alone.
        pending.blendEnable = 1;
        pending.blendMode = 7;
        renderer->meshes().blendMode = c.mode;
        Xellib::RenderUtil::DrawDesc desc;
        renderer->prepareDraw(desc);
        EXPECT_EQ(desc.code, c.code);
        EXPECT_EQ(pending.blendEnable, c.blendEnable);
        EXPECT_EQ(pending.blendMode, c.blendMode);
        // Depth and culling are expected to be the same in all five cases, including the one that
        // leaves shader and blending as they were.
        EXPECT_EQ(pending.depthEnable, 0);
        EXPECT_EQ(pending.depthWrite, 0);
        EXPECT_EQ(pending.cullMode, 2);
    }
}

TEST_F(DeferredRenderer, MatricesGoToTheCameraConstants) {
    auto renderer = lights(1);
    Matrix44 view = Matrix44::identity();
    view.m[0][3] = 5.0f;
    Matrix44 projection = Matrix44::identity();
    // A scale of 2 and an offset of -1 are easy to invert by hand: the inverse has 0.5 and +1 in
    // the same places.
    projection.m[0][0] = 2.0f;
    projection.m[2][3] = -1.0f;
    renderer->setMatrices(view, projection);
    EXPECT_FLOAT_EQ(constant("View").m[0][3], 5.0f);
    EXPECT_FLOAT_EQ(constant("Project").m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(constant("ViewProject").m[0][0], 0.5f) << "the projection's inverse";
    EXPECT_FLOAT_EQ(constant("ViewProject").m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(renderer->viewMatrix().m[0][3], 5.0f);
}

TEST_F(DeferredRenderer, SlotCountsOutsideTheRangeGiveNoSlots) {
    // Zero, a negative number and one above the maximum must all give a renderer without slots
    // whose calls still work and do nothing.
    for (const std::int32_t count : {0, -3, Xellib::DeferredLight::kMaxSlots + 1}) {
        SCOPED_TRACE(count);
        auto renderer = lights(count);
        EXPECT_EQ(renderer->slotCount(), 0u);
        EXPECT_EQ(renderer->acquireSlot<TestLight>(&renderer->meshes()), nullptr);
        renderer->update(Matrix44::identity());
        Xellib::RenderUtil::DrawDesc desc;
        renderer->draw(desc);
        Xellib::DeferredDecal decals(count);
        EXPECT_FALSE(decals.acquire());
    }
    // Checked once after the loop, so it covers the draws of all three counts.
    EXPECT_TRUE(draws().empty());
}

// A light whose construction waits until the test lets it finish.
class SlowLight : public TestLight {
public:
    // Reports that construction has begun and then blocks, which holds acquireSlot halfway through
    // until the test lets it go on.
    SlowLight(Xellib::PrimitiveSet* set, std::promise<void>* started, std::shared_future<void> go)
        : TestLight(set) {
        started->set_value();
        go.wait();
    }
};

TEST_F(DeferredRenderer, ASlotBeingTakenIsNotScannedByTheUpdateMeanwhile) {
    auto renderer = lights(2);
    std::promise<void> started;
    std::promise<void> go;
    std::shared_ptr<SlowLight> taken;
    std::thread owner([&] {
        taken = renderer->acquireSlot<SlowLight>(&renderer->meshes(), &started, go.get_future().share());
    });
    // Without this wait the update could run before the slot is being taken, and the test would
    // prove nothing.
    started.get_future().wait();
    std::atomic<bool> updated{false};
    std::thread drawing([&] {
        renderer->update(Matrix44::identity());
        updated = true;
    });
    // Gives the update time to finish if nothing holds it back. Should the drawing thread start
    // late, the check below still passes, so a slow machine can't make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(updated.load()) << "the update ran over a slot while its light was being built";
    go.set_value();
    // The owner thread writes the pointer to the new light, so it may only be read after this
    // join.
    owner.join();
    drawing.join();
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(renderer->slot(0)->isInUse()) << "the new light kept its slot";
    // Another update must give one record and not two, since the count starts afresh each time.
    renderer->update(Matrix44::identity());
    EXPECT_EQ(renderer->meshes().meshes[0]->count, 1u);
}

// Keeps the message and returns, so the code after the failed check goes on running and the test
// can look at what it does.
void recordAssert(const char*, const char* message, const char*, int) {
    g_asserts.push_back(message);
}

TEST_F(DeferredRenderer, ANullMeshSetIsRefusedAtConstruction) {
    g_asserts.clear();
    Xellib::setAssertHandler(&recordAssert);
    // The set is missing although four slots are asked for. One assert is expected, and the calls
    // below must then cope without a set.
    Xellib::DeferredLight renderer(4, nullptr, std::make_unique<Xellib::LightList>());
    ASSERT_EQ(g_asserts.size(), 1u);
    // What is left draws nothing and never touches the missing set.
    EXPECT_EQ(renderer.acquireSlot<TestLight>(&renderer.meshes()), nullptr);
    Xellib::RenderUtil::DrawDesc desc;
    renderer.prepareDraw(desc);
    renderer.bindTextures();
    renderer.update(Matrix44::identity());
    renderer.draw(desc);
    EXPECT_TRUE(draws().empty());
}

// ---- Decals --------------------------------------------------------------------------------------

class Decals : public DeferredRenderer {
protected:
    // Makes the calls of one frame in their full order. The update comes before the draw because
    // it writes the records that the draw reads.
    void frame(Xellib::DeferredDecal& decals, const Matrix44& view = Matrix44::identity()) {
        Xellib::RenderUtil::DrawDesc desc;
        decals.prepareDraw(desc);
        decals.setMatrices(view, Matrix44::identity());
        decals.bindTextures();
        decals.update(view);
        decals.draw(desc);
    }
    // Shared by the decals of a test, so its list counts the binds of all of them together.
    CountingTexture texture;
};

TEST_F(Decals, PoolRunsOutAndReusesAReleasedSlotWithItsTexture) {
    Xellib::DeferredDecal decals(3);
    std::vector<Xellib::LightHandle> handles;
    for (int i = 0; i < 3; ++i) {
        handles.push_back(decals.acquire());
        ASSERT_TRUE(handles.back());
        handles.back().setTexture(&texture);
    }
    EXPECT_FALSE(decals.acquire()) << "capacity + 1";
    // Remembers which slot was released, so that the later acquire can be seen to return the same
    // one.
    Xellib::DecalObject* released = handles[1].get();
    handles[1].release();
    EXPECT_FALSE(decals.acquire()) << "free only after the next update";
    decals.update(Matrix44::identity());
    Xellib::LightHandle again = decals.acquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get(), released);
    EXPECT_EQ(again.getTexture(), &texture) << "the slot's old texture until the owner sets one";
    const Vector4 colour = again.get()->getColor();
    // A sum of 4 stands for four ones, the colour a decal is expected to start with.
    EXPECT_FLOAT_EQ(colour.x + colour.y + colour.z + colour.w, 4.0f);
    EXPECT_FLOAT_EQ(again.get()->getScaledMatrix().m[0][0], 1.0f);
}

TEST_F(Decals, EachHeldDecalDrawsOneInstanceWithItsOwnConstants) {
    Xellib::DeferredDecal decals(4);
    EXPECT_EQ(decals.getShaderCode(), Xellib::shaderCode("DDCS"));
    Xellib::LightHandle a = decals.acquire();
    Xellib::LightHandle dropped = decals.acquire();
    Xellib::LightHandle b = decals.acquire();
    for (Xellib::LightHandle* h : {&a, &dropped, &b}) {
        h->setTexture(&texture);
    }
    a.get()->setPosition(1.0f, 2.0f, 3.0f, 1.0f);
    // The two extents are x and z; y is set separately on the next line.
    b.setExtent(2.0f, 3.0f);
    b.get()->setExtentY(0.5f);
    b.setColor(0.5f, 0.25f, 1.0f, 0.75f);
    dropped.release(); // not drawn even before the update recycles it

    Matrix44 view = Matrix44::identity();
    // Moves the view by -10 along z, so that the inverse matrices checked below contain the view
    // as well as the decal.
    view.m[2][3] = -10.0f;
    const std::size_t before = draws().size();
    frame(decals, view);
    ASSERT_EQ(draws().size(), before + 2);
    EXPECT_EQ(draws()[before].kind, D3D11DrawRecord::Kind::DrawIndexed);
    EXPECT_EQ(draws()[before].count, 36u);
    EXPECT_EQ(draws()[before].state.vertexBuffers[1].offset, 0u);
    // The released decal writes no record, so b, the third to be acquired, has the second record,
    // at 128.
    EXPECT_EQ(draws()[before + 1].state.vertexBuffers[1].offset, 128u);
    EXPECT_EQ(texture.binds.size(), 2u);
    EXPECT_EQ(texture.binds.front(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_FLOAT_EQ(constant("Local").m[0][0], 2.0f) << "the last decal's scaled matrix";
    // In view space z becomes 3z - 10, from the extent of 3 and the view offset. Solving for z
    // gives an offset of 10 / 3 in the inverse.
    EXPECT_FLOAT_EQ(constant("LocalInv").m[2][3], 10.0f / 3.0f);

    // b's instance record: scaled rows, inverse rows, colour, then (1, kind 0, 0, 1).
    const std::vector<std::uint8_t>& bytes =
        decals.meshes().meshes.front()->instance.record()->buffer->bytes();
    // 32 floats make up one 128-byte record: twelve for three matrix rows, twelve for three
    // inverse rows, four for the colour and four more.
    float record[32];
    std::memcpy(record, bytes.data() + 128, sizeof record);
    EXPECT_FLOAT_EQ(record[0], 2.0f);
    EXPECT_FLOAT_EQ(record[5], 0.5f);
    EXPECT_FLOAT_EQ(record[10], 3.0f);
    // The first inverse element is 1 / 2, from the x extent of 2.
    EXPECT_FLOAT_EQ(record[12], 0.5f);
    // Float 23 ends the third inverse row and is the same 10 / 3 as in LocalInv.
    EXPECT_FLOAT_EQ(record[23], 10.0f / 3.0f);
    EXPECT_FLOAT_EQ(record[24], 0.5f);
    EXPECT_FLOAT_EQ(record[27], 0.75f);
    EXPECT_FLOAT_EQ(record[28], 1.0f);
    EXPECT_FLOAT_EQ(record[29], 0.0f);
    EXPECT_FLOAT_EQ(record[31], 1.0f);
}

TEST_F(Decals, AHeldDecalWithoutATextureIsSkipped) {
    Xellib::DeferredDecal decals(2);
    Xellib::LightHandle bare = decals.acquire();
    Xellib::LightHandle textured = decals.acquire();
    textured.setTexture(&texture);
    const std::size_t before = draws().size();
    EXPECT_NO_THROW(frame(decals));
    ASSERT_EQ(draws().size(), before + 1);
    // The decal without a texture still wrote the record at 0; only its draw is left out. If
    // skipping it also moved the others up, this one would be drawn with the wrong record.
    EXPECT_EQ(draws().back().state.vertexBuffers[1].offset, 128u) << "records still line up";
}

TEST_F(Decals, OrientationExtentsAndPosition) {
    Xellib::DeferredDecal decals(1);
    Xellib::LightHandle h = decals.acquire();
    Xellib::DecalObject* decal = h.get();
    // At rest a decal points down, the way the box hangs from its origin. With w at 0, only the
    // rotation acts on this vector and not the position.
    const Vector4 down{0.0f, -1.0f, 0.0f, 0.0f};
    struct Case {
        Vector4 to;
    };
    // The last target is four units away, which checks that the distance doesn't get into the
    // rotation as a scale.
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f, 1.0f}}, {{0.6f, -0.8f, 0.0f, 1.0f}}, {{0.0f, 0.0f, -4.0f, 1.0f}}};
    for (const Case& c : cases) {
        decal->setDirection({0.0f, 0.0f, 0.0f, 1.0f}, c.to);
        const float length = std::sqrt(c.to.x * c.to.x + c.to.y * c.to.y + c.to.z * c.to.z);
        expectNear(apply(decal->matrix(), down), c.to.x / length, c.to.y / length, c.to.z / length);
    }
    // Degenerate: unchanged; parallel to the down axis: identity.
    const Matrix44 kept = decal->matrix();
    // Two equal points give no direction to turn to.
    decal->setDirection({1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(std::memcmp(&kept, &decal->matrix(), sizeof kept), 0);
    // The target lies straight down, so there is no turn to make and no axis to make it about.
    decal->setDirection({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, -3.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(decal->matrix().m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(decal->matrix().m[1][1], 1.0f);

    decal->setPosition(4.0f, 5.0f, 6.0f, 1.0f);
    // Clears the rotation so that the extents show up directly on the diagonal. The position set
    // just before must survive this.
    decal->setRotation(0.0f, 0.0f, 0.0f);
    decal->setExtentXZ(2.0f, 3.0f);
    decal->setExtentY(0.5f);
    const Matrix44 s = decal->getScaledMatrix();
    EXPECT_FLOAT_EQ(s.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(s.m[1][1], 0.5f);
    EXPECT_FLOAT_EQ(s.m[2][2], 3.0f);
    EXPECT_FLOAT_EQ(s.m[0][3], 4.0f) << "translation not scaled";
    EXPECT_FLOAT_EQ(s.m[2][3], 6.0f);
    const Vector4 p = decal->getPosition();
    expectNear(p, 4.0f, 5.0f, 6.0f);
}

TEST_F(Decals, TheDrawUsesTheRecordsTheUpdateWrote) {
    Xellib::DeferredDecal decals(4);
    // Taken first so that a and b sit in slots 1 and 2, which leaves a free slot ahead of both of
    // them later on.
    Xellib::LightHandle spare = decals.acquire(); // slot 0, freed before the frame
    Xellib::LightHandle a = decals.acquire();
    Xellib::LightHandle b = decals.acquire();
    for (Xellib::LightHandle* h : {&a, &b}) {
        h->setTexture(&texture);
    }
    spare.release();
    decals.update(Matrix44::identity()); // slot 0 free again; a at 0, b at 128
    // This comes after the update wrote b's record. The matrix constant is still expected to show
    // the 2 at the end, so it is built from the decal at draw time.
    b.setExtent(2.0f, 3.0f);

    // Between the update and the draw a takes its leave and a new decal takes slot 0.
    a.release();
    // The new decal sits in slot 0, ahead of b, but has written no record. A draw that counted
    // through the held decals again would give it the record at 0, which belongs to a.
    Xellib::LightHandle late = decals.acquire();
    ASSERT_TRUE(late);
    late.setTexture(&texture);

    Xellib::RenderUtil::DrawDesc desc;
    decals.prepareDraw(desc);
    const std::size_t before = draws().size();
    // No update runs before this draw, so the records are still those of a and b. The one of a is
    // passed over because its owner has let go.
    decals.draw(desc);
    ASSERT_EQ(draws().size(), before + 1) << "only b has a record to draw";
    EXPECT_EQ(draws().back().state.vertexBuffers[1].offset, 128u) << "b's own record";
    EXPECT_FLOAT_EQ(constant("Local").m[0][0], 2.0f);
}

} // namespace
