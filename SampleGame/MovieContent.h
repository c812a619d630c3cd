#pragma once
// The sample game's movies: the prologue a new story opens with and the staff roll after the last
// chapter, each a start settings record and a movie file the movie kit plays, and the prologue's sound.
// The prologue is carried in the first text language only ("Prologue"): a new game in any other plays
// no movie, so the roads that start one keep their frames, and the movie road picks that language in
// the options first.

#include <cstdint>
#include <string>

namespace TestSupport {

class StageDataTree;

// The prologue: its record's name, its file (the name holds "prologue", which starts its sound on the
// "demo" track), its length and the text language whose new games play it.
inline constexpr const char* kPrologueMovie = "Prologue";
inline constexpr const char* kPrologueFile = "prologue";
inline constexpr unsigned kPrologueFrames = 240;
inline constexpr std::int32_t kPrologueTextLanguage = 0;
// The staff rolls by voice language, all one file.
inline constexpr const char* kStaffRollFile = "staffroll";
inline constexpr unsigned kStaffRollFrames = 360;
// The movies' picture size: small, as the kit's stand-in decodes every pixel of every frame.
inline constexpr std::int32_t kMovieWidth = 320;
inline constexpr std::int32_t kMovieHeight = 180;

// By pad from a fresh folder: the main menu's notices answered, up onto the options, R1 twice to the
// system page, down to the text language, its list opened and the first language chosen, the save
// question's YES; the options closed, down onto the story entry; over the saved settings the story menu
// offers Continue, so up onto New Game, the normal difficulty, the reset question's YES (left, decide)
// and its OK. The new game begins at frame 1714 with the prologue; at pushAt the buttons ("Pad_L1+Pad_R1",
// the chord that skips it) are pushed.
inline constexpr const char* kPrologueRoad = "roads/prologue.txt";
inline constexpr int kPrologueSkipAt = 1800;
std::string PrologueRoad(int pushAt = kPrologueSkipAt, const char* buttons = "Pad_L1+Pad_R1");

// Adds the movies' records and files, and the prologue's cue to the sound data "prologue".
void AddMovieContent(StageDataTree& tree);

} // namespace TestSupport
