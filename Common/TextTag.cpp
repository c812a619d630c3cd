/*
 * Expands tags in game texts and holds the restricted printf-style formatter behind the numeric
 * tags. Each expander copies its source into a working string, walks one tag table in order, puts
 * a looked-up text in place of a tag, and writes the destination only when the outcome fits.
 * Button tags name their glyph texts directly; key-configuration tags go from action to assigned
 * code, then to glyph name, then to text. Formatted values and joined glyphs share one static
 * buffer, so the expanders copy each returned text into the working string before asking for
 * another.
 */
#include "Common/TextTag.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Common/GameServices.h"
#include "Common/GameText.h"
#include "Common/PadGlyphNames.h"
#include "Xellib/Source/Input/UnifiedPad.h"

namespace {

// Counts the terminator, so a formatted value or joined glyph holds at most 63 characters.
constexpr int kResultSize = 64;
// Shared by every producer and composed glyph; read before the next one runs.
char g_result[kResultSize];

// A function rather than a constant so that it can also stand as a producer in kValueTags, where
// it makes the tag vanish.
const char* emptyText() {
    return "";
}

// Turns a missing text into an empty one, because the results are read as C strings and a null
// there would be undefined behaviour.
const char* textOrEmpty(const char* text) {
    return text ? text : "";
}

// ---- value tags ----

CGameCom* hudGameCom() {
    return GameService::HudGame();
}

CGameCom* screenGameCom() {
    return GameService::ScreenGame();
}

// The format itself is a game text, so it goes through FormatIntegers rather than printf: a
// conversion with no matching value is printed as it stands instead of reading a stray argument.
const char* formatted(const char* formatName, std::initializer_list<int> values) {
    g_result[0] = '\0';
    FormatIntegers(g_result, kResultSize, textOrEmpty(GetGameText(0, formatName, 0)), values.begin(),
                   static_cast<int>(values.size()));
    return g_result;
}

// A missing skill text yields an empty text, as every other missing text does.
const char* skill(const char* name, int subIndex) {
    return textOrEmpty(GetGameText(9, name, subIndex));
}

// Seconds truncated toward zero, held to the int range.
int wholeSeconds(float value) {
    // Only NaN differs from itself. It has to be caught here because the clamp would let it
    // through and converting it to int is undefined.
    if (!(value == value))
        return 0;
    // Clamped as double because float cannot hold 2147483647: it would round up to 2147483648,
    // which no longer fits an int. An input of 3e9 gives 2147483647.
    const double clamped =
        std::clamp<double>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(clamped);
}

const char* playerLevel() {
    return hudGameCom() ? formatted("PLAYER_LEVEL_FORMAT", {25}) : emptyText();
}

const char* limitTime() {
    CGameCom* game = hudGameCom();
    if (!GameService::HasVariable(game, "LimitTime"))
        return emptyText();
    const int s = wholeSeconds(GameService::GetVarFloat(*game, "LimitTime"));
    const int hours = s / 3600;
    // Minutes are taken from the uncapped hours, so the cap below changes the hour figure only.
    // For 7325 seconds: 2 hours, 122 - 120 = 2 minutes, 5 seconds. For 360065 seconds: 100 hours
    // shown as 99, then 1 minute and 5 seconds.
    const int minutes = s / 60 - hours * 60;
    const int seconds = s % 60;
    const int shownHours = std::min(hours, 99) > 0 ? std::min(hours, 99) : 0;
    return formatted("TIME_FORMAT", {shownHours, minutes, seconds});
}

// The stored chapter counts from zero and the text from one, so chapter 0 is formatted as 1.
// Without a game the tag is replaced by nothing.
const char* chapterId() {
    CGameCom* game = screenGameCom();
    return game ? formatted("CHAPTER_ID_FORMAT", {GameService::CurrentChapter(*game) + 1}) : emptyText();
}

const char* survivalId() {
    CGameCom* game = screenGameCom();
    if (!GameService::HasVariable(game, "SelectSurvivalID"))
        return emptyText();
    return formatted("SURVIVAL_ID_FORMAT", {GameService::GetVar(*game, "SelectSurvivalID") + 1});
}

// Makes one argument-free producer per skill text, so that each fits the function pointer in
// ValueTag. With Guarded set, the text is empty while there is no screen game; without it the text
// is looked up regardless.
template <const char* Name, int SubIndex, bool Guarded> const char* skillTag() {
    if (Guarded && !screenGameCom())
        return emptyText();
    return skill(Name, SubIndex);
}

// Named arrays because a string literal cannot be a template argument, while an array with static
// storage can.
constexpr char kCombo[] = "TAG_SKILL_COMBO";
constexpr char kDash[] = "TAG_SKILL_DASH";
constexpr char kJump[] = "TAG_SKILL_JUMP";
constexpr char kTriEko[] = "TAG_SKILL_TRIANGLE_EKO";
constexpr char kTriVenn[] = "TAG_SKILL_TRIANGLE_VENN";
constexpr char kTriOru[] = "TAG_SKILL_TRIANGLE_ORU";
constexpr char kSpOru[] = "TAG_SKILL_SP_ORU";

// The text from produce may lie in g_result, so it must be copied before another producer runs.
struct ValueTag {
    std::string_view tag;
    const char* (*produce)();
};

// Rows are applied from top to bottom to the same working string, so a tag inside the text of one
// row can still be expanded by a row further down, but not by one above it.
constexpr std::array<ValueTag, 15> kValueTags = {{
    {"<PlayerLevel>", &playerLevel},
    {"<UiLimitTime>", &limitTime},
    {"<BossName>", &emptyText},
    {"<ChapterID>", &chapterId},
    {"<SurvivalID>", &survivalId},
    {"<ComboCommand>", &skillTag<kCombo, 0, true>},
    {"<DashCommand>", &skillTag<kDash, 0, true>},
    {"<JumpCommand>", &skillTag<kJump, 0, true>},
    {"<TriEkoCommand0>", &skillTag<kTriEko, 0, true>},
    {"<TriEkoCommand1>", &skillTag<kTriEko, 1, true>},
    {"<TriVennCommand0>", &skillTag<kTriVenn, 0, true>},
    {"<TriVennCommand1>", &skillTag<kTriVenn, 1, true>},
    {"<TriOruCommand0>", &skillTag<kTriOru, 0, false>},
    {"<TriOruCommand1>", &skillTag<kTriOru, 1, false>},
    {"<SpOruCommand>", &skillTag<kSpOru, 0, false>},
}};

// ---- button tags ----

struct ButtonTag {
    // Includes the closing bracket, which keeps "<swap_1>" from matching the start of "<swap_10>".
    std::string_view tag;
    std::array<const char*, 3> names; // Xbox-style pad, PlayStation layout, keyboard
};

// The columns must stay in the order that ExpandButtonTags picks by device kind: 0, 1, then
// everything else. These glyphs are fixed and ignore the key configuration.
constexpr std::array<ButtonTag, 24> kButtonTags = {{
    {"<swap_0>", {"KEY_PAD_B", "KEY_PS4_CIRCLE", "KEY_DIK_G"}},
    {"<swap_1>", {"KEY_PAD_A", "KEY_PS4_CROSS", "KEY_DIK_H"}},
    {"<swap_2>", {"KEY_PAD_X", "KEY_PS4_SQUARE", "KEY_DIK_F"}},
    {"<swap_3>", {"KEY_PAD_Y", "KEY_PS4_TRIANGLE", "KEY_DIK_T"}},
    {"<swap_4>", {"KEY_PAD_L1", "KEY_PS4_L1", "KEY_DIK_R"}},
    {"<swap_5>", {"KEY_PAD_R1", "KEY_PS4_R1", "KEY_DIK_Y"}},
    {"<swap_6>", {"KEY_PAD_L2", "KEY_PS4_L2", "KEY_DIK_E"}},
    {"<swap_7>", {"KEY_PAD_R2", "KEY_PS4_R2", "KEY_DIK_U"}},
    {"<swap_8>", {"KEY_PAD_L3", "KEY_PS4_L3", "KEY_DIK_V"}},
    {"<swap_9>", {"KEY_PAD_R3", "KEY_PS4_R3", "KEY_DIK_N"}},
    {"<swap_10>", {"KEY_PAD_START", "KEY_PS4_OPTION", "KEY_DIK_TAB"}},
    {"<swap_11>", {"KEY_PAD_UP", "KEY_PAD_UP", "KEY_DIK_UP"}},
    {"<swap_12>", {"KEY_PAD_DOWN", "KEY_PAD_DOWN", "KEY_DIK_DOWN"}},
    {"<swap_13>", {"KEY_PAD_RIGHT", "KEY_PAD_RIGHT", "KEY_DIK_RIGHT"}},
    {"<swap_14>", {"KEY_PAD_LEFT", "KEY_PAD_LEFT", "KEY_DIK_LEFT"}},
    {"<swap_15>", {"KEY_PAD_UPDOWN", "KEY_PS4_UPDOWN", "KEY_DIK_UPDOWN"}},
    {"<swap_16>", {"KEY_PAD_RIGHTLEFT", "KEY_PS4_RIGHTLEFT", "KEY_DIK_RIGHTLEFT"}},
    {"<swap_17>", {"KEY_PAD_UPDOWNRIGHTLEFT", "KEY_PS4_UPDOWNRIGHTLEFT", "KEY_DIK_UPDOWNRIGHTLEFT"}},
    {"<swap_18>", {"KEY_PAD_STICK_L", "KEY_PS4_STICK_L", "KEY_DIK_STICK_L"}},
    {"<swap_19>", {"KEY_PAD_STICK_R", "KEY_PS4_STICK_R", "KEY_DIK_STICK_R"}},
    {"<swap_20>", {"KEY_PAD_LEFTSTICK_DOWN", "KEY_PAD_LEFTSTICK_DOWN", "KEY_DIK_S"}},
    {"<swap_21>", {"KEY_PAD_LEFTSTICK_UP", "KEY_PAD_LEFTSTICK_UP", "KEY_DIK_W"}},
    {"<DecideBtn>", {"KEY_PAD_A", "KEY_PS4_CROSS", "KEY_DIK_DESIDE"}},
    {"<CancelBtn>", {"KEY_PAD_B", "KEY_PS4_CIRCLE", "KEY_DIK_CANCEL"}},
}};

struct KeyConfigTag {
    std::string_view tag;
    int action;
};

// Maps a tag to the action handed to keyConfigGlyph. Actions 0 to 21 show one assigned control,
// and 25, 28 and 29 show several joined. The remaining ones here, 23, 24, 26 and 27, give an empty
// text, so their tags disappear.
constexpr std::array<KeyConfigTag, 22> kKeyConfigTags = {{
    {"<swap_22>", 2},  {"<swap_23>", 3},  {"<swap_24>", 0},  {"<swap_25>", 1},  {"<swap_26>", 12},
    {"<swap_27>", 13}, {"<swap_28>", 14}, {"<swap_29>", 15}, {"<swap_30>", 18}, {"<swap_31>", 19},
    {"<swap_32>", 20}, {"<swap_33>", 16}, {"<swap_34>", 17}, {"<swap_35>", 23}, {"<swap_36>", 24},
    {"<swap_37>", 25}, {"<swap_38>", 26}, {"<swap_39>", 27}, {"<swap_40>", 28}, {"<swap_41>", 29},
    {"<swap_42>", 5},  {"<swap_43>", 4},
}};

// ---- glyph tables ----

// The button tags show the touch pad (code 15) with the left stick's up glyph on the Xbox-style
// layout, where the key configuration names it "back".
constexpr int kTouchPadCode = 15;
constexpr const char* kTouchPadTagGlyph = "KEY_PAD_LEFTSTICK_UP";

struct KeyRow {
    int code;
    const char* name;
};

// DirectInput keyboard scan codes with a glyph.
constexpr KeyRow kKeyboardRows[] = {
    {0x01, "KEY_DIK_ESCAPE"},      {0x02, "KEY_DIK_1"},           {0x03, "KEY_DIK_2"},
    {0x04, "KEY_DIK_3"},           {0x05, "KEY_DIK_4"},           {0x06, "KEY_DIK_5"},
    {0x07, "KEY_DIK_6"},           {0x08, "KEY_DIK_7"},           {0x09, "KEY_DIK_8"},
    {0x0A, "KEY_DIK_9"},           {0x0B, "KEY_DIK_0"},           {0x0C, "KEY_DIK_MINUS"},
    {0x0D, "KEY_DIK_EQUALS"},      {0x0E, "KEY_DIK_BACK"},        {0x0F, "KEY_DIK_TAB"},
    {0x10, "KEY_DIK_Q"},           {0x11, "KEY_DIK_W"},           {0x12, "KEY_DIK_E"},
    {0x13, "KEY_DIK_R"},           {0x14, "KEY_DIK_T"},           {0x15, "KEY_DIK_Y"},
    {0x16, "KEY_DIK_U"},           {0x17, "KEY_DIK_I"},           {0x18, "KEY_DIK_O"},
    {0x19, "KEY_DIK_P"},           {0x1A, "KEY_DIK_LBRACKET"},    {0x1B, "KEY_DIK_RBRACKET"},
    {0x1C, "KEY_DIK_RETURN"},      {0x1D, "KEY_DIK_LCONTROL"},    {0x1E, "KEY_DIK_A"},
    {0x1F, "KEY_DIK_S"},           {0x20, "KEY_DIK_D"},           {0x21, "KEY_DIK_F"},
    {0x22, "KEY_DIK_G"},           {0x23, "KEY_DIK_H"},           {0x24, "KEY_DIK_J"},
    {0x25, "KEY_DIK_K"},           {0x26, "KEY_DIK_L"},           {0x27, "KEY_DIK_SEMICOLON"},
    {0x2A, "KEY_DIK_LSHIFT"},      {0x2B, "KEY_DIK_BACKSLASH"},   {0x2C, "KEY_DIK_Z"},
    {0x2D, "KEY_DIK_X"},           {0x2E, "KEY_DIK_C"},           {0x2F, "KEY_DIK_V"},
    {0x30, "KEY_DIK_B"},           {0x31, "KEY_DIK_N"},           {0x32, "KEY_DIK_M"},
    {0x33, "KEY_DIK_COMMA"},       {0x34, "KEY_DIK_PERIOD"},      {0x35, "KEY_DIK_SLASH"},
    {0x36, "KEY_DIK_RSHIFT"},      {0x37, "KEY_DIK_MULTIPLY"},    {0x39, "KEY_DIK_SPACE"},
    {0x3B, "KEY_DIK_F1"},          {0x3C, "KEY_DIK_F2"},          {0x3D, "KEY_DIK_F3"},
    {0x3E, "KEY_DIK_F4"},          {0x3F, "KEY_DIK_F5"},          {0x40, "KEY_DIK_F6"},
    {0x41, "KEY_DIK_F7"},          {0x42, "KEY_DIK_F8"},          {0x43, "KEY_DIK_F9"},
    {0x44, "KEY_DIK_F10"},         {0x47, "KEY_DIK_NUMPAD7"},     {0x48, "KEY_DIK_NUMPAD8"},
    {0x49, "KEY_DIK_NUMPAD9"},     {0x4A, "KEY_DIK_SUBTRACT"},    {0x4B, "KEY_DIK_NUMPAD4"},
    {0x4C, "KEY_DIK_NUMPAD5"},     {0x4D, "KEY_DIK_NUMPAD6"},     {0x4E, "KEY_DIK_ADD"},
    {0x4F, "KEY_DIK_NUMPAD1"},     {0x50, "KEY_DIK_NUMPAD2"},     {0x51, "KEY_DIK_NUMPAD3"},
    {0x52, "KEY_DIK_NUMPAD0"},     {0x53, "KEY_DIK_DECIMAL"},     {0x57, "KEY_DIK_F11"},
    {0x58, "KEY_DIK_F12"},         {0x9C, "KEY_DIK_NUMPADENTER"}, {0x9D, "KEY_DIK_RCONTROL"},
    {0xB3, "KEY_DIK_NUMPADCOMMA"}, {0xB5, "KEY_DIK_DIVIDE"},      {0xC7, "KEY_DIK_HOME"},
    {0xC8, "KEY_DIK_UP"},          {0xC9, "KEY_DIK_PRIOR"},       {0xCB, "KEY_DIK_LEFT"},
    {0xCD, "KEY_DIK_RIGHT"},       {0xCF, "KEY_DIK_END"},         {0xD0, "KEY_DIK_DOWN"},
    {0xD1, "KEY_DIK_NEXT"},        {0xD2, "KEY_DIK_INSERT"},      {0xD3, "KEY_DIK_DELETE"},
};

using GlyphMap = std::unordered_map<int, const char*>;

// Built once on first use (thread-safe static initialisation).
const GlyphMap& keyboardMap() {
    // A scan code listed twice would keep its first name, since emplace does not overwrite, and
    // would count once in KeyboardGlyphCount.
    static const GlyphMap map = [] {
        GlyphMap built;
        for (const KeyRow& row : kKeyboardRows)
            built.emplace(row.code, row.name);
        return built;
    }();
    return map;
}

const PadGlyphNames* padRow(int code) {
    // The range is tested on the signed value before the cast; a negative code would otherwise
    // become a huge index.
    return (code >= 0 && code < kPadGlyphCodes) ? &kPadGlyphNames[static_cast<std::size_t>(code)] : nullptr;
}

// Accepts the null that the name lookups return for a code without a row, so callers can chain the
// two steps without a test between them.
const char* glyphOf(const char* name) {
    return name ? textOrEmpty(GetGameText(0, name, 0)) : "";
}

// ---- key-configuration glyphs ----

using CodeReader = int (*)(const CGameCom& game, int action);
using GlyphOfCode = const char* (*)(int code);

// Wraps the lookup in the CodeReader signature. Both pad layouts read their codes through it and
// differ only in the glyph table applied afterwards.
int padCode(const CGameCom& game, int action) {
    return GameService::KeyBtnConfig(game, action);
}

int keyboardCode(const CGameCom& game, int action) {
    return GameService::KeyBoardConfig(game, action);
}

// Shared by the three layouts: read gives the code assigned to an action and glyph turns that code
// into text. A single action returns the glyph's own text, while a composed action returns
// g_result, which the next producer or composed glyph overwrites.
const char* keyConfigGlyph(int action, CodeReader read, GlyphOfCode glyph) {
    CGameCom* game = screenGameCom();
    if (!game)
        return "";
    if (action >= 0 && action <= 21)
        return glyph(read(*game, action));
    // A composed action has no assignment of its own; it lists the single actions whose glyphs are
    // joined in this order. Action 25, for example, shows the controls of 16 and 17.
    std::array<int, 4> parts{};
    int count = 0;
    if (action == 25) {
        parts = {16, 17};
        count = 2;
    } else if (action == 28) {
        parts = {4, 5, 6, 7};
        count = 4;
    } else if (action == 29) {
        parts = {8, 9, 10, 11};
        count = 4;
    } else {
        return "";
    }
    // Glyph texts are arguments, never formats.
    std::string joined;
    for (int i = 0; i < count; ++i)
        joined += glyph(read(*game, parts[static_cast<std::size_t>(i)]));
    // Cuts the joined text to leave room for the terminator: two glyph texts of 40 bytes make 80,
    // of which 63 are kept.
    const std::size_t length = std::min<std::size_t>(joined.size(), kResultSize - 1);
    std::memcpy(g_result, joined.data(), length);
    g_result[length] = '\0';
    return g_result;
}

// ---- replacement ----

// Replaces every occurrence; the search goes on after the inserted text, so a glyph holding its own
// tag cannot make the expansion endless and adjacent tags are all found.
template <class Replacement>
void replaceAll(std::string& work, std::string_view tag, Replacement replacement) {
    std::size_t at = work.find(tag);
    while (at != std::string::npos) {
        // Asked again for every occurrence and copied into the working string before the next
        // request, so a view into g_result is still valid here. The replacement must not return
        // null, because the view measures its length.
        const std::string_view text = replacement();
        work.replace(at, tag.size(), text);
        // With "<swap_1><swap_1>" and the glyph "A", the first pass leaves "A<swap_1>" and the
        // search resumes at 1, right where the second tag now starts.
        at = work.find(tag, at + text.size());
    }
}

// Copies the text with its terminator or leaves the destination as it was; nothing is ever
// truncated. Callers pass their buffer size less one and the test is strict, so a 256-byte buffer
// takes at most 254 characters.
char* copyWhenShorter(char* destination, const std::string& work, std::size_t limit) {
    if (destination && work.size() < limit)
        std::memcpy(destination, work.c_str(), work.size() + 1);
    return destination;
}

int deviceKind() {
    Xellib::UnifiedPad::getInstance();
    return Xellib::UnifiedPad::lastDeviceKind;
}

} // namespace

void FormatText(char* out, int size, const char* format, const FormatArgument* arguments, int count) {
    // Past this point size - 1 is never negative, which the cast at the end relies on.
    if (!out || size <= 0)
        return;
    // The result is built aside and out is written only at the end, so the format or a text
    // argument may itself lie in out.
    std::string result;
    int next = 0;
    for (const char* p = format ? format : ""; *p;) {
        if (*p != '%') {
            result += *p++;
            continue;
        }
        // A doubled percent sign uses up no argument.
        if (p[1] == '%') {
            result += '%';
            p += 2;
            continue;
        }
        // Looks ahead over flags, width and precision without moving p, so a rejected conversion
        // can still be copied from its start. A star or a length modifier is not skipped, so "%*d"
        // and "%ld" end up as plain text.
        const char* spec = p + 1;
        // The test for the terminator is needed because strchr also finds the terminating zero,
        // and the scan would run past the end of the format.
        while (*spec && std::strchr("-+ 0#", *spec))
            ++spec;
        while (*spec >= '0' && *spec <= '9')
            ++spec;
        if (*spec == '.')
            for (++spec; *spec >= '0' && *spec <= '9'; ++spec) {
            }
        // A width or precision the output could never hold is not a conversion.
        bool sane = true;
        // Checks each run of digits between the percent sign and the conversion letter, so width
        // and precision are judged separately. With a size of 64, "%64d" is accepted and "%100d"
        // is copied as text.
        for (const char* digits = p + 1; digits < spec;) {
            if (*digits < '0' || *digits > '9') {
                ++digits;
                continue;
            }
            // Capped at every digit so that a very long run cannot overflow the number.
            std::int64_t number = 0;
            for (; digits < spec && *digits >= '0' && *digits <= '9'; ++digits)
                number = std::min<std::int64_t>(number * 10 + (*digits - '0'), std::int64_t{1} << 20);
            sane = sane && number <= size;
        }
        const bool integer = sane && *spec && std::strchr("diuxXo", *spec);
        const bool text = sane && *spec == 's';
        // Null once the arguments are used up; the array is not touched then, so it may be null
        // when count is 0.
        const FormatArgument* argument = next < count ? &arguments[next] : nullptr;
        // The length limit protects piece: at most 16 characters are copied plus a terminator,
        // within its 24 bytes. The kind must match because snprintf trusts the letter and would
        // read an integer as a pointer.
        const bool fits = argument != nullptr && spec - p < 16 &&
                          ((integer && argument->kind == FormatArgument::Kind::Integer) ||
                           (text && argument->kind == FormatArgument::Kind::Text));
        // Only the percent sign is copied here and the rest follows as ordinary characters. The
        // argument is not used up and waits for the next conversion: "%s %d" with the single
        // integer 5 gives "%s 5".
        if (!fits) {
            result += *p++;
            continue;
        }
        char piece[24];
        std::memcpy(piece, p, static_cast<std::size_t>(spec - p + 1));
        piece[spec - p + 1] = '\0';
        ++next;
        // As large as the whole output, so snprintf cuts a long text argument at a length that out
        // could not exceed anyway.
        std::vector<char> converted(static_cast<std::size_t>(size), '\0');
        if (integer)
            std::snprintf(converted.data(), converted.size(), piece, argument->integer);
        else
            std::snprintf(converted.data(), converted.size(), piece, argument->text);
        // Inserted text is not scanned again, so a percent sign inside an argument stays as it is.
        result += converted.data();
        p = spec + 1;
    }
    const std::size_t length = std::min<std::size_t>(result.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, result.data(), length);
    out[length] = '\0';
}

void FormatIntegers(char* out, int size, const char* format, const int* values, int count) {
    std::vector<FormatArgument> arguments;
    // A negative count would turn into an enormous size in the cast and make reserve throw. It is
    // passed on unchanged below, where it means that there are no arguments.
    arguments.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(values[i]);
    FormatText(out, size, format, arguments.data(), count);
}

// Replaces just the first occurrence of each tag, unlike the other two expanders, and runs a
// producer only when its tag is present. Source and destination may be the same buffer, since the
// source is copied first.
char* ExpandValueTags(char* destination, const char* source) {
    std::string work(source ? source : "");
    for (const ValueTag& row : kValueTags) {
        const std::size_t at = work.find(row.tag);
        if (at != std::string::npos)
            work.replace(at, row.tag.size(), row.produce());
    }
    return copyWhenShorter(destination, work, kValueTagBufferSize - 1);
}

char* ExpandButtonTags(char* destination, const char* source) {
    std::string work(source ? source : "");
    const int kind = deviceKind();
    // Chosen once per call, so one text never mixes the glyphs of two devices. A kind other than 0
    // or 1 falls to the keyboard column.
    const std::size_t column = kind == 0 ? 0 : kind == 1 ? 1 : 2;
    for (const ButtonTag& row : kButtonTags)
        replaceAll(work, row.tag, [&] { return glyphOf(row.names[column]); });
    return copyWhenShorter(destination, work, kButtonTagBufferSize - 1);
}

char* ExpandKeyConfigTags(char* destination, int size, const char* source) {
    std::string work(source ? source : "");
    const int kind = deviceKind();
    const auto glyph = kind == 0   ? &GetPadKeyConfigGlyph
                       : kind == 1 ? &GetPs4KeyConfigGlyph
                                   : &GetKeyboardKeyConfigGlyph;
    for (const KeyConfigTag& row : kKeyConfigTags)
        replaceAll(work, row.tag, [&] { return glyph(row.action); });
    // Tested before the cast, because a negative size would become a huge limit and let the copy
    // overrun the destination.
    if (size <= 0)
        return destination;
    return copyWhenShorter(destination, work, static_cast<std::size_t>(size - 1));
}

const char* GetPadKeyConfigGlyph(int action) {
    return keyConfigGlyph(action, &padCode, &GetPadGlyph);
}

const char* GetPs4KeyConfigGlyph(int action) {
    return keyConfigGlyph(action, &padCode, &GetPs4Glyph);
}

// Reads the separate keyboard assignments, so the same action can show a different control here
// than on a pad.
const char* GetKeyboardKeyConfigGlyph(int action) {
    return keyConfigGlyph(action, &keyboardCode, &GetKeyboardGlyph);
}

// The touch pad is answered before the table is read, so GetPadGlyph and the key-configuration
// glyphs built on it show the substitute too. Ps4GlyphName reads the table row for the same code.
const char* PadGlyphName(int code) {
    if (code == kTouchPadCode)
        return kTouchPadTagGlyph;
    const PadGlyphNames* row = padRow(code);
    return row ? row->pad : nullptr;
}

const char* Ps4GlyphName(int code) {
    const PadGlyphNames* row = padRow(code);
    return row ? row->ps4 : nullptr;
}

// Uses find rather than the index operator, which a const map does not offer and which would add a
// row for each unknown code.
const char* KeyboardGlyphName(int code) {
    const GlyphMap& map = keyboardMap();
    const auto it = map.find(code);
    return it == map.end() ? nullptr : it->second;
}

int KeyboardGlyphCount() {
    return static_cast<int>(keyboardMap().size());
}

// Empty both for a code without a row and for a name without a text; use PadGlyphName to tell the
// two apart.
const char* GetPadGlyph(int code) {
    return glyphOf(PadGlyphName(code));
}

const char* GetPs4Glyph(int code) {
    return glyphOf(Ps4GlyphName(code));
}

const char* GetKeyboardGlyph(int code) {
    return glyphOf(KeyboardGlyphName(code));
}
