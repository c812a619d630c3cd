#pragma once
// A menu screen under test: its elements (models with named joints, timed animations, follow-ups and
// parents) written as the UI's resource packs, data packs of images, the touch table, the game texts,
// the variables the menus read and a save image, over the engine, the stand-in device and the UI root.
// Input is set for the next step: a step runs the mouse's frame, the screen's Update, then the engine's
// update and sync (as the task tree and the engine do in one frame) and lets the buttons go.

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/PauseScreenWriter.h"
#include "SampleGame/ShopData.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "SampleGame/Writers/UiTouchWriter.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/Task.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Ui/Action/HudTextures.h"
#include "tests/Ui/UiFixture.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/MouseInput.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// One element of a screen: its model's joints ("root" when none are named) and its animations in frames.
struct ScreenElement {
    std::string name;
    std::int32_t index = 0;
    std::vector<std::string> joints;
    std::vector<UiScriptWriter::Animation> animations;
    std::string parent;
    std::int32_t parentIndex = 0;
    std::string parentJoint;
    // Each joint draws its own texture, so a picture put on a joint shows in the element's textures.
    bool textured = false;
};

// An animation of frames [0, length]; looping when asked.
inline UiScriptWriter::Animation Anim(const std::string& name, float length, bool loop = false) {
    return UiScriptWriter::Animation{name, 0.0f, length, loop ? 1 : 0};
}

// The system sound player over the engine's audio, ready, with one title call (voice kind 0) per heroine
// ("eko_call", "venn_call", "oru_call"); its sounds join the screen's component manager. Made in a test
// body, after the screen's engine.
class ScreenSounds {
public:
    ScreenSounds(CGameCom& game, XelEngine::ComponentManager* screenManager, std::vector<CueSpec> cues)
        : _header(4 + 3 * 23 * 4, 0), _info(4 + 3 * 32, 0) {
        for (const char* call : {"eko_call", "venn_call", "oru_call"}) {
            cues.push_back({call, 100});
        }
        audio = std::make_unique<EngineAudioEnvironment>(cues);
        XelEngine::setComponentManager(screenManager);
        const char* calls[] = {"eko_call", "venn_call", "oru_call"};
        for (int heroine = 0; heroine < 3; ++heroine) {
            _header[static_cast<std::size_t>(4 + heroine * 23 * 4)] = 1;
            std::memcpy(_info.data() + 4 + heroine * 32, calls[heroine], std::strlen(calls[heroine]));
        }
        sound.SetVoiceList({_header.data(), static_cast<std::uint32_t>(_header.size())},
                           {_info.data(), static_cast<std::uint32_t>(_info.size())}, &game);
        CSystemSound::SetGlobal(&sound);
    }
    ~ScreenSounds() { CSystemSound::SetGlobal(nullptr); }
    ScreenSounds(const ScreenSounds&) = delete;
    ScreenSounds& operator=(const ScreenSounds&) = delete;

    // What plays now on the system effect track and the voice track ("" when nothing).
    std::string effect() const { return audio->playingOn(5); }
    std::string voice() const { return audio->playingOn(4); }

    std::unique_ptr<EngineAudioEnvironment> audio;
    CSystemSound sound;

private:
    std::vector<std::uint8_t> _header;
    std::vector<std::uint8_t> _info;
};

class ScreenFixture : public UiTest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Xellib::Dx11Window::getInstance()->setClientSize(1920, 1080);
        DeclareMenuVariables(variables);
        game.eventObject = &hub;
        hub.AddChild(&listener);
        listener.Bind(CHashWrap("WriteSaveData"), [this](void*) {
            ++saves;
            return false;
        });
    }
    void TearDown() override {
        releaseScreens();
        UiFixture::TearDown();
    }
    // Room for the joints of a whole screen such as the pause screen.
    std::size_t arenaVectors() const override { return 1u << 20; }
    // Screens built in a test are released before the UI root goes.
    virtual void releaseScreens() {}

    // Adds an element to a screen's scene script and its animation table to the screen's "ui_script".
    void element(const std::string& screen, const ScreenElement& e) {
        ScreenData& data = _screens[screen];
        UiSceneScriptWriter::Element record;
        record.name = e.name;
        record.index = e.index;
        record.parent = e.parent;
        record.parentIndex = e.parentIndex;
        record.parentJoint = e.parentJoint;
        data.scene.elements.push_back(record);
        bool known = false;
        for (UiScriptWriter::Table& table : data.script.tables) {
            known = known || table.element == e.name;
        }
        if (!known) {
            data.script.tables.push_back({e.name, e.animations});
            std::vector<std::string> joints = e.joints.empty() ? std::vector<std::string>{"root"} : e.joints;
            if (joints.front() != "root") {
                joints.insert(joints.begin(), "root");
            }
            if (e.textured) {
                packs[kModels].add(e.name, "qmd2", UiTest::texturedModelImage(joints));
                packs[kModels].add(e.name, "qmt2",
                                   dataTextureImage(static_cast<std::uint32_t>(joints.size())));
            } else {
                addModel(e.name, static_cast<int>(joints.size()), joints);
            }
        }
    }
    // When the element's animation ends, the next one plays (none: the element hides).
    void followUp(const std::string& screen, const std::string& element, const std::string& animation,
                  const std::string& next) {
        _screens[screen].scene.followUps.push_back({element, animation, next});
    }
    // A further file the screen's scene script names, requested with the screen.
    void screenFile(const std::string& screen, const std::string& file) {
        _screens[screen].scene.files.push_back(file);
    }
    // A screen of a shared writer: its elements, follow-ups, files and image packs (its texts are the
    // caller's to load).
    void screen(const std::string& name, const ScreenWriter& writer) {
        for (const ScreenWriter::Element& e : writer.elements) {
            element(name, {e.name, e.index, e.joints, e.animations, e.parent, e.parentIndex, e.parentJoint,
                           e.textured});
        }
        for (const UiSceneScriptWriter::FollowUp& f : writer.followUps) {
            followUp(name, f.element, f.animation, f.next);
        }
        for (const std::string& file : writer.files) {
            screenFile(name, file);
        }
        for (const auto& [pack, items] : writer.imagePacks) {
            imagePack(pack, items);
        }
    }
    // The pause screen "Pause" of the shared writer, with its image packs and the variables its status and
    // shop pages read when it is set up; its files stay unnamed, the kit loads those packs itself.
    void pauseScreen(const PauseScreenWriter& pause = PauseScreenWriter()) {
        DeclareStatusVariables(variables);
        ScreenWriter kit = pause;
        kit.files.clear();
        screen("Pause", kit);
    }
    // A data pack of one-image textures under the item names.
    void imagePack(const std::string& pack, const std::vector<std::string>& items) {
        for (const std::string& item : items) {
            packs[pack].add(item, "qmt2", dataTextureImage(1));
        }
    }
    // The touch table, loaded at once (1920 x 1080 layout, window of the same size).
    static void touchAreas(const std::vector<std::array<std::int32_t, 4>>& rects) {
        const std::vector<std::uint8_t> document = UiTouchAreas(rects);
        CUiTouchReader::GetInstance()->Walk(document.data(), static_cast<std::uint32_t>(document.size()));
    }
    // Writes every screen and pack, loads them and binds the game context's variables.
    void loadScreens() {
        for (auto& [screen, data] : _screens) {
            addScreen(screen, data.scene);
            addResource("ui_script", screen, data.script.build());
        }
        load();
        ASSERT_TRUE(variables.bind(game, variableCatalog));
    }
    // The save image as the save manager hands it over: copied whole into the context.
    void loadSaveImage(const SaveImageWriter& image) {
        const std::vector<std::uint8_t> bytes = image.build();
        std::copy(bytes.begin(), bytes.end(), game.GetSaveImage());
    }
    // Where a declared variable sits in the save image.
    std::uint32_t imageOffset(const char* name) {
        return static_cast<std::uint32_t>(
            static_cast<const std::uint8_t*>(game.GetVariables().At(CHashWrap(name))) - game.GetSaveImage());
    }

    // Buttons for the next step: pressed (went down), repeat (cursor moves).
    static void press(std::uint32_t bits) {
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed |= bits;
        row.held |= bits;
        row.repeated |= bits;
    }
    static void repeat(std::uint32_t bits) {
        Xellib::UnifiedPad::getInstance()->state().rows[0].repeated |= bits;
    }
    // One frame of the screen and its elements.
    void step(CUiCtrlBase& screen, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            MouseInput::frame();
            screen.Update(1.0f);
            frame();
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    // One frame of a task tree over the screens, as the game runs it: the tasks (a mode task updates its
    // screen), the screen run after them (the common screen), then the engine; finished tasks reaped and
    // the buttons let go.
    void taskFrame(Xellib::Task& root, CUiCtrlBase& after) {
        MouseInput::frame();
        root.updateTree();
        after.Update(1.0f);
        frame();
        root.reapTree();
        Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
        row.pressed = row.held = row.repeated = 0;
    }
    // One frame of the screen, then of the screen its task updates after it (the common screen), both
    // reading this frame's input, then their elements.
    void step(CUiCtrlBase& screen, CUiCtrlBase& after, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            MouseInput::frame();
            screen.Update(1.0f);
            after.Update(1.0f);
            frame();
            Xellib::UnifiedPadRow& row = Xellib::UnifiedPad::getInstance()->state().rows[0];
            row.pressed = row.held = row.repeated = 0;
        }
    }
    // The element's animation has ended (current and at its end).
    static bool ended(const CScriptUi& element, const char* animation) {
        return element.IsCurrentAnim(animation) && element.IsEndAnim();
    }
    // The textured element's joint shows that picture of the catalogue's pack.
    bool jointShows(const CScriptUi& element, const char* joint, const char* pack, const char* picture) {
        const CFileCatalog::Entry* entry = catalog.Find(CHashWrap(pack));
        if (entry == nullptr) {
            return false;
        }
        const auto& textures = entry->GetDataPack().GetTextures();
        const auto found = textures.find(CHashWrap(picture));
        const Xellib::TextureRecord* shown = element.GetTextureSet().getRecord(element.GetJointIndex(joint));
        return found != textures.end() && shown != nullptr && shown == found->second->getRecord(0);
    }
    static UI_JOINT_PARAM* jointParam(CScriptUi& element, const char* joint) {
        return element.GetJointParam(element.GetJointIndex(joint));
    }

    ScriptVariablePackWriter variables;
    CFileCatalog variableCatalog;
    CGameCom game;
    CEvent hub;
    CEventDeleter listener;
    int saves = 0;

private:
    struct ScreenData {
        UiSceneScriptWriter scene;
        UiScriptWriter script;
    };
    std::map<std::string, ScreenData> _screens;
};

} // namespace TestSupport
