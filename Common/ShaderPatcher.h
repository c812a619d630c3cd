#pragma once

#include <cstdint>
#include <span>

#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"

// The game's own model shader sets for its background, prop, character-skin and outline materials.
// The fourth character of a material's code is a type digit '0'-'7' choosing culling, outline
// eligibility and the dither switch. Each set is one static object, built before the entry point;
// render side (main thread) afterwards, except the dither switch that the stage's cutscene handling
// flips on the Update thread.
namespace ShaderPatcher {

class CQMD : public Xellib::CQmd2Shader {};

class CQK7 : public CQMD {
public:
    // Binds like every set, then sets "Dither": off for material types '4'-'7' while the switch is on.
    bool bind(const std::uint8_t* material, std::uint32_t code, bool applyStates) override;
    std::uint32_t mapShaderId(std::uint32_t code) override;
    // No culling for types 2, 3, 6 and 7.
    void setupState(std::uint32_t code) override;
    void setupMaterial(std::uint32_t code) override;

    std::uint8_t ditherFlag() const { return _dither; }
    void setDitherFlag(std::uint8_t on) { _dither = on; }

private:
    std::uint8_t _dither = 1;
};

class CQK7PREZ : public CQK7 {};

class CQK7SKIN : public CQK7 {
public:
    void setupSampler(std::uint32_t slot) override;
};

class CQK7BLEND : public CQK7 {
public:
    void setupMaterial(std::uint32_t code) override;
};

// Draws only odd types up to 7, culling front faces.
class CQK7OLN : public CQK7 {
public:
    bool bind(const std::uint8_t* material, std::uint32_t code, bool applyStates) override;
    void setupState(std::uint32_t code) override;
};

CQK7& qk7Set();
CQK7PREZ& qk7PrezSet();
CQK7SKIN& qk7SkinSet();
CQK7BLEND& qk7BlendSet();
CQK7OLN& qk7OutlineSet();

// Rows registered first, without pass variants, then the second table's rows.
std::span<const Xellib::BuiltInShaderRow> patcherTableP1();
std::span<const Xellib::BuiltInShaderRow> patcherTableP2();

} // namespace ShaderPatcher

// The game's boot, after the framework's built-in sets: enables the sets and registers both tables
// (a (code, mask) pair already registered takes the patcher's set), then switches dither on.
// The application task's first step (Update thread), before any model is drawn.
void registerPatcherShaders();
