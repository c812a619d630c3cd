#pragma once
// The sample game's extras: the quest screen "Quest", the music screen "Music" with its BGM table, the
// gallery's texts and pictures, and what a cleared first chapter earns for them (the quest and gallery
// entries of the main menu, illustrations, a profile and more music). The screens' elements carry models
// with the joints their code names, their animation tables and the descriptions of their text slots.

#include "SampleGame/Writers/ScreenWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class StageDataTree;
class UnlockTableWriter;

// The BGMs of the music screen: per situation (0 field, 1 enemy battle, 2 boss battle) a first-tab track
// that a new game has open, then more that are earned.
struct SampleBgm {
    std::int32_t situation;
    std::int32_t id;
    std::int32_t list;
    const char* cue;
    const char* title;
};
const std::vector<SampleBgm>& SampleBgms();

// The quests' prize tiers: the first follows the kills (10, 20 and 30 of them), the others lie far
// beyond a short game's records.
std::vector<std::uint8_t> SampleQuestPrizes();
inline constexpr std::int32_t kSampleKillQuestTiers[3] = {10, 20, 30};

// "Quest": the window, its two arrows and fifteen panels, each with three gauges and a completion logo;
// the quests' titles, helps and descriptions (category 8).
struct QuestScreenWriter : ScreenWriter {
    QuestScreenWriter();
};

// "Music": the window and its three situation panels; the BGM titles and helps (category 4) and the
// screen's own texts.
struct MusicScreenWriter : ScreenWriter {
    MusicScreenWriter();
};

// The behaviour rules of the two screens: the quest window's badge "quest_wnd_badge" shows once the first
// quest is complete (rank 4); the music window's note "wnd_music_note" once the second field track is
// open ("OpenBGM03").
inline constexpr const char* kQuestBadge = "quest_wnd_badge";
inline constexpr const char* kMusicNote = "wnd_music_note";
UiBehaviorScriptWriter QuestBehaviour();
UiBehaviorScriptWriter MusicBehaviour();
// The gallery's page panels: each draws its "new" mark's joint as a node of its own, and its model's
// first vertex lies at this x, so a draw of it names the panel.
inline constexpr float kGalleryPanelMarker = 3940.0f;
// The kinds of variable a behaviour rule reads.
inline constexpr std::int32_t kRuleFlag = 1;
inline constexpr std::int32_t kRuleVar32 = 3;
inline constexpr std::int32_t kRuleFloat = 4;
// A behaviour rule showing the joint of an element while a variable is at least the value.
UiBehaviorScriptWriter::Rule JointShownWhile(const char* element, std::int32_t index, const char* joint,
                                             std::int32_t kind, const std::string& variable, float atLeast);

// The gallery's texts (panels, lists, key helps, the first profile, the tips, the illustrations' titles).
std::vector<ScreenWriter::Text> GalleryTexts();

// What the first chapter's clear earns at its result, as unlock entries: the quest and gallery entries of
// the main menu, two illustrations, a profile and three more BGMs.
void AddExtrasUnlocks(UnlockTableWriter& unlocks);

// The screens, documents, model and text packs and pictures above, added to the tree.
void AddExtrasContent(StageDataTree& tree);

} // namespace TestSupport
