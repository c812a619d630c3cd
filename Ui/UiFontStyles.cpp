/*
 * Builds the constant table of text styles and answers look-ups in it by style name. Two constexpr
 * helpers fill the rows: one lays a flat argument list out as a Style with a shared set of shadow
 * defaults, the other takes such a Style and replaces those defaults with a red shadow. A look-up
 * scans the rows from the top, first by pointer and then by text, and falls back to the first row,
 * so a null or unknown name still gets a style. The rows are const and stay where they are, so a
 * returned reference can be kept.
 */
#include "Ui/UiFontInfo.h"

#include <cstring>

namespace {

using Style = CUiFontInfoQk7::Style;

// The floats come in groups that only their position tells apart: the text colour, the outline
// colour with its alpha, then body, blend and edge, then the border switch, and last the border's
// body and its colour with alpha. The shadow values are not arguments: they start out the same for
// every row, and a row that needs others has to change them afterwards, as redShadow does.
constexpr Style style(const char* font, const char* name, float r, float g, float b, float outR, float outG,
                      float outB, float outA, float body, float blend, float edge, bool border,
                      float borderBody, float borderR, float borderG, float borderB, float borderA) {
    // The braces fill Style in its declared member order, so reordering or inserting members in
    // the struct can shift values here. The border switch becomes a byte, 1 or 0; switching it off
    // leaves the border's body and colour stored, as in ShopBuy, which holds 0 beside a border
    // body of 10.
    return Style{font,
                 name,
                 {r, g, b},
                 {outR, outG, outB, outA},
                 body,
                 1.0f,
                 blend,
                 edge,
                 border ? std::uint8_t{1} : std::uint8_t{0},
                 borderBody,
                 {borderR, borderG, borderB, borderA},
                 0,
                 4.0f,
                 2.0f,
                 5.0f,
                 10.0f,
                 {0.302f, 0.06f, 0.06f, 0.3f},
                 1.0f};
}

// The red-outlined styles keep a softer shadow pass.
constexpr Style redShadow(Style s) {
    // The argument is a by-value copy, so overwriting the shadow members changes just the row
    // being built. Text, outline and border values pass through as style() set them.
    s.shadowBody = s.shadowOutline = s.shadowBlend = s.shadowEdge = 1.0f;
    s.shadowColor[0] = 0.3f;
    s.shadowColor[1] = 0.03f;
    s.shadowColor[2] = 0.03f;
    s.shadowColor[3] = 1.0f;
    s.shadowOutlineAlpha = 0.0f;
    return s;
}

constexpr bool on = true;
constexpr bool off = false;

// The first row is the answer for unknown names, so it has to stay a general-purpose style. Style
// names must be unique, because a text look-up stops at the first match. Font and style name are
// separate: "Chiaro30" uses the font "BasicFont". kStyleCount must equal the number of rows: one
// too many does not compile, and one too few leaves a last entry whose name no row set, which
// FindStyle would still hand to strcmp.
const std::array<Style, CUiFontInfoQk7::kStyleCount> kStyles = {{
    style("BasicFont", "BasicFont", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 1),
    style("PopFury36", "PopFury36", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 1),
    style("Chiaro64", "Chiaro64", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 1),
    redShadow(style("BasicFont", "Chiaro30", 0.89f, 0.89f, 0.89f, 0.3f, 0.03f, 0.03f, 0.6f, 2, 0.5f, 50, on,
                    30, 0, 0, 0, 0.6f)),
    redShadow(style("BasicFont", "Chiaro30Red", 0.89f, 0.89f, 0.89f, 0.3f, 0.03f, 0.03f, 0.6f, 2, 0.5f, 50,
                    on, 30, 0.3f, 0.03f, 0.03f, 0.6f)),
    style("PopFury36", "PopFury36Out", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.6f),
    style("PopFury36", "PopFury36Gray", 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.6f),
    style("PopFury36", "PopFury36Red", 1, 0.3f, 0.2f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.6f),
    style("PopFury36", "PopFury36Blue", 0, 0.5f, 1, 0.141f, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0, 0, 0.4f, 1),
    style("BasicFont", "Chiaro30Icon", 1, 1, 1, 0.141f, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0.6f, 0.286f, 0.286f,
          1),
    style("PopFury36", "PopFury36Tab", 1, 1, 1, 0.141f, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0.6f, 0.286f, 0.286f,
          1),
    style("PopFury36", "PopFury36TabGray", 0.5f, 0.5f, 0.5f, 0.141f, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0.6f,
          0.286f, 0.286f, 1),
    style("BasicFont", "Chiaro30ItemNum", 0, 0, 0, 0.141f, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0.6f, 0.286f,
          0.286f, 1),
    style("BasicFont", "BasicOutBlack", 1, 1, 1, 0, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0.5f, 0.5f, 0.5f, 1),
    style("BasicFont", "BasicOutBlue", 1, 1, 1, 0, 2, 8, 1, 2, 2.5f, 3.8f, on, 10, 0, 0.5f, 0.5f, 1),
    style("PopFury36", "PopFury36OutRed", 1, 1, 1, 0.141f, 0, 0, 1, 2, 2.5f, 3.8f, on, 30, 0.4f, 0, 0, 1),
    style("BasicFont", "QuestDefault", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.7f),
    style("BasicFont", "QuestComplete", 0, 0.445f, 0.539f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.7f),
    style("BasicFont", "DemoFont", 1, 1, 1, 0, 0, 0, 1, 2, 2.5f, 3.8f, on, 18, 0, 0, 0, 1),
    style("BasicFont", "ShopDefault", 1, 1, 1, 0, 0, 0, 0.65f, 2, 2.5f, 50, on, 20, 0, 0, 0, 0.65f),
    style("BasicFont", "ShopMyMoney", 1, 1, 0.666667f, 0, 0, 0, 0.65f, 2, 2.5f, 3.8f, on, 20, 0, 0, 0, 0.65f),
    style("BasicFont", "ShopBuy", 0.964706f, 1, 0, 0, 0, 0, 1, 2, 2.5f, 3.8f, off, 10, 0, 0, 0, 0.65f),
    style("BasicFont", "ShopItemName", 1, 1, 1, 0, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0, 0, 0, 0.65f),
    style("BasicFont", "ShopItemOut", 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0, 0, 0, 0.65f),
    style("BasicFont", "SkillCommand", 0.73f, 0.79f, 0.95f, 0, 0, 0, 1, 2, 2.5f, 3.8f, off, 10, 0.6f, 0.286f,
          0.286f, 1),
    style("BasicFont", "StatusOut", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 3.8f, on, 30, 0, 0, 0, 1),
    style("BasicFont", "StatusExp", 0.99f, 0.87f, 0.18f, 0, 0, 0, 1, 2, 2.5f, 3.8f, off, 30, 0, 0, 0, 0.6f),
    style("BasicFont", "NoOutline", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 3.8f, off, 10, 0.6f, 0.286f,
          0.286f, 1),
    style("BasicFont", "BonusName", 1, 1, 1, 0, 0, 0, 1, 2, 2.5f, 3.8f, off, 20, 0, 0, 0, 0.65f),
    style("BasicFont", "BonusCount", 0.882812f, 0.78125f, 0.0859375f, 0, 0, 0, 1, 2, 2.5f, 3.8f, off, 20, 0,
          0, 0, 0.65f),
    style("PopFury36", "MainMenu", 0.89f, 0.89f, 0.89f, 0, 0, 0, 0.6f, 2, 2.5f, 3.8f, on, 25, 0, 0, 0, 0.6f),
    style("PopFury36", "MainMenuGray", 0.5f, 0.5f, 0.5f, 0, 0, 0, 0.6f, 2, 2.5f, 3.8f, on, 25, 0, 0, 0, 0.6f),
    redShadow(style("BasicFont", "StoryDiff", 0.89f, 0.89f, 0.89f, 0.3f, 0.03f, 0.03f, 0.6f, 1, 0.5f, 50, on,
                    30, 0.3f, 0.03f, 0.03f, 0.6f)),
    style("PopFury36", "MissonNo", 0.85f, 0.85f, 0.85f, 0, 0, 0, 0.6f, 2, 2.5f, 3.8f, on, 20, 0, 0, 0, 0.6f),
    style("PopFury36", "MissonDiff", 1, 1, 1, 0, 0, 0, 0.6f, 2, 2.5f, 50, on, 30, 0.3f, 0.03f, 0.03f, 0.6f),
    style("BasicFont", "MissonName", 0.85f, 0.85f, 0.85f, 0, 0, 0, 0.6f, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.6f),
    style("PopFury36", "ChapTitle", 0.6f, 0.6f, 0.6f, 0, 0, 0, 0.6f, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.6f),
    style("BasicFont", "ChapDesc", 0.89f, 0.89f, 0.89f, 0, 0, 0, 0.6f, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.3f),
    style("PopFury36", "TutoTitle", 0.89f, 0.89f, 0.89f, 0, 0, 0, 0.6f, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.3f),
    style("BasicFont", "TutoMain", 0.89f, 0.89f, 0.89f, 0, 0, 0, 0.6f, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.4f),
    style("BasicFont", "MusicName", 0.84f, 0.68f, 0.41f, 0, 0, 0, 0.6f, 2, 2.5f, 50, off, 30, 0, 0, 0, 0.4f),
    style("Chiaro64", "ResultTotal", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 1),
    style("BasicFont", "StatusUpPoint", 0.89f, 0.89f, 0.89f, 0, 0, 0, 1, 2, 2.5f, 3.8f, on, 10, 0.6f, 0.286f,
          0.286f, 1),
    style("Chiaro64", "StatusUpText", 0.71f, 0, 0, 0, 0, 0, 1, 2, 2.5f, 50, on, 30, 0, 0, 0, 0.6f),
    style("BasicFont", "SaveDataNoOut", 1, 1, 1, 0, 0, 0, 1, 2, 2.5f, 3.8f, off, 10, 0.6f, 0.286f, 0.286f, 1),
    style("BasicFont", "SaveDataTitle", 0.941f, 0.643f, 0.65f, 0, 0, 0, 1, 6, 2.5f, 3.8f, off, 10, 0.6f,
          0.286f, 0.286f, 1),
    style("BasicFont", "ChapCheck", 0.941f, 0.643f, 0.65f, 0, 0, 0, 1, 3, 2.5f, 3.8f, off, 10, 0.6f, 0.286f,
          0.286f, 1),
}};

} // namespace

const std::array<CUiFontInfoQk7::Style, CUiFontInfoQk7::kStyleCount>& CUiFontInfoQk7::Styles() {
    return kStyles;
}

// Looks up the style name, not the font: "PopFury36Gray" gives the grey row whose font is
// "PopFury36", while a name that no row carries gives the "BasicFont" row. The result is a
// reference into the table, so two look-ups of one name give the same object.
const CUiFontInfoQk7::Style& CUiFontInfoQk7::FindStyle(const char* name) {
    if (name != nullptr) {
        // A slot's style name is the table's own text once set up: its address finds it without reading it.
        for (const Style& s : kStyles) {
            if (s.name == name) {
                return s;
            }
        }
        // A copy of a name held elsewhere has another address, so the second pass compares
        // characters, case included. It needs a zero-terminated name.
        for (const Style& s : kStyles) {
            if (std::strcmp(s.name, name) == 0) {
                return s;
            }
        }
    }
    // Reached for null as well as for an unmatched name; callers cannot tell this fallback from a
    // real match on the first row.
    return kStyles[0];
}
