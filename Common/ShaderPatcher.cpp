#include "Common/ShaderPatcher.h"

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/HashName.h"

namespace ShaderPatcher {

namespace {
CQK7 g_qk7;
CQK7PREZ g_qk7Prez;
CQK7SKIN g_qk7Skin;
CQK7BLEND g_qk7Blend;
CQK7OLN g_qk7Outline;
} // namespace

bool CQK7::bind(const void* material, std::uint32_t code, bool applyStates) {
    const bool bound = CQMD::bind(material, code, applyStates);
    // The material type digit sits in the code's top byte; characters below '0' wrap to large values.
    const auto type = static_cast<std::uint8_t>((code >> 24) - '0');
    const bool ditherOff = _dither != 0 && type >= 4 && type <= 7;
    const float dither[4] = {ditherOff ? 0.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    Xellib::ConstantEngine::getInstance()->set(Xellib::ConstantEngine::kFloat4, Xellib::hashName("Dither"),
                                               dither, 1);
    return bound;
}

CQK7& qk7Set() {
    return g_qk7;
}
CQK7PREZ& qk7PrezSet() {
    return g_qk7Prez;
}
CQK7SKIN& qk7SkinSet() {
    return g_qk7Skin;
}
CQK7BLEND& qk7BlendSet() {
    return g_qk7Blend;
}
CQK7OLN& qk7OutlineSet() {
    return g_qk7Outline;
}

} // namespace ShaderPatcher
