#include "tests/PlayThrough/RoadHarness.h"

#include "Game/Boot/TFirstLoad.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Main/InputPlayback.h"
#include "Game/Main/WinMain.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Scene/GameScene.h"
#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Scene/TitleScene.h"
#include "Game/Stage/GamePause.h"
#include "Platform/D3D11/D3D11.h"
#include "Platform/Input/Testing.h"
#include "Platform/Sound/Testing.h"
#include "Platform/Windows/Testing.h"
#include "Platform/Windows/WindowMetrics.h"
#include "SampleGame/ActionSceneScript.h"
#include "SampleGame/CommonScreenWriter.h"
#include "SampleGame/HudContent.h"
#include "SampleGame/PauseScreenWriter.h"
#include "SampleGame/SampleRoads.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Audio/AudioRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/ShaderTables.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/FontSets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace Road {

namespace {

namespace Win = Platform::Windows::Testing;

std::string sceneName(Xellib::Task* scene) {
    if (dynamic_cast<TLicenseScene*>(scene) != nullptr) {
        return "notice";
    }
    if (dynamic_cast<TTitleScene*>(scene) != nullptr) {
        return "title";
    }
    if (dynamic_cast<TMenuScene*>(scene) != nullptr) {
        return "menu";
    }
    if (dynamic_cast<TGameScene*>(scene) != nullptr) {
        return "stage";
    }
    if (dynamic_cast<TResultScene*>(scene) != nullptr) {
        return "result";
    }
    return "other";
}

// Plays a road's script as the program plays one, and watches the game between two frames.
class RunWatch {
public:
    RunWatch(const std::filesystem::path& script, std::vector<Looker> lookers)
        : _playback(InputScript::load(script)), _lookers(std::move(lookers)) {}

    void install() {
        // The script plays the pad's buttons; the motors the game drives go to the pad plugged in, where
        // the roads feel them.
        Platform::Input::Testing::setXInputConnected(0, true);
        _playback.Install([this] { look(); });
    }

    void write(const std::filesystem::path& path, int status) const {
        std::ofstream out(path);
        out << "status " << status << "\n";
        out << "frames " << _playback.Frames() << "\n";
        for (const std::string& scene : _scenes) {
            out << "scene " << scene << "\n";
        }
        int dead = 0;
        for (const auto& [pawn, died] : _enemies) {
            dead += died ? 1 : 0;
        }
        out << "enemies " << _enemies.size() << " " << dead << " " << _maxLive << "\n";
        for (const std::string& note : _notes) {
            out << "note " << note << "\n";
        }
        for (const auto& [name, value] : _figures) {
            out << "figure " << name << " " << value << "\n";
        }
        for (const std::string& text : _texts) {
            out << "text " << text << "\n";
        }
    }

private:
    void look() {
        Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
        ID3D11DeviceContext* device = chain != nullptr ? chain->getContext() : nullptr;
        std::optional<Screen> screen;
        if (device != nullptr) {
            screen.emplace(device);
        }
        // The cues started since the look before.
        std::vector<std::string> sounds;
        for (const SoundKit::Testing::PlaybackInfo& started :
             SoundKit::Testing::playbacksFrom(_nextPlayback)) {
            sounds.push_back(started.cue);
            ++_nextPlayback;
        }
        lookAtGame(device, screen ? &*screen : nullptr, std::move(sounds));
        if (device != nullptr) {
            for (const ShownText& shown : screen->texts()) {
                if (!shown.text.empty() && _textSeen.insert(shown.text).second) {
                    _texts.push_back(shown.text);
                }
            }
            device->clearRecords();
        }
    }

    void lookAtGame(ID3D11DeviceContext* device, const Screen* screen, std::vector<std::string> sounds) {
        TFirstLoad* loader = findTask<TFirstLoad>(Xellib::rootTask());
        TControlScene* controller = loader != nullptr ? loader->GetControlScene() : nullptr;
        if (controller == nullptr) {
            return;
        }
        Look seen;
        seen.frame = _playback.Frames();
        seen.game = &loader->GetGameCom();
        seen.device = device;
        seen.screen = screen;
        seen.sounds = std::move(sounds);
        seen.notes = &_notes;
        seen.figures = &_figures;
        for (Xellib::Task* scene = controller->firstChild(); scene != nullptr; scene = scene->nextSibling()) {
            if (scene->state() == Xellib::Task::Finished) {
                continue;
            }
            const std::string name = sceneName(scene);
            if (_scenes.empty() || _scenes.back() != name) {
                _scenes.push_back(name);
                std::printf("[play] frame %d: %s\n", _playback.Frames(), name.c_str());
                std::fflush(stdout);
                enter(name, loader->GetGameCom());
            }
            // The figures as the result screen shows them.
            if (auto* result = dynamic_cast<TResultScene*>(scene)) {
                const CResultRecord& record = result->GetRecord();
                _figures["time"] = static_cast<int>(record.playTime);
                _figures["score"] = record.totalScore;
                _figures["rank"] = record.rank;
                _figures["money"] = record.moneyEarned;
                _figures["exp"] = record.players[0].expAfter;
            }
            seen.sceneName = name;
            seen.scene = scene;
            if (name == "stage") {
                const bool paused = findTask<TGamePause>(scene) != nullptr;
                if (paused != _paused) {
                    _paused = paused;
                    _notes.push_back(paused ? "paused" : "resumed");
                    std::printf("[play] frame %d: %s\n", _playback.Frames(), paused ? "paused" : "resumed");
                    std::fflush(stdout);
                }
            }
            break;
        }
        if (CEnemyManager* enemies = CEnemyManager::GetCurrent()) {
            const std::vector<TPawn*> live = enemies->LivePawns(-1);
            _maxLive = std::max(_maxLive, static_cast<int>(live.size()));
            for (TPawn* pawn : live) {
                if (_enemies.count(pawn) == 0) {
                    _enemies[pawn] = false;
                    pawn->Bind("Dead", [this, pawn](void*) {
                        _enemies[pawn] = true;
                        return false;
                    });
                }
            }
        }
        for (const Looker& looker : _lookers) {
            looker(seen);
        }
    }

    // What the game holds as a scene comes up: the story's progress at each menu, the chapter each
    // stage plays.
    void enter(const std::string& scene, CGameCom& game) {
        if (scene == "menu") {
            bool cleared = false;
            for (std::int32_t difficulty = 1; difficulty <= 4; ++difficulty) {
                cleared = cleared || game.HasChapterRank(0, difficulty);
            }
            _notes.push_back("menu " + std::to_string(game.GetVar("StoryChapter")) + " " +
                             (cleared ? "cleared" : "open"));
            // The heroine's experience and the purse, as the save holds them.
            _notes.push_back("progress " + std::to_string(game.GetVar("PlayerMoney")) + " " +
                             std::to_string(game.GetPlayerRecord(game.GetSaveSlot(), 0)[1]));
        } else if (scene == "stage") {
            _notes.push_back(std::string("stage ") + game.GetFlowScriptName().GetString());
        }
    }

    InputPlayback _playback;
    std::vector<std::string> _notes;
    std::vector<std::string> _scenes;
    std::map<TPawn*, bool> _enemies;
    int _maxLive = 0;
    bool _paused = false;
    std::map<std::string, int> _figures;
    std::vector<Looker> _lookers;
    std::vector<std::string> _texts;
    std::set<std::string> _textSeen;
    SoundKit::PlaybackId _nextPlayback = 0;
};

} // namespace

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the game in its own process in the folder, with the script (a road file under the folder).
pid_t startRun(const std::filesystem::path& folder, const char* script, int maxFrames,
               std::vector<Looker> lookers) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        int status = 99;
        try {
            std::filesystem::current_path(folder);
            const int out = open("log.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
                _exit(98);
            }
            RunWatch watch(script, std::move(lookers));
            watch.install();
            Win::setMaxFrames(maxFrames);
            // The refusals the game's code logs are the run's to show.
            Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
            status = WinMain(nullptr, nullptr, nullptr, 0);
            watch.write("report.txt", status);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "play-through run: %s\n", error.what());
            status = 97;
        }
        std::fflush(nullptr);
        std::exit(status);
    }
    return child;
}

// Waits for a run: its report, the program's output and the save file.
RunReport finishRun(pid_t child, const std::filesystem::path& folder) {
    RunReport report;
    int waited = 0;
    if (child < 0 || waitpid(child, &waited, 0) != child) {
        return report;
    }
    report.status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
    report.log = readFile(folder / "log.txt");
    report.raw = readFile(folder / "report.txt");
    const std::string save = readFile(folder / "savedata" / "SAVEDATA");
    report.save.assign(save.begin(), save.end());
    std::istringstream lines(report.raw);
    std::string key;
    while (lines >> key) {
        if (key == "scene") {
            std::string name;
            lines >> name;
            report.scenes.push_back(name);
        } else if (key == "frames") {
            lines >> report.frames;
        } else if (key == "enemies") {
            lines >> report.enemiesSeen >> report.enemiesDead >> report.maxLive;
        } else if (key == "note") {
            std::string rest;
            std::getline(lines, rest);
            report.notes.push_back(rest.substr(rest.find_first_not_of(' ')));
        } else if (key == "text") {
            std::string rest;
            std::getline(lines, rest);
            report.texts.push_back(rest.empty() ? rest : rest.substr(1));
        } else if (key == "figure") {
            std::string name;
            int value = 0;
            lines >> name >> value;
            report.figures[name] = value;
        } else {
            std::string rest;
            std::getline(lines, rest);
        }
    }
    return report;
}

RunReport playInProcess(const std::filesystem::path& folder, const char* script, int maxFrames,
                        std::vector<Looker> lookers) {
    return finishRun(startRun(folder, script, maxFrames, std::move(lookers)), folder);
}

// The program's output lines without the error log's clock ("hhh:mm:ss : ").
std::vector<std::string> logLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t clock = line.find(" : ");
        if (clock == 9 && line[3] == ':' && line[6] == ':') {
            line.erase(0, clock + 3);
        }
        lines.push_back(line);
    }
    return lines;
}

bool endedInOrder(const RunReport& run) {
    return run.status == 0 && run.log.find("[MemoryInfo]") != std::string::npos &&
           run.log.find("Cnt:0]  [Cpu Size:0x00000000Cnt:0]  [Gpu Size:0x00000000Cnt:0]") !=
               std::string::npos &&
           run.log.find("ERROR: AddressSanitizer") == std::string::npos &&
           run.log.find("runtime error:") == std::string::npos;
}

// The log's lines that say the sample set lacks something the game asked for: a cue, a cue sheet, a
// shader catalogue, a post-effect look, the heroines' AI data or the pause screen.
std::vector<std::string> missingContent(const std::string& log) {
    static const char* const kSigns[] = {
        "Cannot find the cue", "cue sheet not loaded", "Shader::initialize: cannot open",
        "post effect \"",      "PostEffect \"",        "\" not requested",
        "pause screen refused"};
    std::vector<std::string> found;
    for (const std::string& line : logLines(log)) {
        for (const char* sign : kSigns) {
            if (line.find(sign) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

// The names a run's game read or wrote that the sample game does not declare.
std::vector<std::string> undeclaredNames(const std::string& log) {
    std::vector<std::string> names;
    for (const std::string& line : logLines(log)) {
        if (line.rfind("script variable ", 0) == 0 && line.find(" is not declared") != std::string::npos) {
            names.push_back(line);
        }
    }
    return names;
}

// What a run's game refused (a screen, a resource, a script: its "... refused: why" lines), each once and
// in order, without the reasons.
std::vector<std::string> refusals(const std::string& log) {
    std::vector<std::string> refused;
    for (const std::string& line : logLines(log)) {
        const std::size_t at = line.find(" refused");
        if (at != std::string::npos) {
            const std::string what = line.substr(0, at);
            if (std::find(refused.begin(), refused.end(), what) == refused.end()) {
                refused.push_back(what);
            }
        }
    }
    return refused;
}

// What the sample game does not carry yet, refused on every run of its first chapter: nothing now. A
// line leaves this list when its data comes; anything else refused fails the roads.
const std::vector<std::string> kNotCarriedYet = {};

GameFolder::GameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sabrelune-play-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    root = pattern;
    TestSupport::WriteSampleGame(root);
}

GameFolder::~GameFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

ClearedGameFolder::ClearedGameFolder() {
    std::vector<std::uint8_t> save;
    {
        GameFolder clearing;
        const RunReport run = playInProcess(clearing.root, TestSupport::kFirstChapterRoad, 3000);
        cleared = endedInOrder(run) && !run.save.empty();
        save = run.save;
    }
    std::filesystem::create_directories(root / "savedata");
    std::ofstream(root / "savedata/SAVEDATA", std::ios::binary)
        .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
}

void expectACleanRun(const RunReport& run) {
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(unexpectedRefusals(run.log), std::vector<std::string>{});
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
}

void Look::note(const std::string& text) const {
    if (notes != nullptr) {
        notes->push_back(text);
    }
}

void Look::figure(const std::string& name, int value) const {
    if (figures != nullptr) {
        (*figures)[name] = value;
    }
}

namespace {

// The cues the sound device plays or prepares on a track, in its order; none without the track.
std::vector<std::string> cuesOnTrack(std::size_t track) {
    XelEngine::IAudioRoot* root = XelEngine::getAudioRoot();
    perid::audio::device* device = root != nullptr ? root->getDevice() : nullptr;
    std::vector<std::string> cues;
    if (device == nullptr || track >= device->tracks().size()) {
        return cues;
    }
    for (SoundKit::PlaybackId id :
         SoundKit::Testing::playbacksOf(device->tracks().at(track)->native_handle())) {
        const SoundKit::Testing::PlaybackInfo info = SoundKit::Testing::playback(id);
        if (info.status == SoundKit::Prep || info.status == SoundKit::Playing) {
            cues.push_back(info.cue);
        }
    }
    return cues;
}

} // namespace

float trackVolumeOnKit(const std::string& track) {
    XelEngine::IAudioRoot* root = XelEngine::getAudioRoot();
    perid::audio::device* device = root != nullptr ? root->getDevice() : nullptr;
    perid::audio::track* found = device != nullptr ? device->find_track(track.c_str()) : nullptr;
    return found != nullptr && found->attached() ? SoundKit::Testing::player(found->native_handle()).volume
                                                 : -1.0f;
}

std::string windowFrame() {
    Xellib::Dx11Window* window = Xellib::Dx11Window::getInstance();
    HWND handle = window != nullptr ? window->getWindowHandle() : nullptr;
    const DWORD style = handle != nullptr ? static_cast<DWORD>(GetWindowLongA(handle, GWL_STYLE)) : 0;
    return (style & WS_POPUP) != 0 ? "popup" : (style & WS_CAPTION) != 0 ? "framed" : "none";
}

std::string playingOnTrack(int track) {
    const std::vector<std::string> cues = cuesOnTrack(static_cast<std::size_t>(track));
    return cues.empty() ? "" : cues.front();
}

bool cuePlaying(const std::string& cue) {
    XelEngine::IAudioRoot* root = XelEngine::getAudioRoot();
    perid::audio::device* device = root != nullptr ? root->getDevice() : nullptr;
    const std::size_t tracks = device != nullptr ? device->tracks().size() : 0;
    for (std::size_t track = 0; track < tracks; ++track) {
        const std::vector<std::string> cues = cuesOnTrack(track);
        if (std::find(cues.begin(), cues.end(), cue) != cues.end()) {
            return true;
        }
    }
    return false;
}

std::string moneyText(int money) {
    char text[32];
    std::snprintf(text, sizeof text, "%d G", money);
    return text;
}

std::string tail(const std::string& log) {
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

::testing::AssertionResult notesInOrder(const RunReport& run, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        while (at < run.notes.size() && run.notes[at].find(part) == std::string::npos) {
            ++at;
        }
        if (at == run.notes.size()) {
            std::string seen;
            for (const std::string& note : run.notes) {
                seen += note + "\n";
            }
            return ::testing::AssertionFailure() << "no \"" << part << "\" in order in\n" << seen;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult printedInOrder(const RunReport& run, const std::vector<std::string>& lines) {
    const std::vector<std::string> printed = logLines(run.log);
    auto at = printed.begin();
    for (const std::string& line : lines) {
        at = std::find(at, printed.end(), line);
        if (at == printed.end()) {
            return ::testing::AssertionFailure() << "no line \"" << line << "\" in order in\n"
                                                 << tail(run.log);
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

int ModelMarkerOf(const D3D11DrawRecord& draw) {
    if (draw.vertices0 == nullptr || draw.vertices0->size() < sizeof(float)) {
        return -1;
    }
    float marker = 0.0f;
    std::memcpy(&marker, draw.vertices0->data(), sizeof marker);
    return marker >= 1000.0f && marker < 4000.0f && marker == std::floor(marker) ? static_cast<int>(marker)
                                                                                 : -1;
}

Screen::Screen(ID3D11DeviceContext* device) {
    const std::vector<TestSupport::DrawnText> fonts = TestSupport::fontDraws(device);
    std::size_t nextFont = 0;
    bool textsDrawn = false;
    const auto& draws = device->draws();
    for (std::size_t at = 0; at < draws.size(); ++at) {
        const D3D11DrawRecord& draw = draws[at];
        const bool font = nextFont < fonts.size() && fonts[nextFont].draw == at;
        if (font) {
            const TestSupport::DrawnText& drawn = fonts[nextFont++];
            textsDrawn = true;
            if (_elements.empty()) {
                _elements.emplace_back();
            }
            std::vector<ShownText>& texts = _elements.back().texts;
            ShownText shown{drawn.text};
            if (drawn.quads() > 0) {
                shown.x = drawn.x.front();
                shown.y = drawn.y.front();
                shown.right = drawn.at(drawn.quads() - 1, 2, 0);
                shown.alpha = drawn.at(0, 0, 6);
                for (int c = 0; c < 3; ++c) {
                    shown.color[c] = drawn.at(0, 0, 3 + c);
                }
            }
            const auto again = std::find_if(texts.begin(), texts.end(),
                                            [&](const ShownText& text) { return text.text == shown.text; });
            if (again != texts.end()) {
                for (int c = 0; c < 3; ++c) {
                    again->color[c] = std::max(again->color[c], shown.color[c]);
                }
            } else if (!shown.text.empty()) {
                texts.push_back(shown);
            }
            continue;
        }
        const int marker = ModelMarkerOf(draw);
        // A model drawn after texts is the next element, also one of the same model (a list's rows).
        if (_elements.empty() || _elements.back().marker != marker || textsDrawn) {
            textsDrawn = false;
            _elements.emplace_back();
            _elements.back().marker = marker;
        }
        _elements.back().draws.push_back(&draw);
    }
    for (const ShownElement& shown : _elements) {
        if (shown.marker < 0) {
            continue;
        }
        ShownElement& all = _byMarker[shown.marker];
        all.marker = shown.marker;
        all.draws.insert(all.draws.end(), shown.draws.begin(), shown.draws.end());
        for (const ShownText& text : shown.texts) {
            if (std::none_of(all.texts.begin(), all.texts.end(),
                             [&](const ShownText& had) { return had.text == text.text; })) {
                all.texts.push_back(text);
            }
        }
    }
}

const ShownElement* Screen::element(int marker) const {
    const auto found = _byMarker.find(marker);
    return found != _byMarker.end() ? &found->second : nullptr;
}

std::vector<std::string> Screen::textsOf(int marker) const {
    std::vector<std::string> texts;
    if (const ShownElement* shown = element(marker)) {
        for (const ShownText& text : shown->texts) {
            texts.push_back(text.text);
        }
    }
    return texts;
}

const ShownText* Screen::find(int marker, const std::string& text) const {
    const ShownElement* shown = element(marker);
    if (shown == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(shown->texts.begin(), shown->texts.end(),
                                    [&](const ShownText& had) { return had.text == text; });
    return found != shown->texts.end() ? &*found : nullptr;
}

std::vector<ShownText> Screen::texts() const {
    std::vector<ShownText> all;
    for (const ShownElement& shown : _elements) {
        for (const ShownText& text : shown.texts) {
            if (std::none_of(all.begin(), all.end(),
                             [&](const ShownText& had) { return had.text == text.text; })) {
                all.push_back(text);
            }
        }
    }
    return all;
}

bool Screen::shows(const std::vector<std::string>& texts) const {
    return std::all_of(texts.begin(), texts.end(), [this](const std::string& text) {
        return text.empty() ||
               std::any_of(_elements.begin(), _elements.end(), [&](const ShownElement& shown) {
                   return std::any_of(shown.texts.begin(), shown.texts.end(), [&](const ShownText& drawn) {
                       return drawn.text == text && drawn.alpha > 0.0f;
                   });
               });
    });
}

bool drawnJointOf(const D3D11DrawRecord& draw, DrawnJoint& out) {
    // The element shaders' constants: the view-projection then the world matrix (rows) in the first
    // buffer, "UvOffset" then "Color" in the fourth.
    const D3D11DrawRecord::Contents& matrices = draw.vsConstants[0];
    const D3D11DrawRecord::Contents& joint = draw.vsConstants[3];
    if (matrices == nullptr || joint == nullptr || matrices->size() < 32 * sizeof(float) ||
        joint->size() < 8 * sizeof(float)) {
        return false;
    }
    std::memcpy(&out.x, matrices->data() + 19 * sizeof(float), sizeof(float));
    std::memcpy(&out.y, matrices->data() + 23 * sizeof(float), sizeof(float));
    std::memcpy(out.uvOffset, joint->data(), sizeof out.uvOffset);
    std::memcpy(out.color, joint->data() + sizeof out.uvOffset, sizeof out.color);
    return true;
}

std::vector<float> drawnConstant(const D3D11DrawRecord& draw, const char* name, std::int32_t type) {
    // The vertex binary the draw used, found among the tables' rows.
    const Xellib::VsBinary* vs = nullptr;
    for (const Xellib::ShaderTable* table : {&Xellib::coreShaderTable(), &Xellib::hmkShaderTable(),
                                             &Xellib::skyShaderTable(), &Xellib::gameShaderTable()}) {
        for (const Xellib::ShaderVertexRow& row : table->vertex) {
            const Xellib::VsBinary* found = Xellib::Shader::getInstance()->findVertex(row.code, row.variant);
            if (vs == nullptr && found != nullptr && found->getShader() == draw.state.vertexShader) {
                vs = found;
            }
        }
    }
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    const std::int32_t wanted = constants->indexOf(Xellib::hashName(name), type);
    for (int slot = 0; vs != nullptr && slot < Xellib::ConstantEngine::kBufferCount && wanted >= 0; ++slot) {
        std::size_t offset = 0;
        for (const std::int32_t index : vs->indexList(slot)) {
            if (index != wanted) {
                offset += constants->sizeOf(index);
                continue;
            }
            const D3D11DrawRecord::Contents& buffer = draw.vsConstants[static_cast<std::size_t>(slot)];
            const std::size_t size = constants->sizeOf(index);
            if (buffer == nullptr || offset + size > buffer->size()) {
                return {};
            }
            std::vector<float> out(size / sizeof(float));
            std::memcpy(out.data(), buffer->data() + offset, out.size() * sizeof(float));
            return out;
        }
    }
    return {};
}

int hudMarker(int widget) {
    return static_cast<int>(TestSupport::HudModelMarker(widget));
}

namespace {

int markerIn(const std::vector<std::string>& names, float first, const std::string& element) {
    const auto found = std::find(names.begin(), names.end(), element);
    return found != names.end() ? static_cast<int>(first) + static_cast<int>(found - names.begin()) : -1;
}

} // namespace

int pauseMarker(const std::string& element) {
    static const std::vector<std::string> names =
        TestSupport::ScreenModelNames(TestSupport::PauseScreenWriter());
    return markerIn(names, TestSupport::kPauseFirstMarker, element);
}

int commonMarker(const std::string& element) {
    static const std::vector<std::string> names =
        TestSupport::CommonModelNames(TestSupport::CommonScreenWriter().scene);
    return markerIn(names, TestSupport::kCommonFirstMarker, element);
}

int hudWidgetOf(const D3D11DrawRecord& draw) {
    const int marker = ModelMarkerOf(draw);
    const int widget = marker - static_cast<int>(TestSupport::HudModelMarker(0));
    return marker >= 0 && widget >= 0 && widget < 98 ? widget : -1;
}

std::map<ID3D11ShaderResourceView*, HudPictures::Picture>
picturesOf(CFileCatalog* catalog, const std::map<std::string, std::vector<std::string>>& packs) {
    std::map<ID3D11ShaderResourceView*, HudPictures::Picture> pictures;
    for (const auto& [pack, names] : packs) {
        const CFileCatalog::Entry* entry =
            catalog != nullptr ? catalog->Find(CHashWrap(pack.c_str())) : nullptr;
        if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
            continue;
        }
        const auto& textures = entry->GetDataPack().GetTextures();
        for (const std::string& name : names) {
            const auto found = textures.find(CHashWrap(name.c_str()));
            if (found != textures.end() && found->second->getRecord(0) != nullptr) {
                pictures[found->second->getRecord(0)->view] = {pack, name};
            }
        }
    }
    return pictures;
}

void HudPictures::learn(Xellib::Task* scene) {
    auto* stage = dynamic_cast<TGameScene*>(scene);
    if (!_pictures.empty() || stage == nullptr) {
        return;
    }
    std::map<std::string, std::vector<std::string>> packs = TestSupport::HudTexturePacks();
    for (const auto& [pack, names] : TestSupport::HudExtraTexturePacks()) {
        packs[pack] = names;
    }
    _pictures = picturesOf(stage->GetCatalogue("Game"), packs);
}

const HudPictures::Picture* HudPictures::of(const D3D11DrawRecord& draw) const {
    for (ID3D11ShaderResourceView* view : draw.state.ps.resources) {
        const auto found = view != nullptr ? _pictures.find(view) : _pictures.end();
        if (found != _pictures.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

int HudPictures::writtenNumber(ID3D11DeviceContext* device, int widget, const std::string& pack,
                               const std::vector<std::string>& prefixes) const {
    int value = -1;
    for (const D3D11DrawRecord& draw : device->draws()) {
        const Picture* picture = hudWidgetOf(draw) == widget ? of(draw) : nullptr;
        if (picture == nullptr || picture->pack != pack) {
            continue;
        }
        for (const std::string& prefix : prefixes) {
            const std::string& name = picture->name;
            const char digit = name.empty() ? '\0' : name.back();
            if (name.size() == prefix.size() + 1 && name.rfind(prefix, 0) == 0 && digit >= '0' &&
                digit <= '9') {
                value = std::max(value, 0) * 10 + (digit - '0');
                break;
            }
        }
    }
    return value;
}

std::vector<std::string> unexpectedRefusals(const std::string& log) {
    std::vector<std::string> unexpected;
    for (const std::string& refused : refusals(log)) {
        if (std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused) == kNotCarriedYet.end()) {
            unexpected.push_back(refused);
        }
    }
    return unexpected;
}

} // namespace Road
