/*
 * Ties each shader to its byte code and, for vertex shaders, to the constants it expects, all as
 * data fixed at compile time. Short entry lists are gathered into layouts of eight slots, vertex
 * rows point at those layouts, and four accessors each hand out one table that joins two catalogue
 * paths with its vertex and pixel rows. A row is identified by code and variant together, because
 * one code recurs with several variants. Layouts can also be fetched by number, which is one of
 * the two ways to reach kL41, since no row names it. Nothing here changes at run time, so the
 * accessors can be called in any order.
 */
#include "Xellib/Source/Graphic/ShaderTables.h"

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/HashName.h"

// Generated from the built-in shader list; edit the rows, keep the order.

namespace Xellib {

namespace {

using E = ConstantLayoutEntry;
// Builds one constant description from a name, a type code and an element count. The type code
// passes through unchanged. In the lists below, types 0 and 4 occur only with count 1, types 1, 3
// and 5 only with larger counts, and type 2 with count 1 except for two entries in kL37Slot5. A
// new row should keep to that pattern unless the code that reads the layout is known to accept
// something else.
constexpr E entry(const char* name, std::int32_t type, std::uint32_t count) {
    // Only the hash of the name is kept, worked out at compile time because the results initialise
    // constexpr arrays. A misspelled name therefore still compiles and simply produces another
    // hash, so spelling has to be checked against the shader by hand. The three values fill the
    // entry in member order.
    return E{hashName(name), type, count};
}

// The digit after Slot is the position this list takes in its layout, counted from 0, and the
// lists further down keep to the same scheme. Moving a list to another position means renaming it
// as well, or the name will mislead the next reader.
constexpr E kL1Slot0[] = {
    entry("Color", 2, 1),
};
// The eight inner brace pairs are slots 0 to 7, and an empty pair is a slot without entries that
// still holds its place. The number beside a list is its length, written by hand: after adding an
// entry it must go up by one or the new entry is not counted, and a number above the real length
// would reach past the end of the array. Only the row 2D00 with variant 0x1 uses this layout.
constexpr ConstantLayout kL1{{{{kL1Slot0, 1}, {}, {}, {}, {}, {}, {}, {}}}};

// Same single entry as kL1Slot0. The layouts differ only in slot 1, which is filled here and empty
// there.
constexpr E kL2Slot0[] = {
    entry("Color", 2, 1),
};
// This pair of entries returns in kL16 to kL21, in the same order and also in slot 1. Those
// layouts differ from each other only in slot 0, so a change to the pair has to be repeated in
// seven lists to keep them alike.
constexpr E kL2Slot1[] = {
    entry("InTextureSizePercentage", 2, 1),
    entry("ScreenSize", 2, 1),
};
// Shared by twelve rows of the core table: 2DDC, HILM, CLCR, HSCR and the eight codes CLG0 to
// CLG7. Rows hold a pointer to the layout, so an edit here reaches all of them at once.
constexpr ConstantLayout kL2{{{{kL2Slot0, 1}, {kL2Slot1, 2}, {}, {}, {}, {}, {}, {}}}};

// Starts with the two matrices that also make up kL4Slot0 and adds Color as a third entry. Adding
// or removing an entry here means changing the 3 in the layout as well.
constexpr E kL3Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("Color", 2, 1),
};
// Used across two tables: by the four 3D00 rows of the core table and by SCB0 in the game table.
// An edit made for one table therefore changes the other too.
constexpr ConstantLayout kL3{{{{kL3Slot0, 3}, {}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL4Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
};
// Serves the QMD0 rows with variants 0x30121 and 0x101e1, the two whose low hex digit is 1 and
// that lack the 0x10000000 bit. Their counterparts with a low digit of 7 or f use kL5, which has
// the same slot 0 plus a Bone list.
constexpr ConstantLayout kL4{{{{kL4Slot0, 2}, {}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL5Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
};
// Bone has type 1 and count 256 in each layout that carries it, and it sits in slot 1 each time.
// Each vertex row in the four tables whose variant has both bits of 0x6 set points at a layout
// with this entry. For example, 0x101e7 & 0x6 gives 0x6 and its row uses kL5, while 0x101e1 & 0x6
// gives 0 and its row uses kL4.
constexpr E kL5Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr ConstantLayout kL5{{{{kL5Slot0, 2}, {kL5Slot1, 1}, {}, {}, {}, {}, {}, {}}}};

// Extends kL4Slot0 with View at the end, so the first two entries keep their positions. The QMRT
// rows use this list where the matching QMD0 rows do without View.
constexpr E kL6Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("View", 0, 1),
};
constexpr ConstantLayout kL6{{{{kL6Slot0, 3}, {}, {}, {}, {}, {}, {}, {}}}};

// Repeats kL6Slot0 entry for entry. Each layout owns its lists, so an edit to one of the two
// copies does not reach the other.
constexpr E kL7Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("View", 0, 1),
};
constexpr E kL7Slot1[] = {
    entry("Bone", 1, 256),
};
// Used by the QMRT variants 0x101e7, 0x101ff and 0x103e7. The QMRT variants 0x101e1 and 0x30121
// stay on kL6, which leaves slot 1 empty.
constexpr ConstantLayout kL7{{{{kL7Slot0, 3}, {kL7Slot1, 1}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL8Slot0[] = {
    entry("View", 0, 1),
    entry("Project", 0, 1),
};
// ViewProject stands alone in slot 1 here, while kL4 has it in slot 0 and kL25 in slot 3. A
// constant name is therefore not bound to one slot, and code that sets it has to go by the layout
// of the shader in use.
constexpr E kL8Slot1[] = {
    entry("ViewProject", 0, 1),
};
// Goes with each row whose variant is 0xff00001: DLOC and DDCS in the core table, and the seven
// rows from ADD0 to SUD0 at the end of the game table.
constexpr ConstantLayout kL8{{{{kL8Slot0, 2}, {kL8Slot1, 1}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL9Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
};
constexpr E kL9Slot1[] = {
    entry("Bone", 1, 256),
};
// Param with 32 elements and Timer with 4 form the same slot 2 list as in kL22, kL23, kL24 and
// kL41. In kL25 and its relatives Timer is in slot 0 instead and slot 2 holds Param alone.
constexpr E kL9Slot2[] = {
    entry("Param", 5, 32),
    entry("Timer", 5, 4),
};
constexpr E kL9Slot3[] = {
    entry("UvOffset", 5, 4),
    entry("Color", 2, 1),
};
// Shared by UI00 to UI03, UIB0 and UIM0 in the core table and by SUB0 in the sky table, all with
// variant 0x10127. It fills slots 0 to 3 without a gap.
constexpr ConstantLayout kL9{{{{kL9Slot0, 2}, {kL9Slot1, 1}, {kL9Slot2, 2}, {kL9Slot3, 2}, {}, {}, {}, {}}}};

// Holds the same two entries as kL4Slot0 in the opposite order, Local first. That order is the
// whole difference between the two layouts, so pointing the FNT0 and FNTP rows at kL4 would give
// them a different entry order.
constexpr E kL10Slot0[] = {
    entry("Local", 0, 1),
    entry("ViewProject", 0, 1),
};
constexpr ConstantLayout kL10{{{{kL10Slot0, 2}, {}, {}, {}, {}, {}, {}, {}}}};

// Keeps the Local-first order of kL10Slot0 and adds two more entries behind it. FNT1 is the only
// row that uses it; FNT0 and FNTP stay with the shorter kL10.
constexpr E kL11Slot0[] = {
    entry("Local", 0, 1),
    entry("ViewProject", 0, 1),
    entry("Focus", 2, 1),
    entry("AmbientColor", 2, 1),
};
constexpr ConstantLayout kL11{{{{kL11Slot0, 4}, {}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL12Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ShadowBias", 2, 1),
};
// For SM00 with variant 0x10001 only. The SM00 variants 0x10007 and 0x1001f use kL13, which
// repeats this slot 0 and adds Bone, and 0x107e7 in the game table uses kL39.
constexpr ConstantLayout kL12{{{{kL12Slot0, 3}, {}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL13Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ShadowBias", 2, 1),
};
constexpr E kL13Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr ConstantLayout kL13{{{{kL13Slot0, 3}, {kL13Slot1, 1}, {}, {}, {}, {}, {}, {}}}};

// Puts ShadowMatrix between the matrices and ShadowBias, so ShadowBias is the fourth entry here
// but the third in kL12Slot0. The two lists are not interchangeable even where a shader ignores
// the extra matrix.
constexpr E kL14Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ShadowMatrix", 0, 1),
    entry("ShadowBias", 2, 1),
};
// Used by the QMD0 variants 0x10030121 and 0x100101e1. These equal 0x30121 and 0x101e1 with the
// bit 0x10000000 added, and those two rows use kL4. The added bit thus selects another row, other
// byte code and a layout with two more entries.
constexpr ConstantLayout kL14{{{{kL14Slot0, 4}, {}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL15Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ShadowMatrix", 0, 1),
    entry("ShadowBias", 2, 1),
};
constexpr E kL15Slot1[] = {
    entry("Bone", 1, 256),
};
// The Bone counterpart of kL14, for the QMD0 variants 0x100101e7, 0x100103e7 and 0x100101ff. QMD0
// with 0x1101e7 has no row with the 0x10000000 bit, so not every variant comes in both forms.
constexpr ConstantLayout kL15{{{{kL15Slot0, 4}, {kL15Slot1, 1}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL16Slot1[] = {
    entry("InTextureSizePercentage", 2, 1),
    entry("ScreenSize", 2, 1),
};
// Slot 0 is empty while slot 1 is filled, so the leading empty pair must stay. Without it the list
// would slide into slot 0 and no longer line up with the other layouts that carry these two
// entries in slot 1. PECP, SMA0 to SMA2 and FXA0 in the core table use it.
constexpr ConstantLayout kL16{{{{}, {kL16Slot1, 2}, {}, {}, {}, {}, {}, {}}}};

// Weight uses type 3 with two elements. kL18Slot0 has the same Weight without PostEffectParam
// before it, so Weight is the second entry here and the first there.
constexpr E kL17Slot0[] = {
    entry("PostEffectParam", 2, 1),
    entry("Weight", 3, 2),
};
constexpr E kL17Slot1[] = {
    entry("InTextureSizePercentage", 2, 1),
    entry("ScreenSize", 2, 1),
};
constexpr ConstantLayout kL17{{{{kL17Slot0, 2}, {kL17Slot1, 2}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL18Slot0[] = {
    entry("Weight", 3, 2),
};
constexpr E kL18Slot1[] = {
    entry("InTextureSizePercentage", 2, 1),
    entry("ScreenSize", 2, 1),
};
// Used by GLD0, BLH0, BLV0, SBB0 and RDAL. GUSW and GUSH take kL17 instead, which has one more
// entry in slot 0.
constexpr ConstantLayout kL18{{{{kL18Slot0, 1}, {kL18Slot1, 2}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL19Slot0[] = {
    entry("Focus", 2, 1),
    entry("Projection", 2, 1),
};
constexpr E kL19Slot1[] = {
    entry("InTextureSizePercentage", 2, 1),
    entry("ScreenSize", 2, 1),
};
// DOF0 and DOF1 both point here and also name the same vertex and pixel byte code, so in this
// table the two codes differ by nothing but their key.
constexpr ConstantLayout kL19{{{{kL19Slot0, 2}, {kL19Slot1, 2}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL20Slot0[] = {
    entry("PostEffectParam", 2, 1),
    entry("PostEffectMask", 2, 1),
};
constexpr E kL20Slot1[] = {
    entry("InTextureSizePercentage", 2, 1),
    entry("ScreenSize", 2, 1),
};
// Only GMMC uses this layout. Its slot 0 is that of kL21 with PostEffectMask added behind
// PostEffectParam, so the shared entry keeps its place.
constexpr ConstantLayout kL20{{{{kL20Slot0, 2}, {kL20Slot1, 2}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL21Slot0[] = {
    entry("PostEffectParam", 2, 1),
};
constexpr E kL21Slot1[] = {
    entry("InTextureSizePercentage", 2, 1),
    entry("ScreenSize", 2, 1),
};
// Used by CAS3, CAS5, CAS7, LDTH, LDTV and TONE. The three CAS codes share one vertex byte code
// and differ in their pixel rows, and LDTH and LDTV do the same.
constexpr ConstantLayout kL21{{{{kL21Slot0, 1}, {kL21Slot1, 2}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL22Slot0[] = {
    entry("ViewProject", 0, 1),  entry("Local", 0, 1),      entry("ScreenSize", 2, 1),
    entry("ShadowMatrix", 0, 1), entry("ShadowBias", 2, 1), entry("CastShadowColor", 2, 1),
};
constexpr E kL22Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL22Slot2[] = {
    entry("Param", 5, 32),
    entry("Timer", 5, 4),
};
constexpr E kL22Slot3[] = {
    entry("LocalInv", 0, 1),       entry("ViewInv", 0, 1),          entry("LightDirection", 2, 1),
    entry("EffectLightDir", 2, 1), entry("EffectLightColor", 2, 1),
};
// Nineteen entries: six lines of three and one last entry. The layout below repeats that 19 by
// hand, and kL23Slot5 and kL24Slot5 are separate copies of the list, so an added constant means
// three lists and three numbers to change.
constexpr E kL22Slot5[] = {
    entry("FogColor", 5, 3),       entry("FogPower", 4, 1),         entry("FogStart", 4, 1),
    entry("FogRange", 4, 1),       entry("OutlineBase", 4, 1),      entry("OutlineMin", 4, 1),
    entry("OutlineMax", 4, 1),     entry("PrintShadowColor", 5, 3), entry("PrintShadowAlpha", 4, 1),
    entry("DitherStart", 4, 1),    entry("DitherRange", 4, 1),      entry("HighlightColor", 5, 3),
    entry("HighlightPower", 4, 1), entry("HighlightRange", 4, 1),   entry("Color", 2, 1),
    entry("AppRimPower", 4, 1),    entry("AppRimRange", 4, 1),      entry("AppRimAlpha", 4, 1),
    entry("AppRimColor", 5, 3),
};
// Slot 4 is empty and slot 5 is filled, so the fifth brace pair has to remain. In the hmk table
// this layout goes with the variants whose low hex digit is 7 or f; those ending in 1 use kL23 or
// kL24.
constexpr ConstantLayout kL22{
    {{{kL22Slot0, 6}, {kL22Slot1, 1}, {kL22Slot2, 2}, {kL22Slot3, 5}, {}, {kL22Slot5, 19}, {}, {}}}};

constexpr E kL23Slot0[] = {
    entry("ViewProject", 0, 1),  entry("Local", 0, 1),      entry("ScreenSize", 2, 1),
    entry("ShadowMatrix", 0, 1), entry("ShadowBias", 2, 1), entry("CastShadowColor", 2, 1),
};
constexpr E kL23Slot2[] = {
    entry("Param", 5, 32),
    entry("Timer", 5, 4),
};
constexpr E kL23Slot3[] = {
    entry("LocalInv", 0, 1),       entry("ViewInv", 0, 1),          entry("LightDirection", 2, 1),
    entry("EffectLightDir", 2, 1), entry("EffectLightColor", 2, 1),
};
constexpr E kL23Slot5[] = {
    entry("FogColor", 5, 3),       entry("FogPower", 4, 1),         entry("FogStart", 4, 1),
    entry("FogRange", 4, 1),       entry("OutlineBase", 4, 1),      entry("OutlineMin", 4, 1),
    entry("OutlineMax", 4, 1),     entry("PrintShadowColor", 5, 3), entry("PrintShadowAlpha", 4, 1),
    entry("DitherStart", 4, 1),    entry("DitherRange", 4, 1),      entry("HighlightColor", 5, 3),
    entry("HighlightPower", 4, 1), entry("HighlightRange", 4, 1),   entry("Color", 2, 1),
    entry("AppRimPower", 4, 1),    entry("AppRimRange", 4, 1),      entry("AppRimAlpha", 4, 1),
    entry("AppRimColor", 5, 3),
};
// Equal to kL22 except that slot 1 is empty, because there is no Bone list. The empty pair keeps
// the remaining lists in slots 2, 3 and 5, the same positions they have in kL22, so a constant
// both layouts carry is found in the same slot.
constexpr ConstantLayout kL23{
    {{{kL23Slot0, 6}, {}, {kL23Slot2, 2}, {kL23Slot3, 5}, {}, {kL23Slot5, 19}, {}, {}}}};

constexpr E kL24Slot0[] = {
    entry("ViewProject", 0, 1),  entry("Local", 0, 1),      entry("ScreenSize", 2, 1),
    entry("ShadowMatrix", 0, 1), entry("ShadowBias", 2, 1), entry("CastShadowColor", 2, 1),
};
constexpr E kL24Slot2[] = {
    entry("Param", 5, 32),
    entry("Timer", 5, 4),
};
// Differs from kL23Slot3 by the sixth entry, WindDir, placed last so that the five shared entries
// keep their order. This is the only place where kL24 departs from kL23.
constexpr E kL24Slot3[] = {
    entry("LocalInv", 0, 1),       entry("ViewInv", 0, 1),          entry("LightDirection", 2, 1),
    entry("EffectLightDir", 2, 1), entry("EffectLightColor", 2, 1), entry("WindDir", 2, 1),
};
constexpr E kL24Slot5[] = {
    entry("FogColor", 5, 3),       entry("FogPower", 4, 1),         entry("FogStart", 4, 1),
    entry("FogRange", 4, 1),       entry("OutlineBase", 4, 1),      entry("OutlineMin", 4, 1),
    entry("OutlineMax", 4, 1),     entry("PrintShadowColor", 5, 3), entry("PrintShadowAlpha", 4, 1),
    entry("DitherStart", 4, 1),    entry("DitherRange", 4, 1),      entry("HighlightColor", 5, 3),
    entry("HighlightPower", 4, 1), entry("HighlightRange", 4, 1),   entry("Color", 2, 1),
    entry("AppRimPower", 4, 1),    entry("AppRimRange", 4, 1),      entry("AppRimAlpha", 4, 1),
    entry("AppRimColor", 5, 3),
};
// Used by two rows of the hmk table, GRL0 with 0x70121 and ZPP0 with 0x10101. The other ZPP0
// variants take kL23 or kL22, so one code may need three layouts depending on its variant.
constexpr ConstantLayout kL24{
    {{{kL24Slot0, 6}, {}, {kL24Slot2, 2}, {kL24Slot3, 6}, {}, {kL24Slot5, 19}, {}, {}}}};

// This slot 0 opens kL25 to kL28, kL30 to kL33, kL35 and kL38. It contains no ViewProject or
// Local; in these layouts those two are in slot 3.
constexpr E kL25Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL25Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL25Slot2[] = {
    entry("Param", 5, 32),
};
constexpr E kL25Slot3[] = {
    entry("ViewProject", 0, 1),         entry("Local", 0, 1),
    entry("ColorScale", 2, 1),          entry("FieldColorScale", 2, 1),
    entry("CharaDemoLightColor", 3, 2), entry("CustomToonShadow", 2, 1),
};
// These ten entries, in this order, fill slot 4 of kL25 to kL33, kL35 and kL36. Each of the eleven
// layouts has its own copy, so a change meant for the whole group has to be made eleven times,
// together with the count 10 in each layout.
constexpr E kL25Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
// The base of a small family: kL26, kL27 and kL28 repeat slots 0 to 4 and add one entry in slot 5.
// Most rows for skin, face and outline byte code at the top of the sky table use it, including
// variants such as 0x10121 that lack the 0x6 bits, so a filled Bone slot does not by itself mean
// that such a variant is in use.
constexpr ConstantLayout kL25{
    {{{kL25Slot0, 3}, {kL25Slot1, 1}, {kL25Slot2, 1}, {kL25Slot3, 6}, {kL25Slot4, 10}, {}, {}, {}}}};

constexpr E kL26Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL26Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL26Slot2[] = {
    entry("Param", 5, 32),
};
constexpr E kL26Slot3[] = {
    entry("ViewProject", 0, 1),         entry("Local", 0, 1),
    entry("ColorScale", 2, 1),          entry("FieldColorScale", 2, 1),
    entry("CharaDemoLightColor", 3, 2), entry("CustomToonShadow", 2, 1),
};
constexpr E kL26Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
// One entry of five elements, so the count in the layout is 1 and not 5. The number in a layout
// counts entries, and the elements of an entry are counted in the entry itself.
constexpr E kL26Slot5[] = {
    entry("CustomBlendColor", 3, 5),
};
// Used by SC00 and SC10. Since slots 0 to 4 are the same as in kL25, moving a row between the two
// layouts affects only whether slot 5 holds CustomBlendColor.
constexpr ConstantLayout kL26{{{{kL26Slot0, 3},
                                {kL26Slot1, 1},
                                {kL26Slot2, 1},
                                {kL26Slot3, 6},
                                {kL26Slot4, 10},
                                {kL26Slot5, 1},
                                {},
                                {}}}};

constexpr E kL27Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL27Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL27Slot2[] = {
    entry("Param", 5, 32),
};
constexpr E kL27Slot3[] = {
    entry("ViewProject", 0, 1),         entry("Local", 0, 1),
    entry("ColorScale", 2, 1),          entry("FieldColorScale", 2, 1),
    entry("CharaDemoLightColor", 3, 2), entry("CustomToonShadow", 2, 1),
};
constexpr E kL27Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
constexpr E kL27Slot5[] = {
    entry("UniformNumberColor", 3, 3),
};
// For SUN0 only. Its slot 5 entry has the same type and count as the one in kL28, but the names
// hash differently, so the two layouts cannot stand in for each other.
constexpr ConstantLayout kL27{{{{kL27Slot0, 3},
                                {kL27Slot1, 1},
                                {kL27Slot2, 1},
                                {kL27Slot3, 6},
                                {kL27Slot4, 10},
                                {kL27Slot5, 1},
                                {},
                                {}}}};

constexpr E kL28Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL28Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL28Slot2[] = {
    entry("Param", 5, 32),
};
constexpr E kL28Slot3[] = {
    entry("ViewProject", 0, 1),         entry("Local", 0, 1),
    entry("ColorScale", 2, 1),          entry("FieldColorScale", 2, 1),
    entry("CharaDemoLightColor", 3, 2), entry("CustomToonShadow", 2, 1),
};
constexpr E kL28Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
constexpr E kL28Slot5[] = {
    entry("HairGradationColor", 3, 3),
};
// Used by SH00, SH02, SHG0 and SHO0, including the two rows whose byte code does not have grad in
// its name.
constexpr ConstantLayout kL28{{{{kL28Slot0, 3},
                                {kL28Slot1, 1},
                                {kL28Slot2, 1},
                                {kL28Slot3, 6},
                                {kL28Slot4, 10},
                                {kL28Slot5, 1},
                                {},
                                {}}}};

constexpr E kL29Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ViewInv", 0, 1),
};
constexpr E kL29Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL29Slot2[] = {
    entry("InstancingParam", 2, 1),
};
constexpr E kL29Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
// Slot 3 is empty here, since ViewProject and Local are in slot 0 together with ViewInv. The empty
// pair keeps the ten-entry list in slot 4, where the neighbouring layouts have it. AUD0 and AU00
// both use this layout with the same byte code.
constexpr ConstantLayout kL29{
    {{{kL29Slot0, 3}, {kL29Slot1, 1}, {kL29Slot2, 1}, {}, {kL29Slot4, 10}, {}, {}, {}}}};

constexpr E kL30Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL30Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL30Slot2[] = {
    entry("Param", 5, 32),
};
// View comes before ViewProject and Local, whereas kL25Slot3 begins with those two. Only
// ColorScale follows, so the list has four entries against six there. SSM0 is the only row that
// uses it.
constexpr E kL30Slot3[] = {
    entry("View", 0, 1),
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ColorScale", 2, 1),
};
constexpr E kL30Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
constexpr ConstantLayout kL30{
    {{{kL30Slot0, 3}, {kL30Slot1, 1}, {kL30Slot2, 1}, {kL30Slot3, 4}, {kL30Slot4, 10}, {}, {}, {}}}};

constexpr E kL31Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL31Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL31Slot2[] = {
    entry("Param", 5, 32),
};
// LocalIT follows Local as a third entry; kL32Slot3 begins with the same three and kL33Slot3
// consists of them. Keeping this common beginning lets the three layouts be compared at a glance.
constexpr E kL31Slot3[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("LocalIT", 0, 1),
};
constexpr E kL31Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
// Three groups of eight entries, numbered 0 to 2 in their names and listed in the same inner
// order: type, position, colour, intensity, direction, cone angle, fall-off and attenuation scale.
// That makes 3 x 8 = 24, the count in the layout. A fourth group would raise it to 32, and
// kL32Slot5 is a second copy that would need the same edit.
constexpr E kL31Slot5[] = {
    entry("BgLight0Type", 4, 1),       entry("BgLight0Pos", 5, 3),        entry("BgLight0Color", 5, 3),
    entry("BgLight0Intensity", 4, 1),  entry("BgLight0Dir", 5, 3),        entry("BgLight0ConeAngle", 4, 1),
    entry("BgLight0FallOff", 4, 1),    entry("BgLight0AttenScale", 4, 1), entry("BgLight1Type", 4, 1),
    entry("BgLight1Pos", 5, 3),        entry("BgLight1Color", 5, 3),      entry("BgLight1Intensity", 4, 1),
    entry("BgLight1Dir", 5, 3),        entry("BgLight1ConeAngle", 4, 1),  entry("BgLight1FallOff", 4, 1),
    entry("BgLight1AttenScale", 4, 1), entry("BgLight2Type", 4, 1),       entry("BgLight2Pos", 5, 3),
    entry("BgLight2Color", 5, 3),      entry("BgLight2Intensity", 4, 1),  entry("BgLight2Dir", 5, 3),
    entry("BgLight2ConeAngle", 4, 1),  entry("BgLight2FallOff", 4, 1),    entry("BgLight2AttenScale", 4, 1),
};
// The most used layout for the BgPbr byte code in the sky table. Rows named Lite and NoLight point
// here too, so they carry the full BgLight list as well, and trimming slot 5 for one of them would
// need a layout of its own.
constexpr ConstantLayout kL31{{{{kL31Slot0, 3},
                                {kL31Slot1, 1},
                                {kL31Slot2, 1},
                                {kL31Slot3, 3},
                                {kL31Slot4, 10},
                                {kL31Slot5, 24},
                                {},
                                {}}}};

constexpr E kL32Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL32Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL32Slot2[] = {
    entry("Param", 5, 32),
};
// The first three entries are those of kL31Slot3; the last three are added for the rows SBT0, LBT0
// and NBT0. CascadeShadowMatrix has eight elements but counts as one entry, which gives the 6 in
// the layout.
constexpr E kL32Slot3[] = {
    entry("ViewProject", 0, 1),         entry("Local", 0, 1),           entry("LocalIT", 0, 1),
    entry("CascadeShadowMatrix", 1, 8), entry("CastShadowColor", 2, 1), entry("ShadowAttenuationParam", 2, 1),
};
constexpr E kL32Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
constexpr E kL32Slot5[] = {
    entry("BgLight0Type", 4, 1),       entry("BgLight0Pos", 5, 3),        entry("BgLight0Color", 5, 3),
    entry("BgLight0Intensity", 4, 1),  entry("BgLight0Dir", 5, 3),        entry("BgLight0ConeAngle", 4, 1),
    entry("BgLight0FallOff", 4, 1),    entry("BgLight0AttenScale", 4, 1), entry("BgLight1Type", 4, 1),
    entry("BgLight1Pos", 5, 3),        entry("BgLight1Color", 5, 3),      entry("BgLight1Intensity", 4, 1),
    entry("BgLight1Dir", 5, 3),        entry("BgLight1ConeAngle", 4, 1),  entry("BgLight1FallOff", 4, 1),
    entry("BgLight1AttenScale", 4, 1), entry("BgLight2Type", 4, 1),       entry("BgLight2Pos", 5, 3),
    entry("BgLight2Color", 5, 3),      entry("BgLight2Intensity", 4, 1),  entry("BgLight2Dir", 5, 3),
    entry("BgLight2ConeAngle", 4, 1),  entry("BgLight2FallOff", 4, 1),    entry("BgLight2AttenScale", 4, 1),
};
constexpr ConstantLayout kL32{{{{kL32Slot0, 3},
                                {kL32Slot1, 1},
                                {kL32Slot2, 1},
                                {kL32Slot3, 6},
                                {kL32Slot4, 10},
                                {kL32Slot5, 24},
                                {},
                                {}}}};

constexpr E kL33Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL33Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL33Slot2[] = {
    entry("Param", 5, 32),
};
constexpr E kL33Slot3[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("LocalIT", 0, 1),
};
constexpr E kL33Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
// Equal to kL31 without the BgLight list in slot 5. It serves eight rows of the sky table, from
// SNO0 to SMO0, which do not use BgPbr byte code.
constexpr ConstantLayout kL33{
    {{{kL33Slot0, 3}, {kL33Slot1, 1}, {kL33Slot2, 1}, {kL33Slot3, 3}, {kL33Slot4, 10}, {}, {}, {}}}};

// All seven constants sit in slot 0, even those that other layouts spread out: InstancingParam is
// in slot 2 of kL29, and CascadeShadowMatrix is in slot 3 of kL32 and kL35. Only STO0 uses this
// layout.
constexpr E kL34Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ColorScale", 2, 1),
    entry("InstancingParam", 2, 1),
    entry("CascadeShadowMatrix", 1, 8),
    entry("CastShadowColor", 2, 1),
    entry("ShadowAttenuationParam", 2, 1),
};
constexpr ConstantLayout kL34{{{{kL34Slot0, 7}, {}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL35Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL35Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL35Slot2[] = {
    entry("Param", 5, 32),
};
// Has CascadeShadowMatrix and ShadowAttenuationParam like kL32Slot3, but neither LocalIT nor
// CastShadowColor, which leaves four entries.
constexpr E kL35Slot3[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("CascadeShadowMatrix", 1, 8),
    entry("ShadowAttenuationParam", 2, 1),
};
constexpr E kL35Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
// For the three SCS0 variants 0x10127, 0x10327 and 0x1013f, which name three different byte codes
// but share this one layout.
constexpr ConstantLayout kL35{
    {{{kL35Slot0, 3}, {kL35Slot1, 1}, {kL35Slot2, 1}, {kL35Slot3, 4}, {kL35Slot4, 10}, {}, {}, {}}}};

constexpr E kL36Slot0[] = {
    entry("Local", 0, 1),
    entry("ViewProject", 0, 1),
    entry("View", 0, 1),
    entry("Project", 0, 1),
};
constexpr E kL36Slot4[] = {
    entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),        entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),        entry("OutlineMax", 4, 1),
    entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1), entry("OutlineBase", 4, 1),
    entry("DirtTextureRate", 4, 1),
};
// Slots 1 to 3 are empty so that the ten-entry list stays in slot 4. SSDC and SHDC use it with
// variant 0x101, which has no 0x6 bits, in line with the missing Bone list.
constexpr ConstantLayout kL36{{{{kL36Slot0, 4}, {}, {}, {}, {kL36Slot4, 10}, {}, {}, {}}}};

constexpr E kL37Slot0[] = {
    entry("ViewProject", 0, 1),       entry("Local", 0, 1),
    entry("LocalInv", 0, 1),          entry("ShadowMatrix", 0, 1),
    entry("ShadowFieldMatrix", 0, 1), entry("View", 0, 1),
    entry("ViewInv", 0, 1),           entry("Project", 0, 1),
    entry("WorldViewProject", 0, 1),
};
constexpr E kL37Slot1[] = {
    entry("Bone", 1, 256),
};
// Twenty-six entries: eight lines of three and a last line of two. FogColor, FogPower, FogStart
// and FogRange close the list here, while in kL25 the same four names are in slot 4, another case
// where a name alone does not tell the slot.
constexpr E kL37Slot2[] = {
    entry("ColorScale", 2, 1),      entry("LightDirection", 2, 1),     entry("EyeDirection", 2, 1),
    entry("EyePos", 2, 1),          entry("HighLightDirection", 2, 1), entry("HighLightColor", 2, 1),
    entry("CameraParam", 2, 1),     entry("AlphaParam", 2, 1),         entry("FieldShadowColor", 2, 1),
    entry("FieldColorScale", 2, 1), entry("CharaParameter", 2, 1),     entry("SasParameter", 2, 1),
    entry("CharaPosition", 2, 1),   entry("RimParam", 2, 1),           entry("AddRimParam", 2, 1),
    entry("GrayScale", 2, 1),       entry("SoftParticle", 2, 1),       entry("NeckOffset", 2, 1),
    entry("CastShadowColor", 2, 1), entry("ShadowBias", 2, 1),         entry("Dither", 2, 1),
    entry("CameraFocus", 2, 1),     entry("FogColor", 5, 3),           entry("FogPower", 4, 1),
    entry("FogStart", 4, 1),        entry("FogRange", 4, 1),
};
constexpr E kL37Slot3[] = {
    entry("UVOffset", 2, 1),         entry("UVOffset2", 2, 1),    entry("UVScale", 2, 1),
    entry("UVScale2", 2, 1),         entry("OutlineColor", 2, 1), entry("RendOffset", 2, 1),
    entry("BendPower", 2, 1),        entry("MaskParam", 2, 1),    entry("ToonLightDir", 2, 1),
    entry("ToonTextureParam", 2, 1),
};
constexpr E kL37Slot4[] = {
    entry("Param", 5, 32),
};
// CascadeBorder and ExShadowParam are the two entries that combine type 2 with a count of 2.
// CascadeMatrix has four elements, and its name differs from CascadeShadowMatrix in kL32, so the
// two hash differently and are separate constants.
constexpr E kL37Slot5[] = {
    entry("CascadeMatrix", 1, 4), entry("CascadeBorder", 2, 2), entry("CascadeValid", 2, 1),
    entry("ShadowParam", 2, 1),   entry("ShadowDir", 2, 1),     entry("VariantPower", 2, 1),
    entry("ExShadowParam", 2, 2),
};
constexpr E kL37Slot6[] = {
    entry("ViewProjectMatrixPre", 0, 1), entry("ModelMatrixPre", 0, 1), entry("ViewMatrixPre", 0, 1),
    entry("VelocityParam", 2, 1),        entry("SpParam", 2, 1),
};
// Same type and count as Bone, under another name and in slot 7. If the Bone count of 256 ever
// changes, check whether this one has to follow.
constexpr E kL37Slot7[] = {
    entry("MatrixPre", 1, 256),
};
// The only layout that fills all eight slots, so there is no room for another list and a new
// constant has to join an existing one. Only rows of the game table use it, and they use it
// whether or not their variant has the 0x6 bits.
constexpr ConstantLayout kL37{{{{kL37Slot0, 9},
                                {kL37Slot1, 1},
                                {kL37Slot2, 26},
                                {kL37Slot3, 10},
                                {kL37Slot4, 1},
                                {kL37Slot5, 7},
                                {kL37Slot6, 5},
                                {kL37Slot7, 1}}}};

constexpr E kL38Slot0[] = {
    entry("ViewInv", 0, 1),
    entry("LightDirection", 2, 1),
    entry("Timer", 5, 4),
};
constexpr E kL38Slot1[] = {
    entry("Bone", 1, 256),
};
constexpr E kL38Slot2[] = {
    entry("Param", 5, 32),
};
constexpr E kL38Slot3[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ShadowMatrix", 0, 1),
};
// Gathers entries that other layouts keep apart: VertexColorMask comes first, the fog entries
// follow MaterialID, and ColorScale and SasParameter, which are in slot 2 of kL37, are near the
// end. The order differs from kL25Slot4, so neither list can replace the other.
constexpr E kL38Slot4[] = {
    entry("VertexColorMask", 5, 8), entry("MaterialID", 4, 1),      entry("FogColor", 5, 3),
    entry("FogPower", 4, 1),        entry("FogStart", 4, 1),        entry("FogRange", 4, 1),
    entry("OutlineMax", 4, 1),      entry("ToonShadowParam", 2, 1), entry("ProgramRimParam", 2, 1),
    entry("ColorScale", 2, 1),      entry("SasParameter", 2, 1),    entry("ProgramSkinParam", 2, 1),
};
// ShadowMatrixArray with four elements and the single ShadowMatrix in slot 3 are two constants
// with separate names and hashes. Setting one does not address the other.
constexpr E kL38Slot5[] = {
    entry("ShadowMatrixArray", 1, 4),
    entry("CastShadowColor", 2, 1),
    entry("ShadowAttenuationParam", 2, 1),
    entry("ShadowBias", 2, 1),
};
// Used in the game table by rows both with and without the 0x10000000 bit. HSK0 with 0x103e7 and
// with 0x100103e7 name different byte code but point here alike, unlike the QMD0 rows of the core
// table, where that bit goes along with a change from kL4 to kL14.
constexpr ConstantLayout kL38{{{{kL38Slot0, 3},
                                {kL38Slot1, 1},
                                {kL38Slot2, 1},
                                {kL38Slot3, 3},
                                {kL38Slot4, 12},
                                {kL38Slot5, 4},
                                {},
                                {}}}};

constexpr E kL39Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("ShadowBias", 2, 1),
    entry("VertexColorMask", 5, 8),
};
constexpr E kL39Slot1[] = {
    entry("Bone", 1, 256),
};
// Equal to kL13 with VertexColorMask added at the end of slot 0. It serves SM00 with variant
// 0x107e7, which is in the game table although the other SM00 variants are in the core table.
constexpr ConstantLayout kL39{{{{kL39Slot0, 4}, {kL39Slot1, 1}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL40Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
    entry("Color", 2, 1),
    entry("GrayScale", 2, 1),
};
// Only FPE0 uses this layout. It is kL3 with GrayScale as a fourth entry, so the three shared
// entries keep their order.
constexpr ConstantLayout kL40{{{{kL40Slot0, 4}, {}, {}, {}, {}, {}, {}, {}}}};

constexpr E kL41Slot0[] = {
    entry("ViewProject", 0, 1),
    entry("Local", 0, 1),
};
constexpr E kL41Slot2[] = {
    entry("Param", 5, 32),
    entry("Timer", 5, 4),
};
// Nine entries, three lines of three. View, Project and ViewInv are here in slot 3 while
// ViewProject and Local stay in slot 0, so the matrices of this layout are split over two slots.
constexpr E kL41Slot3[] = {
    entry("View", 0, 1),       entry("Project", 0, 1),      entry("ViewInv", 0, 1),
    entry("LocalInv", 0, 1),   entry("NodeInv", 0, 1),      entry("LightDirection", 2, 1),
    entry("LightColor", 2, 1), entry("AmbientColor", 2, 1), entry("GlobalColor", 2, 1),
};
constexpr E kL41Slot4[] = {
    entry("TextureMatrix", 1, 2),
    entry("Color", 2, 1),
};
// No shader row points at this layout. It is returned by effectConstantLayout and by
// constantLayout(41), and both give the same object, so comparing the two addresses yields equal.
constexpr ConstantLayout kL41{
    {{{kL41Slot0, 2}, {}, {kL41Slot2, 2}, {kL41Slot3, 9}, {kL41Slot4, 2}, {}, {}, {}}}};

// Each row gives code, variant, byte code name and layout. The two together form the key: "QMD0"
// packs to 0x30444D51, so with variant 0x101e7 shaderKey gives 0x30444D51000101E7. The layout may
// be null, as for 2D00 with 0x10101 and 0x101 and for BRT0, so code that follows the pointer has
// to test it first. The 71 rows stand in the same key order as kVshaderPixel.
constexpr ShaderVertexRow kVshaderVertex[] = {
    {shaderCode("2D00"), 0x10101, "2D_vv.cso", nullptr},
    {shaderCode("2D00"), 0x101, "2D_pos_col_vv.cso", nullptr},
    {shaderCode("2D00"), 0x1, "2D_pos_vv.cso", &kL1},
    {shaderCode("2DDC"), 0x10101, "2D_depth_copy_vv.cso", &kL2},
    {shaderCode("3D00"), 0x310101, "3D_inst_buff_vv.cso", &kL3},
    {shaderCode("3D00"), 0x10101, "3D_vv.cso", &kL3},
    {shaderCode("3D00"), 0x101, "3D_pos_col_vv.cso", &kL3},
    {shaderCode("3D00"), 0x1, "3D_pos_vv.cso", &kL3},
    {shaderCode("QMD0"), 0x30121, "BGLX_vv.cso", &kL4},
    {shaderCode("QMD0"), 0x101e1, "Qmd_vv.cso", &kL4},
    {shaderCode("QMD0"), 0x101e7, "Qmd_Skin_vv.cso", &kL5},
    {shaderCode("QMD0"), 0x1101e7, "Qmd_Skin_inst_vv.cso", &kL5},
    {shaderCode("QMD0"), 0x103e7, "HUM1_vv.cso", &kL5},
    {shaderCode("QMD0"), 0x101ff, "Qmd_Skin8_vv.cso", &kL5},
    {shaderCode("QMRT"), 0x101e1, "Qmd_mrt_vv.cso", &kL6},
    {shaderCode("QMRT"), 0x30121, "BGLX_mrt_vv.cso", &kL6},
    {shaderCode("QMRT"), 0x101e7, "Qmd_Skin_mrt_vv.cso", &kL7},
    {shaderCode("QMRT"), 0x101ff, "Qmd_Skin8_mrt_vv.cso", &kL7},
    {shaderCode("QMRT"), 0x103e7, "HUM1_mrt_vv.cso", &kL7},
    {shaderCode("DLOC"), 0xff00001, "DeferredLightOnlyColor_vv.cso", &kL8},
    {shaderCode("DDCS"), 0xff00001, "DeferredDecal_vv.cso", &kL8},
    {shaderCode("UI00"), 0x10127, "UIBasic_vv.cso", &kL9},
    {shaderCode("UI01"), 0x10127, "UIMask_vv.cso", &kL9},
    {shaderCode("UI02"), 0x10127, "UIScroll_vv.cso", &kL9},
    {shaderCode("UI03"), 0x10127, "UIScrollMask_vv.cso", &kL9},
    {shaderCode("UIB0"), 0x10127, "UberUiBasic_vv.cso", &kL9},
    {shaderCode("UIM0"), 0x10127, "UberUiMask_vv.cso", &kL9},
    {shaderCode("FNT0"), 0x10101, "FontNormal_vv.cso", &kL10},
    {shaderCode("FNT1"), 0x10101, "FontSdf_vv.cso", &kL11},
    {shaderCode("FNTP"), 0x10101, "FontPicture_vv.cso", &kL10},
    {shaderCode("SM00"), 0x10001, "SM00_vv.cso", &kL12},
    {shaderCode("SM00"), 0x10007, "SM00_Skin_vv.cso", &kL13},
    {shaderCode("SM00"), 0x1001f, "SM00_Skin_e8_vv.cso", &kL13},
    {shaderCode("QMD0"), 0x10030121, "BGLX_Shadow_vv.cso", &kL14},
    {shaderCode("QMD0"), 0x100101e1, "Qmd_Shadow_vv.cso", &kL14},
    {shaderCode("QMD0"), 0x100101e7, "Qmd_Skin_Shadow_vv.cso", &kL15},
    {shaderCode("QMD0"), 0x100103e7, "HUM1_Shadow_vv.cso", &kL15},
    {shaderCode("QMD0"), 0x100101ff, "Qmd_Skin8_Shadow_vv.cso", &kL15},
    {shaderCode("PECP"), 0x10101, "PostEffectCopy_vv.cso", &kL16},
    {shaderCode("HILM"), 0x10101, "HighLuminance_vv.cso", &kL2},
    {shaderCode("GUSW"), 0x10101, "GaussianW_vv.cso", &kL17},
    {shaderCode("GUSH"), 0x10101, "GaussianH_vv.cso", &kL17},
    {shaderCode("GLD0"), 0x10101, "ScaleBufferGlareDetection_vv.cso", &kL18},
    {shaderCode("BLH0"), 0x10101, "ScaleBufferBlurHorizontal_vv.cso", &kL18},
    {shaderCode("BLV0"), 0x10101, "ScaleBufferBlurVertical_vv.cso", &kL18},
    {shaderCode("SBB0"), 0x10101, "ScaleBufferBloom_vv.cso", &kL18},
    {shaderCode("CLCR"), 0x10101, "ColorCorrect_vv.cso", &kL2},
    {shaderCode("HSCR"), 0x10101, "HsvCorrect_vv.cso", &kL2},
    {shaderCode("DOF0"), 0x10101, "DepthOfField_vv.cso", &kL19},
    {shaderCode("DOF1"), 0x10101, "DepthOfField_vv.cso", &kL19},
    {shaderCode("RDAL"), 0x10101, "RadialBlur_vv.cso", &kL18},
    {shaderCode("CLG0"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("CLG1"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("CLG2"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("CLG3"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("CLG4"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("CLG5"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("CLG6"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("CLG7"), 0x10101, "ColorGrading_vv.cso", &kL2},
    {shaderCode("GMMC"), 0x10101, "GammaCorrect_vv.cso", &kL20},
    {shaderCode("CAS3"), 0x10101, "ChromaticAberration_vv.cso", &kL21},
    {shaderCode("CAS5"), 0x10101, "ChromaticAberration_vv.cso", &kL21},
    {shaderCode("CAS7"), 0x10101, "ChromaticAberration_vv.cso", &kL21},
    {shaderCode("LDTH"), 0x10101, "LensDistortion_vv.cso", &kL21},
    {shaderCode("LDTV"), 0x10101, "LensDistortion_vv.cso", &kL21},
    {shaderCode("BRT0"), 0x10101, "Luminance_vv.cso", nullptr},
    {shaderCode("TONE"), 0x10101, "Tonemap_vv.cso", &kL21},
    {shaderCode("SMA0"), 0x10101, "SmaaEdgeDetection_vv.cso", &kL16},
    {shaderCode("SMA1"), 0x10101, "SmaaBlendingWeightCalculation_vv.cso", &kL16},
    {shaderCode("SMA2"), 0x10101, "SmaaNeighborhoodBlending_vv.cso", &kL16},
    {shaderCode("FXA0"), 0x10101, "fxaa_vv.cso", &kL16},
};
// Pixel rows carry no layout, so constants are described through the vertex row with the same key.
// Byte code is shared freely: six QMD0 variants name Qmd_p.cso, and UI02 and UI03 reuse the pixel
// code of UI00 and UI01. The sharing also runs the other way, since CLG0 to CLG7 have one vertex
// byte code and eight different pixel ones. A new shader needs a row in both arrays even when one
// side only repeats an existing name.
constexpr ShaderPixelRow kVshaderPixel[] = {
    {shaderCode("2D00"), 0x10101, "2D_p.cso"},
    {shaderCode("2D00"), 0x101, "2D_pos_col_p.cso"},
    {shaderCode("2D00"), 0x1, "2D_pos_p.cso"},
    {shaderCode("2DDC"), 0x10101, "2D_depth_copy_p.cso"},
    {shaderCode("3D00"), 0x310101, "3D_inst_buff_p.cso"},
    {shaderCode("3D00"), 0x10101, "3D_p.cso"},
    {shaderCode("3D00"), 0x101, "3D_pos_col_p.cso"},
    {shaderCode("3D00"), 0x1, "3D_pos_p.cso"},
    {shaderCode("QMD0"), 0x30121, "Qmd_p.cso"},
    {shaderCode("QMD0"), 0x101e1, "Qmd_p.cso"},
    {shaderCode("QMD0"), 0x101e7, "Qmd_p.cso"},
    {shaderCode("QMD0"), 0x1101e7, "Qmd_p.cso"},
    {shaderCode("QMD0"), 0x103e7, "Qmd_p.cso"},
    {shaderCode("QMD0"), 0x101ff, "Qmd_p.cso"},
    {shaderCode("QMRT"), 0x101e1, "Qmd_mrt_p.cso"},
    {shaderCode("QMRT"), 0x30121, "Qmd_mrt_p.cso"},
    {shaderCode("QMRT"), 0x101e7, "Qmd_mrt_p.cso"},
    {shaderCode("QMRT"), 0x101ff, "Qmd_mrt_p.cso"},
    {shaderCode("QMRT"), 0x103e7, "Qmd_mrt_p.cso"},
    {shaderCode("DLOC"), 0xff00001, "DeferredLightOnlyColor_p.cso"},
    {shaderCode("DDCS"), 0xff00001, "DeferredDecal_p.cso"},
    {shaderCode("UI00"), 0x10127, "UIBasic_p.cso"},
    {shaderCode("UI01"), 0x10127, "UIMask_p.cso"},
    {shaderCode("UI02"), 0x10127, "UIBasic_p.cso"},
    {shaderCode("UI03"), 0x10127, "UIMask_p.cso"},
    {shaderCode("UIB0"), 0x10127, "UberUiBasic_p.cso"},
    {shaderCode("UIM0"), 0x10127, "UberUiMask_p.cso"},
    {shaderCode("FNT0"), 0x10101, "FontNormal_p.cso"},
    {shaderCode("FNT1"), 0x10101, "FontSdf_p.cso"},
    {shaderCode("FNTP"), 0x10101, "FontPicture_p.cso"},
    {shaderCode("SM00"), 0x10001, "SM00_p.cso"},
    {shaderCode("SM00"), 0x10007, "SM00_p.cso"},
    {shaderCode("SM00"), 0x1001f, "SM00_p.cso"},
    {shaderCode("QMD0"), 0x10030121, "Qmd_Shadow_p.cso"},
    {shaderCode("QMD0"), 0x100101e1, "Qmd_Shadow_p.cso"},
    {shaderCode("QMD0"), 0x100101e7, "Qmd_Shadow_p.cso"},
    {shaderCode("QMD0"), 0x100103e7, "Qmd_Shadow_p.cso"},
    {shaderCode("QMD0"), 0x100101ff, "Qmd_Shadow_p.cso"},
    {shaderCode("PECP"), 0x10101, "PostEffectCopy_p.cso"},
    {shaderCode("HILM"), 0x10101, "HighLuminance_p.cso"},
    {shaderCode("GUSW"), 0x10101, "GaussianW_p.cso"},
    {shaderCode("GUSH"), 0x10101, "GaussianH_p.cso"},
    {shaderCode("GLD0"), 0x10101, "ScaleBufferGlareDetection_p.cso"},
    {shaderCode("BLH0"), 0x10101, "ScaleBufferBlurHorizontal_p.cso"},
    {shaderCode("BLV0"), 0x10101, "ScaleBufferBlurVertical_p.cso"},
    {shaderCode("SBB0"), 0x10101, "ScaleBufferBloom_p.cso"},
    {shaderCode("CLCR"), 0x10101, "ColorCorrect_p.cso"},
    {shaderCode("HSCR"), 0x10101, "HsvCorrect_p.cso"},
    {shaderCode("DOF0"), 0x10101, "DepthOfField_p.cso"},
    {shaderCode("DOF1"), 0x10101, "DepthOfField_p.cso"},
    {shaderCode("RDAL"), 0x10101, "RadialBlur_p.cso"},
    {shaderCode("CLG0"), 0x10101, "ColorGradingAll_p.cso"},
    {shaderCode("CLG1"), 0x10101, "ColorGradingAllBlend_p.cso"},
    {shaderCode("CLG2"), 0x10101, "ColorGradingChara_p.cso"},
    {shaderCode("CLG3"), 0x10101, "ColorGradingCharaBlend_p.cso"},
    {shaderCode("CLG4"), 0x10101, "ColorGradingBg_p.cso"},
    {shaderCode("CLG5"), 0x10101, "ColorGradingBgBlend_p.cso"},
    {shaderCode("CLG6"), 0x10101, "ColorGradingCharaBg_p.cso"},
    {shaderCode("CLG7"), 0x10101, "ColorGradingCharaBgBlend_p.cso"},
    {shaderCode("GMMC"), 0x10101, "GammaCorrect_p.cso"},
    {shaderCode("CAS3"), 0x10101, "ChromaticAberrationS3_p.cso"},
    {shaderCode("CAS5"), 0x10101, "ChromaticAberrationS5_p.cso"},
    {shaderCode("CAS7"), 0x10101, "ChromaticAberrationS7_p.cso"},
    {shaderCode("LDTH"), 0x10101, "LensDistortionHorizontal_p.cso"},
    {shaderCode("LDTV"), 0x10101, "LensDistortionVertical_p.cso"},
    {shaderCode("BRT0"), 0x10101, "Luminance_p.cso"},
    {shaderCode("TONE"), 0x10101, "Tonemap_p.cso"},
    {shaderCode("SMA0"), 0x10101, "SmaaEdgeDetection_p.cso"},
    {shaderCode("SMA1"), 0x10101, "SmaaBlendingWeightCalculation_p.cso"},
    {shaderCode("SMA2"), 0x10101, "SmaaNeighborhoodBlending_p.cso"},
    {shaderCode("FXA0"), 0x10101, "fxaa_p.cso"},
};

// Thirty-three rows whose layouts are kL22, kL23 or kL24, none of them null. BGD0, BGN0 and BGL0
// each appear twice, first with a variant ending in 1 and kL23, later with one ending in 7 and
// kL22. BGD0 with 0x70121 and with 0x70127 are thus two shaders, and the variant must match the
// layout chosen for the row.
constexpr ShaderVertexRow kHmkvsVertex[] = {
    {shaderCode("HMN0"), 0x103e7, "hmk_Human00_vv.cso", &kL22},
    {shaderCode("HMC0"), 0x103e7, "hmk_Human_cube_vv.cso", &kL22},
    {shaderCode("HMH0"), 0x107e7, "hmk_Human_hair_vv.cso", &kL22},
    {shaderCode("HML0"), 0x10327, "hmk_Human_lite_vv.cso", &kL22},
    {shaderCode("INO0"), 0x103e7, "hmk_Inorganic_vv.cso", &kL22},
    {shaderCode("INC0"), 0x103e7, "hmk_Inorganic_cube_vv.cso", &kL22},
    {shaderCode("INL0"), 0x10327, "hmk_Inorganic_lite_vv.cso", &kL22},
    {shaderCode("INN0"), 0x103e7, "hmk_Inorganic_nml_vv.cso", &kL22},
    {shaderCode("CW00"), 0x303e7, "hmk_Inorganic_Carbonvirus_vv.cso", &kL22},
    {shaderCode("BGC0"), 0x30121, "hmk_BG_cube_vv.cso", &kL23},
    {shaderCode("BDA0"), 0x70121, "hmk_BG_def_decal_alpha_vv.cso", &kL23},
    {shaderCode("BDM0"), 0x70121, "hmk_BG_def_decal_mask_vv.cso", &kL23},
    {shaderCode("BGD0"), 0x70121, "hmk_BG_def_vv.cso", &kL23},
    {shaderCode("BGL0"), 0x30121, "hmk_BG_lite_vv.cso", &kL23},
    {shaderCode("BGN0"), 0x701e1, "hmk_BG_nml_vv.cso", &kL23},
    {shaderCode("BGS0"), 0x10121, "hmk_BG_superlite_vv.cso", &kL23},
    {shaderCode("GRL0"), 0x70121, "hmk_grass_lightmap_vv.cso", &kL24},
    {shaderCode("WAT0"), 0x301e1, "hmk_water_vv.cso", &kL23},
    {shaderCode("WAP0"), 0x701e1, "hmk_water_prelight_vv.cso", &kL23},
    {shaderCode("SKY0"), 0x10121, "hmk_FlowSky_vv.cso", &kL23},
    {shaderCode("BGB0"), 0x70121, "hmk_BG_blink_vv.cso", &kL23},
    {shaderCode("FAKW"), 0x701e1, "hmk_FakeWindow_vv.cso", &kL23},
    {shaderCode("BGD0"), 0x70127, "hmk_BG_def_Skin_vv.cso", &kL22},
    {shaderCode("BGN0"), 0x701e7, "hmk_BG_nml_Skin_vv.cso", &kL22},
    {shaderCode("BGL0"), 0x30127, "hmk_BG_lite_Skin_vv.cso", &kL22},
    {shaderCode("OLN0"), 0x10327, "hmk_Outline_Bone_vv.cso", &kL22},
    {shaderCode("OLN0"), 0x1033f, "hmk_Outline_Bone8_vv.cso", &kL22},
    {shaderCode("OCW0"), 0x10327, "hmk_Outline_Carbonvirus_vv.cso", &kL22},
    {shaderCode("ZPP0"), 0x10001, "hmk_Prepass_vv.cso", &kL23},
    {shaderCode("ZPP0"), 0x1, "hmk_Prepass_Nalpha_vv.cso", &kL23},
    {shaderCode("ZPP0"), 0x10101, "hmk_Prepass_Grass_vv.cso", &kL24},
    {shaderCode("ZPP0"), 0x10007, "hmk_Prepass_Bone_vv.cso", &kL22},
    {shaderCode("ZPP0"), 0x7, "hmk_Prepass_Bone_Nalpha_vv.cso", &kL22},
};
// Lists the same 33 keys as kHmkvsVertex in the same order, and each name is that of the vertex
// row with _p in place of _vv. That naming holds for this table but not for all four, so the name
// is written out in each row and should not be derived.
constexpr ShaderPixelRow kHmkvsPixel[] = {
    {shaderCode("HMN0"), 0x103e7, "hmk_Human00_p.cso"},
    {shaderCode("HMC0"), 0x103e7, "hmk_Human_cube_p.cso"},
    {shaderCode("HMH0"), 0x107e7, "hmk_Human_hair_p.cso"},
    {shaderCode("HML0"), 0x10327, "hmk_Human_lite_p.cso"},
    {shaderCode("INO0"), 0x103e7, "hmk_Inorganic_p.cso"},
    {shaderCode("INC0"), 0x103e7, "hmk_Inorganic_cube_p.cso"},
    {shaderCode("INL0"), 0x10327, "hmk_Inorganic_lite_p.cso"},
    {shaderCode("INN0"), 0x103e7, "hmk_Inorganic_nml_p.cso"},
    {shaderCode("CW00"), 0x303e7, "hmk_Inorganic_Carbonvirus_p.cso"},
    {shaderCode("BGC0"), 0x30121, "hmk_BG_cube_p.cso"},
    {shaderCode("BDA0"), 0x70121, "hmk_BG_def_decal_alpha_p.cso"},
    {shaderCode("BDM0"), 0x70121, "hmk_BG_def_decal_mask_p.cso"},
    {shaderCode("BGD0"), 0x70121, "hmk_BG_def_p.cso"},
    {shaderCode("BGL0"), 0x30121, "hmk_BG_lite_p.cso"},
    {shaderCode("BGN0"), 0x701e1, "hmk_BG_nml_p.cso"},
    {shaderCode("BGS0"), 0x10121, "hmk_BG_superlite_p.cso"},
    {shaderCode("GRL0"), 0x70121, "hmk_grass_lightmap_p.cso"},
    {shaderCode("WAT0"), 0x301e1, "hmk_water_p.cso"},
    {shaderCode("WAP0"), 0x701e1, "hmk_water_prelight_p.cso"},
    {shaderCode("SKY0"), 0x10121, "hmk_FlowSky_p.cso"},
    {shaderCode("BGB0"), 0x70121, "hmk_BG_blink_p.cso"},
    {shaderCode("FAKW"), 0x701e1, "hmk_FakeWindow_p.cso"},
    {shaderCode("BGD0"), 0x70127, "hmk_BG_def_Skin_p.cso"},
    {shaderCode("BGN0"), 0x701e7, "hmk_BG_nml_Skin_p.cso"},
    {shaderCode("BGL0"), 0x30127, "hmk_BG_lite_Skin_p.cso"},
    {shaderCode("OLN0"), 0x10327, "hmk_Outline_Bone_p.cso"},
    {shaderCode("OLN0"), 0x1033f, "hmk_Outline_Bone8_p.cso"},
    {shaderCode("OCW0"), 0x10327, "hmk_Outline_Carbonvirus_p.cso"},
    {shaderCode("ZPP0"), 0x10001, "hmk_Prepass_p.cso"},
    {shaderCode("ZPP0"), 0x1, "hmk_Prepass_Nalpha_p.cso"},
    {shaderCode("ZPP0"), 0x10101, "hmk_Prepass_Grass_p.cso"},
    {shaderCode("ZPP0"), 0x10007, "hmk_Prepass_Bone_p.cso"},
    {shaderCode("ZPP0"), 0x7, "hmk_Prepass_Bone_Nalpha_p.cso"},
};

// Several codes are second keys for the same byte code and layout: SO00 repeats the 0x103e7 and
// 0x103ff rows of SS00, SO10 repeats SS10, SF04 repeats SF03, and SF02 and SFN0 are alike, as are
// SH02 and SHG0, AUD0 and AU00, and SFA0 and SFD0. When byte code is renamed, both keys have to be
// changed. SF00 shows the opposite case: one code with four variants, each with its own byte code.
constexpr ShaderVertexRow kSkyvsVertex[] = {
    {shaderCode("SS00"), 0x103e7, "sky_skin00_vv.cso", &kL25},
    {shaderCode("SS00"), 0x103ff, "sky_skin00_e8_vv.cso", &kL25},
    {shaderCode("SSO0"), 0x103e7, "sky_skin_outline_00_vv.cso", &kL25},
    {shaderCode("SSO0"), 0x103ff, "sky_skin_outline_00_e8_vv.cso", &kL25},
    {shaderCode("SSO0"), 0x10327, "sky_skin_cap_outline_00_vv.cso", &kL25},
    {shaderCode("SS00"), 0x10327, "sky_skin_cap_00_vv.cso", &kL25},
    {shaderCode("SS10"), 0x10327, "sky_skin01_vv.cso", &kL25},
    {shaderCode("SS10"), 0x1033f, "sky_skin01_e8_vv.cso", &kL25},
    {shaderCode("SC00"), 0x103e7, "sky_custom_skin00_vv.cso", &kL26},
    {shaderCode("SC10"), 0x10327, "sky_custom_skin01_vv.cso", &kL26},
    {shaderCode("SO00"), 0x103e7, "sky_skin00_vv.cso", &kL25},
    {shaderCode("SO10"), 0x10327, "sky_skin01_vv.cso", &kL25},
    {shaderCode("SO00"), 0x103ff, "sky_skin00_e8_vv.cso", &kL25},
    {shaderCode("SO10"), 0x1033f, "sky_skin01_e8_vv.cso", &kL25},
    {shaderCode("SUN0"), 0x10327, "sky_uniform_number00_vv.cso", &kL27},
    {shaderCode("SF03"), 0x10327, "sky_face_orig_normal00_vv.cso", &kL25},
    {shaderCode("SF03"), 0x1033f, "sky_face_orig_normal00_e8_vv.cso", &kL25},
    {shaderCode("SF04"), 0x10327, "sky_face_orig_normal00_vv.cso", &kL25},
    {shaderCode("SF04"), 0x1033f, "sky_face_orig_normal00_e8_vv.cso", &kL25},
    {shaderCode("SF00"), 0x10327, "sky_face00_vv.cso", &kL25},
    {shaderCode("SF02"), 0x10121, "sky_face_normal00_vv.cso", &kL25},
    {shaderCode("SFN0"), 0x10121, "sky_face_normal00_vv.cso", &kL25},
    {shaderCode("SF00"), 0x1033f, "sky_face00_e8_vv.cso", &kL25},
    {shaderCode("SFO0"), 0x10327, "sky_face_outline_00_vv.cso", &kL25},
    {shaderCode("SFO0"), 0x1033f, "sky_face_outline_00_e8_vv.cso", &kL25},
    {shaderCode("SF00"), 0x10127, "sky_faceline00_vv.cso", &kL25},
    {shaderCode("SF00"), 0x1013f, "sky_faceline00_e8_vv.cso", &kL25},
    {shaderCode("SH00"), 0x10327, "sky_hair00_vv.cso", &kL28},
    {shaderCode("SH02"), 0x10121, "sky_hair_grad00_vv.cso", &kL28},
    {shaderCode("SHG0"), 0x10121, "sky_hair_grad00_vv.cso", &kL28},
    {shaderCode("SHO0"), 0x10327, "sky_hair_outline_00_vv.cso", &kL28},
    {shaderCode("AUD0"), 0x10127, "sky_audience_base_vv.cso", &kL29},
    {shaderCode("AU00"), 0x10127, "sky_audience_base_vv.cso", &kL29},
    {shaderCode("SSM0"), 0x101e7, "sky_skill_model00_vv.cso", &kL30},
    {shaderCode("SB00"), 0x301e1, "sky_BgPbr_vv.cso", &kL31},
    {shaderCode("SB00"), 0x301e7, "sky_BgPbrBone_vv.cso", &kL31},
    {shaderCode("SB00"), 0x701e1, "sky_BgPbr_uv3_vv.cso", &kL31},
    {shaderCode("SBE0"), 0x301e1, "sky_BgPbr_emissive_vv.cso", &kL31},
    {shaderCode("SBT0"), 0x701e1, "sky_BgPbr_turf_vv.cso", &kL32},
    {shaderCode("SVA0"), 0x301e1, "sky_BgPbr_VtxAnim_vv.cso", &kL31},
    {shaderCode("STA0"), 0x701e1, "sky_BgPbr_FlagAnim_vv.cso", &kL31},
    {shaderCode("SA00"), 0x301e1, "sky_BgPbr_Addmap_vv.cso", &kL31},
    {shaderCode("SAE0"), 0x301e1, "sky_BgPbr_emissive_Addmap_vv.cso", &kL31},
    {shaderCode("SAA0"), 0x301e1, "sky_BgPbr_VtxAnim_Addmap_vv.cso", &kL31},
    {shaderCode("SBF0"), 0x301e1, "sky_BgPbr_Foliage_vv.cso", &kL31},
    {shaderCode("SOP0"), 0x301e1, "sky_BgPbr_Glass_vv.cso", &kL31},
    {shaderCode("LB00"), 0x30121, "sky_BgPbr_Lite_vv.cso", &kL31},
    {shaderCode("LB00"), 0x30127, "sky_BgPbrBone_Lite_vv.cso", &kL31},
    {shaderCode("LB00"), 0x70121, "sky_BgPbr_uv3_Lite_vv.cso", &kL31},
    {shaderCode("LBE0"), 0x30121, "sky_BgPbr_emissive_Lite_vv.cso", &kL31},
    {shaderCode("LBT0"), 0x70121, "sky_BgPbr_turf_Lite_vv.cso", &kL32},
    {shaderCode("LVA0"), 0x30121, "sky_BgPbr_VtxAnim_Lite_vv.cso", &kL31},
    {shaderCode("LTA0"), 0x70121, "sky_BgPbr_FlagAnim_Lite_vv.cso", &kL31},
    {shaderCode("LA00"), 0x30121, "sky_BgPbr_Addmap_Lite_vv.cso", &kL31},
    {shaderCode("LAE0"), 0x30121, "sky_BgPbr_emissive_Addmap_Lite_vv.cso", &kL31},
    {shaderCode("LAA0"), 0x30121, "sky_BgPbr_VtxAnim_Addmap_Lite_vv.cso", &kL31},
    {shaderCode("LBS0"), 0x30121, "sky_BgPbr_SpeLite_vv.cso", &kL31},
    {shaderCode("LBF0"), 0x30121, "sky_BgPbr_Foliage_Lite_vv.cso", &kL31},
    {shaderCode("NB00"), 0x30121, "sky_BgPbr_NoLight_vv.cso", &kL31},
    {shaderCode("NB00"), 0x30127, "sky_BgPbrBone_NoLight_vv.cso", &kL31},
    {shaderCode("NB00"), 0x70121, "sky_BgPbr_uv3_NoLight_vv.cso", &kL31},
    {shaderCode("NBE0"), 0x30121, "sky_BgPbr_emissive_NoLight_vv.cso", &kL31},
    {shaderCode("NBT0"), 0x70121, "sky_BgPbr_turf_NoLight_vv.cso", &kL32},
    {shaderCode("NVA0"), 0x30121, "sky_BgPbr_VtxAnim_NoLight_vv.cso", &kL31},
    {shaderCode("NTA0"), 0x70121, "sky_BgPbr_FlagAnim_NoLight_vv.cso", &kL31},
    {shaderCode("NA00"), 0x30121, "sky_BgPbr_Addmap_NoLight_vv.cso", &kL31},
    {shaderCode("NAE0"), 0x30121, "sky_BgPbr_emissive_Addmap_NoLight_vv.cso", &kL31},
    {shaderCode("NAA0"), 0x30121, "sky_BgPbr_VtxAnim_Addmap_NoLight_vv.cso", &kL31},
    {shaderCode("NBS0"), 0x30121, "sky_BgPbr_SpeNoLight_vv.cso", &kL31},
    {shaderCode("NBF0"), 0x30121, "sky_BgPbr_Foliage_NoLight_vv.cso", &kL31},
    {shaderCode("NSM0"), 0x30121, "sky_BgPbr_SpeMaskNoLight_vv.cso", &kL31},
    {shaderCode("SNO0"), 0x70121, "sky_BG00_neon_vv.cso", &kL33},
    {shaderCode("SFA0"), 0x30121, "sky_fresneladdblend_vv.cso", &kL33},
    {shaderCode("SFD0"), 0x30121, "sky_fresneladdblend_vv.cso", &kL33},
    {shaderCode("SNI0"), 0x30121, "sky_FlowNight_vv.cso", &kL33},
    {shaderCode("SSK0"), 0x10121, "sky_FlowSky_vv.cso", &kL33},
    {shaderCode("SCM0"), 0x70121, "sky_BG00_cmuvanim_vv.cso", &kL33},
    {shaderCode("SMF0"), 0x70121, "sky_FlowMultiFarEnv_vv.cso", &kL33},
    {shaderCode("SMO0"), 0x70121, "sky_FlowMultiFarEnvOpacity_vv.cso", &kL33},
    {shaderCode("STO0"), 0x110121, "sky_TurfObject_vv.cso", &kL34},
    {shaderCode("SCS0"), 0x10127, "sky_chara_shadow_vv.cso", &kL35},
    {shaderCode("SCS0"), 0x10327, "sky_chara_shadow_softedge_vv.cso", &kL35},
    {shaderCode("SCS0"), 0x1013f, "sky_chara_shadow_e8_vv.cso", &kL35},
    {shaderCode("SBL0"), 0x10327, "sky_ball00_vv.cso", &kL25},
    {shaderCode("SUB0"), 0x10127, "SkyUiBasic_vv.cso", &kL9},
    {shaderCode("SSDC"), 0x101, "sky_boxDecal_vv.cso", &kL36},
    {shaderCode("SHDC"), 0x101, "sky_hairDecal_vv.cso", &kL36},
};
// Eighty-seven rows that match kSkyvsVertex key for key and in order. Codes that share vertex byte
// code there share their pixel byte code here too, so SF03 and SF04 stay identical on both sides.
constexpr ShaderPixelRow kSkyvsPixel[] = {
    {shaderCode("SS00"), 0x103e7, "sky_skin00_p.cso"},
    {shaderCode("SS00"), 0x103ff, "sky_skin00_e8_p.cso"},
    {shaderCode("SSO0"), 0x103e7, "sky_skin_outline_00_p.cso"},
    {shaderCode("SSO0"), 0x103ff, "sky_skin_outline_00_e8_p.cso"},
    {shaderCode("SSO0"), 0x10327, "sky_skin_cap_outline_00_p.cso"},
    {shaderCode("SS00"), 0x10327, "sky_skin_cap_00_p.cso"},
    {shaderCode("SS10"), 0x10327, "sky_skin01_p.cso"},
    {shaderCode("SS10"), 0x1033f, "sky_skin01_e8_p.cso"},
    {shaderCode("SC00"), 0x103e7, "sky_custom_skin00_p.cso"},
    {shaderCode("SC10"), 0x10327, "sky_custom_skin01_p.cso"},
    {shaderCode("SO00"), 0x103e7, "sky_skin00_p.cso"},
    {shaderCode("SO10"), 0x10327, "sky_skin01_p.cso"},
    {shaderCode("SO00"), 0x103ff, "sky_skin00_e8_p.cso"},
    {shaderCode("SO10"), 0x1033f, "sky_skin01_e8_p.cso"},
    {shaderCode("SUN0"), 0x10327, "sky_uniform_number00_p.cso"},
    {shaderCode("SF03"), 0x10327, "sky_face_orig_normal00_p.cso"},
    {shaderCode("SF03"), 0x1033f, "sky_face_orig_normal00_e8_p.cso"},
    {shaderCode("SF04"), 0x10327, "sky_face_orig_normal00_p.cso"},
    {shaderCode("SF04"), 0x1033f, "sky_face_orig_normal00_e8_p.cso"},
    {shaderCode("SF00"), 0x10327, "sky_face00_p.cso"},
    {shaderCode("SF02"), 0x10121, "sky_face_normal00_p.cso"},
    {shaderCode("SFN0"), 0x10121, "sky_face_normal00_p.cso"},
    {shaderCode("SF00"), 0x1033f, "sky_face00_e8_p.cso"},
    {shaderCode("SFO0"), 0x10327, "sky_face_outline_00_p.cso"},
    {shaderCode("SFO0"), 0x1033f, "sky_face_outline_00_e8_p.cso"},
    {shaderCode("SF00"), 0x10127, "sky_faceline00_p.cso"},
    {shaderCode("SF00"), 0x1013f, "sky_faceline00_e8_p.cso"},
    {shaderCode("SH00"), 0x10327, "sky_hair00_p.cso"},
    {shaderCode("SH02"), 0x10121, "sky_hair_grad00_p.cso"},
    {shaderCode("SHG0"), 0x10121, "sky_hair_grad00_p.cso"},
    {shaderCode("SHO0"), 0x10327, "sky_hair_outline_00_p.cso"},
    {shaderCode("AUD0"), 0x10127, "sky_audience_base_p.cso"},
    {shaderCode("AU00"), 0x10127, "sky_audience_base_p.cso"},
    {shaderCode("SSM0"), 0x101e7, "sky_skill_model00_p.cso"},
    {shaderCode("SB00"), 0x301e1, "sky_BgPbr_p.cso"},
    {shaderCode("SB00"), 0x301e7, "sky_BgPbrBone_p.cso"},
    {shaderCode("SB00"), 0x701e1, "sky_BgPbr_uv3_p.cso"},
    {shaderCode("SBE0"), 0x301e1, "sky_BgPbr_emissive_p.cso"},
    {shaderCode("SBT0"), 0x701e1, "sky_BgPbr_turf_p.cso"},
    {shaderCode("SVA0"), 0x301e1, "sky_BgPbr_VtxAnim_p.cso"},
    {shaderCode("STA0"), 0x701e1, "sky_BgPbr_FlagAnim_p.cso"},
    {shaderCode("SA00"), 0x301e1, "sky_BgPbr_Addmap_p.cso"},
    {shaderCode("SAE0"), 0x301e1, "sky_BgPbr_emissive_Addmap_p.cso"},
    {shaderCode("SAA0"), 0x301e1, "sky_BgPbr_VtxAnim_Addmap_p.cso"},
    {shaderCode("SBF0"), 0x301e1, "sky_BgPbr_Foliage_p.cso"},
    {shaderCode("SOP0"), 0x301e1, "sky_BgPbr_Glass_p.cso"},
    {shaderCode("LB00"), 0x30121, "sky_BgPbr_Lite_p.cso"},
    {shaderCode("LB00"), 0x30127, "sky_BgPbrBone_Lite_p.cso"},
    {shaderCode("LB00"), 0x70121, "sky_BgPbr_uv3_Lite_p.cso"},
    {shaderCode("LBE0"), 0x30121, "sky_BgPbr_emissive_Lite_p.cso"},
    {shaderCode("LBT0"), 0x70121, "sky_BgPbr_turf_Lite_p.cso"},
    {shaderCode("LVA0"), 0x30121, "sky_BgPbr_VtxAnim_Lite_p.cso"},
    {shaderCode("LTA0"), 0x70121, "sky_BgPbr_FlagAnim_Lite_p.cso"},
    {shaderCode("LA00"), 0x30121, "sky_BgPbr_Addmap_Lite_p.cso"},
    {shaderCode("LAE0"), 0x30121, "sky_BgPbr_emissive_Addmap_Lite_p.cso"},
    {shaderCode("LAA0"), 0x30121, "sky_BgPbr_VtxAnim_Addmap_Lite_p.cso"},
    {shaderCode("LBS0"), 0x30121, "sky_BgPbr_SpeLite_p.cso"},
    {shaderCode("LBF0"), 0x30121, "sky_BgPbr_Foliage_Lite_p.cso"},
    {shaderCode("NB00"), 0x30121, "sky_BgPbr_NoLight_p.cso"},
    {shaderCode("NB00"), 0x30127, "sky_BgPbrBone_NoLight_p.cso"},
    {shaderCode("NB00"), 0x70121, "sky_BgPbr_uv3_NoLight_p.cso"},
    {shaderCode("NBE0"), 0x30121, "sky_BgPbr_emissive_NoLight_p.cso"},
    {shaderCode("NBT0"), 0x70121, "sky_BgPbr_turf_NoLight_p.cso"},
    {shaderCode("NVA0"), 0x30121, "sky_BgPbr_VtxAnim_NoLight_p.cso"},
    {shaderCode("NTA0"), 0x70121, "sky_BgPbr_FlagAnim_NoLight_p.cso"},
    {shaderCode("NA00"), 0x30121, "sky_BgPbr_Addmap_NoLight_p.cso"},
    {shaderCode("NAE0"), 0x30121, "sky_BgPbr_emissive_Addmap_NoLight_p.cso"},
    {shaderCode("NAA0"), 0x30121, "sky_BgPbr_VtxAnim_Addmap_NoLight_p.cso"},
    {shaderCode("NBS0"), 0x30121, "sky_BgPbr_SpeNoLight_p.cso"},
    {shaderCode("NBF0"), 0x30121, "sky_BgPbr_Foliage_NoLight_p.cso"},
    {shaderCode("NSM0"), 0x30121, "sky_BgPbr_SpeMaskNoLight_p.cso"},
    {shaderCode("SNO0"), 0x70121, "sky_BG00_neon_p.cso"},
    {shaderCode("SFA0"), 0x30121, "sky_fresneladdblend_p.cso"},
    {shaderCode("SFD0"), 0x30121, "sky_fresneladdblend_p.cso"},
    {shaderCode("SNI0"), 0x30121, "sky_FlowNight_p.cso"},
    {shaderCode("SSK0"), 0x10121, "sky_FlowSky_p.cso"},
    {shaderCode("SCM0"), 0x70121, "sky_BG00_cmuvanim_p.cso"},
    {shaderCode("SMF0"), 0x70121, "sky_FlowMultiFarEnv_p.cso"},
    {shaderCode("SMO0"), 0x70121, "sky_FlowMultiFarEnvOpacity_p.cso"},
    {shaderCode("STO0"), 0x110121, "sky_TurfObject_p.cso"},
    {shaderCode("SCS0"), 0x10127, "sky_chara_shadow_p.cso"},
    {shaderCode("SCS0"), 0x10327, "sky_chara_shadow_softedge_p.cso"},
    {shaderCode("SCS0"), 0x1013f, "sky_chara_shadow_e8_p.cso"},
    {shaderCode("SBL0"), 0x10327, "sky_ball00_p.cso"},
    {shaderCode("SUB0"), 0x10127, "SkyUiBasic_p.cso"},
    {shaderCode("SSDC"), 0x101, "sky_boxDecal_p.cso"},
    {shaderCode("SHDC"), 0x101, "sky_hairDecal_p.cso"},
};

// Some codes also occur in other tables with other variants: QMD0, SM00 and SMA0 in the core table
// and BGS0 in the hmk table. BGS0 is 0x10121 there but 0x30121, 0x70121, 0x30127 and 0x70127 here,
// so the full keys stay distinct and a new variant must be checked against those tables too. HBD0
// with 0x103e7 and HFC0 with 0x103ff are each listed twice with equal values, so these keys do not
// identify a single row position.
constexpr ShaderVertexRow kQk7vsVertex[] = {
    {shaderCode("BGG0"), 0x30121, "BGG0_T2_vv.cso", &kL37},
    {shaderCode("BGG0"), 0x70121, "BGG0_T3_vv.cso", &kL37},
    {shaderCode("BGS0"), 0x30121, "BGS0_T2_vv.cso", &kL37},
    {shaderCode("BGS0"), 0x70121, "BGS0_T3_vv.cso", &kL37},
    {shaderCode("BMP0"), 0x30121, "BMP0_NonT_vv.cso", &kL37},
    {shaderCode("BMP0"), 0x301e1, "BMP0_vv.cso", &kL37},
    {shaderCode("FLS0"), 0x70121, "FLS0_T3_vv.cso", &kL37},
    {shaderCode("FLS0"), 0x701e1, "FLS0_T3_TB_vv.cso", &kL37},
    {shaderCode("FRR0"), 0x30121, "FRR0_T2_vv.cso", &kL37},
    {shaderCode("FRR0"), 0x70121, "FRR0_T3_vv.cso", &kL37},
    {shaderCode("MT00"), 0x30121, "MT00_T2_vv.cso", &kL37},
    {shaderCode("MT00"), 0x70121, "MT00_T3_vv.cso", &kL37},
    {shaderCode("PBR0"), 0x301e1, "PBR0_vv.cso", &kL37},
    {shaderCode("MTC0"), 0x30121, "MTC0_T2_vv.cso", &kL37},
    {shaderCode("MTC0"), 0x70121, "MTC0_T3_vv.cso", &kL37},
    {shaderCode("NEO0"), 0x30121, "NEO0_T2_vv.cso", &kL37},
    {shaderCode("NEO0"), 0x70121, "NEO0_T3_vv.cso", &kL37},
    {shaderCode("FLW0"), 0x701e1, "FLW0_T3_vv.cso", &kL37},
    {shaderCode("WM00"), 0x30121, "WM00_T2_vv.cso", &kL37},
    {shaderCode("WM00"), 0x70121, "WM00_T3_vv.cso", &kL37},
    {shaderCode("FLN0"), 0x30001, "FLN0_T3_vv.cso", &kL37},
    {shaderCode("NEC0"), 0x70121, "NEC0_vv.cso", &kL37},
    {shaderCode("NEF0"), 0x30121, "NEF0_vv.cso", &kL37},
    {shaderCode("BGG0"), 0x30127, "BGG0_BT2_vv.cso", &kL37},
    {shaderCode("BGG0"), 0x70127, "BGG0_BT3_vv.cso", &kL37},
    {shaderCode("BGS0"), 0x30127, "BGS0_BT2_vv.cso", &kL37},
    {shaderCode("BGS0"), 0x70127, "BGS0_BT3_vv.cso", &kL37},
    {shaderCode("BMP0"), 0x30127, "BMP0_BNonT_vv.cso", &kL37},
    {shaderCode("BMP0"), 0x301e7, "BMP0_B_vv.cso", &kL37},
    {shaderCode("FLS0"), 0x70127, "FLS0_BT3_vv.cso", &kL37},
    {shaderCode("FLS0"), 0x701e7, "FLS0_BT3_vv.cso", &kL37},
    {shaderCode("FRR0"), 0x30127, "FRR0_BT2_vv.cso", &kL37},
    {shaderCode("FRR0"), 0x70127, "FRR0_BT3_vv.cso", &kL37},
    {shaderCode("MT00"), 0x30127, "MT00_BT2_vv.cso", &kL37},
    {shaderCode("MT00"), 0x70127, "MT00_BT3_vv.cso", &kL37},
    {shaderCode("PBR0"), 0x301e7, "PBR0_B_vv.cso", &kL37},
    {shaderCode("MTC0"), 0x30127, "MTC0_BT2_vv.cso", &kL37},
    {shaderCode("MTC0"), 0x70127, "MTC0_BT3_vv.cso", &kL37},
    {shaderCode("NEO0"), 0x30127, "NEO0_BT2_vv.cso", &kL37},
    {shaderCode("NEO0"), 0x70127, "NEO0_BT3_vv.cso", &kL37},
    {shaderCode("FLW0"), 0x701e7, "FLW0_BT3_vv.cso", &kL37},
    {shaderCode("WM00"), 0x30127, "WM00_BT2_vv.cso", &kL37},
    {shaderCode("WM00"), 0x70127, "WM00_BT3_vv.cso", &kL37},
    {shaderCode("FLN0"), 0x30007, "FLN0_BT3_vv.cso", &kL37},
    {shaderCode("NEC0"), 0x70127, "NEC0_B_vv.cso", &kL37},
    {shaderCode("NEF0"), 0x30127, "NEF0_B_vv.cso", &kL37},
    {shaderCode("QMD0"), 0x10121, "QMD0_vv.cso", &kL37},
    {shaderCode("QMD0"), 0x10127, "QMD0_B_vv.cso", &kL37},
    {shaderCode("HBD0"), 0x103e7, "HBD0_vv.cso", &kL38},
    {shaderCode("HFC0"), 0x103ff, "HFC0_vv.cso", &kL38},
    {shaderCode("SMN0"), 0x10001, "SMN0_vv.cso", &kL37},
    {shaderCode("SMN0"), 0x10007, "SMN0_Skin_vv.cso", &kL37},
    {shaderCode("SMA0"), 0x10001, "SMN0_vv.cso", &kL37},
    {shaderCode("SMA0"), 0x10007, "SMN0_Skin_vv.cso", &kL37},
    {shaderCode("SMG0"), 0x10121, "SMG0_vv.cso", &kL37},
    {shaderCode("ZGD0"), 0x10121, "ZGD0_vv.cso", &kL37},
    {shaderCode("ZAD0"), 0x10001, "ZXD0_vv.cso", &kL37},
    {shaderCode("ZAN0"), 0x10001, "ZXN0_vv.cso", &kL37},
    {shaderCode("ZND0"), 0x10001, "ZXD0_vv.cso", &kL37},
    {shaderCode("ZNN0"), 0x10001, "ZXN0_vv.cso", &kL37},
    {shaderCode("ZND0"), 0x10007, "ZXD0_Skin_vv.cso", &kL37},
    {shaderCode("ZNN0"), 0x10007, "ZXN0_Skin_vv.cso", &kL37},
    {shaderCode("HSK0"), 0x103e7, "qk7_high_skin00_vv.cso", &kL38},
    {shaderCode("HSK0"), 0x103ff, "qk7_high_skin00_e8_vv.cso", &kL38},
    {shaderCode("HSK0"), 0x107e7, "qk7_high_skin00_Mask_vv.cso", &kL38},
    {shaderCode("HSS0"), 0x103e7, "qk7_high_skin_scroll00_vv.cso", &kL38},
    {shaderCode("HSS0"), 0x103ff, "qk7_high_skin_scroll00_e8_vv.cso", &kL38},
    {shaderCode("HSS0"), 0x107e7, "qk7_high_skin_scroll00_Mask_vv.cso", &kL38},
    {shaderCode("SKN0"), 0x103e7, "qk7_skin00_vv.cso", &kL38},
    {shaderCode("HHR0"), 0x103e7, "qk7_high_hair00_vv.cso", &kL38},
    {shaderCode("HBD0"), 0x103e7, "HBD0_vv.cso", &kL38},
    {shaderCode("HFC0"), 0x103ff, "HFC0_vv.cso", &kL38},
    {shaderCode("HSK0"), 0x100103e7, "qk7_high_skin00_Shadow_vv.cso", &kL38},
    {shaderCode("HSK0"), 0x100103ff, "qk7_high_skin00_Shadow_e8_vv.cso", &kL38},
    {shaderCode("HSK0"), 0x100107e7, "qk7_high_skin00_Shadow_Mask_vv.cso", &kL38},
    {shaderCode("HSS0"), 0x100103e7, "qk7_high_skin_scroll00_Shadow_vv.cso", &kL38},
    {shaderCode("HSS0"), 0x100103ff, "qk7_high_skin_scroll00_Shadow_e8_vv.cso", &kL38},
    {shaderCode("HSS0"), 0x100107e7, "qk7_high_skin_scroll00_Shadow_Mask_vv.cso", &kL38},
    {shaderCode("SKN0"), 0x100103e7, "qk7_skin00_Shadow_vv.cso", &kL38},
    {shaderCode("HHR0"), 0x100103e7, "qk7_high_hair00_Shadow_vv.cso", &kL38},
    {shaderCode("HBD0"), 0x100103e7, "HBD0_Shadow_vv.cso", &kL38},
    {shaderCode("HFC0"), 0x100103ff, "HFC0_Shadow_vv.cso", &kL38},
    {shaderCode("HSL0"), 0x103e7, "qk7_skin_outline_00_vv.cso", &kL38},
    {shaderCode("HSL0"), 0x103ff, "qk7_skin_outline_00_e8_vv.cso", &kL38},
    {shaderCode("HSL0"), 0x107e7, "qk7_skin_outline_00_Mask_vv.cso", &kL38},
    {shaderCode("SKL0"), 0x103e7, "qk7_skin_outline_00_vv.cso", &kL38},
    {shaderCode("HHL0"), 0x103e7, "qk7_hair_outline_00_vv.cso", &kL38},
    {shaderCode("SM00"), 0x107e7, "SM00_Skin_Mask_vv.cso", &kL39},
    {shaderCode("SCB0"), 0x10101, "screen_blood_vv.cso", &kL3},
    {shaderCode("FPE0"), 0x10101, "field_post_effect_vv.cso", &kL40},
    {shaderCode("ADD0"), 0xff00001, "AddDecal_vv.cso", &kL8},
    {shaderCode("ALD0"), 0xff00001, "AlphaDecal_vv.cso", &kL8},
    {shaderCode("BLD0"), 0xff00001, "BloodDecal_vv.cso", &kL8},
    {shaderCode("MAD0"), 0xff00001, "MaxDecal_vv.cso", &kL8},
    {shaderCode("MID0"), 0xff00001, "MinDecal_vv.cso", &kL8},
    {shaderCode("MUD0"), 0xff00001, "MulDecal_vv.cso", &kL8},
    {shaderCode("SUD0"), 0xff00001, "SubDecal_vv.cso", &kL8},
};
// Has 95 rows against 97 in kQk7vsVertex, because HBD0 with 0x103e7 and HFC0 with 0x103ff appear
// once here. Rows of the two arrays therefore have to be paired by code and variant, not by index.
// Names do not follow the vertex side either: HHR0 pairs qk7_high_hair00_vv.cso with
// qk7_high_hair_p.cso, SMG0 uses the pixel code of SMA0, and ZGD0 that of ZAD0.
constexpr ShaderPixelRow kQk7vsPixel[] = {
    {shaderCode("BGG0"), 0x30121, "BGG0_T2_p.cso"},
    {shaderCode("BGG0"), 0x70121, "BGG0_T3_p.cso"},
    {shaderCode("BGS0"), 0x30121, "BGS0_T2_p.cso"},
    {shaderCode("BGS0"), 0x70121, "BGS0_T3_p.cso"},
    {shaderCode("BMP0"), 0x30121, "BMP0_NonT_p.cso"},
    {shaderCode("BMP0"), 0x301e1, "BMP0_p.cso"},
    {shaderCode("FLS0"), 0x70121, "FLS0_T3_p.cso"},
    {shaderCode("FLS0"), 0x701e1, "FLS0_T3_TB_p.cso"},
    {shaderCode("FRR0"), 0x30121, "FRR0_T2_p.cso"},
    {shaderCode("FRR0"), 0x70121, "FRR0_T3_p.cso"},
    {shaderCode("MT00"), 0x30121, "MT00_T2_p.cso"},
    {shaderCode("MT00"), 0x70121, "MT00_T3_p.cso"},
    {shaderCode("PBR0"), 0x301e1, "PBR0_p.cso"},
    {shaderCode("MTC0"), 0x30121, "MTC0_T2_p.cso"},
    {shaderCode("MTC0"), 0x70121, "MTC0_T3_p.cso"},
    {shaderCode("NEO0"), 0x30121, "NEO0_T2_p.cso"},
    {shaderCode("NEO0"), 0x70121, "NEO0_T3_p.cso"},
    {shaderCode("FLW0"), 0x701e1, "FLW0_T3_p.cso"},
    {shaderCode("WM00"), 0x30121, "WM00_T2_p.cso"},
    {shaderCode("WM00"), 0x70121, "WM00_T3_p.cso"},
    {shaderCode("FLN0"), 0x30001, "FLN0_T3_p.cso"},
    {shaderCode("NEC0"), 0x70121, "NEC0_p.cso"},
    {shaderCode("NEF0"), 0x30121, "NEF0_p.cso"},
    {shaderCode("BGG0"), 0x30127, "BGG0_BT2_p.cso"},
    {shaderCode("BGG0"), 0x70127, "BGG0_BT3_p.cso"},
    {shaderCode("BGS0"), 0x30127, "BGS0_BT2_p.cso"},
    {shaderCode("BGS0"), 0x70127, "BGS0_BT3_p.cso"},
    {shaderCode("BMP0"), 0x30127, "BMP0_BNonT_p.cso"},
    {shaderCode("BMP0"), 0x301e7, "BMP0_B_p.cso"},
    {shaderCode("FLS0"), 0x70127, "FLS0_BT3_p.cso"},
    {shaderCode("FLS0"), 0x701e7, "FLS0_BT3_p.cso"},
    {shaderCode("FRR0"), 0x30127, "FRR0_BT2_p.cso"},
    {shaderCode("FRR0"), 0x70127, "FRR0_BT3_p.cso"},
    {shaderCode("MT00"), 0x30127, "MT00_BT2_p.cso"},
    {shaderCode("MT00"), 0x70127, "MT00_BT3_p.cso"},
    {shaderCode("PBR0"), 0x301e7, "PBR0_B_p.cso"},
    {shaderCode("MTC0"), 0x30127, "MTC0_BT2_p.cso"},
    {shaderCode("MTC0"), 0x70127, "MTC0_BT3_p.cso"},
    {shaderCode("NEO0"), 0x30127, "NEO0_BT2_p.cso"},
    {shaderCode("NEO0"), 0x70127, "NEO0_BT3_p.cso"},
    {shaderCode("FLW0"), 0x701e7, "FLW0_BT3_p.cso"},
    {shaderCode("WM00"), 0x30127, "WM00_BT2_p.cso"},
    {shaderCode("WM00"), 0x70127, "WM00_BT3_p.cso"},
    {shaderCode("FLN0"), 0x30007, "FLN0_BT3_p.cso"},
    {shaderCode("NEC0"), 0x70127, "NEC0_B_p.cso"},
    {shaderCode("NEF0"), 0x30127, "NEF0_B_p.cso"},
    {shaderCode("QMD0"), 0x10121, "QMD0_p.cso"},
    {shaderCode("QMD0"), 0x10127, "QMD0_B_p.cso"},
    {shaderCode("HBD0"), 0x103e7, "HBD0_p.cso"},
    {shaderCode("HFC0"), 0x103ff, "HFC0_p.cso"},
    {shaderCode("SMN0"), 0x10001, "SMN0_p.cso"},
    {shaderCode("SMN0"), 0x10007, "SMN0_p.cso"},
    {shaderCode("SMA0"), 0x10001, "SMA0_p.cso"},
    {shaderCode("SMA0"), 0x10007, "SMA0_p.cso"},
    {shaderCode("SMG0"), 0x10121, "SMA0_p.cso"},
    {shaderCode("ZGD0"), 0x10121, "ZAD0_p.cso"},
    {shaderCode("ZAD0"), 0x10001, "ZAD0_p.cso"},
    {shaderCode("ZAN0"), 0x10001, "ZAN0_p.cso"},
    {shaderCode("ZND0"), 0x10001, "ZND0_p.cso"},
    {shaderCode("ZNN0"), 0x10001, "ZNN0_p.cso"},
    {shaderCode("ZND0"), 0x10007, "ZND0_p.cso"},
    {shaderCode("ZNN0"), 0x10007, "ZNN0_p.cso"},
    {shaderCode("HSK0"), 0x103e7, "qk7_high_skin00_p.cso"},
    {shaderCode("HSK0"), 0x103ff, "qk7_high_skin00_e8_p.cso"},
    {shaderCode("HSK0"), 0x107e7, "qk7_high_skin00_Mask_p.cso"},
    {shaderCode("HSS0"), 0x103e7, "qk7_high_skin_scroll00_p.cso"},
    {shaderCode("HSS0"), 0x103ff, "qk7_high_skin_scroll00_e8_p.cso"},
    {shaderCode("HSS0"), 0x107e7, "qk7_high_skin_scroll00_Mask_p.cso"},
    {shaderCode("SKN0"), 0x103e7, "qk7_skin00_p.cso"},
    {shaderCode("HHR0"), 0x103e7, "qk7_high_hair_p.cso"},
    {shaderCode("HSK0"), 0x100103e7, "qk7_high_skin00_Shadow_p.cso"},
    {shaderCode("HSK0"), 0x100103ff, "qk7_high_skin00_Shadow_e8_p.cso"},
    {shaderCode("HSK0"), 0x100107e7, "qk7_high_skin00_Shadow_Mask_p.cso"},
    {shaderCode("HSS0"), 0x100103e7, "qk7_high_skin_scroll00_Shadow_p.cso"},
    {shaderCode("HSS0"), 0x100103ff, "qk7_high_skin_scroll00_Shadow_e8_p.cso"},
    {shaderCode("HSS0"), 0x100107e7, "qk7_high_skin_scroll00_Shadow_Mask_p.cso"},
    {shaderCode("SKN0"), 0x100103e7, "qk7_skin00_Shadow_p.cso"},
    {shaderCode("HHR0"), 0x100103e7, "qk7_high_hair_Shadow_p.cso"},
    {shaderCode("HBD0"), 0x100103e7, "HBD0_Shadow_p.cso"},
    {shaderCode("HFC0"), 0x100103ff, "HFC0_Shadow_p.cso"},
    {shaderCode("HSL0"), 0x103e7, "qk7_skin_outline_00_p.cso"},
    {shaderCode("HSL0"), 0x103ff, "qk7_skin_outline_00_e8_p.cso"},
    {shaderCode("HSL0"), 0x107e7, "qk7_skin_outline_00_Mask_p.cso"},
    {shaderCode("SKL0"), 0x103e7, "qk7_skin_outline_00_p.cso"},
    {shaderCode("HHL0"), 0x103e7, "qk7_hair_outline_00_p.cso"},
    {shaderCode("SM00"), 0x107e7, "SM00_Mask_p.cso"},
    {shaderCode("SCB0"), 0x10101, "screen_blood_p.cso"},
    {shaderCode("FPE0"), 0x10101, "field_post_effect_p.cso"},
    {shaderCode("ADD0"), 0xff00001, "AddDecal_p.cso"},
    {shaderCode("ALD0"), 0xff00001, "AlphaDecal_p.cso"},
    {shaderCode("BLD0"), 0xff00001, "BloodDecal_p.cso"},
    {shaderCode("MAD0"), 0xff00001, "MaxDecal_p.cso"},
    {shaderCode("MID0"), 0xff00001, "MinDecal_p.cso"},
    {shaderCode("MUD0"), 0xff00001, "MulDecal_p.cso"},
    {shaderCode("SUD0"), 0xff00001, "SubDecal_p.cso"},
};

} // namespace

// Returns the table with the codes for 2D, 3D, UI, font and post-effect byte code. The reference
// is to a single object that lives as long as the program, so callers may keep it and must not
// free it.
const ShaderTable& coreShaderTable() {
    // Being constexpr, the table is complete before any code runs, so a call made while other
    // static objects are being constructed also works. The vertex catalogue path comes first and
    // the pixel one second; both are plain strings, so swapping them would still compile. The row
    // arrays have different types, which guards their order.
    static constexpr ShaderTable kTable{"GameData/xel_sys/Shader/vshader.cat",
                                        "GameData/xel_sys/Shader/pshader.cat", kVshaderVertex, kVshaderPixel};
    return kTable;
}

// Same form as coreShaderTable, for the 33 shaders with hmk byte code names. Its rows borrow no
// layouts from the other tables: kL22, kL23 and kL24 are used here alone, so they can be edited
// without touching the core, sky or game rows.
const ShaderTable& hmkShaderTable() {
    // Paths and row arrays have to be changed as a set. Rows from another table would still
    // compile, since all tables use the same row types, but their byte code names would then be
    // listed beside a catalogue path they do not belong to.
    static constexpr ShaderTable kTable{"GameData/xel_sys/Shader/hmkvs.cat",
                                        "GameData/xel_sys/Shader/hmkps.cat", kHmkvsVertex, kHmkvsPixel};
    return kTable;
}

// Returns the 87 pairs that use kL25 to kL36, plus SUB0, which borrows kL9 from the core table's
// UI rows. A change to kL9 therefore reaches this table as well.
const ShaderTable& skyShaderTable() {
    static constexpr ShaderTable kTable{"GameData/xel_sys/Shader/skyvs.cat",
                                        "GameData/xel_sys/Shader/skyps.cat", kSkyvsVertex, kSkyvsPixel};
    return kTable;
}

// Returns the rows that use kL37 to kL40, together with SCB0 on kL3 and the seven 0xff00001 rows
// on kL8. Those two layouts are shared with the core table.
const ShaderTable& gameShaderTable() {
    static constexpr ShaderTable kTable{"GameData/xel_sys/Shader/qk7vs.cat",
                                        "GameData/xel_sys/Shader/qk7ps.cat", kQk7vsVertex, kQk7vsPixel};
    return kTable;
}

// Gives direct access to kL41 without its number. It returns a reference and so never yields null,
// unlike constantLayout, whose result has to be tested.
const ConstantLayout& effectConstantLayout() {
    return kL41;
}

// Finds a layout by the number in its name, counting from 1, and returns null for any other
// number. The result points at the same object the shader rows refer to, so constantLayout(4)
// equals the layout pointer in the QMD0 row with variant 0x30121. The object is static, so the
// pointer stays valid and is not the caller's to free.
const ConstantLayout* constantLayout(int number) {
    // Position carries the meaning: index 0 must hold kL1 and index 40 must hold kL41. Inserting a
    // pointer in the middle would shift every later number by one, so a new layout belongs at the
    // end.
    static constexpr const ConstantLayout* kLayouts[] = {
        &kL1,  &kL2,  &kL3,  &kL4,  &kL5,  &kL6,  &kL7,  &kL8,  &kL9,  &kL10, &kL11, &kL12, &kL13, &kL14,
        &kL15, &kL16, &kL17, &kL18, &kL19, &kL20, &kL21, &kL22, &kL23, &kL24, &kL25, &kL26, &kL27, &kL28,
        &kL29, &kL30, &kL31, &kL32, &kL33, &kL34, &kL35, &kL36, &kL37, &kL38, &kL39, &kL40, &kL41,
    };
    // The range test runs before the index is formed, so 0, negative numbers and 42 give null
    // without reading the array, while 1 reads index 0 and 41 reads index 40. The bound 41 is
    // written by hand: after adding a 42nd layout it must be raised or the new one stays out of
    // reach, and after removing one it must be lowered or the last number would read past the end.
    return number >= 1 && number <= 41 ? kLayouts[number - 1] : nullptr;
}

} // namespace Xellib
