#pragma once

#include <cstdint>

#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"

// The game's own model shader sets. Each is one static object, built before the entry point;
// render side (main thread) afterwards, except the dither switch that the stage's cutscene
// handling flips on the Update thread.
namespace ShaderPatcher {

class CQMD : public Xellib::CQmd2Shader {};

class CQK7 : public CQMD {
public:
    // Binds like every set, then sets "Dither": off for material types '4'-'7' while the switch is on.
    bool bind(const void* material, std::uint32_t code, bool applyStates) override;

    std::uint8_t ditherFlag() const { return _dither; }
    void setDitherFlag(std::uint8_t on) { _dither = on; }

private:
    std::uint8_t _dither = 1;
};

class CQK7PREZ : public CQK7 {};
class CQK7SKIN : public CQK7 {};
class CQK7BLEND : public CQK7 {};
class CQK7OLN : public CQK7 {};

CQK7& qk7Set();
CQK7PREZ& qk7PrezSet();
CQK7SKIN& qk7SkinSet();
CQK7BLEND& qk7BlendSet();
CQK7OLN& qk7OutlineSet();

} // namespace ShaderPatcher
