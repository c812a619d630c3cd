#pragma once

#include "SampleGame/Writers/ScreenWriter.h"
#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "SampleGame/Writers/SoundFileWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CFileCatalog;

namespace TestSupport {

class DataPackWriter;
class ScriptVariablePackWriter;

// Adds the named effect textures every blood routine looks up ("blood_decal00_white" .. "03", the
// screen and dew blots with their normal maps, "DitherTexture", "Ef_DieDissolve00") as one-image
// texture packs; names in leaveOut are skipped.
void addEffectTextures(DataPackWriter& pack, const std::vector<std::string>& leaveOut = {});
// Writes those textures as "GameData/effect_texture.cat" and loads it into the catalogue (initialised
// here); false when it did not load.
bool loadEffectTexturePack(CFileCatalog& catalog, const std::vector<std::string>& leaveOut = {});

// Adds the image packs' pictures to those of the packs of the same names, each picture once.
void MergeImagePacks(std::map<std::string, std::vector<std::string>>& into,
                     const std::map<std::string, std::vector<std::string>>& packs);

// The game's boot data as a small generated tree under "<folder>/GameData/": the fifteen font files,
// "XmlScript.cat" with the file list and the documents the boot reads, the script-variable regions,
// the text packs and the packs and sound data the boot requests, the common screen and the title
// screen with its boot logos and images. Shared by the boot tests, the smoke test and the sample data
// that tools/run.sh lays out for a first run.
class BootDataTree {
public:
    // Font files whose glyph table is left out (by font set name), so its loading fails.
    std::vector<std::string> missingFontTables;
    // Writes the built-in shader catalogues (the fonts', models' and effects' shaders) under xel_sys.
    bool shaderCatalogues = false;
    // With the catalogues: the records of the effect shader file (none: an empty file).
    std::vector<EffectShaderFileRecord> effectShaders;
    // Leaves "XmlScript.cat" out of the tree.
    bool withoutDocuments = false;
    // Entries of the effect pack "game_common" (block, texture pack, model pack: 3 when whole).
    int gameCommonEntries = 3;
    // The effect block of "game_common" (an "fx00" block); empty: a header without effects.
    std::vector<std::uint8_t> commonEffects;
    // The texture pack of "game_common" (dataTexturePack); empty: a pack without textures.
    std::vector<std::uint8_t> commonEffectTextures;
    // The model pack of "game_common" (effectModelPack); empty: a pack without models.
    std::vector<std::uint8_t> commonEffectModels;
    // The effect block, texture pack and model pack of "ui_common", each empty as for "game_common".
    std::vector<std::uint8_t> uiEffects;
    std::vector<std::uint8_t> uiEffectTextures;
    std::vector<std::uint8_t> uiEffectModels;

    // A file added to the tree and to its file list (kind "cat" as a data pack unless given).
    struct ExtraFile {
        std::string name;
        std::string path; // under "GameData/"
        std::vector<std::uint8_t> bytes;
        std::string kind = "cat";
        bool asDataPack = true;
    };
    std::vector<ExtraFile> extraFiles;
    // Documents of "XmlScript.cat"; one of a category and name the boot writes replaces the boot's.
    struct Document {
        std::string category;
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Document> documents;
    // UI resources ("ui_scene_script", "ui_script", "ui_behavior_script", "menu_script") filed by name in
    // their type's pack beside the sample entry.
    struct UiResource {
        std::string type;
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<UiResource> uiResources;
    // Elements ("name:index") left out of the pause screen "Pause" (a damaged screen). A UI resource of
    // the name "Pause" replaces the pause screen's own of its type.
    std::vector<std::string> pauseLeftOut;
    // Gives the pause and common screens' elements their models, with the loading screen's drops and the
    // tutorials' texts and pictures (HudContent.h).
    bool screenModels = false;
    // Further screens by name: the scene script and animation tables filed under the screen's name, its
    // image packs and its texts in every language.
    std::vector<std::pair<std::string, ScreenWriter>> screens;
    // Game texts no screen of the tree carries (the pages a screen lends to another, say).
    std::vector<ScreenWriter::Text> texts;
    // Further image packs by name (one-texel pictures). Every image pack is named once in the file list:
    // packs of one name (here, the pause screen's, the further screens') are one pack holding every
    // picture any of them names.
    std::map<std::string, std::vector<std::string>> imagePacks;
    // Cue sheets by sound data name, written in every voice language's folder; the boot's sound data
    // without a sheet here stays missing.
    std::vector<std::pair<std::string, std::vector<CueSpec>>> cueSheets;
    // Records of the "demo_info" pack ("bin" entries) by cutscene name, as DemoInfoWriter builds them.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> demoInfos;
    // Cutscene texts (talk lines, subtitles by voice name) by name, after the sample one, in every
    // language.
    std::vector<std::pair<std::string, std::string>> demoTexts;
    // Replaces the sample "flow_index" pack when not empty.
    std::vector<std::uint8_t> flowIndex;
    // Declares more variables after the boot's own.
    std::function<void(ScriptVariablePackWriter&)> variables;
    // Variables whose declarations are taken out after every other one (damaged data lacking them).
    std::vector<std::string> undeclared;
    // Numbers of the start settings' "Root" entry by name (the pawns' group bits, for one).
    std::vector<std::pair<std::string, std::uint32_t>> rootNumbers;
    // The soft-body pack "model_physics": its items (chain and collider images, bust rows) by name, and
    // the start settings' root texts that prefix a model's chain ("PhysicsTag") and collider
    // ("PhysicsCollisionTag") item names and name the bust rows' item ("BustPhysics"); none while empty.
    struct ModelPhysics {
        std::string chainPrefix;
        std::string colliderPrefix;
        std::string bustItem;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> items;
    };
    ModelPhysics modelPhysics;
    // Further groups of the start settings by name, each entry with its number (key 0) and its real
    // (key 1): the practice foes' counts and levels, the preview camera's screen offsets.
    struct StartEntry {
        std::string name;
        std::uint32_t number = 0;
        float real = 0.0f;
    };
    std::vector<std::pair<std::string, std::vector<StartEntry>>> startGroups;
    // Movies the movie tasks play by name: each a start settings record "<name>MoviePlayInfo" and the
    // movie file "Movie_localize/<file name>.usm" of its frames (records may share a file).
    struct Movie {
        std::string name;
        std::string fileName;
        std::int32_t width = 1920;
        std::int32_t height = 1080;
        float volume = 1.0f;
        std::int32_t systemFreq = 60;
        unsigned frames = 60;
        float framesPerSecond = 60.0f;
    };
    std::vector<Movie> movies;

    // Writes the tree; existing files are overwritten. Throws std::logic_error when two files of the tree
    // take one name in the file list.
    void write(const std::filesystem::path& folder) const;
    // Writes only the font files.
    void writeFonts(const std::filesystem::path& folder) const;
};

} // namespace TestSupport
