/*
 * Generates a game data folder from the settings held in a BootDataTree, so that the boot finds
 * the packs, texts, scripts and tables it asks for. write() puts most files under GameData and
 * enters the packs in one FileList, either through writePack or by hand where the bytes or the
 * folder differ. Loose XML documents gather in a second pack that is saved last as XmlScript.cat,
 * because the finished file list is itself one of those documents. Every listed name must be
 * unique, and nothing may be added to the list once it has been built. The two free functions at
 * the end supply the effect textures on their own and merge picture lists by pack name.
 */
#include "SampleGame/BootDataTree.h"

#include "Game/Boot/TGameApplication.h"
#include "SampleGame/CommonScreenWriter.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/HudContent.h"
#include "SampleGame/OptionContent.h"
#include "SampleGame/PauseScreenWriter.h"
#include "SampleGame/SampleShaders.h"
#include "SampleGame/ScreenPacks.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "SampleGame/Writers/GameTextWriter.h"
#include "SampleGame/Writers/GlyphImageWriter.h"
#include "SampleGame/Writers/ResultScoreWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "SampleGame/Writers/UiScriptWriters.h"
#include "SampleGame/Writers/UiTouchWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/SoundData.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace TestSupport {

namespace {

// The codes are appended to pack names exactly as written, so "zh-TW" yields game_text_zh-TW,
// demo_text_zh-TW, Title_zh-TW and Menutitle_zh-TW.
constexpr const char* kLanguages[] = {"ja", "en", "zh-TW", "zh-CN", "ko"};
// The position here is the category number a screen text carries: 7 selects "t07_tutorial".
// Inserting or reordering names would move texts into other blocks.
constexpr const char* kTextCategories[] = {"t00_system", "t01_name",    "t02_info",   "t03_TIPS",
                                           "t04_sound",  "t05_mission", "t06_ending", "t07_tutorial",
                                           "t08_quest",  "t09_skill"};
// Each name is a document category that needs a "Pawn" document; write() fills in an empty one
// where the tree's own documents have none.
constexpr const char* kPickUpScripts[] = {
    "prop_item00_cure",     "prop_item01_pow",    "prop_item02_rapid",  "prop_item03_maga",
    "prop_item04_recovery", "prop_item05_kakera", "prop_item06_kekkai", "prop_item07_rainbow",
    "orb00_yellow",         "orb01_red",
};
// Sound data the boot reloads by name.
constexpr const char* kSoundData[] = {"system_voice", "system", "bgm", "rich_demo", "prologue"};
// Plain data packs the boot only waits for.
constexpr const char* kPlainPacks[] = {"ui_script",   "ui_scene_script", "ui_behavior_script", "menu_script",
                                       "system_icon", "demo_info",       "model_physics"};
// Records of the file list: name hash, path, kind hash and the data-pack mark.
class FileList {
public:
    // Appends one record and throws on a repeated name before the document is touched. For packs
    // written here the path is relative to GameData, and names are compared in full rather than by
    // hash.
    void add(const std::string& name, const std::string& path, const char* kind, bool pack) {
        // The catalogue finds a file by its name alone: a second file of one name would hide the first.
        if (!_names.insert(name).second) {
            // The exception leaves write() half way: files written so far stay on disk, but
            // XmlScript.cat, saved last, is not written by that run.
            throw std::logic_error("the file list names \"" + name + "\" twice");
        }
        // Fields 0 to 2 are present in each record; field 3 exists only for data packs, so its
        // absence is what tells a plain file such as a sound bank apart.
        const auto node = _document.element(_document.root(), 0);
        _document.hashOf(node, 0, name).string(node, 1, path).hashOf(node, 2, kind);
        if (pack) {
            _document.value(node, 3, 1);
        }
    }
    // Call after the last add(): the bytes returned hold just the records added up to then.
    std::vector<std::uint8_t> build() { return _document.build(); }

private:
    // Grows by one element for each accepted name, in step with _names.
    BinaryXmlWriter _document;
    // Kept beside the document because the records store a name only as a hash, which cannot give
    // the text back for the duplicate check.
    std::set<std::string> _names;
};

// Saves a filled pack and lists it under the same name: "system_icon" becomes
// Boot/system_icon.cat, kind "cat", marked as a data pack. Add all entries before the call, since
// the pack is built here. The file is written before the name is checked.
void writePack(const std::filesystem::path& gameData, FileList& list, const std::string& name,
               DataPackWriter& pack) {
    const std::string path = "Boot/" + name + ".cat";
    writeBytes(gameData / path, pack.build());
    list.add(name, path, "cat", true);
}

// An effect pack with its three entries: the effect block, its texture pack and its model pack. An
// empty block stands for a header without effects, an empty pack for one that holds nothing.
void writeEffectPack(const std::filesystem::path& gameData, FileList& list, const std::string& name,
                     int entries, const std::vector<std::uint8_t>& block,
                     const std::vector<std::uint8_t>& textures, const std::vector<std::uint8_t>& models) {
    // The entry names derive from the pack's own: "ui_common" holds ui_common_fx, ui_common_tex
    // and ui_common_mdl.
    DataPackWriter pack;
    // The order must match the suffixes below, because both arrays are read with the same index.
    const std::vector<std::vector<std::uint8_t>> parts = {
        block.empty() ? std::vector<std::uint8_t>{'f', 'x', '0', '0', 0, 0, 0, 0} : block,
        textures.empty() ? dataTexturePack({}) : textures, models.empty() ? effectModelPack({}) : models};
    const char* suffixes[] = {"_fx", "_tex", "_mdl"};
    // A smaller count cuts the pack from the end: with 2 the model entry is missing, with 0 the
    // pack has no entries. The bound of 3 keeps larger counts inside both arrays.
    for (int i = 0; i < entries && i < 3; ++i) {
        pack.add(name + suffixes[i], "bin", parts[static_cast<std::size_t>(i)]);
    }
    writePack(gameData, list, name, pack);
}

// The variables the boot, the save and the scenes read, then the tree's own.
std::vector<std::uint8_t> scriptVariables(const std::function<void(ScriptVariablePackWriter&)>& more,
                                          const std::vector<std::string>& undeclared) {
    // Gathers the declarations in layers: the boot's variables, the caller's additions, the
    // options, and last the names to take out again.
    ScriptVariablePackWriter pack;
    DeclareBootVariables(pack);
    // The callback is optional, and calling an empty std::function would throw.
    if (more) {
        more(pack);
    }
    // A fresh game closes the camera in on a finishing blow.
    pack.options(true);
    // Runs after all declarations so that a name can be withdrawn whichever of the layers above
    // brought it in.
    for (const std::string& name : undeclared) {
        pack.undeclare(name);
    }
    // Returns finished bytes rather than a writer, which is why write() saves and lists this pack
    // by hand instead of through writePack.
    return pack.build();
}

// The menus' touch table: a grid of small buttons, the character preview's drag area (198), the options'
// and the common window's areas.
std::vector<std::uint8_t> touchAreas() {
    // An area's number is its position in this vector, so entries may not be inserted or reordered
    // without moving every later number.
    std::vector<std::array<std::int32_t, 4>> areas;
    // Sixteen buttons to a row, each stored as left, top, right and bottom. Button 17 is column 1
    // of row 1: {120, 60, 230, 110}, which leaves a gap of 10 to its neighbours in both
    // directions.
    for (std::int32_t k = 0; k < 198; ++k) {
        areas.push_back({(k % 16) * 120, (k / 16) * 60, (k % 16) * 120 + 110, (k / 16) * 60 + 50});
    }
    // The loop above fills 0 to 197, so this push lands on 198. Changing the button count would
    // shift it.
    areas.push_back({480, 120, 1440, 960});
    // Both helpers work on the same vector and come after the 199 fixed entries, with the options'
    // areas handled before the common window's.
    PlaceOptionTouchAreas(areas);
    PlaceCommonWindowTouchAreas(areas);
    return UiTouchAreas(areas);
}

// Root group: the model physics pack's name and the health gauge's name; the logo movie's volume; the
// stage pawns' cast names.
std::vector<std::uint8_t> startSettings(const std::vector<std::pair<std::string, std::uint32_t>>& numbers,
                                        const decltype(BootDataTree::startGroups)& groups,
                                        const BootDataTree::ModelPhysics& modelPhysics,
                                        const std::vector<BootDataTree::Movie>& movies) {
    // Groups hang from the document root and entries from their group. Field 4 holds the hashed
    // name of each; the value sits in another field, with whole numbers in 0 and texts in 2 or 3.
    BinaryXmlWriter document;
    const auto root = document.element(document.root(), 1);
    document.hashOf(root, 4, "Root");
    for (const auto& [name, number] : numbers) {
        const auto entry = document.element(root, 0);
        document.hashOf(entry, 4, name).value(entry, 0, number);
    }
    // Written even when the tree has no physics items, since the pack "model_physics" is produced
    // in every case.
    const auto physics = document.element(root, 0);
    document.hashOf(physics, 4, "ModelPhysics").string(physics, 3, "model_physics");
    // The tag prefixes and the bust item describe the entries of the physics pack, so they are
    // left out when there are none.
    if (!modelPhysics.items.empty()) {
        for (const auto& [name, text] : {std::pair{"PhysicsTag", modelPhysics.chainPrefix},
                                         std::pair{"PhysicsCollisionTag", modelPhysics.colliderPrefix}}) {
            const auto entry = document.element(root, 0);
            document.hashOf(entry, 4, name).string(entry, 2, text);
        }
        const auto bust = document.element(root, 0);
        document.hashOf(bust, 4, "BustPhysics").string(bust, 3, modelPhysics.bustItem);
    }
    const auto health = document.element(root, 0);
    document.hashOf(health, 4, "HPName").string(health, 2, "UpdateHealth");
    const auto volume = document.element(document.root(), 1);
    document.hashOf(volume, 4, "MovieSoundVolume");
    const auto logo = document.element(volume, 0);
    document.hashOf(logo, 4, "LicenseLogo").real(logo, 0, 1.0f);
    // The cast names the stage's pawns take in cutscenes.
    const auto casts = document.element(document.root(), 1);
    document.hashOf(casts, 4, "ToDemoPawn");
    for (const auto& [pawn, cast] : {std::pair{"pl00_eko", "Eko"}, std::pair{"pl01_venn", "Venn"},
                                     std::pair{"pl02_oru", "Oru"}, std::pair{"zk00_zmbman", "Enemy"}}) {
        const auto entry = document.element(casts, 0);
        document.hashOf(entry, 4, pawn).string(entry, 3, cast);
    }
    // The caller's own groups. Each entry stores its number in field 0 and its real in field 1, so
    // one record can serve a reader of either kind.
    for (const auto& [name, entries] : groups) {
        const auto group = document.element(document.root(), 1);
        document.hashOf(group, 4, name);
        for (const BootDataTree::StartEntry& e : entries) {
            const auto entry = document.element(group, 0);
            document.hashOf(entry, 4, e.name).value(entry, 0, e.number).real(entry, 1, e.real);
        }
    }
    // A movie's record: its file name as text, the numbers (the volume too) as first numbers.
    for (const BootDataTree::Movie& movie : movies) {
        // The group's name is built from the movie's: a movie named "Opening" would get
        // "OpeningMoviePlayInfo". The file name is stored without an extension, while write()
        // saves the movie itself under that name plus ".usm".
        const auto group = document.element(document.root(), 1);
        document.hashOf(group, 4, movie.name + "MoviePlayInfo");
        const auto file = document.element(group, 0);
        document.hashOf(file, 4, "FileName").string(file, 2, movie.fileName);
        for (const auto& [key, number] : {std::pair{"Width", movie.width}, std::pair{"Height", movie.height},
                                          std::pair{"SystemFreq", movie.systemFreq}}) {
            const auto entry = document.element(group, 0);
            document.hashOf(entry, 4, key).value(entry, 0, static_cast<std::uint32_t>(number));
        }
        // A real in field 0, the field that holds whole numbers in the three entries before it, so
        // the two kinds must not be mixed up when this is read.
        const auto volume = document.element(group, 0);
        document.hashOf(volume, 4, "Volume").real(volume, 0, movie.volume);
    }
    return document.build();
}

// Weapon commands: (heroine, weapon slot, command, level, name key); the third lies outside the six
// weapons, so the records after it are never marked new.
std::vector<std::uint8_t> commandSkills() {
    // Fields start at 1 in these records; field 0 is not set. The first record reads as heroine 0,
    // slot 0, command 3, level 2 with the key "SK_EKO_3".
    BinaryXmlWriter document;
    // The order matters: the record with slot 7 stands before the last one on purpose, so that a
    // valid record follows the one outside the range of slots 0 to 5.
    const std::tuple<int, int, int, int, const char*> commands[] = {{0, 0, 3, 2, "SK_EKO_3"},
                                                                    {1, 3, 0, 1, "SK_VENN_0"},
                                                                    {2, 7, 1, 1, "SK_BAD"},
                                                                    {0, 0, 1, 1, "SK_EKO_1"}};
    for (const auto& [heroine, slot, command, level, key] : commands) {
        const auto node = document.element(document.root(), 0);
        document.integer(node, 1, heroine).integer(node, 2, slot).integer(node, 3, command);
        document.integer(node, 4, level).string(node, 5, key);
    }
    return document.build();
}

// A well-formed document whose root has one element without fields. It stands in for tables that
// must exist but need no content, which zero bytes could not do.
std::vector<std::uint8_t> emptyDocument() {
    BinaryXmlWriter document;
    document.element(document.root(), 0);
    return document.build();
}

// The title screen without art: its four elements animate from their tables, the boot logos and the
// warning and title images are one-texel pictures.
void addTitleScreen(const char* type, DataPackWriter& pack) {
    using Anim = UiScriptWriter::Animation;
    // Called for each plain pack with the pack's name as the type; packs other than the scene and
    // animation scripts pass through unchanged.
    if (std::string(type) == "ui_scene_script") {
        UiSceneScriptWriter scene;
        scene.files = {"license_logo"};
        for (const char* element : {"ui_title_base", "titleLogo_new", "pressAnyKey", "worn_text"}) {
            scene.elements.push_back({.name = element});
        }
        // Each row names an element, the animation that ends and the one that follows. The names
        // must match the tables in the other branch: worn_text goes from "in" to "loop1", and each
        // cross-fade leads to the next loop. No row starts a cross-fade or "out", so those have to
        // be requested.
        scene.followUps = {{"titleLogo_new", "in", "loop"},
                           {"worn_text", "in", "loop1"},
                           {"worn_text", "crossFade1", "loop2"},
                           {"worn_text", "crossFade2", "loop3"}};
        pack.add("Title", "bin", scene.build());
    } else if (std::string(type) == "ui_script") {
        // The last value is 1 for the animations named as loops and 0 for those that run once; the
        // two numbers before it are the start and end, so "in" of titleLogo_new spans 0 to 90.
        UiScriptWriter script;
        script.tables = {
            {"ui_title_base", {Anim{"loop", 0.0f, 60.0f, 1}}},
            {"titleLogo_new", {Anim{"in", 0.0f, 90.0f, 0}, Anim{"loop", 0.0f, 60.0f, 1}}},
            {"pressAnyKey", {Anim{"in", 0.0f, 20.0f, 0}}},
            {"worn_text",
             {Anim{"in", 0.0f, 30.0f, 0}, Anim{"loop1", 0.0f, 60.0f, 1}, Anim{"crossFade1", 0.0f, 30.0f, 0},
              Anim{"loop2", 0.0f, 60.0f, 1}, Anim{"crossFade2", 0.0f, 30.0f, 0},
              Anim{"loop3", 0.0f, 60.0f, 1}, Anim{"out", 0.0f, 30.0f, 0}}},
        };
        pack.add("Title", "bin", script.build());
    }
}

} // namespace

// Can be called on its own, as it touches neither the file list nor the packs. The rasterised face
// is a function static, made on the first call and shared by all trees in the process.
void BootDataTree::writeFonts(const std::filesystem::path& folder) const {
    const std::filesystem::path gameData = folder / "GameData";
    // Every set draws the same face: readable glyphs rasterised once.
    static const RasterisedFont kFont = rasterisedAsciiFont(sampleFontFile());
    for (const TGameApplication::FontEntry& entry : TGameApplication::kFontSets) {
        writeBytes(gameData / entry.image, kFont.image);
        // A set named in missingFontTables still gets its image, so the folder shows a font whose
        // table alone is absent.
        if (std::find(missingFontTables.begin(), missingFontTables.end(), entry.name) ==
            missingFontTables.end()) {
            writeBytes(gameData / entry.table, kFont.table);
        }
    }
}

// Writes everything below the given folder. The steps share the file list and the document pack,
// so a new pack must be added before the list is built near the end.
void BootDataTree::write(const std::filesystem::path& folder) const {
    writeFonts(folder);
    // Takes the outer folder, not GameData, unlike the pack writers below.
    if (shaderCatalogues) {
        writeBuiltinShaderCatalogues(folder, true, effectShaders, SampleShaderEntry);
    }
    const std::filesystem::path gameData = folder / "GameData";
    FileList list;
    DataPackWriter documentPack;

    const PauseScreenWriter pause(pauseLeftOut);
    // A copy of the scene, so that pointing its model slot at another pack leaves the pause
    // writer's layout as it was.
    UiSceneScriptWriter pauseScene = pause.scene();
    // The marked pause models live in Ui instead of Boot, so they are listed by hand; the scene's
    // first pack slot must carry the same name as the list.
    if (screenModels) {
        pauseScene.packs[0] = kPauseModelPack;
        writeBytes(gameData / "Ui" / (std::string(kPauseModelPack) + ".cat"),
                   ScreenModelPack(pause, kPauseFirstMarker));
        list.add(kPauseModelPack, std::string("Ui/") + kPauseModelPack + ".cat", "cat", true);
    }
    {
        DataPackWriter pauseText = ScreenTextPack(pause);
        writePack(gameData, list, pause.textPack, pauseText);
    }
    // The pause menu's texts and every further screen's.
    std::vector<ScreenWriter::Text> screenTexts = pause.texts;
    // Category 7 is the index of "t07_tutorial" in kTextCategories.
    if (screenModels) {
        for (const auto& [name, text] : TutorialTexts()) {
            screenTexts.push_back({7, name, text});
        }
    }
    // Texts are collected before the language loop because each block takes its share from the
    // complete list: pause menu first, then tutorial, screens and the tree's own.
    for (const auto& [name, screen] : screens) {
        screenTexts.insert(screenTexts.end(), screen.texts.begin(), screen.texts.end());
    }
    screenTexts.insert(screenTexts.end(), texts.begin(), texts.end());
    for (const char* language : kLanguages) {
        // Hides the member of the same name, whose contents are already part of screenTexts.
        DataPackWriter texts;
        for (std::size_t index = 0; index < std::size(kTextCategories); ++index) {
            const char* category = kTextCategories[index];
            // One block per category, each with a "SAMPLE" text that ends in the language code, so
            // no block is empty and the languages can be told apart.
            GameTextBlockWriter block;
            block.add("SAMPLE", std::string("sample text ") + language);
            if (std::string(category) == "t00_system") {
                // The common window's buttons and the broken-save message.
                block.add("OK", "OK").add("YES", "Yes").add("NO", "No");
                block.add("SAVEDATA_BROKEN", std::string("The save data is damaged. ") + language);
            }
            // Picks the texts whose number equals this block's index. A category outside 0 to 9
            // matches no block, and its text goes nowhere.
            for (const ScreenWriter::Text& text : screenTexts) {
                if (text.category == static_cast<int>(index)) {
                    block.add(text.name, text.text);
                }
            }
            texts.add(category, "bin", block.build());
        }
        writePack(gameData, list, std::string("game_text_") + language, texts);
        DemoTextWriter demo;
        demo.add("demo_sample", std::string("sample cutscene text ") + language);
        // The caller's cutscene texts are the same in all languages; only "demo_sample" differs.
        for (const auto& [identifier, text] : demoTexts) {
            demo.add(identifier, text);
        }
        DataPackWriter demoPack;
        // Both entries come from the same writer and belong together: the offsets describe this
        // text file, so all texts must be added before either is taken.
        demoPack.add("text", "bin", demo.textFile());
        demoPack.add("offset", "bin", demo.offsetFile());
        writePack(gameData, list, std::string("demo_text_") + language, demoPack);
    }
    {
        // No system voices: every count of the three groups by 23 kinds is 0.
        DataPackWriter voices;
        // The size is 4 bytes followed by 3 x 23 counts of 4 bytes, 280 bytes in all.
        voices.add("header", "bin", std::vector<std::uint8_t>(4 + 3 * 23 * 4, 0));
        voices.add("info", "bin", std::vector<std::uint8_t>(4, 0));
        writePack(gameData, list, "sysvoice_list", voices);
    }
    writeBytes(gameData / "Boot/script_variable.cat", scriptVariables(variables, undeclared));
    list.add("script_variable", "Boot/script_variable.cat", "cat", true);
    CommonScreenWriter common;
    // The screens' element models and text descriptions, the common screen's among them.
    const ScreenWriter commonLayout = CommonScreenLayout();
    // Slot 0 names the model pack and slot 2 the text pack. Set before commonScene is copied
    // below, so the copy inherits both.
    common.scene.packs[0] = commonLayout.modelPack;
    common.scene.packs[2] = commonLayout.textPack;
    // Holds pointers only: commonLayout outlives the loop, and the screens belong to the tree,
    // which this const method does not change. The pause screen is absent because its packs are
    // handled above.
    std::vector<const ScreenWriter*> laidOut = {&commonLayout};
    for (const auto& [screenName, screen] : screens) {
        laidOut.push_back(&screen);
    }
    for (const ScreenWriter* screen : laidOut) {
        // packsElsewhere holds back the model and text packs, whose names something else must then
        // provide. The motion pack below does not depend on it.
        if (!screen->modelPack.empty() && !screen->packsElsewhere) {
            DataPackWriter models = ScreenModelPack(*screen);
            writePack(gameData, list, screen->modelPack, models);
        }
        if (!screen->motionPack.empty()) {
            DataPackWriter motions = ScreenMotionPack(*screen);
            writePack(gameData, list, screen->motionPack, motions);
        }
        if (!screen->textPack.empty() && !screen->packsElsewhere) {
            DataPackWriter textPack = ScreenTextPack(*screen);
            writePack(gameData, list, screen->textPack, textPack);
        }
    }
    UiSceneScriptWriter commonScene = common.scene;
    if (screenModels) {
        // The marked models, each with the joints the layout names too.
        commonScene.packs[0] = kCommonModelPack;
        // The scene asks for these two packs by name, so both are written and listed just below.
        commonScene.files = {"loading_blood_icon", "tutorial_pic"};
        writeBytes(gameData / "Ui" / (std::string(kCommonModelPack) + ".cat"),
                   CommonModelPack(common.scene, commonLayout));
        list.add(kCommonModelPack, std::string("Ui/") + kCommonModelPack + ".cat", "cat", true);
        writeBytes(gameData / "Ui/loading_blood_icon.cat", LoadingDropPack());
        list.add("loading_blood_icon", "Ui/loading_blood_icon.cat", "cat", true);
        DataPackWriter pictures;
        for (const std::string& picture : TutorialPictures()) {
            pictures.add(picture, "qmt2", dataTextureImage(1));
        }
        writePack(gameData, list, "tutorial_pic", pictures);
    }
    // Tells whether the tree brings its own "Pause" entry for this script type. The generated one
    // is then skipped, so that the pack does not hold two entries of one name.
    const auto replacedUi = [this](const char* type) {
        return std::any_of(uiResources.begin(), uiResources.end(),
                           [type](const UiResource& r) { return r.type == type && r.name == "Pause"; });
    };
    // Each pack starts with a four-byte "sample" entry, so none is empty; what else goes in
    // depends on the pack's name.
    for (const char* name : kPlainPacks) {
        DataPackWriter pack;
        pack.add("sample", "bin", std::vector<std::uint8_t>(4, 0));
        if (std::string(name) == "ui_scene_script") {
            pack.add("Common", "bin", commonScene.build());
            if (!replacedUi(name)) {
                pack.add("Pause", "bin", pauseScene.build());
            }
        } else if (std::string(name) == "ui_script") {
            pack.add("Common", "bin", common.script.build());
            if (!replacedUi(name)) {
                pack.add("Pause", "bin", pause.script().build());
            }
        }
        for (const auto& [screenName, screen] : screens) {
            if (std::string(name) == "ui_scene_script") {
                pack.add(screenName, "bin", screen.scene().build());
            } else if (std::string(name) == "ui_script") {
                pack.add(screenName, "bin", screen.script().build());
            }
        }
        // A resource is stored in the pack its type names. A type outside kPlainPacks is never
        // reached by this loop.
        for (const UiResource& resource : uiResources) {
            if (resource.type == name) {
                pack.add(resource.name, "bin", resource.bytes);
            }
        }
        if (std::string(name) == "model_physics") {
            for (const auto& [item, bytes] : modelPhysics.items) {
                pack.add(item, "bin", bytes);
            }
        }
        if (std::string(name) == "demo_info") {
            for (const auto& [demo, record] : demoInfos) {
                pack.add(demo, "bin", record);
            }
        }
        // Passes the pack's name as the script type, so the title entry lands in both script packs
        // and in no other.
        addTitleScreen(name, pack);
        writePack(gameData, list, name, pack);
    }
    // Pictures are merged by pack name before anything is written: two screens that use the same
    // pack share one file with all their pictures, where two separate files would make the list
    // throw.
    std::map<std::string, std::vector<std::string>> images = pause.imagePacks;
    for (const auto& [screenName, screen] : screens) {
        MergeImagePacks(images, screen.imagePacks);
    }
    MergeImagePacks(images, imagePacks);
    for (const auto& [name, items] : images) {
        // Hides the map of the same name inside the body; the loop already holds its own reference
        // to the map.
        DataPackWriter images;
        for (const std::string& item : items) {
            images.add(item, "qmt2", dataTextureImage(1));
        }
        writePack(gameData, list, name, images);
    }
    {
        // The name must stay "license_logo", since the title scene lists that pack among its
        // files.
        DataPackWriter logos;
        for (const char* item : {"xellogo1920x1080", "Vintoral1920x1080", "YEBIS", "criware1920x1080sw"}) {
            logos.add(item, "qmt2", dataTextureImage(1));
        }
        writePack(gameData, list, "license_logo", logos);
        for (const char* language : kLanguages) {
            DataPackWriter title;
            for (const char* item :
                 {"warn_00", "warn_00_RadialBlur", "warn_00_GaussianlBlur", "warn_01", "warn_01_RadialBlur",
                  "warn_01_GaussianlBlur", "warn_02", "warn_02_RadialBlur", "warn_02_GaussianlBlur",
                  "titleLogo_eff", "titleLogo", "titleLogo_flash", "titlelogo_fire"}) {
                title.add(item, "qmt2", dataTextureImage(1));
            }
            writePack(gameData, list, std::string("Title_") + language, title);
            // The menus' title pictures the common screen shows.
            DataPackWriter menuTitles;
            // Two digits, so the names run from menuTitle_00 to menuTitle_15.
            for (int number = 0; number < 16; ++number) {
                char name[24];
                std::snprintf(name, sizeof name, "menuTitle_%02d", number);
                menuTitles.add(name, "qmt2", dataTextureImage(1));
            }
            writePack(gameData, list, std::string("Menutitle_") + language, menuTitles);
        }
    }
    // Supplied bytes are saved as they are, as a finished pack; without them a small placeholder
    // keeps the name in the list.
    if (flowIndex.empty()) {
        DataPackWriter sample;
        sample.add("sample", "bin", std::vector<std::uint8_t>(4, 0));
        writePack(gameData, list, "flow_index", sample);
    } else {
        writeBytes(gameData / "Boot/flow_index.cat", flowIndex);
        list.add("flow_index", "Boot/flow_index.cat", "cat", true);
    }
    // The caller picks path, kind and pack mark. The name must differ from all the others in the
    // list, the generated ones included.
    for (const ExtraFile& file : extraFiles) {
        writeBytes(gameData / file.path, file.bytes);
        list.add(file.name, file.path, file.kind.c_str(), file.asDataPack);
    }
    {
        DataPackWriter scores;
        // The first record serves stage 1 of story play on difficulties 1 and 2 (its stored story flag 5
        // reads as 1): a par time of five minutes, a bonus of 500 and the ranks from 500 to 3000 points.
        // The missions' records serve the survival select's missions on difficulties 1 to 3 alike.
        ResultScoreWriter records;
        // In the fourth value bit n stands for difficulty n: 0x6 sets bits 1 and 2, and 0xE below
        // sets 1, 2 and 3. The 300 after it is the par time in seconds.
        records.add("chapter01", 1, 5, 0x6, 300, 500, {3000, 2000, 1000, 500});
        for (std::int32_t mission = 1; mission <= 2; ++mission) {
            records.add("mission0" + std::to_string(mission), mission, 0, 0xE, 300, 300,
                        {3000, 2000, 1000, 500});
        }
        // The third chapter's, as the first's; its clear shows the second of the two logos.
        records.add("chapter03", 3, 5, 0x6, 300, 500, {3000, 2000, 1000, 500}, 2);
        scores.add("info", "bin", records.build(195));
        writePack(gameData, list, "resultscore_list", scores);
    }
    // Only this pack can be shortened, through gameCommonEntries; ui_common has all three entries.
    writeEffectPack(gameData, list, "game_common", gameCommonEntries, commonEffects, commonEffectTextures,
                    commonEffectModels);
    writeEffectPack(gameData, list, "ui_common", 3, uiEffects, uiEffectTextures, uiEffectModels);
    {
        DataPackWriter effectTextures;
        addEffectTextures(effectTextures);
        writePack(gameData, list, "effect_texture", effectTextures);
    }
    {
        DataPackWriter grading;
        grading.add("warm", "qmt2", dataTextureImage(1));
        writePack(gameData, list, "color_grading", grading);
    }
    // Enters the sound banks in the list without writing them. A bank exists on disk only if
    // cueSheets has one of that name.
    for (const char* name : kSoundData) {
        list.add(name, std::string("Sound/") + name + ".acb", "acb", false);
    }
    // Each sheet is written with the same cues into every folder the sound data knows. These names
    // are not added to the list here.
    for (const auto& [name, cues] : cueSheets) {
        for (const char* folder : CSoundData::kFolders) {
            writeCueSheet(gameData / folder / (name + ".acb"), cues);
        }
    }
    // The file name must match the "FileName" text in the start settings, which come from the same
    // movie records.
    for (const Movie& movie : movies) {
        writeMovie(gameData / "Movie_localize" / (movie.fileName + ".usm"),
                   static_cast<unsigned>(movie.width), static_cast<unsigned>(movie.height), movie.frames,
                   movie.framesPerSecond);
    }

    // The counterpart of replacedUi for documents: true when the tree supplies this category and
    // name itself, so the default is left out.
    const auto replaced = [this](const std::string& category, const std::string& name) {
        return std::any_of(documents.begin(), documents.end(), [&](const Document& document) {
            return document.category == category && document.name == name;
        });
    };
    for (const Document& document : documents) {
        documentPack.addDocument(document.category, document.name, document.bytes);
    }
    for (const char* name : kPickUpScripts) {
        if (!replaced(name, "Pawn")) {
            documentPack.addDocument(name, "Pawn", emptyDocument());
        }
    }
    // Generated in every case; it is shaped through the root numbers, start groups, physics and
    // movies rather than by a replacement document.
    documentPack.addDocument("Settings", "Start",
                             startSettings(rootNumbers, startGroups, modelPhysics, movies));
    if (!replaced("UiTouch", "Area")) {
        documentPack.addDocument("UiTouch", "Area", touchAreas());
    }
    documentPack.addDocument("Skill", "CommandText", commandSkills());
    // Tables that only need to exist get an empty document, unless the tree supplies a filled one.
    for (const auto& [category, name] : std::vector<std::pair<const char*, const char*>>{
             {"Motion", "CoolFinish"},
             {"Action", "Selecter"},
             {"Ring", "Buff"},
             {"Unlock", "Table"},
             {"Quest", "Prize"},
             {"Result", "Exp"},
             {"Menu", "NameList"},
         }) {
        if (!replaced(category, name)) {
            documentPack.addDocument(category, name, emptyDocument());
        }
    }
    // The built file list is read as category "All", name "FileAccess".
    documentPack.addDocument("All", "FileAccess", list.build());
    // Leaves out just this file, and with it the file list and all settings; the packs written
    // above remain on disk.
    if (!withoutDocuments) {
        writeBytes(gameData / "XmlScript.cat", documentPack.build());
    }
}

// Adds sixteen one-texel pictures: four with fixed names and three for each of the numbers 00 to
// 03. leaveOut takes exact names, and one that matches no picture has no effect.
void addEffectTextures(DataPackWriter& pack, const std::vector<std::string>& leaveOut) {
    std::vector<std::string> names = {"DitherTexture", "Ef_DieDissolve00", "blood_dew_white",
                                      "blood_dew_nml"};
    for (int i = 0; i < 4; ++i) {
        const std::string digit = "0" + std::to_string(i);
        names.push_back("blood_decal" + digit + "_white");
        names.push_back("blood_screen" + digit + "_white");
        names.push_back("blood_screen" + digit + "_nml");
    }
    for (const std::string& name : names) {
        if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end()) {
            pack.add(name, "qmt2", dataTextureImage(1));
        }
    }
}

// Adds the second map to the first and keeps the order of first appearance: {a, b} merged with {b,
// c} gives {a, b, c}.
void MergeImagePacks(std::map<std::string, std::vector<std::string>>& into,
                     const std::map<std::string, std::vector<std::string>>& packs) {
    for (const auto& [name, items] : packs) {
        // Creates the entry when the name is new, so a pack listed without pictures still ends up
        // in the result, with an empty list.
        std::vector<std::string>& merged = into[name];
        for (const std::string& item : items) {
            if (std::find(merged.begin(), merged.end(), item) == merged.end()) {
                merged.push_back(item);
            }
        }
    }
}

// Writes the texture pack alone and waits for the catalogue to load it, without a whole tree. The
// path is relative to the working directory, and the file lies directly in GameData, not in Boot.
bool loadEffectTexturePack(CFileCatalog& catalog, const std::vector<std::string>& leaveOut) {
    DataPackWriter pack;
    addEffectTextures(pack, leaveOut);
    writeBytes("GameData/effect_texture.cat", pack.build());
    // The file has to be on disk and the catalogue initialised before the request; the result is
    // that of the polling.
    catalog.Initialize(0x100000);
    catalog.Request("effect_texture", "cat", "effect_texture.cat", true);
    return pollUntilLoaded(catalog);
}

} // namespace TestSupport
