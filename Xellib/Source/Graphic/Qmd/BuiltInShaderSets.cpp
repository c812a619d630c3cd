#include "Xellib/Source/Graphic/Qmd/BuiltInShaderSets.h"

#include "Xellib/Source/Graphic/Qmd/Qmd2Shader.h"

namespace Xellib {

namespace {

// The framework's set families; their drawing behaviour arrives with the model shader sets.
class CQMD : public CQmd2Shader {};
class CUI : public CQMD {};
class CUIX : public CQMD {};
class CHMK : public CQMD {};
class CHMKC : public CHMK {};
class CHMKG : public CQMD {};
class CHMKW : public CHMK {};
class CHMKS : public CHMK {};
class COLN : public CQMD {};
class CZPP : public CQMD {};
class CSKY : public CQMD {};
class CSkyChara : public CQMD {};
class CSkyCharaOpacity : public CSkyChara {};
class CSkySkillModel : public CQMD {};
class CSkyBg : public CQMD {};
class CSkyBgAdd : public CSkyBg {};
class CSkyBgAddDepth : public CSkyBg {};
class CSkyBgOpacity : public CSkyBg {};
class CSkyBgTurf : public CQMD {};
class CSkyAudience : public CSKY {};
class CSKYMask : public CQMD {};
class CSKYOLN : public CQMD {};
class CSkyUi : public CUIX {};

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

} // namespace Xellib
