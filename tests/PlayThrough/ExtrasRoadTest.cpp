// The extras played by pad alone through the program's own WinMain: the pause's music screen with a
// track heard before it is chosen, and after the first chapter's clear the main menu's quest screen and
// the gallery with its profile and illustration viewers and its music page.
#include "SampleGame/ExtrasRoad.h"
#include "Game/Context/GameCom.h"
#include "Game/Scene/MenuScene.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/Music/MusicUiCtrl.h"
#include "Menu/Quest/QuestUiCtrl.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/ExtrasContent.h"
#include "SampleGame/SampleRoads.h"
#include "Ui/ScriptUi.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Road;

// The audio track the system sound plays its music on.
constexpr int kMusicTrack = 2;

// The gallery's page panels that drew their "new" mark (a node of its own beside the panel's), by the
// titles they drew, in draw order.
std::string marksDrawn(const Look& look) {
    std::string marks;
    if (look.screen == nullptr) {
        return marks;
    }
    for (const ShownElement& panel : look.screen->elements()) {
        if (panel.marker == static_cast<int>(TestSupport::kGalleryPanelMarker) && panel.draws.size() > 1 &&
            !panel.texts.empty()) {
            marks += (marks.empty() ? "" : ",") + panel.texts.front().text;
        }
    }
    return marks;
}

// Notes each change of what the extras show and the music the device plays, and the draws of the frame
// before each screen opens and the most while it is open.
class ExtrasWatch {
public:
    void operator()(const Look& look) {
        const int draws = look.device != nullptr ? static_cast<int>(look.device->draws().size()) : 0;
        CMusicUiCtrl* music = CMusicUiCtrl::GetInstance();
        const int musicState = music != nullptr ? music->state : -1;
        change("music", musicState, look, draws);
        if (musicState >= 0) {
            note("bgm", playingOnTrack(kMusicTrack), look);
            if (settled("music")) {
                note("note", shown(*music, "wnd_music", TestSupport::kMusicNote), look);
            }
        }
        CQuestUiCtrl* quest = CQuestUiCtrl::GetInstance();
        const int questState = quest != nullptr ? quest->state : -1;
        change("quest", questState, look, draws);
        if (questState >= 0) {
            if (settled("quest")) {
                note("badge", shown(*quest, "quest_wnd", TestSupport::kQuestBadge), look);
            }
            note("rank", std::to_string(look.game->GetVar("QuestRank00")), look);
            note("selected", std::to_string(quest->menu.GetSelectedQuest()), look);
        }
        if (auto* menu = findTask<TMenuScene>(look.scene)) {
            CGalleryMenu& gallery = menu->GetMainMenu().galleryPage;
            change("gallery", gallery.state, look, draws);
            if (gallery.state >= 0) {
                note("heard", playingOnTrack(kMusicTrack), look);
                note("marks", marksDrawn(look), look);
                note("profile", std::to_string(gallery.textViewer.state), look);
                note("picture",
                     gallery.illustViewer.state >= 0 ? gallery.illustViewer.currentName.data() : "", look);
                // The illustration as the device drew it: the picture of the gallery's pack on a draw.
                if (_illustrations.empty()) {
                    _illustrations = picturesOf(menu->GetMainMenu().GetCatalog(),
                                                {{"gallery_illust", {"illust_00", "illust_01"}}});
                }
                std::string drawnPicture;
                for (std::size_t at = 0; look.device != nullptr && at < look.device->draws().size(); ++at) {
                    for (ID3D11ShaderResourceView* view : look.device->draws()[at].state.ps.resources) {
                        const auto found = view != nullptr ? _illustrations.find(view) : _illustrations.end();
                        if (found != _illustrations.end()) {
                            drawnPicture = found->second.name;
                        }
                    }
                }
                note("drawn", drawnPicture, look);
            }
        }
        _draws = draws;
    }

private:
    // A screen's behaviour rules first run in the frame after it opened.
    bool settled(const std::string& what) const { return _openFrames.at(what) > 1; }
    static std::string shown(const CUiCtrlBase& screen, const char* element, const char* joint) {
        const CScriptUi* found = screen.FindElement(element, 0);
        return found != nullptr && found->GetJointVisible(found->GetJointIndex(joint)) != 0 ? "shown"
                                                                                            : "hidden";
    }
    // A screen's state: its change is noted; the draws before it opened and the most while open are
    // figures.
    void change(const std::string& what, int state, const Look& look, int draws) {
        auto [at, fresh] = _states.try_emplace(what, -1);
        _openFrames[what] = state == -1 ? 0 : _openFrames[what] + 1;
        if (at->second != state) {
            if (at->second == -1) {
                look.figure(what + "_draws_before", _draws);
            }
            at->second = state;
            look.note(what + " " + std::to_string(state));
        }
        if (state > 0) {
            _most[what] = std::max(_most[what], draws);
            look.figure(what + "_draws", _most[what]);
        }
    }
    void note(const std::string& what, const std::string& value, const Look& look) {
        auto [at, fresh] = _shown.try_emplace(what, value);
        if (fresh || at->second != value) {
            at->second = value;
            look.note(what + " " + value);
        }
    }
    std::map<std::string, int> _states;
    std::map<std::string, int> _openFrames;
    std::map<std::string, int> _most;
    std::map<std::string, std::string> _shown;
    std::map<ID3D11ShaderResourceView*, HudPictures::Picture> _illustrations;
    int _draws = 0;
};

// The notes that begin with one of the prefixes, in order.
std::vector<std::string> notesOf(const RunReport& run, const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& note : run.notes) {
        for (const std::string& prefix : prefixes) {
            if (note.rfind(prefix + " ", 0) == 0) {
                out.push_back(note);
            }
        }
    }
    return out;
}

bool drawn(const RunReport& run, const std::string& text) {
    return std::find(run.texts.begin(), run.texts.end(), text) != run.texts.end();
}

// One run: in the first chapter, before the fight, the pause's music entry opens the music screen; the
// field's list is opened and its first track previewed, heard on the music track until the list is
// left. The chapter is cleared, which opens the quest and gallery entries of the main menu: the quest
// screen fills the kill quest to its completion, shows its description and moves on; the gallery's first
// profile is read, the first illustration shown and R1 turns to the second, earned by the same clear;
// the music page plays its first track until the gallery is left.
TEST(ExtrasRoad, MusicPreviewQuestAndGalleryViewersByPadAlone) {
    GameFolder folder;
    const RunReport run =
        playInProcess(folder.root, TestSupport::kExtrasRoad, TestSupport::kExtrasEnd, {ExtrasWatch()});
    ASSERT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    std::vector<std::string> unexpected;
    for (const std::string& refused : refusals(run.log)) {
        if (std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused) == kNotCarriedYet.end()) {
            unexpected.push_back(refused);
        }
    }
    EXPECT_EQ(unexpected, std::vector<std::string>{});
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_TRUE(printedInOrder(
        run, {"Pause: opened.", "Pause: play resumed.", "Extras: quests.", "Extras: gallery."}));

    // The music screen: the situations, the field's list (1), the preview heard and gone with the list,
    // the screen left. The note of a second field track stays hidden: that track is earned later.
    const std::vector<std::string> music = notesOf(run, {"music", "bgm", "note"});
    ASSERT_GE(music.size(), 6u) << ::testing::PrintToString(run.notes);
    const auto preview = std::find(music.begin(), music.end(), "bgm bgm_00");
    ASSERT_NE(preview, music.end()) << ::testing::PrintToString(music);
    EXPECT_EQ(*(preview - 1), "music 1") << "heard from the open list";
    EXPECT_EQ(*(preview + 1), "music 0") << "until the list is left";
    EXPECT_EQ((preview + 2)->rfind("bgm ", 0), 0u) << "the music before it comes back";
    EXPECT_NE(*(preview + 2), "bgm bgm_00");
    EXPECT_EQ(notesOf(run, {"note"}), std::vector<std::string>{"note hidden"});
    EXPECT_EQ(music.back(), "music -1");
    for (const char* text : {"Field", "Battle", "Boss", "Default"}) {
        EXPECT_TRUE(drawn(run, text)) << text << " " << ::testing::PrintToString(run.texts);
    }
    EXPECT_GE(run.figures.at("music_draws"), run.figures.at("music_draws_before") + 4)
        << "the window and its panels";

    // The quest screen: opened, the kill quest's gauges fill to its completion (rank 4, saved as the
    // quest's rank) and the window's badge appears with it; the description dialog (5) is answered, the
    // cursor moves to the next quest, and Cancel closes the screen.
    EXPECT_EQ(
        notesOf(run, {"quest", "badge", "rank", "selected"}),
        (std::vector<std::string>{"quest 0", "rank 3", "selected 0", "badge hidden", "quest 1", "rank 4",
                                  "badge shown", "quest 5", "quest 1", "selected 1", "quest 6", "quest -1"}));
    for (const char* title : {"Zombie Hunter", "Combo Artist", "Just Avoid"}) {
        EXPECT_TRUE(drawn(run, title)) << title;
    }
    EXPECT_GE(run.figures.at("quest_draws"), run.figures.at("quest_draws_before") + 75)
        << "the window, the panels, their gauges and logos";

    // The gallery: the profile page's list (3), the profile read (2) and closed; the illustrations' list
    // (5), the first shown (4), R1 turns to the second; back out of the list; the music page's list (6);
    // the gallery left.
    EXPECT_EQ(notesOf(run, {"gallery", "picture", "profile"}),
              (std::vector<std::string>{"gallery 0", "profile -1", "picture ",          "gallery 1",
                                        "gallery 3", "gallery 2",  "profile 0",         "profile 1",
                                        "profile 3", "gallery 3",  "profile -1",        "gallery 1",
                                        "gallery 5", "gallery 4",  "picture illust_00", "picture illust_01",
                                        "gallery 5", "picture ",   "gallery 1",         "gallery 6",
                                        "gallery 1", "gallery 11", "gallery -1"}));
    // The page panels' "new" marks as drawn: on every page at first, each gone once its list was shown.
    EXPECT_EQ(notesOf(run, {"marks"}),
              (std::vector<std::string>{"marks ", "marks Profiles,Illustrations,Music,Tutorials,Tips",
                                        "marks Illustrations,Music,Tutorials,Tips",
                                        "marks Music,Tutorials,Tips", "marks Tutorials,Tips"}));
    // The illustrations as drawn: the first, then R1's second, gone with the viewer.
    EXPECT_EQ(notesOf(run, {"drawn"}),
              (std::vector<std::string>{"drawn ", "drawn illust_00", "drawn illust_01", "drawn "}));
    // Its music page's first track plays from the list; leaving the gallery brings the menu's music back.
    EXPECT_EQ(notesOf(run, {"heard"}),
              (std::vector<std::string>{"heard bgm_10", "heard bgm_00", "heard bgm_10"}));
    for (const char* text : {"Profiles", "Illustrations", "Eko", "L1/R1: turn  Cancel: back"}) {
        EXPECT_TRUE(drawn(run, text)) << text << " " << ::testing::PrintToString(run.texts);
    }
    EXPECT_GE(run.figures.at("gallery_draws"), run.figures.at("gallery_draws_before") + 6)
        << "the backdrop, the page panels and the viewers";

    // A second program in the folder, into the gallery: the save kept the entries the clear opened and the
    // quest's rank, and the gallery draws the marks of the pages listed in the first program no more.
    const RunReport again = playInProcess(
        folder.root, TestSupport::kGalleryOpenRoad, TestSupport::kGalleryOpenEnd, {[](const Look& look) {
            if (look.sceneName == "menu" && look.game != nullptr) {
                CGameCom& game = *look.game;
                for (const char* name : {"OpenMenu04", "OpenMenu05"}) {
                    look.figure(name, game.GetFlag(name));
                }
                look.figure("QuestRank00", game.GetVar("QuestRank00"));
            }
            const std::string marks = marksDrawn(look);
            if (!marks.empty() &&
                std::find(look.notes->begin(), look.notes->end(), "marks " + marks) == look.notes->end()) {
                look.note("marks " + marks);
            }
        }});
    EXPECT_TRUE(endedInOrder(again)) << tail(again.log);
    EXPECT_EQ(again.figures,
              (std::map<std::string, int>{{"OpenMenu04", 1}, {"OpenMenu05", 1}, {"QuestRank00", 4}}));
    EXPECT_EQ(notesOf(again, {"marks"}), std::vector<std::string>{"marks Tutorials,Tips"});
}

} // namespace
