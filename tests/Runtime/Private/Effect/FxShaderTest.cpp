/*
 * Checks how shader parameters travel from the setters to the constant engine, and how a draw
 * record selects its shader. A setter marks its group dirty only if the value differs, and
 * commit() uploads the dirty groups and clears the marks. Several tests overwrite a constant
 * behind the parameters' back, so that a needless upload shows up as a restored value. The
 * parameter object is a singleton, so each test calls initialize() to get the defaults back.
 */
#include "Runtime/Private/Effect/FxShader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Runtime/Private/Effect/FxShaderConstants.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using Fx::fxShaderDx11;
using Xellib::ConstantEngine;
using Xellib::shaderCode;

struct FxShaderTest : ::testing::Test {
    FxShaderTest() {
        // The constant buffers need their storage before values can be set in them and read back
        // through stored().
        for (int i = 0; i < ConstantEngine::kBufferCount; ++i) {
            ConstantEngine::getInstance()->buffer(i).initialize(ConstantEngine::kBufferSizes[i]);
        }
    }
    // Matrices are read as 16 floats row by row: element 3 is m[0][3], 5 is m[1][1] and 7 is
    // m[1][3].
    static const float* stored(std::uint32_t hash, std::int32_t type) {
        const ConstantEngine* engine = ConstantEngine::getInstance();
        return static_cast<const float*>(engine->valueOf(engine->indexOf(hash, type)));
    }
    TestSupport::GraphicsDevice gpu;
};

TEST_F(FxShaderTest, OnlyChangedValuesMarkAndOnlyDirtyValuesUpload) {
    fxShaderDx11* params = fxShaderDx11::getInstance();
    params->initialize();
    EXPECT_FALSE(params->isDirty());
    Xellib::Matrix44 view = Xellib::Matrix44::identity();
    view.m[0][3] = 3.0f;
    params->setView(view);
    EXPECT_EQ(params->dirtyWord(), fxShaderDx11::kMatrices);
    params->commit();
    EXPECT_EQ(stored(Fx::ShaderConstants::View, ConstantEngine::kMatrix)[3], 3.0f);
    params->setView(view);
    EXPECT_FALSE(params->isDirty()) << "the same View again";

    // A clean commit leaves what someone else put in the constants.
    const Xellib::Matrix44 other = Xellib::Matrix44::identity();
    // If the clean commit uploaded View after all, the 3 would come back in place of this
    // identity's 0.
    ConstantEngine::getInstance()->set(ConstantEngine::kMatrix, Fx::ShaderConstants::View, &other, 1);
    params->commit();
    EXPECT_EQ(stored(Fx::ShaderConstants::View, ConstantEngine::kMatrix)[3], 0.0f);

    params->setNearFar(0.1f, 1000.0f);
    params->setP7(0.1f);
    EXPECT_FALSE(params->isDirty()) << "scalars equal to the defaults";
}

TEST_F(FxShaderTest, AMatrixChangeUploadsTheConstantsMadeFromItAlone) {
    namespace C = Fx::ShaderConstants;
    fxShaderDx11* params = fxShaderDx11::getInstance();
    params->initialize();
    Xellib::Matrix44 view = Xellib::Matrix44::identity();
    view.m[1][3] = 4.0f;
    params->setView(view);
    params->commit();
    // The inverse of a move by 4 along y is a move by -4.
    EXPECT_EQ(stored(C::ViewInv, ConstantEngine::kMatrix)[7], -4.0f);

    // Someone else's View stays while only Local changes; Local's inverse follows it.
    const Xellib::Matrix44 other = Xellib::Matrix44::identity();
    ConstantEngine::getInstance()->set(ConstantEngine::kMatrix, C::View, &other, 1);
    Xellib::Matrix44 local = Xellib::Matrix44::identity();
    local.m[0][3] = 2.0f;
    params->setLocal(local);
    params->commit();
    // View was committed before and has not changed since, so the identity put there by hand must
    // survive the upload of Local.
    EXPECT_EQ(stored(C::View, ConstantEngine::kMatrix)[7], 0.0f);
    EXPECT_EQ(stored(C::Local, ConstantEngine::kMatrix)[3], 2.0f);
    EXPECT_EQ(stored(C::LocalInv, ConstantEngine::kMatrix)[3], -2.0f);

    // A new View brings its inverse and the product along; marking everything uploads all again.
    view.m[1][3] = 5.0f;
    params->setView(view);
    params->commit();
    EXPECT_EQ(stored(C::ViewInv, ConstantEngine::kMatrix)[7], -5.0f);
    EXPECT_EQ(stored(C::ViewProject, ConstantEngine::kMatrix)[7], 5.0f);
    // Only the rotation is inverted here, so the move of 5 along y must not appear.
    EXPECT_EQ(params->viewRotationInverse().m[1][3], 0.0f);
    // Local is clean at this point, so only markAllDirty() can bring its 2 back over the identity.
    ConstantEngine::getInstance()->set(ConstantEngine::kMatrix, C::Local, &other, 1);
    params->markAllDirty();
    params->commit();
    EXPECT_EQ(stored(C::Local, ConstantEngine::kMatrix)[3], 2.0f);
}

TEST_F(FxShaderTest, ALocalGivenWithItsInverseUploadsThatInverse) {
    namespace C = Fx::ShaderConstants;
    fxShaderDx11* params = fxShaderDx11::getInstance();
    params->initialize();
    Xellib::Matrix44 local = Xellib::Matrix44::identity();
    local.m[0][3] = 2.0f;
    params->setLocal(local); // its general inverse would be due at the commit
    Xellib::Matrix44 given = Xellib::Matrix44::identity();
    given.m[0][3] = -3.0f;
    local.m[0][3] = 3.0f;
    // This call comes before the commit, so it must also cancel the inversion still due from the
    // plain setLocal() above. Otherwise the given inverse could be replaced.
    params->setLocal(local, given);
    params->commit();
    EXPECT_EQ(stored(C::Local, ConstantEngine::kMatrix)[3], 3.0f);
    EXPECT_EQ(stored(C::LocalInv, ConstantEngine::kMatrix)[3], -3.0f);

    given.m[1][1] = 7.0f; // the same Local again changes nothing, whatever inverse comes with it
    params->setLocal(local, given);
    EXPECT_FALSE(params->isDirty());

    // Given still holds 7 at m[1][1]. Reading 1 in element 5 after this commit shows that the
    // ignored inverse left no trace.
    local.m[0][3] = 4.0f;
    params->setLocal(local);
    params->commit();
    EXPECT_EQ(stored(C::LocalInv, ConstantEngine::kMatrix)[3], -4.0f) << "a plain Local is inverted again";
    EXPECT_EQ(stored(C::LocalInv, ConstantEngine::kMatrix)[5], 1.0f);
}

TEST_F(FxShaderTest, ParamBlockPlacesItsValues) {
    fxShaderDx11* params = fxShaderDx11::getInstance();
    params->initialize();
    // A second argument of 0 gives 1 in element 2 instead of a division by zero; the later call
    // with 4 gives 1 / 4 = 0.25.
    params->setScale(2.0f, 0.0f);
    params->setVectorA({1.0f, 2.0f, 3.0f, 1.0f});
    params->setVectorPairC({5.0f, 6.0f, 7.0f, 1.0f}, 1);
    params->setPair(9.0f, 1);
    params->commit();
    const float* param = stored(Fx::ShaderConstants::Param, ConstantEngine::kFloatArray);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param[0], 0.1f);
    EXPECT_EQ(param[1], 1000.0f);
    EXPECT_EQ(param[2], 1.0f) << "P2 source 0";
    EXPECT_EQ(param[3], 0.0f);
    EXPECT_EQ(param[5], 2.0f);
    EXPECT_EQ(param[7], 0.1f);
    // 6 is the y of the vector given with index 1. Elements 0, 1 and 27 were not set by this test
    // and show defaults.
    EXPECT_EQ(param[21], 6.0f);
    EXPECT_EQ(param[27], 0.0002f);
    EXPECT_EQ(param[29], 9.0f);
    params->setScale(1.0f, 4.0f);
    params->commit();
    EXPECT_EQ(stored(Fx::ShaderConstants::Param, ConstantEngine::kFloatArray)[2], 0.25f);
}

Fx::DrawRecord recordOf(std::uint8_t kind, std::uint8_t shader, std::int16_t texture3) {
    Fx::DrawRecord record;
    // Fields not named below are zero. The texture indices need explicit values because 0 is a
    // valid index and -1 stands for no texture.
    std::memset(&record, 0, sizeof record);
    record.kind = kind;
    record.shaderIndex = shader;
    record.texture2 = -1;
    record.texture3 = texture3;
    record.softDepth = 50.0f;
    return record;
}

TEST_F(FxShaderTest, SelectionPicksFixedAndNumberedShaders) {
    // Registration comes before initialize(), after which the lists hold the two fc shaders and
    // the one bc shader.
    TestSupport::registerShaderPair(shaderCode("fc00"), 0x10121);
    TestSupport::registerShaderPair(shaderCode("fc01"), 0x30121);
    TestSupport::registerShaderPair(shaderCode("bc00"), 0x10301);
    fxShaderDx11* params = fxShaderDx11::getInstance();
    params->initialize();
    EXPECT_EQ(params->listFSize(), 2u);
    EXPECT_EQ(params->listBSize(), 1u);

    struct Case {
        std::uint8_t kind;
        std::uint8_t shader;
        std::int16_t texture3;
        std::uint32_t code;
    };
    // For kind 4, index 6 gives fc01, so numbered shaders start at index 5 and lower ones are
    // fixed. With indices 0 and 3, texture3 also decides: -1 and a real texture lead to different
    // codes.
    const Case cases[] = {
        {4, 6, 0, shaderCode("fc01")},  {4, 3, -1, shaderCode("ftra")}, {4, 3, 0, shaderCode("ftrm")},
        {4, 0, -1, shaderCode("ftct")}, {4, 0, 2, shaderCode("ftam")},  {4, 4, 0, shaderCode("ftma")},
        {2, 0, 0, shaderCode("fxbb")},  {18, 1, 0, shaderCode("bc00")},
    };
    for (const Case& c : cases) {
        const Fx::DrawRecord record = recordOf(c.kind, c.shader, c.texture3);
        const Fx::fxShaderAccessor* accessor = Fx::selectShader(record);
        ASSERT_NE(accessor, nullptr) << int(c.kind) << " " << int(c.shader);
        EXPECT_EQ(accessor->getCode(), c.code) << int(c.kind) << " " << int(c.shader);
    }
    // The accessor is shared and keeps the last selection, so this is the variant registered for
    // bc00, the final case above.
    EXPECT_EQ(Fx::fxShaderAccessor::getInstance()->getVariant(), 0x00010301u);
    // The soft depth of 50 from recordOf() arrives scaled: 50 * -0.01 = -0.5.
    EXPECT_EQ(params->getP3(), 50.0f * -0.01f);

    // Kind 4 with index 7 would need a third fc shader and kind 2 with index 2 a second bc shader;
    // kind 0 selects none. Callers must therefore expect null.
    const Fx::DrawRecord beyond[] = {recordOf(4, 7, 0), recordOf(2, 2, 0), recordOf(0, 0, 0)};
    for (const Fx::DrawRecord& record : beyond) {
        EXPECT_EQ(Fx::selectShader(record), nullptr) << int(record.kind) << " " << int(record.shaderIndex);
    }
}

} // namespace
