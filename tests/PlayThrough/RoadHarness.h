#pragma once
// The whole game played by input alone, as a player with a pad plays it: each run is the program's own
// WinMain in a process of its own, in a game folder holding the sample data set, with an input script
// played into the XInput stand-in one frame at a time. Between two frames (while the frame driver's
// workers wait) the run waits for the file loads and save work it asked for, so everything lands on the
// same frame in every run, and it looks at the game without touching it: the scene in front, the pause,
// the enemies and their deaths, the result's figures, the progress each menu finds, the texts the font
// shaders drew. A road's own lookers add what its screens show. The time source steps one frame per frame.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Xellib/Source/System/Task.h"

#include <gtest/gtest.h>

class CFileCatalog;
class CGameCom;
class ID3D11DeviceContext;
class ID3D11ShaderResourceView;
struct D3D11DrawRecord;

namespace Road {

// What one run saw, written by the run's process as "key value..." lines and read back by the test.
struct RunReport {
    int status = -1;
    std::vector<std::string> scenes;
    int frames = 0;
    int enemiesSeen = 0;
    int enemiesDead = 0;
    int maxLive = 0;
    std::map<std::string, int> figures;
    std::vector<std::string> notes;
    // Each text the font shaders drew, once, in the order first drawn.
    std::vector<std::string> texts;
    std::string log;
    std::vector<std::uint8_t> save;
    std::string raw;
};

// A text the font shaders drew: its characters, the left and right edges of its characters and the top
// of its first one, in the device's reference pixels (1920 x 1080, y down), and its first character's
// alpha (0: drawn but not seen) and the brightest red, green and blue its first character was drawn in
// (its body's: a style's border pass is drawn darker under it).
struct ShownText {
    std::string text;
    float x = 0.0f;
    float right = 0.0f;
    float y = 0.0f;
    float alpha = 0.0f;
    float color[3] = {};

    float centre() const { return (x + right) / 2.0f; }
};

// One element's share of a frame's draws: the draws of its model (its first vertex's marker names it,
// ModelMarkerOf) and the texts the font shaders drew right after them: an element draws its model, then
// its texts.
struct ShownElement {
    // -1 for draws after an unmarked model (the stage, a menu screen without marked models).
    int marker = -1;
    std::vector<const D3D11DrawRecord*> draws;
    // Each text once, in draw order (a style's border pass draws the text under itself).
    std::vector<ShownText> texts;
};

// The screen that is up: what the device drew in the frame just drawn, element by element in draw order.
// It points into the device's records, so it lives only as long as the look it was made in.
class Screen {
public:
    explicit Screen(ID3D11DeviceContext* device);
    const std::vector<ShownElement>& elements() const { return _elements; }
    // The element's share of the frame (all its draws and texts when it drew more than once); null
    // when it drew nothing.
    const ShownElement* element(int marker) const;
    bool drew(int marker) const { return element(marker) != nullptr; }
    // The texts the element drew, each once, in draw order; empty when it drew none.
    std::vector<std::string> textsOf(int marker) const;
    // The text the element drew with its place; null when it did not draw it.
    const ShownText* find(int marker, const std::string& text) const;
    // Every text of the frame with its place, each once, in draw order.
    std::vector<ShownText> texts() const;
    // Whether some element drew each of the texts where it can be seen (alpha above 0); an empty text
    // counts as shown.
    bool shows(const std::vector<std::string>& texts) const;

private:
    std::vector<ShownElement> _elements;
    std::map<int, ShownElement> _byMarker;
};

// What a UI element's draw of one joint took, as the element shaders receive it: the translation of the
// element's world matrix (layout units from the screen's centre, x right and y up) and the joint's
// "UvOffset" and "Color".
struct DrawnJoint {
    float x = 0.0f;
    float y = 0.0f;
    float uvOffset[4] = {};
    float color[4] = {};
};
// False for a draw that carries no element constants.
bool drawnJointOf(const D3D11DrawRecord& draw, DrawnJoint& out);

// The named built-in constant as a draw's vertex shader took it (its shader lists the constants of each
// buffer slot, packed one after another): its floats; none when the shader does not take the constant.
std::vector<float> drawnConstant(const D3D11DrawRecord& draw, const char* name, std::int32_t type);

// The markers of the sample's UI element models: the action HUD's widget, the pause and the common
// screen's element by name (-1 for a name the screen does not have).
int hudMarker(int widget);
int pauseMarker(const std::string& element);
int commonMarker(const std::string& element);

// What a road's looker sees between two frames, on the main thread while the workers wait: it reads the
// game and the device and reports, never writes.
struct Look {
    int frame = 0;
    // The scene in front ("notice", "title", "menu", "stage", "result", "other") and its task; null
    // before the first scene.
    std::string sceneName;
    Xellib::Task* scene = nullptr;
    CGameCom* game = nullptr;
    // The device's records of the frame just drawn (cleared after the lookers), and the same read element
    // by element; null before the device is up.
    ID3D11DeviceContext* device = nullptr;
    const Screen* screen = nullptr;
    // The cues the sound stand-in started since the look before, in start order.
    std::vector<std::string> sounds;
    std::vector<std::string>* notes = nullptr;
    std::map<std::string, int>* figures = nullptr;

    void note(const std::string& text) const;
    void figure(const std::string& name, int value) const;
};
using Looker = std::function<void(const Look&)>;

// Starts the game in its own process in the folder, with the script (a road file under the folder).
pid_t startRun(const std::filesystem::path& folder, const char* script, int maxFrames,
               std::vector<Looker> lookers = {});
// Waits for a run: its report, the program's output and the save file.
RunReport finishRun(pid_t child, const std::filesystem::path& folder);
RunReport playInProcess(const std::filesystem::path& folder, const char* script, int maxFrames,
                        std::vector<Looker> lookers = {});

// A run's fresh game folder with the sample game (data and roads).
struct GameFolder {
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    std::filesystem::path root;
};

// The unfinished task of the type under the task, depth first; null when none.
template <typename T> T* findTask(Xellib::Task* task) {
    if (task == nullptr) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<T*>(task); found != nullptr && task->state() != Xellib::Task::Finished) {
        return found;
    }
    for (Xellib::Task* child = task->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (T* found = findTask<T>(child)) {
            return found;
        }
    }
    return nullptr;
}

std::string readFile(const std::filesystem::path& path);
// The program's output lines without the error log's clock ("hhh:mm:ss : ").
std::vector<std::string> logLines(const std::string& log);
// Status 0, every memory block returned, no sanitizer report.
bool endedInOrder(const RunReport& run);
// The log's lines that say the sample set lacks something the game asked for: a cue, a cue sheet, a
// shader catalogue, a post-effect look, the heroines' AI data or the pause screen.
std::vector<std::string> missingContent(const std::string& log);
// The names a run's game read or wrote that the sample game does not declare.
std::vector<std::string> undeclaredNames(const std::string& log);
// What a run's game refused (a screen, a resource, a script: its "... refused: why" lines), each once and
// in order, without the reasons.
std::vector<std::string> refusals(const std::string& log);
// What the sample game does not carry yet, refused on every run of its first chapter. Each leaves this
// list when its data comes; anything else refused fails the roads.
extern const std::vector<std::string> kNotCarriedYet;
// What a run's game refused beyond kNotCarriedYet, each once and in order.
std::vector<std::string> unexpectedRefusals(const std::string& log);
// The volume the sound stand-in's player of the named track plays at; -1 without the track.
float trackVolumeOnKit(const std::string& track);
// How the program's window stands in the window stand-in: "popup" (no frame: the full-screen and
// borderless modes), "framed" (a window with its caption) or "none" (no window, or gone).
std::string windowFrame();
// The cue the sound device plays (or prepares) on the engine's audio track; empty when none.
std::string playingOnTrack(int track);
// Whether the sound device plays (or prepares) the cue on any track, beside whatever else plays there.
bool cuePlaying(const std::string& cue);
// Whether the run's notes hold each of the parts in this order (each in a later note than the one before).
::testing::AssertionResult notesInOrder(const RunReport& run, const std::vector<std::string>& parts);
// Whether the program printed each of the lines, whole, in this order (each on a later line than the one
// before).
::testing::AssertionResult printedInOrder(const RunReport& run, const std::vector<std::string>& lines);
// The log's last few thousand characters, for a failure's message.
std::string tail(const std::string& log);
// A sum of money as the shop and the status page write it ("120 G").
std::string moneyText(int money);
// The marker of the sample's UI element model a draw drew (its first vertex's x, a whole number from
// 1000 on); -1 for a draw of any other model.
int ModelMarkerOf(const D3D11DrawRecord& draw);

// A game folder whose save is that of a fresh game after the first chapter's clear by pad
// (roads/first-chapter.txt, played once in a folder of its own), for a road that starts from it.
struct ClearedGameFolder : GameFolder {
    ClearedGameFolder();
    // The clearing run ended in order and left a save.
    bool cleared = false;
};
// A run ended in order, named nothing undeclared, refused nothing but what is not carried yet and found
// all its content.
void expectACleanRun(const RunReport& run);

// The action HUD's widget a draw drew (its element model's marker names it, HudContent.h); -1 for a draw
// of anything else.
int hudWidgetOf(const D3D11DrawRecord& draw);
// The pictures of the HUD's texture packs by their views, learnt from the stage's "Game" catalogue once
// it holds them: which picture a draw of a widget put on its joint.
class HudPictures {
public:
    struct Picture {
        std::string pack;
        std::string name;
    };
    // Learns the pictures from the stage scene when not known yet.
    void learn(Xellib::Task* scene);
    // The first of the draw's textures that is a HUD picture; null for none.
    const Picture* of(const D3D11DrawRecord& draw) const;
    // The number the widget's draws of the frame show, their digits in draw order read as written: digits
    // are pictures of the pack named a prefix and one digit. -1 when the widget drew no digit.
    int writtenNumber(ID3D11DeviceContext* device, int widget, const std::string& pack,
                      const std::vector<std::string>& prefixes) const;

private:
    std::map<ID3D11ShaderResourceView*, Picture> _pictures;
};
// The views of the named pictures of the catalogue's loaded packs (pack -> picture names).
std::map<ID3D11ShaderResourceView*, HudPictures::Picture>
picturesOf(CFileCatalog* catalog, const std::map<std::string, std::vector<std::string>>& packs);

} // namespace Road
