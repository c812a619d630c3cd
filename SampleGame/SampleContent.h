#pragma once
// What the sample set carries beyond its screens and stages so the booted game finds every file it asks
// for: the cue sheets, the heroines' AI data, the post-effect looks of its fields and scenes.

#include "SampleGame/Writers/SoundFileWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class StageDataTree;

// The cue sheets by sound data name ("system", "bgm", ...), each with every cue the game plays from it.
std::vector<std::pair<std::string, std::vector<CueSpec>>> SampleCueSheets();

// A heroine's AI: she picks a foe as her target, then walks up to two metres of it.
std::vector<std::uint8_t> HeroineAIData();

// A look of the "PostEffect" documents: normal blending, a light fog of the colour and the "warm"
// colour grading of the boot's grading pack.
std::vector<std::uint8_t> SamplePostEffect(float red, float green, float blue);

// The names a "PostEffect" document is read under in the sample game: each field and the scenes that
// set their own.
std::vector<std::string> SamplePostEffectNames();

// Adds the above to the tree, with the built-in shader catalogues.
void AddSampleContent(StageDataTree& tree);

} // namespace TestSupport
