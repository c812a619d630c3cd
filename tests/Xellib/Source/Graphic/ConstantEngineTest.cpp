/*
 * Exercises the constant engine on a D3D11 device that records its calls and keeps its buffers
 * readable. A test sets values by hashed name, publishes a list of constant indices for a slot,
 * and calls commit, which packs the listed values into that slot's buffer. The results are read
 * back as raw bytes and as a running count of uploads. The lists use literal indices: 1 is Local,
 * 3 is Color, 5 is Timer and 131 is CameraFocus. Indices from 132 on belong to constants
 * registered at run time, whose values live in a block of memory the test supplies.
 */
#include "Xellib/Source/Graphic/ConstantEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using Xellib::ConstantEngine;
using Xellib::hashName;

// The count runs from the start of the context's record and is not reset by a commit, so the tests
// compare totals: 2 after one commit and still 2 after the next means the second uploaded nothing.
int uploads(ID3D11DeviceContext* context) {
    int n = 0;
    for (const auto& call : context->calls()) {
        n += call.kind == D3D11Call::Kind::UpdateSubresource ? 1 : 0;
    }
    return n;
}

// A device with the eight slot buffers made; lists are published as a bound vertex shader would.
class ConstantEngineTest : public ::testing::Test {
protected:
    // The gpu member is built before this body runs, so the device exists by the time the slot
    // buffers are initialized.
    ConstantEngineTest() {
        engine = ConstantEngine::getInstance();
        for (int i = 0; i < ConstantEngine::kBufferCount; ++i) {
            engine->buffer(i).initialize(ConstantEngine::kBufferSizes[i]);
        }
    }

    // The shader object is handed the address of the fixture's own vector, which therefore has to
    // live as long as commits may read it. Publishing a slot again replaces the contents at the
    // same address, so the address alone doesn't tell two lists apart.
    void publish(int slot, std::vector<std::int32_t> list) {
        lists[static_cast<std::size_t>(slot)] = std::move(list);
        Xellib::Shader::getInstance()->setCurrentIndexList(slot, &lists[static_cast<std::size_t>(slot)]);
    }

    int index(const char* name, std::int32_t type) const { return engine->indexOf(hashName(name), type); }

    // The result of the lookup is passed on unchecked, so call this only with a name and type that
    // are known to match.
    const float* floats(const char* name, std::int32_t type) const {
        return static_cast<const float*>(engine->valueOf(index(name, type)));
    }

    // What the slot's constant buffer holds now.
    std::vector<std::uint8_t> uploaded(int slot) const { return engine->buffer(slot).getBuffer()->bytes(); }

    // Declared first so that it is constructed before the other members and destroyed after them.
    TestSupport::GraphicsDevice gpu;
    ConstantEngine* engine = nullptr;
    std::vector<std::int32_t> lists[8];
    // Backing memory for reflected constants; at 16 bytes apiece it has room for sixteen float4
    // values.
    std::uint8_t storage[256] = {};
};

// A lookup needs both the name hash and the type to match: Color is found as type 2 but gives -1
// as type 4. Letter case counts as well, so UvOffset is 18 and UVOffset is 109.
TEST_F(ConstantEngineTest, IndexOfMatchesHashAndType) {
    struct Case {
        const char* name;
        std::int32_t type;
        std::int32_t index;
    } const cases[] = {
        {"ViewProject", 0, 0},  {"Color", 2, 3},           {"Color", 4, -1},          {"Timer", 5, 5},
        {"UvOffset", 5, 18},    {"UVOffset", 2, 109},      {"CascadeBorder", 2, 120}, {"CameraFocus", 2, 131},
        {"CameraFocus", 0, -1}, {"NoSuchConstant", 2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index(c.name, c.type), c.index) << c.name << " type " << c.type;
    }
    // Storage has to be attached before a constant can register. Indices are then handed out in
    // order of registration, 132 for the first and 133 for the second.
    engine->setReflectedStorage(storage, sizeof storage);
    ASSERT_TRUE(engine->registerReflected("MaterialTint", 16, 1));
    ASSERT_TRUE(engine->registerReflected("MaterialRim", 4, 2));
    // Reflected constants answer whatever the type.
    EXPECT_EQ(index("MaterialTint", 2), 132);
    EXPECT_EQ(index("MaterialTint", 0), 132);
    EXPECT_EQ(index("MaterialRim", 5), 133);
}

TEST_F(ConstantEngineTest, BuiltInsStartWithTheirDefaults) {
    // Width and height, followed by their reciprocals.
    const float screen[4] = {1920.0f, 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f};
    EXPECT_EQ(std::memcmp(floats("ScreenSize", 2), screen, 16), 0);
    // Twenty floats are five float4 values: the first four are all ones and the fifth is zero.
    const float* blend = floats("CustomBlendColor", 3);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(blend[i], i < 16 ? 1.0f : 0.0f) << i;
    }
    // A matrix takes 16 floats, so 255 * 16 is where the last one starts. Its element 15 is the
    // final diagonal entry, and element 14 lies beside the diagonal.
    const float* bone = floats("Bone", 1);
    EXPECT_EQ(bone[255 * 16 + 15], 1.0f); // the last of 256 identities
    EXPECT_EQ(bone[255 * 16 + 14], 0.0f);
    EXPECT_EQ(*floats("FogStart", 4), 400.0f);
    EXPECT_EQ(*floats("HighlightRange", 4), 0.8f);
    EXPECT_EQ(floats("ShadowAttenuationParam", 2)[0], 1.5f);
    EXPECT_EQ(floats("InTextureSizePercentage", 2)[2], 0.0f);
    // Twelve bytes, three floats with no padding counted.
    EXPECT_EQ(engine->sizeOf(index("FogColor", 5)), 12u);
    for (int i = 0; i < ConstantEngine::kBuiltinCount; ++i) {
        EXPECT_TRUE(engine->isChanged(i)) << i;
    }
}

TEST_F(ConstantEngineTest, SetComparesBeforeItCopiesAndStaysInsideTheConstant) {
    // Built-ins start out marked as changed, so the ones under test are listed and committed once
    // to clear their marks. Without that, the checks for an unmarked constant below would fail
    // whatever set did.
    publish(0, {3, 4, 131});
    engine->commit();
    const int color = index("Color", 2);
    ASSERT_FALSE(engine->isChanged(color));
    ASSERT_FALSE(engine->isChanged(131));

    // Color holds four ones by default, so setting ones again must not mark it.
    const float same[4] = {1, 1, 1, 1};
    engine->set(ConstantEngine::kFloat4, hashName("Color"), same, 1);
    EXPECT_FALSE(engine->isChanged(color));
    // Compared as floats: -0 equals the stored 0.
    const float negativeZero[4] = {-0.0f, 0.0f, -0.0f, 0.0f};
    engine->setFloat4Constant(hashName("CameraFocus"), negativeZero);
    EXPECT_FALSE(engine->isChanged(131));

    // The wrong type reaches nothing.
    const float red[4] = {1, 0, 0, 1};
    engine->set(ConstantEngine::kFloat, hashName("Color"), red, 1);
    EXPECT_FALSE(engine->isChanged(color));
    engine->setFloat4Constant(hashName("Color"), red);
    EXPECT_TRUE(engine->isChanged(color));
    EXPECT_EQ(std::memcmp(floats("Color", 2), red, 16), 0);

    // A count past the declared size is cut at it: "Param" holds 32 floats, "Timer" follows it.
    std::vector<float> many(100, 7.0f);
    engine->set(ConstantEngine::kFloatArray, hashName("Param"), many.data(), 100);
    EXPECT_EQ(floats("Param", 5)[31], 7.0f);
    EXPECT_EQ(floats("Timer", 5)[0], 0.0f);

    // A float4 of 32 bytes takes 16 from set; the commit packs all 32.
    const float border[4] = {2, 3, 4, 5};
    engine->setFloat4Constant(hashName("CascadeBorder"), border);
    publish(3, {index("CascadeBorder", 2)});
    engine->commit();
    const std::vector<std::uint8_t> bytes = uploaded(3);
    EXPECT_EQ(std::memcmp(bytes.data(), border, 16), 0);
    const float zeros[4] = {};
    EXPECT_EQ(std::memcmp(bytes.data() + 16, zeros, 16), 0);
}

TEST_F(ConstantEngineTest, CommitUploadsOnlyChangedSlotsAndTheDrawSeesWhatWasSet) {
    ID3D11DeviceContext* context = gpu.context();
    // The matrix fills 64 bytes, so the colour listed after it belongs at offset 64.
    const float world[16] = {2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7, 0, 0, 0, 1};
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    engine->set(ConstantEngine::kMatrix, hashName("Local"), world, 1);
    engine->setFloat4Constant(hashName("Color"), tint);
    // The -1 in the middle takes no room in the buffer, but it still counts as a position in the
    // list.
    publish(0, {1, -1, 3});
    publish(2, {5});

    engine->commit();
    EXPECT_EQ(uploads(context), 2);
    // The slot number is also the binding position: buffer 0 is looked for at vertex stage
    // position 0, and buffer 2 at pixel stage position 2.
    ASSERT_EQ(context->pipeline().vs.constantBuffers[0], engine->buffer(0).getBuffer());
    ASSERT_EQ(context->pipeline().ps.constantBuffers[2], engine->buffer(2).getBuffer());
    context->Draw(3, 0);
    // These are the bytes recorded with the draw itself, which shows that the upload came before
    // it.
    const auto& seen = *context->draws().back().vsConstants[0];
    EXPECT_EQ(std::memcmp(seen.data(), world, 64), 0);
    EXPECT_EQ(std::memcmp(seen.data() + 64, tint, 16), 0) << "-1 entries are skipped";
    // Position 1 reads -1 because that is the entry in the list, position 3 because it lies past
    // the end of a list of three.
    EXPECT_EQ(engine->lastCommitted(0, 1), -1);
    EXPECT_EQ(engine->lastCommitted(0, 2), 3);
    EXPECT_EQ(engine->lastCommitted(0, 3), -1);

    engine->commit();
    EXPECT_EQ(uploads(context), 2) << "nothing changed";

    const float other[4] = {0, 0, 0, 1};
    engine->setFloat4Constant(hashName("Color"), other);
    engine->commit();
    EXPECT_EQ(uploads(context), 3) << "only slot 0";
    EXPECT_EQ(std::memcmp(uploaded(0).data() + 64, other, 16), 0);

    // Another shader's list uploads its slot even with unchanged values.
    publish(2, {5, 6});
    engine->commit();
    EXPECT_EQ(uploads(context), 4);

    // The frame start makes every slot in use upload again.
    engine->markAllDirty();
    engine->commit();
    EXPECT_EQ(uploads(context), 6);

    // A slot whose list went away is forgotten, and uploads when it comes back.
    Xellib::Shader::getInstance()->setCurrentIndexList(2, nullptr);
    // This commit is what makes slot 2 forget its list. The list published next is the same as
    // before, with the same values, so a slot that still remembered it would have nothing to
    // upload.
    engine->commit();
    EXPECT_EQ(engine->lastCommitted(2, 0), -1);
    publish(2, {5, 6});
    engine->commit();
    EXPECT_EQ(uploads(context), 7);
}

TEST_F(ConstantEngineTest, AChangeReachesEverySlotThatListsItWhateverElseTheSlotsHold) {
    ID3D11DeviceContext* context = gpu.context();
    // An identity matrix with one telling number in its first row, so that each matrix can be
    // recognised in the packed bytes.
    const auto matrix = [](float at3) {
        std::vector<float> m = {1, 0, 0, at3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        return m;
    };
    const auto set = [&](const char* name, std::int32_t type, const std::vector<float>& values) {
        engine->set(type, hashName(name), values.data(), 1);
    };
    // Compares only as many bytes as the expected values cover, four for each float, and ignores
    // the rest of the slot.
    const auto holds = [&](int slot, std::size_t offset, const std::vector<float>& values) {
        return std::memcmp(uploaded(slot).data() + offset, values.data(), values.size() * 4) == 0;
    };
    set("Local", ConstantEngine::kMatrix, matrix(1));
    set("View", ConstantEngine::kMatrix, matrix(2));
    set("Color", ConstantEngine::kFloat4, {0.5f, 0.5f, 0.5f, 1});
    // Slot 0 packs Local at 0, Color at 64 and View at 80; slot 2 starts with Color. The offsets
    // checked below follow from this.
    publish(0, {1, 3, 7});
    publish(2, {3, 4});
    engine->commit();
    ASSERT_EQ(uploads(context), 2);

    // Colour sits in both slots: both take the new value, though slot 2 holds nothing else that changed.
    set("Color", ConstantEngine::kFloat4, {0, 1, 0, 1});
    engine->commit();
    EXPECT_EQ(uploads(context), 4);
    EXPECT_TRUE(holds(0, 64, {0, 1, 0, 1}));
    EXPECT_TRUE(holds(2, 0, {0, 1, 0, 1}));
    // The mark may only be cleared once both slots have taken the value; clearing it after slot 0
    // would leave slot 2 with the old colour.
    EXPECT_FALSE(engine->isChanged(3));

    // A change to one constant leaves the rest of its slot as it was.
    set("Local", ConstantEngine::kMatrix, matrix(5));
    engine->commit();
    EXPECT_EQ(uploads(context), 5);
    EXPECT_TRUE(holds(0, 0, matrix(5)));
    EXPECT_TRUE(holds(0, 64, {0, 1, 0, 1}));
    EXPECT_TRUE(holds(0, 80, matrix(2)));

    // Another order in the slot packs every constant at its new place; changes after it land too.
    publish(0, {7, 1, 3});
    engine->commit();
    EXPECT_TRUE(holds(0, 0, matrix(2)));
    EXPECT_TRUE(holds(0, 64, matrix(5)));
    set("View", ConstantEngine::kMatrix, matrix(6));
    engine->commit();
    EXPECT_TRUE(holds(0, 0, matrix(6)));
    EXPECT_TRUE(holds(0, 128, {0, 1, 0, 1}));
    // Five uploads before the reordering, one for the new order and one for the changed View.
    EXPECT_EQ(uploads(context), 7);
}

TEST_F(ConstantEngineTest, ListsThatStayPackOnlyWhatChangedAndMissNothingTheyLaterName) {
    ID3D11DeviceContext* context = gpu.context();
    const float tint[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    const float focus[4] = {7, 8, 9, 1};
    publish(0, {1, 3});
    engine->commit();
    ASSERT_EQ(uploads(context), 1);

    // What no list names changes across commits that upload nothing, and waits for a list naming it.
    engine->setFloat4Constant(hashName("CameraFocus"), focus);
    engine->commit();
    engine->commit();
    EXPECT_EQ(uploads(context), 1);
    EXPECT_TRUE(engine->isChanged(131));
    engine->setFloat4Constant(hashName("Color"), tint);
    engine->commit();
    EXPECT_EQ(uploads(context), 2);
    EXPECT_EQ(std::memcmp(uploaded(0).data() + 64, tint, 16), 0);
    publish(2, {131});
    engine->commit();
    EXPECT_EQ(uploads(context), 3) << "only the slot that names it";
    EXPECT_EQ(std::memcmp(uploaded(2).data(), focus, 16), 0);

    // Indices appended to the bound shader's own list are packed at the next commit.
    Xellib::Shader* shaders = Xellib::Shader::getInstance();
    const std::uint8_t code[16] = {'D', 'X', 'B', 'C', 't', 'e', 's', 't'};
    const Xellib::ConstantLayoutEntry local{hashName("Local"), ConstantEngine::kMatrix, 1};
    Xellib::ConstantLayout layout;
    // The layout points at the local entry above and gives slot 0 a list of one constant, so the
    // bound shader starts with Local alone.
    layout.slots[0] = {&local, 1};
    ASSERT_GE(shaders->createVertexShader(0x74736574, 1, code, sizeof code, &layout), 0);
    shaders->bind(0x74736574, 1);
    float world[16] = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1};
    engine->set(ConstantEngine::kMatrix, hashName("Local"), world, 1);
    // Commits the short list first, so that the append below lengthens a list the engine has
    // already seen.
    engine->commit();
    // The matrix changes in the same step as the list grows, so one commit has to handle both.
    // CameraFocus then lands at 64, directly behind the matrix.
    world[3] = 3;
    engine->set(ConstantEngine::kMatrix, hashName("Local"), world, 1);
    ASSERT_TRUE(shaders->appendConstantIndices(0x74736574, 1, 0, {131}));
    engine->commit();
    EXPECT_EQ(std::memcmp(uploaded(0).data(), world, 64), 0);
    EXPECT_EQ(std::memcmp(uploaded(0).data() + 64, focus, 16), 0);
}

TEST_F(ConstantEngineTest, AnOversizePackIsRefusedWithoutWritingPastTheShadow) {
    // One matrix more than slot 0 holds.
    std::vector<std::int32_t> matrices;
    // Indices are added as long as the ones so far still fit, so the loop stops one matrix past
    // the limit. A slot of 128 bytes, for example, would end up with three.
    for (std::int32_t i : {0, 1, 7, 8, 13, 19, 20, 44, 82, 85, 86, 87, 90, 91}) {
        if (matrices.size() * 64 <= ConstantEngine::kBufferSizes[0]) {
            matrices.push_back(i);
        }
    }
    // Guards the test itself: the fourteen candidates make 896 bytes, so a slot of that size or
    // more would need a longer list above.
    ASSERT_GT(matrices.size() * 64, ConstantEngine::kBufferSizes[0]);
    publish(0, matrices);
    publish(2, {3});
    // The capture spans both commits, because the message must appear at the first and not again
    // at the second.
    testing::internal::CaptureStdout();
    engine->commit();
    engine->commit();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("slot 0 needs " + std::to_string(matrices.size() * 64) + " bytes"), std::string::npos)
        << log;
    // The second search starts one character after the first hit, so it finds only a repeated
    // message.
    EXPECT_EQ(log.find("slot 0", log.find("slot 0") + 1), std::string::npos) << "logged once";
    // The total covers two commits: slot 2 uploads in the first and has nothing new in the second.
    EXPECT_EQ(uploads(gpu.context()), 1) << "slot 2 still uploads";
    EXPECT_EQ(engine->lastCommitted(0, 0), -1);
}

TEST_F(ConstantEngineTest, ReflectedConstantsRegisterSetAndMove) {
    EXPECT_FALSE(engine->registerReflected("Tint", 16, 1)) << "no storage yet";
    // The call returns the block that was attached before, which is null the first time.
    EXPECT_EQ(engine->setReflectedStorage(storage, 40), nullptr);
    EXPECT_FALSE(engine->registerReflected("Color", 16, 1)) << "a built-in name";
    ASSERT_TRUE(engine->registerReflected("Tint", 16, 1));
    EXPECT_FALSE(engine->registerReflected("Tint", 4, 1));
    ASSERT_TRUE(engine->registerReflected("Glow", 4, 3));
    // Tint takes bytes 0 to 15 and Glow 16 to 27. The next 16-byte boundary is 32, and 16 more
    // bytes would end at 48, past the 40 available.
    ASSERT_TRUE(engine->registerReflected("TooBig", 16, 1)) << "registered, without storage";
    EXPECT_EQ(engine->valueOf(132), storage);
    EXPECT_EQ(engine->valueOf(133), storage + 16);
    EXPECT_EQ(engine->valueOf(134), nullptr);
    // Unlike a built-in, a newly registered constant starts unmarked.
    EXPECT_FALSE(engine->isChanged(132));

    // The first change after a commit wins until the next commit.
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {5, 6, 7, 8};
    engine->setFloat4Constant(hashName("Tint"), first);
    engine->setFloat4Constant(hashName("Tint"), second);
    EXPECT_EQ(std::memcmp(storage, first, 16), 0);
    // Index 134 has no storage yet, and the commit must still pack the ones that have.
    publish(4, {132, 133, 134});
    engine->commit();
    EXPECT_EQ(std::memcmp(uploaded(4).data(), first, 16), 0);
    EXPECT_EQ(engine->sizeOf(133), 12u);
    engine->setFloat4Constant(hashName("Tint"), second);
    EXPECT_EQ(std::memcmp(storage, second, 16), 0);

    // A new block takes the values along, each at a 16-byte boundary.
    alignas(16) std::uint8_t bigger[128] = {};
    EXPECT_EQ(engine->setReflectedStorage(bigger, sizeof bigger), storage);
    EXPECT_EQ(engine->valueOf(132), bigger);
    EXPECT_EQ(engine->valueOf(133), bigger + 16);
    // The larger block has room at 32, so the constant that had to go without storage now gets it.
    EXPECT_EQ(engine->valueOf(134), bigger + 32);
    EXPECT_EQ(std::memcmp(bigger, second, 16), 0);

    // Detaching forgets them all; a list still naming them commits without them.
    EXPECT_EQ(engine->setReflectedStorage(nullptr, 0), bigger);
    EXPECT_EQ(engine->reflectedCount(), 0);
    EXPECT_EQ(engine->indexOf(hashName("Tint"), 2), -1);
    // Index 132 no longer stands for anything and takes no room, so Color is packed at offset 0.
    publish(4, {132, 3});
    engine->commit();
    EXPECT_EQ(std::memcmp(uploaded(4).data(), floats("Color", 2), 16), 0);
}

TEST_F(ConstantEngineTest, AReflectedValueSetOnceAFrameReachesTheBufferEveryFrame) {
    engine->setReflectedStorage(storage, sizeof storage);
    ASSERT_TRUE(engine->registerReflected("Tint", 16, 1));
    publish(4, {index("Tint", 2)});
    for (const float red : {0.25f, 0.5f, 0.75f}) {
        // The frame is opened before the value is set. If being marked here counted as the first
        // change, the new tint would be dropped and the buffer would keep the old one.
        engine->markAllDirty();
        const float tint[4] = {red, 0.0f, 0.0f, 1.0f};
        engine->setFloat4Constant(hashName("Tint"), tint);
        engine->commit();
        EXPECT_EQ(std::memcmp(uploaded(4).data(), tint, 16), 0) << red;
    }
    // Within a frame the first change still wins until the commit.
    engine->markAllDirty();
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {5, 6, 7, 8};
    engine->setFloat4Constant(hashName("Tint"), first);
    engine->setFloat4Constant(hashName("Tint"), second);
    engine->commit();
    EXPECT_EQ(std::memcmp(uploaded(4).data(), first, 16), 0);
}

TEST_F(ConstantEngineTest, MaterialsRegisterFromTheLoaderWhileTheDrawingThreadCommits) {
    // Room for 512 values of 16 bytes, more than the 401 registered here.
    static std::uint8_t block[16 * 512];
    engine->setReflectedStorage(block, sizeof block);
    ASSERT_TRUE(engine->registerReflected("First", 16, 1));
    publish(4, {132, 3});
    std::atomic<bool> done{false};
    // The loader ignores the results of its calls; the count and the last index checked after the
    // join show whether a registration got lost.
    std::thread loader([&] {
        for (int i = 0; i < 400; ++i) {
            const std::string name = "Loaded" + std::to_string(i);
            engine->registerReflected(name.c_str(), 16, 1);
        }
        done = true;
    });
    int frames = 0;
    // Runs at least ten frames even if the loader has finished before the first one.
    while (!done || frames < 10) {
        const float value[4] = {static_cast<float>(frames), 0, 0, 0};
        // Each frame commits twice, once with everything marked and once after a single change, so
        // both ways through commit run against the registrations.
        engine->markAllDirty();
        engine->commit();
        engine->setFloat4Constant(hashName("First"), value);
        engine->commit();
        ++frames;
    }
    loader.join();
    EXPECT_EQ(engine->reflectedCount(), 401);
    // First holds 132 and Loaded0 holds 133, so Loaded399 is 133 + 399 = 532.
    EXPECT_EQ(engine->indexOf(hashName("Loaded399"), 2), 532);
}

} // namespace
