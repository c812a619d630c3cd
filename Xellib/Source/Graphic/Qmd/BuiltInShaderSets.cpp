#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"

#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"

namespace Xellib {

namespace {

using namespace ModelRenderState;

constexpr std::uint32_t kDepthOption = 0x04000000u;

std::uint32_t zeroOption(std::uint32_t code) {
    return withShaderOption(code, '0');
}

// The framework's set families; each overrides only what differs from its base.
class CQMD : public CQmd2Shader {};

class CUI : public CQMD {
    void setupDrawState(std::uint32_t) override { depth(false, false); }
};

class CUIX : public CQMD {
    void setupMaterial(std::uint32_t code) override {
        blending(true);
        const std::uint32_t mode = (code >> 24) & 3u;
        blendState(mode == 1 ? 1 : mode == 2 ? 2 : 0);
    }
    void setupDrawState(std::uint32_t code) override {
        const bool on = (code & kDepthOption) != 0;
        depth(on, on);
    }
};

class CSkyUi : public CUIX {
    void setupDrawState(std::uint32_t code) override { depth((code & kDepthOption) != 0, false); }
};

class CHMK : public CQMD {
    std::uint32_t mapShaderId(std::uint32_t code) override { return zeroOption(code); }
    void setupState(std::uint32_t code) override {
        const std::uint8_t o = shaderOption(code);
        cull(o == '2' || o == '3' || o == '5' ? 0 : 2, 0);
    }
    void setupMaterial(std::uint32_t) override { blending(false); }
    void setupSampler(std::uint32_t slot) override { sampler(slot, slot == 5, false); }
};

class CHMKC : public CHMK {
    void setupSampler(std::uint32_t slot) override { sampler(slot, slot == 4 || slot == 5, false); }
};

class CHMKG : public CQMD {
    std::uint32_t mapShaderId(std::uint32_t code) override { return zeroOption(code); }
    void setupState(std::uint32_t) override { cull(0, 0); }
    void setupMaterial(std::uint32_t) override { blending(false); }
};

class CHMKW : public CHMK {
    void setupSampler(std::uint32_t slot) override { sampler(slot, slot == 7, false); }
};

class CHMKS : public CHMK {
    void setupSampler(std::uint32_t slot) override { sampler(slot, slot == 1 || slot == 3, false); }
};

// Outline sets draw only materials whose option allows an outline.
class COLN : public CQMD {
    bool bind(const std::uint8_t* material, std::uint32_t code, bool applyStates) override {
        const std::uint8_t o = shaderOption(code);
        return (o == '1' || o == '3') && CQMD::bind(material, code, applyStates);
    }
    std::uint32_t mapShaderId(std::uint32_t code) override { return zeroOption(code); }
    void setupState(std::uint32_t) override { cull(1, 0); }
};

class CSKYOLN : public CQMD {
    bool bind(const std::uint8_t* material, std::uint32_t code, bool applyStates) override {
        const std::uint8_t o = shaderOption(code);
        return (o == '1' || o == '4') && CQMD::bind(material, code, applyStates);
    }
    std::uint32_t mapShaderId(std::uint32_t code) override { return zeroOption(code); }
    void setupState(std::uint32_t) override { cull(1, 0); }
    void setupSampler(std::uint32_t slot) override { sampler(slot, slot != 0 && slot != 4, false); }
};

class CZPP : public CQMD {
    std::uint32_t mapShaderId(std::uint32_t code) override { return zeroOption(code); }
};

class CSKY : public CQMD {
    std::uint32_t mapShaderId(std::uint32_t code) override { return zeroOption(code); }
    void setupState(std::uint32_t) override { cull(0, 1); }
    void setupSampler(std::uint32_t slot) override { skySampler(slot, false); }
};

class CSKYMask : public CQMD {
    void setupDrawState(std::uint32_t) override { depth(false, false); }
    void setupSampler(std::uint32_t slot) override { skySampler(slot, false); }
};

class CSkyAudience : public CSKY {
    void setupState(std::uint32_t) override { cull(2, 0); }
};

class CSkyChara : public CQMD {
    void setupSampler(std::uint32_t slot) override { skySampler(slot, true); }
};

class CSkyCharaOpacity : public CSkyChara {
    void setupMaterial(std::uint32_t) override {
        blending(true);
        blendState(0);
    }
};

class CSkySkillModel : public CQMD {};

class CSkyBg : public CQMD {
    std::uint32_t mapShaderId(std::uint32_t code) override { return zeroOption(code); }
    void setupState(std::uint32_t code) override { cull(shaderOption(code) == '1' ? 0 : 2, 0); }
    void setupMaterial(std::uint32_t) override { blending(false); }
};

class CSkyBgAdd : public CSkyBg {
    void setupMaterial(std::uint32_t) override {
        blending(true);
        blendState(1);
    }
    void setupDrawState(std::uint32_t) override { depth(false, false); }
};

class CSkyBgAddDepth : public CSkyBg {
    void setupMaterial(std::uint32_t) override {
        blending(true);
        blendState(1);
    }
    void setupDrawState(std::uint32_t) override { depth(true, false); }
};

class CSkyBgOpacity : public CSkyBg {
    void setupMaterial(std::uint32_t) override {
        blending(true);
        blendState(0);
    }
    void setupDrawState(std::uint32_t) override { depth(true, false); }
};

class CSkyBgTurf : public CQMD {
    void setupState(std::uint32_t) override { cull(2, 1); }
    void setupMaterial(std::uint32_t) override { blending(false); }
};

CQMD g_CQMD;
CUI g_CUI;
CUIX g_CUIX;
CHMK g_CHMK;
CHMKC g_CHMKC;
CHMKG g_CHMKG;
CHMKW g_CHMKW;
CHMKS g_CHMKS;
COLN g_COLN;
CZPP g_CZPP;
CSKY g_CSKY;
CSkyChara g_CSkyChara;
CSkyCharaOpacity g_CSkyCharaOpacity;
CSkySkillModel g_CSkySkillModel;
CSkyBg g_CSkyBg;
CSkyBgAdd g_CSkyBgAdd;
CSkyBgAddDepth g_CSkyBgAddDepth;
CSkyBgOpacity g_CSkyBgOpacity;
CSkyBgTurf g_CSkyBgTurf;
CSkyAudience g_CSkyAudience;
CSKYMask g_CSKYMask;
CSKYOLN g_CSKYOLN;
CSkyUi g_CSkyUi;
CQmd2Shader g_default;

constexpr std::uint32_t code(const char (&text)[5]) {
    return shaderCode(text);
}
constexpr std::uint32_t kAll = 0xFFFFFFFFu;
constexpr std::uint32_t kThree = 0x00FFFFFFu;
constexpr std::array<BuiltInShaderRow::Link, 4> kNoLinks{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}};

const BuiltInShaderRow kTableA[] = {
    {code("ZPP0"), 0x10001, &g_CZPP, kAll, 0, kNoLinks},
    {code("ZPP0"), 0x1, &g_CZPP, kAll, 5, kNoLinks},
    {code("ZPP0"), 0x10101, &g_CZPP, kAll, 0, kNoLinks},
    {code("ZPP0"), 0x10007, &g_CZPP, kAll, 0, kNoLinks},
    {code("ZPP0"), 0x7, &g_CZPP, kAll, 5, kNoLinks},
    {code("OLN0"), 0x10327, &g_COLN, kThree, 0, kNoLinks},
    {code("OLN0"), 0x1033F, &g_COLN, kThree, 0, kNoLinks},
    {code("OCW0"), 0x10327, &g_COLN, kThree, 0, kNoLinks},
    {code("SSO0"), 0x103E7, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SSO0"), 0x10327, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SHO0"), 0x10327, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SFO0"), 0x10327, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SFO0"), 0x1033F, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("QMRT"), 0x101E1, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMRT"), 0x101E7, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMRT"), 0x101FF, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMRT"), 0x103E7, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMRT"), 0x30121, &g_CQMD, kAll, 0, kNoLinks},
};

const BuiltInShaderRow kTableB[] = {
    {code("QMD0"), 0x101E7, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x1101E7, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x101FF, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x103E7, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x30121, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x101E1, &g_CQMD, kAll, 0, kNoLinks},
    {code("UI00"), 0x10127, &g_CUI, kAll, 0, kNoLinks},
    {code("UI01"), 0x10127, &g_CUI, kAll, 0, kNoLinks},
    {code("UI02"), 0x10127, &g_CUI, kAll, 0, kNoLinks},
    {code("UI03"), 0x10127, &g_CUI, kAll, 0, kNoLinks},
    {code("UIB0"), 0x10127, &g_CUIX, kThree, 0, kNoLinks},
    {code("UIM0"), 0x10127, &g_CUIX, kThree, 0, kNoLinks},
    {code("SM00"), 0x10001, &g_CQMD, kAll, 0, kNoLinks},
    {code("SM00"), 0x10007, &g_CQMD, kAll, 0, kNoLinks},
    {code("SM00"), 0x1001F, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x10030121, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x100101E1, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x100101E7, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x100101FF, &g_CQMD, kAll, 0, kNoLinks},
    {code("QMD0"), 0x100103E7, &g_CQMD, kAll, 0, kNoLinks},
    {code("HMN0"),
     0x103E7,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("HMC0"),
     0x103E7,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("HMH0"),
     0x107E7,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("HML0"),
     0x10327,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("INO0"),
     0x103E7,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("INC0"),
     0x103E7,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("INL0"),
     0x10327,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("INN0"),
     0x103E7,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x7}, {0, 0}}}},
    {code("CW00"),
     0x303E7,
     &g_CHMKC,
     kThree,
     5,
     {{{0, 0}, {code("OCW0"), 0x10327}, {code("ZPP0"), 0x10007}, {0, 0}}}},
    {code("BGC0"), 0x30121, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x1}, {0, 0}}}},
    {code("BDA0"), 0x70121, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x1}, {0, 0}}}},
    {code("BDM0"), 0x70121, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x1}, {0, 0}}}},
    {code("BGD0"), 0x70121, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x10001}, {0, 0}}}},
    {code("BGL0"), 0x30121, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x10001}, {0, 0}}}},
    {code("BGN0"), 0x701E1, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x10001}, {0, 0}}}},
    {code("BGS0"), 0x10121, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x10001}, {0, 0}}}},
    {code("GRL0"), 0x70121, &g_CHMKG, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x10101}, {0, 0}}}},
    {code("WAT0"), 0x301E1, &g_CHMKW, kThree, 5, kNoLinks},
    {code("WAP0"), 0x701E1, &g_CHMKW, kThree, 5, kNoLinks},
    {code("SKY0"), 0x10121, &g_CHMKS, kThree, 5, kNoLinks},
    {code("BGB0"), 0x70121, &g_CHMK, kThree, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x1}, {0, 0}}}},
    {code("FAKW"), 0x701E1, &g_CQMD, kAll, 5, {{{0, 0}, {0, 0}, {code("ZPP0"), 0x10001}, {0, 0}}}},
    {code("BGD0"),
     0x70127,
     &g_CHMK,
     kThree,
     0,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x10007}, {0, 0}}}},
    {code("BGN0"),
     0x701E7,
     &g_CHMK,
     kThree,
     0,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x10007}, {0, 0}}}},
    {code("BGL0"),
     0x30127,
     &g_CHMK,
     kThree,
     0,
     {{{0, 0}, {code("OLN0"), 0x10327}, {code("ZPP0"), 0x10007}, {0, 0}}}},
    {code("SS00"), 0x103E7, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SSO0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("SS00"), 0x103FF, &g_CSkyChara, kThree, 0, kNoLinks},
    {code("SSO0"), 0x103E7, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SS00"), 0x10327, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SSO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SS10"), 0x10327, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SSO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SS10"), 0x1033F, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SSO0"), 0x1033F}, {0, 0}, {0, 0}}}},
    {code("SC00"), 0x103E7, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SSO0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("SC10"), 0x10327, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SSO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SO00"),
     0x103E7,
     &g_CSkyCharaOpacity,
     kThree,
     0,
     {{{0, 0}, {code("SSO0"), 0x103E7}, {0, 0}, {0, 0}}}},
    {code("SO10"),
     0x10327,
     &g_CSkyCharaOpacity,
     kThree,
     0,
     {{{0, 0}, {code("SSO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SO00"),
     0x103FF,
     &g_CSkyCharaOpacity,
     kThree,
     0,
     {{{0, 0}, {code("SSO0"), 0x103FF}, {0, 0}, {0, 0}}}},
    {code("SO10"),
     0x1033F,
     &g_CSkyCharaOpacity,
     kThree,
     0,
     {{{0, 0}, {code("SSO0"), 0x1033F}, {0, 0}, {0, 0}}}},
    {code("SUN0"),
     0x10327,
     &g_CSkyCharaOpacity,
     kThree,
     0,
     {{{0, 0}, {code("SSO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SH00"), 0x10327, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SHO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SH02"), 0x10121, &g_CSKYMask, kAll, 0, kNoLinks},
    {code("SHG0"), 0x10121, &g_CSKYMask, kThree, 0, kNoLinks},
    {code("SHO0"), 0x10327, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SF03"), 0x10327, &g_CSkyChara, kAll, 0, kNoLinks},
    {code("SF03"), 0x1033F, &g_CSkyChara, kAll, 0, kNoLinks},
    {code("SF04"), 0x10327, &g_CSkyChara, kAll, 0, {{{0, 0}, {code("SFO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SF04"), 0x1033F, &g_CSkyChara, kAll, 0, {{{0, 0}, {code("SFO0"), 0x1033F}, {0, 0}, {0, 0}}}},
    {code("SF00"), 0x10327, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SFO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SF00"), 0x1033F, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SFO0"), 0x1033F}, {0, 0}, {0, 0}}}},
    {code("SFO0"), 0x10327, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SFO0"), 0x1033F, &g_CSKYOLN, kThree, 0, kNoLinks},
    {code("SF02"), 0x10121, &g_CSkyChara, kAll, 0, kNoLinks},
    {code("SFN0"), 0x10121, &g_CSkyChara, kThree, 0, kNoLinks},
    {code("SF00"), 0x10127, &g_CSkyChara, kThree, 0, kNoLinks},
    {code("SF00"), 0x1013F, &g_CSkyChara, kThree, 0, kNoLinks},
    {code("AUD0"), 0x10127, &g_CSkyAudience, kThree, 0, kNoLinks},
    {code("AU00"), 0x10127, &g_CSkyAudience, kThree, 0, kNoLinks},
    {code("SSM0"), 0x101E7, &g_CSkySkillModel, kThree, 0, kNoLinks},
    {code("SB00"), 0x301E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SB00"), 0x301E7, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SB00"), 0x701E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SBE0"), 0x301E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SBT0"), 0x701E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SNO0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SFA0"), 0x30121, &g_CSkyBgAdd, kThree, 1, kNoLinks},
    {code("SFD0"), 0x30121, &g_CSkyBgAddDepth, kThree, 1, kNoLinks},
    {code("SNI0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SSK0"), 0x10121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SCM0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SVA0"), 0x301E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("STA0"), 0x701E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SA00"), 0x301E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SBF0"), 0x301E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SOP0"), 0x301E1, &g_CSkyBgOpacity, kThree, 0, kNoLinks},
    {code("SAE0"), 0x301E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SAA0"), 0x301E1, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SMF0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SMO0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("STO0"), 0x110121, &g_CSkyBgTurf, kThree, 0, kNoLinks},
    {code("LB00"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LB00"), 0x30127, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LB00"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LBE0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LBT0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LVA0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LTA0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LA00"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LAE0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LAA0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LBS0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("LBF0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NB00"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NB00"), 0x30127, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NB00"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NBE0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NBT0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NVA0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NTA0"), 0x70121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NA00"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NAE0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NAA0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NBS0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NBF0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("NSM0"), 0x30121, &g_CSkyBg, kThree, 0, kNoLinks},
    {code("SCS0"), 0x10127, &g_CSKY, kThree, 0, kNoLinks},
    {code("SCS0"), 0x10327, &g_CSKY, kThree, 0, kNoLinks},
    {code("SBL0"), 0x10327, &g_CSkyChara, kThree, 0, {{{0, 0}, {code("SSO0"), 0x10327}, {0, 0}, {0, 0}}}},
    {code("SUB0"), 0x10127, &g_CSkyUi, kThree, 0, kNoLinks},
    {code("SSDC"), 0x101, &g_CQMD, kAll, 0, kNoLinks},
    {code("SHDC"), 0x101, &g_CQMD, kAll, 0, kNoLinks},
};

const BuiltInShaderSet kSets[] = {
    {"CQMD", &g_CQMD},
    {"CUI", &g_CUI},
    {"CUIX", &g_CUIX},
    {"CHMK", &g_CHMK},
    {"CHMKC", &g_CHMKC},
    {"CHMKG", &g_CHMKG},
    {"CHMKW", &g_CHMKW},
    {"CHMKS", &g_CHMKS},
    {"COLN", &g_COLN},
    {"CZPP", &g_CZPP},
    {"CSKY", &g_CSKY},
    {"CSkyChara", &g_CSkyChara},
    {"CSkyCharaOpacity", &g_CSkyCharaOpacity},
    {"CSkySkillModel", &g_CSkySkillModel},
    {"CSkyBg", &g_CSkyBg},
    {"CSkyBgAdd", &g_CSkyBgAdd},
    {"CSkyBgAddDepth", &g_CSkyBgAddDepth},
    {"CSkyBgOpacity", &g_CSkyBgOpacity},
    {"CSkyBgTurf", &g_CSkyBgTurf},
    {"CSkyAudience", &g_CSkyAudience},
    {"CSKYMask", &g_CSKYMask},
    {"CSKYOLN", &g_CSKYOLN},
    {"CSkyUi", &g_CSkyUi},
};

} // namespace

std::span<const BuiltInShaderRow> builtInShaderTableA() {
    return kTableA;
}
std::span<const BuiltInShaderRow> builtInShaderTableB() {
    return kTableB;
}
std::span<const BuiltInShaderSet> builtInShaderSets() {
    return kSets;
}
CQmd2Shader& defaultShaderSet() {
    return g_default;
}

std::array<std::int32_t, 4> resolvePassVariants(const std::array<BuiltInShaderRow::Link, 4>& links) {
    std::array<std::int32_t, 4> passVariants{-1, -1, -1, -1};
    for (std::size_t i = 0; i < links.size(); ++i) {
        passVariants[i] = findPassVariant(links[i].code, links[i].attributeMask);
    }
    return passVariants;
}

void registerBuiltinModelShaders() {
    clearModelShaderTable();
    defaultShaderSet().setInUse(true);
    for (const BuiltInShaderSet& s : builtInShaderSets()) {
        s.set->setInUse(true);
    }
    for (const BuiltInShaderRow& row : builtInShaderTableA()) {
        registerModelShader(row.set, row.code, row.codeMask, row.attributeMask, row.blendState,
                            {-1, -1, -1, -1});
    }
    for (const BuiltInShaderRow& row : builtInShaderTableB()) {
        registerModelShader(row.set, row.code, row.codeMask, row.attributeMask, row.blendState,
                            resolvePassVariants(row.links));
    }
}

} // namespace Xellib
