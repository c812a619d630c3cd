#include "Common/ShaderPatcher.h"

#include <gtest/gtest.h>

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/HashName.h"

namespace {

TEST(ShaderPatcher, SetsStartUnregisteredWithTheDitherSwitchOn) {
    ShaderPatcher::CQK7* sets[] = {&ShaderPatcher::qk7Set(), &ShaderPatcher::qk7PrezSet(),
                                   &ShaderPatcher::qk7SkinSet(), &ShaderPatcher::qk7BlendSet(),
                                   &ShaderPatcher::qk7OutlineSet()};
    for (ShaderPatcher::CQK7* set : sets) {
        EXPECT_EQ(set->ditherFlag(), 1);
        EXPECT_FALSE(set->isInUse());
        EXPECT_STREQ(set->getClassName(), "CQmd2Shader");
    }
}

float ditherAfterBind(std::uint8_t flag, const char (&code)[5]) {
    ShaderPatcher::CQK7 set;
    set.setDitherFlag(flag);
    set.bind(nullptr, Xellib::shaderCode(code), true);
    const auto* engine = Xellib::ConstantEngine::getInstance();
    const auto* value = static_cast<const float*>(
        engine->valueOf(engine->indexOf(Xellib::hashName("Dither"), Xellib::ConstantEngine::kFloat4)));
    return value != nullptr ? value[0] : -1.0f;
}

TEST(ShaderPatcher, DitherIsOffOnlyForTypesFourToSevenWhileSwitchedOn) {
    EXPECT_EQ(ditherAfterBind(1, "MT04"), 0.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT07"), 0.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT03"), 1.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT08"), 1.0f);
    EXPECT_EQ(ditherAfterBind(1, "MT0 "), 1.0f); // below '0' wraps to a large type
    EXPECT_EQ(ditherAfterBind(0, "MT05"), 1.0f); // a cutscene switched it off
}

} // namespace
